#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The CHECK rules of a source table, read from its definition: the rules a row must keep
// before the write-back may put it into the table.

struct CheckRule {
    QString column;      // the column whose definition holds the rule; empty for a table rule
    QString name;        // the constraint's name when it has one
    QString expression;  // the rule's expression as written, without its parentheses
};

// The rules of a CREATE TABLE statement, in the order written. A statement that cannot be
// read gives no rule.
QList<CheckRule> checkRulesOf(const QString& createTable);

// The rules of table `table` of `db` (none when it has no definition).
QList<CheckRule> checkRulesOf(const QSqlDatabase& db, const QString& table);
