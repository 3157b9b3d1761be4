#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

#include "corvane/engine/sync_table.h"

struct sqlite3;

namespace platform::ado {
class Recordset;
}

// The upload exchange file: one line per row, the status field first, then one field per
// other column of the local copy in the definition's order; values in double quotes with
// backslash escapes (\\, \TAB, \"), \N for Null, every line ending TAB CR LF; Windows-1252.

// Writes every row of `rows` (from its current row to its end) to the file at path,
// replacing it. "" on success, else the error text; rows written before a failure stay in
// the file. A recordset without rows is an error, as there is nothing to send.
QString saveRecordsetIntoFile(const SyncTableDefinition& Tabella, platform::ado::Recordset& rows,
                              const QString& path);

// The same file from a query on the store itself (an SQLite connection), read straight
// from its statement. nullopt, with nothing written, when the statement cannot be read so
// (the recordset's way then applies); otherwise what saveRecordsetIntoFile returns.
std::optional<QString> saveStoreRowsIntoFile(const SyncTableDefinition& Tabella,
                                             const QSqlDatabase& store, const QString& select,
                                             const QString& path);

// The same file from rows of the local copy found by row id, in the order of `rowIds`,
// through `db`: `select` reads the rows whose row id lies between its two parameters, in
// row id order, so that row ids that follow one another are read as one range. Uses neither the
// translation service nor the log, so a thread of its own may write the file through a
// connection of its own. nullopt, with nothing written, when the statement cannot be read
// so; a row id that finds no row is an error.
std::optional<QString> saveStoreRowsByIdIntoFile(const SyncTableDefinition& Tabella, sqlite3* db,
                                                 const QString& select,
                                                 const std::vector<qint64>& rowIds,
                                                 const QString& path);

// One value of the file: in quotes with a tab after, Null as \N. A date column's value that
// is not a date raises ExchangeValueFailure.
struct ExchangeValueFailure {
    QString description;
};
void appendExchangeValue(QString& line, const QVariant& value, int type, const QString& name);
