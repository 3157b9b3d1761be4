/*
 * Tells a MariaDB refusal from a real success with information by looking for a server error
 * number among the handle's diagnostic records.
 */
#include "platform/ado/odbc_refusal.h"

#include "platform/ado/odbc_text.h"

namespace platform::ado {

bool refusedWithWarningState(SQLHDBC connection, SQLSMALLINT handleType, SQLHANDLE handle) {
    if (!odbcDriverName(connection).contains("maodbc")) {
        return false;
    }
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN result =
            SQLGetDiagRecW(handleType, handle, record, state, &native, nullptr, 0, &length);
        // Past the last record the call gives SQL_NO_DATA, which ends the loop.
        if (!SQL_SUCCEEDED(result)) {
            return false;
        }
        if (native != 0) {
            return true;
        }
    }
}

}  // namespace platform::ado
