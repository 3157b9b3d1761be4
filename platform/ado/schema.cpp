#include "platform/ado/schema.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include "platform/ado/driver_locale.h"

namespace platform::ado {

std::vector<TableEntry> listTables(const Connection& connection) {
    std::vector<TableEntry> entries;
    if (!connection.IsOpen()) {
        return entries;
    }
    const QSqlDatabase db = connection.Database();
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
