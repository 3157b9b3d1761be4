#pragma once

#include <QSqlDatabase>
#include <QString>

#include "corvane/engine/key_check.h"
#include "corvane/engine/sync_table.h"
#include "corvane/engine/unheld_texts.h"

namespace platform::ado {
class Connection;
}

// The source rows of the exploration straight into its work table, for a source the store
// can read itself (an SQLite file through the Jet layer): the sync's query runs on the
// source's own connection, and every value becomes what the export file and its load would
// have made of it, without writing and reading the file.
enum class DirectCopy {
    Copied,    // every row is in the work table
    GivenWay,  // nothing is: the source or one of its values needs the export file
    Failed,    // the work table could not be left empty: errorText says why
    // Nothing is: the key's values were not whole numbers rising row by row, so the work
    // table must be made again with a rowid of its own.
    KeyOutOfOrder,
};

// With `keyAsRowid`, the work table's single key column is its rowid ("integer primary
// key"): every row's key must then be a whole number above the previous row's. Without,
// `keysSeen`, when given, tells after a copy what it saw of the rows' keys, and
// `longestTextKey` the most bytes of a text key value (-1 when a text key column held
// something else). `unheld`, when given, gets after a copy the values whose text the web's
// code page cannot hold, with their rows' rowids in the work table.
DirectCopy copySourceIntoWorkTable(const SyncSettings& sync, platform::ado::Connection& source,
                                   const QSqlDatabase& store, const QString& workTable,
                                   QString& errorText, bool keyAsRowid = false,
                                   KeysSeen* keysSeen = nullptr, int* longestTextKey = nullptr,
                                   UnheldTextNotes* unheld = nullptr);
