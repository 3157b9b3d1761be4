#pragma once

#include <sql.h>
#include <sqlext.h>

namespace platform::ado {

// Whether a statement that ran "with information" on `connection` was in truth refused.
// MariaDB refuses a value its column cannot take (a text in a number column, a word an enum
// does not list: "Data truncated", error 1265) with an error whose SQL state is of the
// warning class, 01000; its ODBC driver passes that on as a success with information, though
// the server wrote nothing. Such a driver reports a diagnostic with the server's own error
// number only for an error: a warning of a statement that did write is never passed on.
// Other drivers' information (a server's notice, a changed context) leaves the statement
// done.
bool refusedWithWarningState(SQLHDBC connection, SQLSMALLINT handleType, SQLHANDLE handle);

}  // namespace platform::ado
