/*
 * Reads which columns form a table's primary key, its foreign keys and its other unique indexes.
 * The name asked for is first matched to the spelling the database lists, then the ODBC catalogue
 * functions or, for other drivers, the Jet layer's description supply the keys. Both ways fill the
 * same TableKeys with column lists in key order; names of keys and indexes are not passed on. A
 * failure returns false, possibly with some of the lists already filled.
 */
#include "platform/ado/table_keys.h"

#include <sql.h>
#include <sqlext.h>

#include <QSqlDriver>
#include <QVariant>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/ado/driver_locale.h"
#include "platform/ado/odbc_catalog.h"
#include "platform/ado/schema.h"
#include "platform/jet/catalog.h"

namespace platform::ado {

namespace {

bool fail(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// Columns grouped by the name of their key or index, each in its position order.
using NamedColumns = std::map<QString, std::map<int, QString>>;

// The inner map sorts by position, whatever order the rows came in: B at 2 and then A at 1 give
// the list A, B. The lists themselves follow the order of the names.
QList<QStringList> columnLists(const NamedColumns& named) {
    QList<QStringList> lists;
    for (const auto& [name, columns] : named) {
        QStringList list;
        for (const auto& [position, column] : columns) {
            list.append(column);
        }
        lists.append(list);
    }
    return lists;
}

// `table` has to be in its stored spelling, which readTableKeys finds beforehand. The primary key
// is read first because the unique indexes are compared with it.
bool readOdbcKeys(const QSqlDatabase& db, const QString& table, TableKeys& keys, QString* error) {
    const SQLHDBC connection = odbcConnectionHandle(db);
    if (connection == SQL_NULL_HDBC) {
        return fail(error, QStringLiteral("The ODBC connection has no handle."));
    }
    // Qt's driver has found out whether this ODBC driver takes wide characters.
    const bool wide = db.driver()->hasFeature(QSqlDriver::Unicode);
    const DriverLocaleScope driverLocale;
    // The ODBC functions take a non-const pointer, hence a copy of the name, which must live until
    // the last of the three calls. The length counts UTF-16 units, not bytes.
    std::u16string name = table.toStdU16String();
    auto* tableName = reinterpret_cast<SQLWCHAR*>(name.data());
    const auto length = static_cast<SQLSMALLINT>(name.size());
    const QString unreadable = QStringLiteral("The catalogue of the table %1 cannot be read.");

    {
        CatalogStatement keyColumns(connection, wide);
        if (!SQL_SUCCEEDED(
                SQLPrimaryKeysW(keyColumns.handle(), nullptr, 0, nullptr, 0, tableName, length))) {
            return fail(error, unreadable.arg(table));
        }
        std::map<int, QString> ordered;
        while (SQL_SUCCEEDED(SQLFetch(keyColumns.handle()))) {
            // Keyed by the column's sequence number within the key, so a composite key keeps its
            // own order rather than the table's.
            ordered[keyColumns.number(5)] = keyColumns.text(4);
        }
        for (const auto& [position, column] : ordered) {
            keys.primaryKey.append(column);
        }
    }
    {
        CatalogStatement references(connection, wide);
        // The name goes in the last table argument, the referring side: this asks for the keys
        // this table holds, not for those of other tables that point to it.
        if (!SQL_SUCCEEDED(SQLForeignKeysW(references.handle(), nullptr, 0, nullptr, 0, nullptr, 0,
                                           nullptr, 0, nullptr, 0, tableName, length))) {
            return fail(error, unreadable.arg(table));
        }
        NamedColumns named;
        while (SQL_SUCCEEDED(SQLFetch(references.handle()))) {
            // A key without a name is told apart by the table it refers to.
            const QString key = references.text(12) + u'\x1f' + references.text(3);
            // A key over two columns arrives as two rows with the same key text and sequence
            // numbers 1 and 2, and they join into one list here. The columns are this table's own,
            // not the referenced ones.
            named[key][references.number(9)] = references.text(8);
        }
        keys.foreignKeys = columnLists(named);
    }
    {
        CatalogStatement indexes(connection, wide);
        if (!SQL_SUCCEEDED(SQLStatisticsW(indexes.handle(), nullptr, 0, nullptr, 0, tableName,
                                          length, SQL_INDEX_UNIQUE, SQL_QUICK))) {
            return fail(error, unreadable.arg(table));
        }
        NamedColumns named;
        while (SQL_SUCCEEDED(SQLFetch(indexes.handle()))) {
            // Skips the row of statistics on the table itself, which describes no index, and any
            // index not reported as unique.
            if (indexes.number(7) == SQL_TABLE_STAT || indexes.number(4) != SQL_FALSE) {
                continue;
            }
            named[indexes.text(6)][indexes.number(8)] = indexes.text(9);
        }
        for (const QStringList& columns : columnLists(named)) {
            // The primary key's own index is among the unique ones and is recognised by its
            // columns. Order counts: with the key A, B an index on A, B is dropped and one on B, A
            // is kept.
            if (columns != keys.primaryKey) {
                keys.uniqueIndexes.append(columns);
            }
        }
    }
    return true;
}

bool readSqliteKeys(const QSqlDatabase& db, const QString& table, TableKeys& keys, QString* error) {
    const std::optional<jet::Table> described = jet::describeTable(db, table, error);
    if (!described) {
        return false;
    }
    // A table without a primary key is no failure; its list stays empty.
    if (described->primaryKey) {
        keys.primaryKey = described->primaryKey->columns;
    }
    for (const jet::ForeignKey& key : described->foreignKeys) {
        keys.foreignKeys.append(key.columns);
    }
    for (const jet::Index& index : described->indexes) {
        // Here the index itself says whether it belongs to the primary key, so no column lists
        // need comparing.
        if (index.unique && !index.primaryKey) {
            keys.uniqueIndexes.append(index.columns);
        }
    }
    return true;
}

}  // namespace

bool readTableKeys(const Connection& connection, const QString& table, TableKeys& keys,
                   QString* error) {
    // Clears what an earlier call left, so that even a failure returns no keys of another table.
    keys = TableKeys{};
    if (!connection.IsOpen()) {
        return fail(error, QStringLiteral("The connection is closed."));
    }
    const QSqlDatabase db = connection.Database();
    // The catalogue functions take the name as stored: find its spelling first, among the
    // connection's own database's tables (a server may hold the same name in other spellings,
    // in its other databases or, case-sensitive, in this one).
    QString stored;
    for (const TableEntry& entry : listTables(connection)) {
        // An exact match ends the search and replaces an earlier match by letter case. With Orders
        // and orders listed, orders finds the second, while ORDERS takes the first.
        if (entry.name == table) {
            stored = entry.name;
            break;
        }
        if (stored.isEmpty() && entry.name.compare(table, Qt::CaseInsensitive) == 0) {
            stored = entry.name;
        }
    }
    if (stored.isEmpty()) {
        return fail(error, QStringLiteral("The table %1 does not exist.").arg(table));
    }
    // Every driver other than QODBC is read as SQLite, so a new kind of driver needs its own
    // branch here.
    if (db.driverName() == QLatin1String("QODBC")) {
        return readOdbcKeys(db, stored, keys, error);
    }
    return readSqliteKeys(db, stored, keys, error);
}

}  // namespace platform::ado
