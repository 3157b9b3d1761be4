#pragma once

#include <QString>
#include <vector>

#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"

// What a source database holds, the same way for every driver: the names the driver's
// catalog lists, and the columns typed by the mapping the recordsets use.
namespace platform::ado {

struct TableEntry {
    QString name;
    QString type;  // "TABLE" or "VIEW"
};

// The user tables, then the views, each in the driver's order; for a server reached through
// ODBC, those of the connection's own database only. Empty when closed.
std::vector<TableEntry> listTables(const Connection& connection);

// The columns of a table or view in their stored order, with ADO type and size. False with
// `error` when the table cannot be read.
bool listColumns(const Connection& connection, const QString& table,
                 std::vector<ColumnDescription>& columns, QString* error = nullptr);

}  // namespace platform::ado
