#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The wizard turns the operator's source query into the query the sync engine runs: a select
// list holding exactly the mapped columns, each named like its web column. The text is read
// with its literals, identifier quotes and parentheses kept whole, so a comma inside a
// literal or a function call, a "from" inside a subquery or a line break never cuts it.

// How the source writes its identifiers and its strings ("[" "]" and "'" for Jet).
struct SourceQuoting {
    QString left = QStringLiteral("[");
    QString right = QStringLiteral("]");
    QString string = QStringLiteral("'");
};

// One row of the column map: the web column and the source's result column it takes (empty
// when none).
struct MappedColumn {
    QString webColumn;
    QString localColumn;
};

// An entry "expression as name" of a select list.
struct AliasEntry {
    QString expression;
    bool isLiteral = false;  // the expression is a quoted text or a #date#
};

// The entry of `selectList` (the text between "select" and "from") whose alias is `name`,
// with or without identifier quotes; nullopt when no entry has that alias.
std::optional<AliasEntry> CheckAs(const QString& name, const QString& selectList,
                                  const SourceQuoting& quoting);

// The expression of `selectList` that delivers result column `name`: its aliased expression,
// a column reference that ends with that very name (prefixed or quoted), or `name` itself
// when the list does not name it (as with "*").
QString GetFieldSource(const QString& name, const QString& selectList,
                       const SourceQuoting& quoting);

// The rebuilt query, or the reason it cannot be rebuilt (the operator's own words).
struct ComposedQuery {
    QString sql;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The query with every select (each part of a UNION or UNION ALL) reduced to the mapped
// columns of `map`, each under its web column's name. Refused: a text that is not a select
// with a from part, an unclosed literal, quote or parenthesis, a map without mapped columns.
ComposedQuery ComposeSql(const QString& query, const QList<MappedColumn>& map,
                         const SourceQuoting& quoting);

// Whether every entry of the query's select list names its table ("t.a") or, in a list of
// several entries, carries an alias: a join can only be rebuilt from such a list.
bool AreFieldsPrefixed(const QString& query, const SourceQuoting& quoting);
