#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// What the local copy becomes once a write-back's rows have reached the source, noted in the
// store before the source commits them. A run stopped after the source's commit and before
// the local copy took the source's rows would otherwise leave a gap no side can close: the
// source holds the web's rows, the local copy the rows from before the run, and the next
// exploration takes every difference for a change of the source's, to meet the web's
// changes, still marked, by the conflict rule; the source's own changes made after the stop
// lose to them, and rows the web added come back after the source's user deleted them. With
// the note the next run first settles the local copy as the stopped run would have, and its
// exploration finds only what the source's users did since.
//
// Each row of the table says what becomes of one key of the local copy (its SyncStatus):
// "S" the row as the source stores it now, "K" the row settled as the local copy holds it,
// "D" and "X" the key leaves the local copy (a deletion; another spelling of a written key).
// One row "C", without a key, says that the source committed: without it the source's
// commit is not known, and the source's rows tell it (TellStoppedCommitFromSource).
namespace written_back {
inline constexpr char kStored = 'S';
inline constexpr char kSettledAsHeld = 'K';
inline constexpr char kDeleted = 'D';
inline constexpr char kOtherSpelling = 'X';
// A later run found the commit not noted and waits for the source's rows to tell it.
inline constexpr char kCommitToTell = 'P';
}  // namespace written_back

// The table of the sync `syncId` in the store.
QString WrittenBackRowsTable(const QString& syncId);

// The statements that make the table afresh, empty, with the local copy's columns.
QStringList NoteWrittenBackRows(const QString& syncId);

// The statement that records the source's commit.
QString SourceCommittedRow(const QString& syncId);

// The statements, run in one transaction of the store, that settle the local copy from the
// table: the web's rows the local copy holds of the noted keys are kept as delivered
// (DeliveredWebRows), each noted key takes its row or leaves, the rows kept from before the
// run of those keys are forgotten, and the table goes. `keyColumns`: the key columns, bracketed.
QStringList SettleFromWrittenBackRows(const QSqlDatabase& store, const QString& syncId,
                                      const QStringList& keyColumns);

// Run first by a run of a sync `sync` that writes back: the local copy settled as a run stopped
// after its source's commit would have settled it. Where the store did not note the source's
// commit (a stop right after it), the source's rows tell it, once the run has read them: with
// `commitUnknown` the web's rows the local copy holds of the noted keys are kept aside, marked
// so in the table ("P"), for TellStoppedCommitFromSource, and *commitUnknown is set; without
// it (a run that reads no source) the table goes, the commit taken as not made. False, with
// the reason in `error`, when it failed: nothing of it is done then.
bool FinishStoppedSettlement(const QSqlDatabase& store, const SyncSettings& sync, QString* error,
                             bool* commitUnknown = nullptr);

// Once the source's rows are in the work table `workTable` (as SQL names it) and the local copy
// holds its rows from before the stopped run again: the stopped write-back committed where the
// source holds one of the rows it wrote just as it wrote it, other than the local copy held it
// before (its statements commit all together or not at all). Then the local copy is settled as
// the stopped run would have settled it, and its rows the source's user deleted or changed since
// are that user's changes; else the table goes, as after a stop before the commit. Only after
// FinishStoppedSettlement set `commitUnknown`. False, with the reason in `error`.
bool TellStoppedCommitFromSource(const QSqlDatabase& store, const SyncSettings& sync,
                                 const QString& workTable, QString* error);
