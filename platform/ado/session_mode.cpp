#include "platform/ado/session_mode.h"

#include "platform/ado/odbc_text.h"

namespace platform::ado {

bool refuseWhatColumnsCannotHold(SQLHDBC connection, QString* error) {
    if (connection == nullptr || !isMariaDbOrMySqlDriver(odbcDriverName(connection))) {
        return true;
    }
    return executeZeroEnded(connection,
                            QStringLiteral("SET SESSION sql_mode = CONCAT_WS(',', "
                                           "NULLIF(@@SESSION.sql_mode, ''), 'STRICT_ALL_TABLES')"),
                            nullptr, error);
}

}  // namespace platform::ado
