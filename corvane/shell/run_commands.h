#pragma once

#include <QString>

// The run commands of the synchronise menus, as plain functions the main window's
// dispatcher calls: one sync, one ZK sync, every sync of a data source or of a kind, one
// folder sync. Each marks the program busy (gblnSyncIdle false) while a sync runs and
// gives the idle state back however the run ends.

// What a run item of the synchronise menus starts. The item carries the kind and the name
// themselves, so a name is never read back out of a key (a sync named "Tables…" runs
// itself, not the syncs of another data source).
enum class RunKind {
    Sync,             // one database sync; the picture tells the e-commerce kind
    ZkSync,           // one ZK sync (its contact-persons parent first)
    SourceSyncs,      // every database sync of a data source
    SourceZkSyncs,    // every ZK sync of a data source
    AllSyncs,         // every database sync
    AllZkSyncs,       // every ZK sync
    FolderSync,       // one folder sync
    TransferProfile,  // one data-transfer profile, by its name
};

struct RunCommand {
    RunKind kind = RunKind::Sync;
    QString name;
    // For RunKind::Sync: 9 a plain database sync; any other picture an e-commerce one.
    int picture = 9;
};

// Runs the command to its end. False when the run failed; a run refused because another
// holds the sync, and a series, count as no failure. Throws CorvaneError for what the
// dispatcher reports (a sync or folder sync that no longer exists).
bool RunSyncCommand(const RunCommand& command);

// Every sync of a data source (`blnIsZK`: its ZK syncs, else its database syncs), in name
// order; a sync another run holds is skipped with a log line, a failed one does not stop
// the series, only the last shows its result and refreshes the menus.
bool SyncAllTablesForFonta(const QString& strFonta, bool blnIsZK);
// The same over every sync of the kind.
bool SyncAllExistingTables(bool blnIsZK);
