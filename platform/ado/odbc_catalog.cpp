/*
 * Takes the raw ODBC connection out of a QODBC database and asks the driver which catalogue it
 * works in; any other database gives a null handle and so an empty name.
 */
#include "platform/ado/odbc_catalog.h"

#include <QSqlDriver>
#include <QVariant>

namespace platform::ado {

SQLHDBC odbcConnectionHandle(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QODBC") || db.driver() == nullptr) {
        return SQL_NULL_HDBC;
    }
    const QVariant handle = db.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        return SQL_NULL_HDBC;
    }
    return *static_cast<const SQLHDBC*>(handle.constData());
}

QString odbcCurrentCatalog(const QSqlDatabase& db) {
    const SQLHDBC connection = odbcConnectionHandle(db);
    if (connection == SQL_NULL_HDBC) {
        return {};
    }
    // One character is held back from the zeroed buffer, so the text stays zero-ended without use
    // of the reported length.
    SQLWCHAR buffer[256] = {};
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(connection, SQL_ATTR_CURRENT_CATALOG, buffer,
                                          sizeof(buffer) - sizeof(SQLWCHAR), &length))) {
        return {};
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer)).trimmed();
}

}  // namespace platform::ado
