#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// The local copy's rows as they were when the last run settled them, for each row this run
// has changed in the local copy so far: the exploration's marks of the source's changes,
// the web's changes and deletions put in, a local row a new web row replaced. It lives in
// the store beside the local copy and is written in the same statements as the local copy
// (through triggers of the run's own connection), so a run stopped anywhere leaves it in
// step with the local copy.
//
// It tells two things no side holds any more once the run has begun:
// - what each side changed since the last run, which is all the conflict rule discards of
//   the losing side;
// - where a run stopped before its write-back settled the local copy, the local rows the
//   web's changes took the place of: put back, the next run's exploration finds what the
//   source did meanwhile, and the web's changes, still marked on the web, come again and
//   meet the source's by the conflict rule.
//
// Each row keeps, in SyncStatus, the state its local row left the settled state for ("U",
// "D": the exploration; "W", "R": the web; "X": removed for a new web row), or "N" with
// only its key for a local row the web added.

// Runs `statements` in turn on the store; false at the first that fails, with the store's
// error and the statement in `error`.
bool RunStoreStatements(const QSqlDatabase& store, const QStringList& statements, QString* error);

// The same in one transaction that takes the write lock at once: all of them or none.
bool RunStoreStatementsTogether(const QSqlDatabase& store, const QStringList& statements,
                                QString* error);

// The table of the sync `syncId` in the store, as SQL names it.
QString RowsBeforeRunTable(const QString& syncId);

// Puts back the local rows a run stopped before its write-back settled them had taken from
// the web (its changes and new rows; its deletions stay marked), and forgets what that run
// kept. Only for a sync that writes back: without the write-back a row holding the web's
// values is settled as such. False, with the reason in `error`, when the rows could not be
// put back, or when the table was emptied or replaced since a run began keeping its rows
// and the local copy holds rows a stopped run may have changed (KeptRowsIncompleteText):
// the local copy is then as the stopped run left it, and the run must not go on.
bool RestoreRowsBeforeStoppedRun(const QSqlDatabase& store, const SyncSettings& sync,
                                 QString* error);

// Forgets what the run kept at the end of a run that ended well, and marks the table settled.
bool ForgetRowsBeforeRun(const QSqlDatabase& store, const QString& syncId, QString* error);

// The line that stops a run where the table of kept rows `table` cannot be complete.
QString KeptRowsIncompleteText(const QString& table);

// Whether the run keeps its rows before (a RowsBeforeRun of the sync is alive).
bool RowsBeforeRunKept(const QSqlDatabase& store, const QString& syncId);

// From here on a local row the web's rows replace or add is kept too. Only for a run that
// keeps its rows before (RowsBeforeRunKept), where the web's rows go into the local copy:
// earlier, watching every row the exploration inserts would cost the first run of a large
// table.
bool WatchWebChangesBeforeRun(const QSqlDatabase& store, const SyncSettings& sync, QString* error);

// Keeps the rows of one run of a sync that writes back from its start: the table (with the
// local copy's columns; made again only where they changed) marked as begun, and the
// exploration's departures from the settled state watched. The triggers are the store
// connection's own and go with the object.
class RowsBeforeRun {
  public:
    RowsBeforeRun(const QSqlDatabase& store, const SyncSettings& sync);
    ~RowsBeforeRun();
    RowsBeforeRun(const RowsBeforeRun&) = delete;
    RowsBeforeRun& operator=(const RowsBeforeRun&) = delete;

    // "" when the rows are kept; else why not: the run then goes on without them, as runs
    // did before they were kept.
    const QString& failure() const { return failure_; }

  private:
    QSqlDatabase store_;
    QString syncId_;
    QString failure_;
};
