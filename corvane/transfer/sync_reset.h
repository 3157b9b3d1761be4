#pragma once

#include <QString>

// Starting a database-to-web sync again as if it ran for the first time, every row of its
// source sent to the web again: either its web table's rows are deleted and its local copy
// emptied, or both stay and the next run sends every row again, with the source's own edits,
// deletions and new rows since the last run. `table` is the web table and the local copy
// alike: the sync's name, or its parent sync's when it has one. The reset is written down
// before its first step (PendingReset): one stopped before its end is completed by the sync's
// next run.

// Asks whether the web rows are to be deleted too (a second question confirms), counts the
// web's changes no run has written back and asks about them, resets, and reports how it
// went. Nothing is reset while a run of the sync is going on, nor when the web cannot count
// its changes. The changes counted for a deletion are kept on the web (KeepCountedWebChanges)
// until the reset is through, so that one completed later drops those alone.
void ResetSyncData(short webDatabase, const QString& table);

// The reset itself. With `deleteWebRows` the rows of `table` on the web database
// `webDatabase` are deleted but those the web changed after the count, then the local copy
// is emptied in the store that holds it; where rows the web changed since stay (their number
// in `changedSince`), or without `deleteWebRows`, the next run is told to send every row
// again. False, after telling the operator, when the web refused (nothing is reset), or when
// the web did not answer or the local copy could not be emptied (the next run completes the
// reset).
bool ReStartSyncLikeFirstTime(short webDatabase, const QString& table, bool deleteWebRows,
                              qint64* changedSince = nullptr);

// Installs the reset as the one the database sync editor and the web-product wizard call.
void InstallSyncReset();
