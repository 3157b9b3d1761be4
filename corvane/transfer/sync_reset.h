#pragma once

#include <QString>

// Starting a database-to-web sync again as if it ran for the first time: its local copy is
// emptied, and its web table's rows are either deleted or marked new again. `table` is the
// web table and the local copy alike: the sync's name, or its parent sync's when it has one.

// Asks whether the web rows are to be deleted too (a second question confirms), resets,
// and reports how it went.
void ResetSyncData(short webDatabase, const QString& table);

// The reset itself: on the web database `webDatabase` the rows of `table` are deleted
// (`deleteWebRows`) or, but for the deleted ones, marked new; then the local copy is emptied
// in the store that holds it. False, after telling the operator, when the web refused (the
// local copy is left alone) or the local copy could not be emptied.
bool ReStartSyncLikeFirstTime(short webDatabase, const QString& table, bool deleteWebRows);

// Installs the reset as the one the sync editors call.
void InstallSyncReset();
