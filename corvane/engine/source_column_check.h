#pragma once

#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

namespace platform::ado {
class Connection;
}

// Why a saved sync cannot run: a column of its source that cannot reach the web table whole
// (WebColumnNameRefusal), whose changes on the web would never come back to the source.
// Read from the local copy's columns and, for a database-file source, from the names the
// sync's query gives there, which the local copy may hold without their double quotes.
// Empty when every column can travel (or the query does not prepare: the run reports that
// where it reads it).
QString SourceColumnsRefusal(const SyncSettings& sync, const platform::ado::Connection& source);

// The columns of a database-file source that the file holds as doubles while the sync's local
// copy, and so its web table, holds them in single precision: syncs made before such columns
// were read as doubles. The web keeps about 7 digits of their values; the tables stay as they
// are, since rebuilding them would drop the web's changes not yet written back, and the run
// says so in the log (LogSinglePrecisionWebColumns). Empty for every other source.
QStringList SinglePrecisionWebColumns(const SyncSettings& sync,
                                      const platform::ado::Connection& source);

// One log line for each column of SinglePrecisionWebColumns, naming the sync.
void LogSinglePrecisionWebColumns(const SyncSettings& sync,
                                  const platform::ado::Connection& source);
