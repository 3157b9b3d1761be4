#pragma once

#include <QString>

#include "corvane/writeback/server_session.h"
#include "corvane/writeback/server_sync.h"

// Before the web rows of a run are written into an Oracle source one by one, the staged
// rows in the configuration database are made acceptable to it: a column that the source
// declares NOT NULL gets a filler where the web left it Null (0, '1900-01-01 ' or a blank
// by its kind), and, for a sync of the web product, a text longer on the web than in the
// source is cut to the source's size.

// The query of the source table's check constraints with their columns, in the connected
// user's dictionary; `table` as the source names it (upper case).
QString OracleNotNullQuery(const QString& table);

// Whether a constraint's condition is the NOT NULL of `column` (with or without the double
// quotes around the name).
bool IsNotNullCondition(const QString& condition, const QString& column);

// Prepares the staged rows of `workTable` (the shadow table, or the manual selection table)
// for the source table `sourceTable` (upper case) read on `source`, an open session. False
// when the dictionary cannot be read, which it reports (message and log line); the rows
// then stay as they are.
bool TransformDataToCanBePutOnOracle(const ServerSync& sync, const QString& workTable,
                                     const QString& sourceTable, ServerSession& source);

class Specifica;
namespace platform::ado {
class Connection;
}

// The entry of the row-by-row write-back into an Oracle source, before it sends the rows:
// reads the sync (local copy columns, column map) and prepares the staged rows of
// `workTable` for the table `sourceTable` (upper case) of the open connection `source`.
// False when the sync cannot be read or the dictionary not queried (reported); the rows
// then go as they are, and the source refuses the ones it must, one by one.
bool PrepareWebRowsForOracle(Specifica& sync, const QString& workTable, const QString& sourceTable,
                             platform::ado::Connection& source);
