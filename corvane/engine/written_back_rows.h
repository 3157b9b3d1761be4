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
// commit is not known, and the local copy is left for the rows kept from before the run.
namespace written_back {
inline constexpr char kStored = 'S';
inline constexpr char kSettledAsHeld = 'K';
inline constexpr char kDeleted = 'D';
inline constexpr char kOtherSpelling = 'X';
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
// after its source's commit would have settled it; the table dropped where the source's
// commit is not known. False, with the reason in `error`, when it failed: nothing of it is
// done then.
bool FinishStoppedSettlement(const QSqlDatabase& store, const SyncSettings& sync, QString* error);
