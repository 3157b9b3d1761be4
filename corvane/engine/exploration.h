#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "corvane/engine/sync_table.h"

namespace platform::ado {
class Connection;
}

// Where the local exploration of one run works.
struct ExplorationPlace {
    QSqlDatabase store;          // the sync store: the local copy and the work table
    QSqlDatabase configuration;  // the configuration database (text-file layouts)
    platform::ado::Connection* source = nullptr;  // a database source, opened by the caller
    QString runFolder;      // the run's folder: the export file, its schema.ini, copies
    QString workTable;      // W as it stands in SQL, "[__tmp_tmp_tmp__]"
    bool silent = false;    // an unattended run
    QString sourceFailure;  // why the source could not be opened, when it could not
    // Run once the source's rows are in the work table, before the local copy is marked
    // against them: "" to go on, else why the step fails.
    std::function<QString()> sourceRead = {};
    // Called when the operator's answer stopped the step before it changed anything (No to
    // the question over a source that gave no row): the run ends as chosen, not as failed.
    std::function<void()> operatorStopped = {};
};

// The local exploration of a full run: the source rows into the work table, then the
// local copy's rows marked against them: "U" changed, "D" gone from the source, "A" new or
// re-appearing with other values. errorText is "" on success, else why the step failed;
// a failure never passes for an empty source.
void SyncStepA_optimized(const SyncSettings& sync, const ExplorationPlace& place,
                         QString& errorText);

// Runs `dropStatement`, a drop of a table in the store's temporary database, errors
// ignored, without the library zeroing each freed page first: by default it overwrites
// freed pages, which journals and rewrites every page of the table in the connection's
// private temporary file, a file no other process can open and that vanishes with the
// connection. Content freed inside pages written anyway is still overwritten, and the
// setting is put back for anything else.
void dropTemporaryTable(const QSqlDatabase& store, const QString& dropStatement);

// Statements that run window by window over the work table take this many rows per
// window; 0 restores the usual size.
void setExplorationWindowRowsForTesting(qint64 rows);

// A database source the store can read itself is copied straight into the work table
// unless a test turns that off to compare with the export file's way.
void setDirectSourceCopyForTesting(bool allowed);

// What the direct copy saw of the source's keys spares the search for Null and duplicate
// keys, when it can, unless a test turns that off to compare with the search's outcome.
void setCopiedKeysTrustedForTesting(bool trusted);
