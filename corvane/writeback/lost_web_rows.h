#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "corvane/writeback/row_statements.h"
#include "corvane/writeback/web_rows.h"

class Specifica;

// A web application that edits a row's key leaves the web without the row the local copy
// records under the old key: the write-back takes the edited row for one the web added,
// and nothing marks the old one, so the source would keep a row the web never gets again.
//
// A write-back that took a change of a key the local copy never held (the edited row, or a
// row the web added and changed before any run) is the only sign of it, and only such a run
// (or the next run, where one stopped before it asked) asks: does the web still hold a row
// of every key the local copy records as settled there?
// The web counts the rows of a set of keys, each key matched as the web's own key column
// matches it; a set that comes short is halved until its missing keys are found, so a run
// that lost nothing asks one count per 60,000 characters of key values. Each missing row is
// named in the log and leaves the local copy, in one transaction with the rows the run kept
// from before it: the next run finds the source's row new and sends it again. Nothing is asked
// in any other run, nor of a sync whose web table is not its own alone (web products,
// e-business, contacts) or whose local copy lives in the SQL Server store.

// Whether the applied rows of a write-back hold a change of a key the local copy never held.
bool TookAChangeOfAnUnknownKey(const QList<WebRow>& applied);

// The check owed, kept in the store as a table of the sync (empty: being there is the note)
// from before the source commits such a write-back until a check finished. A run stopped
// in between leaves it to the next run of the sync, which would otherwise not ask: its
// write-back finds the edited row in the local copy already.
QString LostWebRowsCheckTable(const QString& syncId);
// The statement that notes it, in the transaction that notes what the local copy becomes.
QString NoteLostWebRowsCheck(const QString& syncId);
bool LostWebRowsCheckOwed(const QSqlDatabase& store, const QString& syncId);
// After a check that finished. False, with the reason in `error`, when the note stays.
bool ForgetLostWebRowsCheck(const QSqlDatabase& store, const QString& syncId, QString* error);

// The check above, after the write-back has settled both sides. "" when done (or not
// asked), else what failed, for the log: the local copy is then as it was.
QString SendAgainTheRowsTheWebLost(const Specifica& sync, const QList<WriteBackColumn>& columns);

// The condition that picks the web's rows of `keys` (each the web's literals of its key's
// columns, `columns` named as the web's statements name them), asked as sets the web finds
// by its key's index: one IN list on a one-column key; on a longer key, for each run of keys
// that agree on every column but the last, those columns' equalities and an IN list of the
// last, the runs joined by OR. A chain of one equality set per key costs the web about four
// times as much to plan and read.
QString WebKeysCondition(const QStringList& columns, const QList<QStringList>& keys);

// The positions of the keys (0 to `keys` - 1) of which the web holds no row, found by
// `count`, which gives how many rows the web holds of the keys [from, to), or nothing when
// it could not tell. `limits` splits the keys into the first sets asked (each its end);
// std::nullopt when a count could not be had.
std::optional<QList<qsizetype>> KeysTheWebLacks(
    const QList<qsizetype>& limits,
    const std::function<std::optional<qint64>(qsizetype from, qsizetype to)>& count);
