#pragma once

#include <QString>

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
