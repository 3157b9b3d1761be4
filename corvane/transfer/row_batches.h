#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

// The statements of a row-by-row send that carry many new rows at once: one existence
// check and one insert for a batch of rows, instead of a check and an insert per row, each
// a round trip to the side's server.

// How many rows of `columns` values one statement carries: as many as fit under the
// smallest limit of bound values a database we reach sets on one statement (999, SQLite's
// before 3.32), at most `kMostRowsPerBatch`.
inline constexpr int kMostRowsPerBatch = 500;
inline constexpr int kMostValuesPerStatement = 999;
int RowsPerBatch(qsizetype columns);

// How many new rows go together when the side takes each column's values as one array:
// the statement then carries a single row's values, and only the check of their keys is
// bound by the limit above.
int RowsPerArrayBatch(qsizetype keys);

// "INSERT INTO <head> VALUES <row>, <row>, ..." with `rows` copies of `rowValues` (the
// "(?, ?, default)" of one row).
QString MultiRowInsert(const QString& head, const QString& rowValues, qsizetype rows);

// A query whose first value counts the rows of `table` that hold any of `keyRows` (each the
// values of `keys`, none Null), with "=" as a row's own check has it; `bound` gets the values
// in order.
QString CountPresentKeys(const QString& table, const QStringList& keys,
                         const std::vector<QVariantList>& keyRows, QVariantList& bound);

// True when two of the keys might be one key to the side's server though they differ here:
// texts that are equal once letter case, accents and trailing blanks are set aside, as
// the usual collations of a server compare them. Such rows go one by one.
bool KeysMayMeet(const std::vector<QVariantList>& keyRows);
