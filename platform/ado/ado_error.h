#pragma once

#include <stdexcept>
#include <string>

namespace platform::ado {

// A use of a recordset that cannot be answered (a field name it does not have, a read
// past its end): the caller's fault, raised as ADO raises it.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace platform::ado
