#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform::ado {
class Connection;
}

// The data sources the query window offers: every source of every group of the
// configuration, in the model's order, except the placeholders whose connection string is
// "generic".
QStringList QueryDataSources();

// True when the text changes rows (it holds the word delete, update or insert with blank
// space, line breaks included, on both sides or at its start; letter case ignored): it is
// run as a command, not opened as a query.
bool ChangesRows(const QString& sql);

// The rows of a query, as the grid shows them. A Null value is an empty cell.
struct QueryResult {
    QStringList columns;
    std::vector<QStringList> rows;
};

// Runs a statement that changes rows inside a transaction and keeps its work only when
// `confirm` says Yes to the count of rows it affects ("This statement will affect " + count +
// " record(s)! Continue?"). A driver that gives no count (-1) rolls back without asking.
// A failure rolls back and returns false with the driver's message in `error`.
bool RunChangingStatement(platform::ado::Connection& connection, const QString& sql,
                          const std::function<bool(const QString& prompt)>& confirm,
                          QString* error);

// Opens the text as a query; false with the driver's message in `error`. Two columns whose
// names differ only by letter case are refused: the grid keys its sort order by name.
bool RunQuery(platform::ado::Connection& connection, const QString& sql, QueryResult& result,
              QString* error);
