#pragma once

#include <locale.h>

namespace platform::ado {

// While it lives, the calling thread runs with the locale ODBC drivers need: numbers with
// the C library's "C" conventions ("." before the decimals, no grouping) and, when the
// program's character set is not UTF-8, UTF-8 characters; every other category of the
// program's locale stays. Drivers turn numbers into text and back with the C library
// (strtod, snprintf), which follows LC_NUMERIC: under the program's Italian locale a driver
// reads "12.34" as 12 and writes 12.34 as "12,34". Drivers and the driver manager turn
// wide text into bytes by LC_CTYPE: under "C" every letter beyond ASCII would be lost.
// Only the calling thread is switched (uselocale), so other threads keep their
// conventions; scopes nest.
class DriverLocaleScope {
  public:
    DriverLocaleScope();
    ~DriverLocaleScope();
    DriverLocaleScope(const DriverLocaleScope&) = delete;
    DriverLocaleScope& operator=(const DriverLocaleScope&) = delete;

  private:
    locale_t previous_ = nullptr;
};

}  // namespace platform::ado
