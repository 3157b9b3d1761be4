#include "platform/locale/locale.h"

#include <langinfo.h>

#include <locale.h>
#include <QLocale>
#include <climits>
#include <clocale>
#include <cstdlib>

namespace platform::locale {
namespace {

constexpr char kFallback[] = "C.UTF-8";

// A locale object of the C library, freed however the reader leaves.
class LocaleHandle {
  public:
    explicit LocaleHandle(const QByteArray& name)
        : handle_(name.isEmpty() ? locale_t{} : newlocale(LC_ALL_MASK, name.constData(), {})) {}
    LocaleHandle(const LocaleHandle&) = delete;
    LocaleHandle& operator=(const LocaleHandle&) = delete;
    ~LocaleHandle() {
        if (handle_ != locale_t{}) {
            freelocale(handle_);
        }
    }
    bool valid() const { return handle_ != locale_t{}; }
    QString text(nl_item item) const { return QString::fromUtf8(nl_langinfo_l(item, handle_)); }
    // A one-byte number; "not given" (CHAR_MAX, or all bits set as some locales hold it)
    // reads as 0.
    int number(nl_item item) const {
        const char* value = nl_langinfo_l(item, handle_);
        const auto byte = value == nullptr ? 0 : static_cast<unsigned char>(*value);
        return byte == CHAR_MAX || byte == UCHAR_MAX ? 0 : byte;
    }

  private:
    locale_t handle_;
};

}  // namespace

std::optional<Conventions> conventionsOf(const QByteArray& name) {
    const LocaleHandle locale(name);
    if (!locale.valid()) {
        return std::nullopt;
    }
    Conventions conventions;
    conventions.decimalPoint = locale.text(RADIXCHAR);
    conventions.thousandsSeparator = locale.text(THOUSEP);
    conventions.monetaryDecimalPoint = locale.text(MON_DECIMAL_POINT);
    conventions.monetaryThousandsSeparator = locale.text(MON_THOUSANDS_SEP);
    conventions.currencyDecimals = locale.number(FRAC_DIGITS);
    conventions.shortDateFormat = locale.text(D_FMT);
    return conventions;
}

bool useProcessLocale(const QByteArray& name) {
    const bool installed = LocaleHandle(name).valid();
    const QByteArray chosen = installed ? name : QByteArray(kFallback);
    // LC_ALL outranks every LC_* and LANG of the session; the application object reads it
    // again when it starts.
    setenv("LC_ALL", chosen.constData(), 1);
    std::setlocale(LC_ALL, chosen.constData());
    QLocale::setDefault(installed ? QLocale(QString::fromLatin1(name)) : QLocale::c());
    return installed;
}

}  // namespace platform::locale
