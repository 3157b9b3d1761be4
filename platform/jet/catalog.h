#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/jet/jet_types.h"

// What a configuration database holds: its tables with their columns (in stored order,
// with Jet type, ADO type number and defined size), primary key, indexes and foreign keys,
// and its views. Read from sqlite_schema and SQLite's table pragmas.
namespace platform::jet {

struct Column {
    QString name;
    int position = 0;      // 0 for the first column
    QString declaredType;  // as stored: "text(50)", "memo text"
    ColumnType type;       // the Jet word, ADO type number and defined size
    bool nullable = true;
    QString defaultValue;        // the DEFAULT expression as written ("0", "'25'"); null if none
    QString collation;           // "NOCASE" when declared so; empty for the default (binary)
    int primaryKeyPosition = 0;  // 1 for the first key column, 0 outside the key
};

struct PrimaryKey {
    QString name;         // the constraint name; "PrimaryKey" when the table gave none
    QStringList columns;  // in key order
};

struct Index {
    QString name;         // the primary key's index carries the key's name
    QStringList columns;  // in index order
    bool unique = false;
    bool primaryKey = false;
};

struct ForeignKey {
    QStringList columns;  // the columns of this (the child) table
    QString referencedTable;
    QStringList referencedColumns;  // the parent's key columns, in the same order
    QString onUpdate;               // "CASCADE", "NO ACTION", "SET NULL" ...
    QString onDelete;
};

struct Table {
    QString name;  // as stored
    QList<Column> columns;
    std::optional<PrimaryKey> primaryKey;
    QList<Index> indexes;
    QList<ForeignKey> foreignKeys;

    const Column* column(const QString& columnName) const;  // letter case does not matter
};

// The user tables, without SQLite's own, sorted by name without regard to case.
QStringList tableNames(const QSqlDatabase& db);
QStringList viewNames(const QSqlDatabase& db);
// Whether a table of that name exists, without regard to case.
bool tableExists(const QSqlDatabase& db, const QString& name);

// A table of db as the catalog reports it; nullopt, with the reason in error, when there
// is no such table.
std::optional<Table> describeTable(const QSqlDatabase& db, const QString& name,
                                   QString* error = nullptr);

}  // namespace platform::jet
