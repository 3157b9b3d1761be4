#include "platform/jet/catalog.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

#include "platform/jet/ddl.h"
#include "platform/jet/failure.h"
#include "platform/jet/table_definition.h"

namespace platform::jet {

namespace {

// The underscore is escaped because LIKE takes it for any one character: unescaped, the pattern
// would also drop a user table named sqlitex1. Only the main schema is read, so temporary tables
// are not listed although tableExists finds them. A failed query gives an empty list.
QStringList schemaNames(const QSqlDatabase& db, const QString& type) {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT name FROM sqlite_schema WHERE type = ? AND "
                       "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                       "ORDER BY name COLLATE NOCASE"));
    query.addBindValue(type);
    QStringList names;
    if (query.exec()) {
        while (query.next()) {
            names << query.value(0).toString();
        }
    }
    return names;
}

bool readColumns(const QSqlDatabase& db, Table& table, const TableDefinition* definition,
                 QString* error) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"));
    query.addBindValue(table.name);
    if (!query.exec()) {
        return setError(error, query.lastError().databaseText());
    }
    while (query.next()) {
        Column column;
        column.position = query.value(0).toInt();
        column.name = query.value(1).toString();
        column.declaredType = query.value(2).toString();
        column.type = columnTypeFromDeclared(column.declaredType);
        column.nullable = query.value(3).toInt() == 0;
        // A column without DEFAULT keeps a null string, while DEFAULT '' gives the two quote
        // characters, so the two can be told apart.
        if (!query.value(4).isNull()) {
            column.defaultValue = query.value(4).toString();
        }
        column.primaryKeyPosition = query.value(5).toInt();
        if (definition) {
            if (const ColumnDefinition* written = definition->column(column.name)) {
                column.collation = written->collation;
            }
        }
        table.columns << column;
    }
    return true;
}

// Key order can differ from column order: for columns a, b, c and PRIMARY KEY (c, a) the positions
// are 2, 0 and 1, so a and c are collected and the sort gives c, a. Without a key, primaryKey
// stays unset, which readIndexes tests.
void readPrimaryKey(Table& table, const TableDefinition* definition) {
    // These point into table.columns, so that list must not change until the names are copied out
    // below.
    QList<const Column*> keyColumns;
    for (const Column& column : table.columns) {
        if (column.primaryKeyPosition > 0) {
            keyColumns << &column;
        }
    }
    if (keyColumns.isEmpty()) {
        return;
    }
    std::sort(keyColumns.begin(), keyColumns.end(), [](const Column* a, const Column* b) {
        return a->primaryKeyPosition < b->primaryKeyPosition;
    });
    PrimaryKey key;
    key.name = definition ? definition->primaryKeyName() : QString();
    if (key.name.isEmpty()) {
        key.name = QLatin1String(kUnnamedPrimaryKey);
    }
    for (const Column* column : keyColumns) {
        key.columns << column->name;
    }
    table.primaryKey = key;
}

QStringList indexColumns(const QSqlDatabase& db, const QString& index) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
    query.addBindValue(index);
    QStringList columns;
    if (query.exec()) {
        while (query.next()) {
            columns << query.value(0).toString();
        }
    }
    return columns;
}

bool readIndexes(const QSqlDatabase& db, Table& table, QString* error) {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?) "
                       "ORDER BY seq DESC"));
    query.addBindValue(table.name);
    if (!query.exec()) {
        return setError(error, query.lastError().databaseText());
    }
    bool keyListed = false;
    while (query.next()) {
        Index index;
        const QString storedName = query.value(0).toString();
        index.unique = query.value(1).toInt() != 0;
        index.primaryKey = query.value(2).toString() == QLatin1String("pk");
        // The key's index is shown under the constraint's name, but its columns must be looked up
        // by the stored name, the one SQLite knows.
        index.name = index.primaryKey && table.primaryKey ? table.primaryKey->name : storedName;
        index.columns = indexColumns(db, storedName);
        keyListed = keyListed || index.primaryKey;
        table.indexes << index;
    }
    // An INTEGER PRIMARY KEY is the row id itself and has no index of its own; the key is
    // listed all the same, as every other table's is.
    if (table.primaryKey && !keyListed) {
        table.indexes.prepend(Index{table.primaryKey->name, table.primaryKey->columns, true, true});
    }
    return true;
}

// Each row is one column pair, and the rows of one key share an id. SQLite numbers the keys from
// the last written to the first, so descending ids restore the written order: of two keys, the
// first has id 1 and is read first.
bool readForeignKeys(const QSqlDatabase& db, Table& table, QString* error) {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT id, \"table\", \"from\", \"to\", on_update, on_delete "
                       "FROM pragma_foreign_key_list(?) ORDER BY id DESC, seq"));
    query.addBindValue(table.name);
    if (!query.exec()) {
        return setError(error, query.lastError().databaseText());
    }
    // Ids start at 0, so -1 makes the first row append a key before back() is used. The ORDER BY
    // keeps the rows of one key together, which this grouping needs.
    int currentId = -1;
    while (query.next()) {
        const int id = query.value(0).toInt();
        if (id != currentId) {
            currentId = id;
            ForeignKey key;
            key.referencedTable = query.value(1).toString();
            key.onUpdate = query.value(4).toString();
            key.onDelete = query.value(5).toString();
            table.foreignKeys << key;
        }
        ForeignKey& key = table.foreignKeys.back();
        key.columns << query.value(2).toString();
        key.referencedColumns << query.value(3).toString();  // null: the parent's key
    }
    // "REFERENCES parent" without columns means the parent's primary key.
    for (ForeignKey& key : table.foreignKeys) {
        if (std::any_of(key.referencedColumns.cbegin(), key.referencedColumns.cend(),
                        [](const QString& c) { return c.isEmpty(); })) {
            if (const auto parent = describeTable(db, key.referencedTable);
                parent && parent->primaryKey) {
                key.referencedColumns = parent->primaryKey->columns;
            }
        }
    }
    return true;
}

}  // namespace

// The pointer leads into columns and is valid only while that list is unchanged; null means no
// such column.
const Column* Table::column(const QString& columnName) const {
    for (const Column& c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

QStringList tableNames(const QSqlDatabase& db) {
    return schemaNames(db, QStringLiteral("table"));
}

QStringList viewNames(const QSqlDatabase& db) {
    return schemaNames(db, QStringLiteral("view"));
}

bool tableExists(const QSqlDatabase& db, const QString& name) {
    // The connection's temporary tables count, as they do in its statements.
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT 1 FROM (SELECT type, name FROM sqlite_temp_schema UNION ALL SELECT type, name "
        "FROM sqlite_schema) WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    query.addBindValue(name);
    return query.exec() && query.next();
}

std::optional<Table> describeTable(const QSqlDatabase& db, const QString& name, QString* error) {
    QString reason;
    const auto definition = readTableDefinition(db, name, &reason);
    if (!definition && !tableExists(db, name)) {
        setError(error, reason);
        return std::nullopt;
    }
    // A definition this reader cannot take apart still has its columns and keys listed by
    // SQLite; only the key's name and the collations are then unknown.
    Table table;
    table.name = definition ? definition->name : name;
    const TableDefinition* written = definition ? &*definition : nullptr;
    if (!readColumns(db, table, written, error)) {
        return std::nullopt;
    }
    readPrimaryKey(table, written);
    if (!readIndexes(db, table, error) || !readForeignKeys(db, table, error)) {
        return std::nullopt;
    }
    return table;
}

}  // namespace platform::jet
