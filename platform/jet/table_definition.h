#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// A CREATE TABLE statement taken apart into its column definitions and table constraints,
// each kept as written, so a table can be rebuilt with one piece changed and everything
// else exactly as it was. SQLite keeps each table's CREATE TABLE text in sqlite_schema;
// this is also where the name of a primary key constraint is read back from.
namespace platform::jet {

struct Span {
    qsizetype begin = 0;  // offsets in the text the span belongs to
    qsizetype end = 0;
    bool isEmpty() const { return end <= begin; }
};

struct ColumnDefinition {
    QString name;
    QString text;          // the whole definition: "[ID] text(15) COLLATE NOCASE NOT NULL"
    qsizetype offset = 0;  // where text starts in the parsed statement
    Span type;             // the declared type within text; empty when there is none
    QString typeWord;      // the first word of the declared type, unquoted
    QList<int> typeArguments;
    QString collation;  // the COLLATE name, empty when none
    bool notNull = false;
    std::optional<Span> primaryKey;  // the column's own "[CONSTRAINT n] PRIMARY KEY ..." in text
    QString primaryKeyName;          // its CONSTRAINT name, empty when unnamed
};

struct TableConstraint {
    enum class Kind { PrimaryKey, Unique, Check, ForeignKey, Other };
    Kind kind = Kind::Other;
    QString name;         // the CONSTRAINT name, empty when unnamed
    QStringList columns;  // the key columns of a primary key, unique or foreign key
    QString text;         // as written
};

struct TableDefinition {
    QString name;
    QList<ColumnDefinition> columns;
    QList<TableConstraint> constraints;
    QString options;  // what follows the closing parenthesis ("WITHOUT ROWID"), trimmed

    bool hasPrimaryKey() const;
    QString primaryKeyName() const;  // the constraint name, empty when unnamed or none
    QStringList primaryKeyColumns() const;
    ColumnDefinition* column(const QString& columnName);  // letter case does not matter
    const ColumnDefinition* column(const QString& columnName) const;
    // The CREATE TABLE statement for this definition under another name.
    QString toSql(const QString& tableName) const;
};

// Reads a CREATE TABLE statement; nullopt, with the reason in error, when it is not one.
std::optional<TableDefinition> parseCreateTable(const QString& statement, QString* error = nullptr);

// Reads one column definition ("[ID] text(15) not null"), as ALTER TABLE ... ADD gives it.
std::optional<ColumnDefinition> parseColumnDefinition(const QString& text,
                                                      QString* error = nullptr);

// The definition of a table of db as SQLite keeps it (the name as stored, whatever the
// letter case asked for); nullopt, with the reason in error, when there is no such table.
std::optional<TableDefinition> readTableDefinition(const QSqlDatabase& db, const QString& table,
                                                   QString* error = nullptr);

}  // namespace platform::jet
