#pragma once

#include <locale.h>

namespace platform::ado {

// While it lives, the calling thread reads and writes numbers with the C library's "C"
// conventions ("." before the decimals, no grouping); every other category of the
// program's locale stays. ODBC drivers turn numbers into text and back with the C library
// (strtod, snprintf), which follows LC_NUMERIC: under the program's Italian locale a
// driver reads "12.34" as 12 and writes 12.34 as "12,34". Only the calling thread is
// switched (uselocale), so other threads keep their conventions; scopes nest.
class CNumericScope {
  public:
    CNumericScope();
    ~CNumericScope();
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

  private:
    locale_t previous_ = nullptr;
};

}  // namespace platform::ado
