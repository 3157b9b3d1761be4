#pragma once

#include <QString>

#include "corvane/engine/sync_table.h"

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
