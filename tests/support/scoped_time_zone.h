#pragma once

#include <QByteArray>
#include <cstdlib>
#include <ctime>
#include <optional>

// Runs the test's code under the time zone `zone` (an Olson name, as TZ takes it), and puts
// TZ back as it was when it ends.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* value = std::getenv("TZ")) {
            saved_ = QByteArray(value);
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (saved_) {
            setenv("TZ", saved_->constData(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<QByteArray> saved_;
};
