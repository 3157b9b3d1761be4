#include "platform/ado/table_keys.h"

#include <sql.h>
#include <sqlext.h>

#include <QSqlDriver>
#include <QVariant>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/ado/driver_locale.h"
#include "platform/jet/catalog.h"

namespace platform::ado {

namespace {

bool fail(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// One catalogue call's statement handle, freed however the reading ends.
class CatalogStatement {
  public:
    CatalogStatement(SQLHDBC connection, bool wide) : wide_(wide) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement_))) {
            statement_ = SQL_NULL_HSTMT;
        }
    }
    ~CatalogStatement() {
        if (statement_ != SQL_NULL_HSTMT) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement_);
        }
    }
    CatalogStatement(const CatalogStatement&) = delete;
    CatalogStatement& operator=(const CatalogStatement&) = delete;

    SQLHSTMT handle() const { return statement_; }

    // A text column of the current row; "" for null.
    QString text(SQLUSMALLINT column) const {
        SQLLEN indicator = 0;
        if (wide_) {
            SQLWCHAR buffer[512] = {};
            if (!SQL_SUCCEEDED(SQLGetData(statement_, column, SQL_C_WCHAR, buffer, sizeof(buffer),
                                          &indicator)) ||
                indicator == SQL_NULL_DATA) {
                return {};
            }
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer));
        }
        // A driver without wide characters gives UTF-8, as Qt reads it.
        char buffer[1024] = {};
        if (!SQL_SUCCEEDED(
                SQLGetData(statement_, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator)) ||
            indicator == SQL_NULL_DATA) {
            return {};
        }
        return QString::fromUtf8(buffer);
    }
    int number(SQLUSMALLINT column) const {
        SQLINTEGER value = 0;
        SQLLEN indicator = 0;
        if (!SQL_SUCCEEDED(
                SQLGetData(statement_, column, SQL_C_SLONG, &value, sizeof(value), &indicator)) ||
            indicator == SQL_NULL_DATA) {
            return 0;
        }
        return value;
    }

  private:
    bool wide_ = true;
    SQLHSTMT statement_ = SQL_NULL_HSTMT;
};

// Columns grouped by the name of their key or index, each in its position order.
using NamedColumns = std::map<QString, std::map<int, QString>>;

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

bool readOdbcKeys(const QSqlDatabase& db, const QString& table, TableKeys& keys, QString* error) {
    const QVariant handle = db.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        return fail(error, QStringLiteral("The ODBC connection has no handle."));
    }
    const SQLHDBC connection = *static_cast<const SQLHDBC*>(handle.constData());
    // Qt's driver has found out whether this ODBC driver takes wide characters.
    const bool wide = db.driver()->hasFeature(QSqlDriver::Unicode);
    const DriverLocaleScope driverLocale;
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
            ordered[keyColumns.number(5)] = keyColumns.text(4);
        }
        for (const auto& [position, column] : ordered) {
            keys.primaryKey.append(column);
        }
    }
    {
        CatalogStatement references(connection, wide);
        if (!SQL_SUCCEEDED(SQLForeignKeysW(references.handle(), nullptr, 0, nullptr, 0, nullptr, 0,
                                           nullptr, 0, nullptr, 0, tableName, length))) {
            return fail(error, unreadable.arg(table));
        }
        NamedColumns named;
        while (SQL_SUCCEEDED(SQLFetch(references.handle()))) {
            // A key without a name is told apart by the table it refers to.
            const QString key = references.text(12) + u'\x1f' + references.text(3);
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
            if (indexes.number(7) == SQL_TABLE_STAT || indexes.number(4) != SQL_FALSE) {
                continue;
            }
            named[indexes.text(6)][indexes.number(8)] = indexes.text(9);
        }
        for (const QStringList& columns : columnLists(named)) {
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
    if (described->primaryKey) {
        keys.primaryKey = described->primaryKey->columns;
    }
    for (const jet::ForeignKey& key : described->foreignKeys) {
        keys.foreignKeys.append(key.columns);
    }
    for (const jet::Index& index : described->indexes) {
        if (index.unique && !index.primaryKey) {
            keys.uniqueIndexes.append(index.columns);
        }
    }
    return true;
}

}  // namespace

bool readTableKeys(const Connection& connection, const QString& table, TableKeys& keys,
                   QString* error) {
    keys = TableKeys{};
    if (!connection.IsOpen()) {
        return fail(error, QStringLiteral("The connection is closed."));
    }
    const QSqlDatabase db = connection.Database();
    // The catalogue functions take the name as stored: find its spelling first.
    QString stored;
    for (const QSql::TableType type : {QSql::Tables, QSql::Views}) {
        for (const QString& name : db.tables(type)) {
            if (stored.isEmpty() && name.compare(table, Qt::CaseInsensitive) == 0) {
                stored = name;
            }
        }
    }
    if (stored.isEmpty()) {
        return fail(error, QStringLiteral("The table %1 does not exist.").arg(table));
    }
    if (db.driverName() == QLatin1String("QODBC")) {
        return readOdbcKeys(db, stored, keys, error);
    }
    return readSqliteKeys(db, stored, keys, error);
}

}  // namespace platform::ado
