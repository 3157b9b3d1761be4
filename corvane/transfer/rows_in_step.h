#pragma once

#include <QString>
#include <QStringList>

class clsGeneralData;

// Rows of a two-way run that both sides already hold alike, found before the conflicts are
// settled, so that the run neither sends them again nor reads them back.

// Notes in the work database, before a send begins, that the run may write `toDestination`'s
// side from here on (committed at once: a run killed during the send leaves the note).
bool NoteSendBegun(clsGeneralData& profile, bool toDestination);

// Notes, once a send is committed, that the side holds what the run sent it.
bool NoteSendDone(clsGeneralData& profile, bool toDestination);

// Once the run has settled its work tables: what it sent is no longer in doubt.
bool ForgetSendsBegun(clsGeneralData& profile);

// After the copies of a run and before its change detection: a run stopped after it began a
// send may have written there the rows new on the other side (still "A" in that side's work
// table), whose work tables it never settled. Those the side now holds, and its work table
// does not, are the rows that run delivered: the side's table takes them as the side holds
// them and both sides' rows are settled, as the stopped run would have settled them, instead
// of being taken for rows new on both sides, whose winner would be written whole over the
// other; a value its user changed there since is kept as a change of that side, and the
// delivered rows it no longer holds are named. The notes of the stopped run are forgotten.
// False with `error`.
bool TakeRowsAStoppedRunDelivered(clsGeneralData& profile, QString* error);

// After both sides' change detection: rows new on both sides with the same values in every
// column are in step, settled on both sides, not conflicts. False with `error`.
bool SettleNewRowsAlike(clsGeneralData& profile, QString* error);

// The statements of each (the tests read their plans): the side `to` whose send began, the
// other side `from`, `toFresh` the fresh copy of `to`; `plain` the columns copied as they are
// both ways (no script writes them).
QStringList DeliveredRowStatements(const QString& to, const QString& toFresh, const QString& from,
                                   const QStringList& columns, const QStringList& keys,
                                   const QStringList& plain = {});
QStringList NewRowsAlikeStatements(const QStringList& columns, const QStringList& keys);
