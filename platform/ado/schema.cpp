#include "platform/ado/schema.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <optional>

#include "platform/ado/driver_locale.h"
#include "platform/ado/odbc_catalog.h"

namespace platform::ado {

namespace {

// The tables and views of the connection's own database. A server driver (MariaDB's) lists
// those of every database the user may see, under bare names that mean nothing here: only
// the rows of the current database stay (and those of a driver that names no database).
// nullopt for a connection that is not ODBC or a driver without a current database.
std::optional<std::vector<TableEntry>> currentCatalogTables(const QSqlDatabase& db) {
    const QString catalog = odbcCurrentCatalog(db);
    if (catalog.isEmpty()) {
        return std::nullopt;
    }
    const bool wide = db.driver()->hasFeature(QSqlDriver::Unicode);
    const DriverLocaleScope driverLocale;
    std::vector<TableEntry> entries;
    for (const char* kind : {"TABLE", "VIEW"}) {
        std::u16string type = QString::fromLatin1(kind).toStdU16String();
        CatalogStatement tables(odbcConnectionHandle(db), wide);
        if (!SQL_SUCCEEDED(SQLTablesW(tables.handle(), nullptr, 0, nullptr, 0, nullptr, 0,
                                      reinterpret_cast<SQLWCHAR*>(type.data()),
                                      static_cast<SQLSMALLINT>(type.size())))) {
            return std::nullopt;
        }
        while (SQL_SUCCEEDED(SQLFetch(tables.handle()))) {
            const QString tableCatalog = tables.text(1);
            if (tableCatalog.isEmpty() || tableCatalog.compare(catalog, Qt::CaseInsensitive) == 0) {
                entries.push_back({tables.text(3), QString::fromLatin1(kind)});
            }
        }
    }
    return entries;
}

}  // namespace

std::vector<TableEntry> listTables(const Connection& connection) {
    std::vector<TableEntry> entries;
    if (!connection.IsOpen()) {
        return entries;
    }
    const QSqlDatabase db = connection.Database();
    if (auto own = currentCatalogTables(db)) {
        return *own;
    }
    for (const QString& name : db.tables(QSql::Tables)) {
        entries.push_back({name, QStringLiteral("TABLE")});
    }
    for (const QString& name : db.tables(QSql::Views)) {
        entries.push_back({name, QStringLiteral("VIEW")});
    }
    return entries;
}

bool listColumns(const Connection& connection, const QString& table,
                 std::vector<ColumnDescription>& columns, QString* error) {
    columns.clear();
    auto fail = [error](const QString& text) {
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    if (!connection.IsOpen()) {
        return fail(QStringLiteral("The connection is closed."));
    }
    const DriverLocaleScope driverLocale;
    const QSqlDatabase db = connection.Database();
    // An empty result still carries the column descriptions, for every driver.
    const QString name = db.driver()->escapeIdentifier(table, QSqlDriver::TableName);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(name))) {
        return fail(errorText(query.lastError()));
    }
    columns = describeColumns(query, db.driverName());
    return true;
}

}  // namespace platform::ado
