#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// What the conflict rule of a database sync is about to discard, named in the log under the
// losing side's heading, one line each: a value the losing side changed since the last run
// that differs from the winning row's ("k = key; column = losing value"), a deletion of the
// losing side whose row the winner changed (it stays), or the changes of a losing row the
// winner deleted. Where the run did not keep the row as the last run left it, every value
// of the losing row that differs from the winner's is taken for the loser's change. Values
// that differ only by the web's lossy forms (a Boolean's -1, a text's trailing blanks, the
// digits a single-precision column drops) are not discarded and not named; any other
// number that differs, by however little, is. `conflictRows` gives the web's
// state, the local state, the kept row's state (Null for none), the local key columns and
// the web's, local and kept value of each of `columns` in turn
// (RemoteExchangeStatements::conflictRows). Returns the number of edits and deletions
// discarded, each once, which the run adds to the edits discarded by the rule.
qint64 NameDiscardedChanges(const QSqlDatabase& store, const QString& conflictRows,
                            const QStringList& keyColumns, const QList<SyncColumn>& columns,
                            bool webWins);
