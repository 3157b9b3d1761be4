#include "platform/ado/driver_locale.h"

#include <langinfo.h>

#include <cstring>
#include <string>

namespace platform::ado {

namespace {

// The thread's locale for driver calls: the program's locale with LC_NUMERIC "C" (and a
// UTF-8 LC_CTYPE where it has none). Made
// again when the program's locale has changed since, but never while a scope of this
// thread is open (that scope still uses it).
class ThreadNumericLocale {
  public:
    ~ThreadNumericLocale() {
        if (locale_ != nullptr) {
            freelocale(locale_);
        }
    }

    locale_t enter() {
        if (depth_ == 0) {
            refresh();
        }
        if (locale_ != nullptr) {
            ++depth_;
        }
        return locale_;
    }
    void leave() { --depth_; }

  private:
    void refresh() {
        // Asked at each outermost scope, a value read through a driver opening one: the name is
        // compared where it stands, without a copy of its own.
        const char* name = setlocale(LC_ALL, nullptr);
        const char* current = name != nullptr ? name : "";
        if (locale_ != nullptr && globalName_ == current) {
            return;
        }
        locale_t base = duplocale(LC_GLOBAL_LOCALE);
        if (base == nullptr) {
            return;
        }
        locale_t made = newlocale(LC_NUMERIC_MASK, "C", base);
        if (made == nullptr) {
            freelocale(base);
            return;
        }
        if (std::strcmp(nl_langinfo_l(CODESET, made), "UTF-8") != 0) {
            if (locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", made); utf8 != nullptr) {
                made = utf8;
            }
        }
        if (locale_ != nullptr) {
            freelocale(locale_);
        }
        locale_ = made;
        globalName_ = current;
    }

    locale_t locale_ = nullptr;
    std::string globalName_;
    int depth_ = 0;
};

thread_local ThreadNumericLocale threadLocale;

}  // namespace

DriverLocaleScope::DriverLocaleScope() {
    if (locale_t numeric = threadLocale.enter(); numeric != nullptr) {
        previous_ = uselocale(numeric);
        if (previous_ == nullptr) {
            threadLocale.leave();
        }
    }
}

DriverLocaleScope::~DriverLocaleScope() {
    if (previous_ != nullptr) {
        uselocale(previous_);
        threadLocale.leave();
    }
}

}  // namespace platform::ado
