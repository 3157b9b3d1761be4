#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class clsGeneralData;
namespace platform::ado {
class Connection;
}

// What a two-way run delivered to a side, known exactly.
//
// A send reads back, before it commits, the rows it wrote as the side stores them (a type,
// a trigger or a default may have reshaped what it was sent), in the very form the side's
// fresh copy takes: the side's delivered table. The run settles the side's work table on it.
// A run stopped once a send began leaves it, with notes of how far the send went, to the next
// run, which tells the values the stopped run delivered from the changes the side's users
// made since by equality with what the side stored, never within a margin, and settles what
// was delivered as the stopped run would have settled it.

// The delivered table of a side (the destination's, or the source's).
QString DeliveredTable(bool destination);

// Notes in the work database, before a send begins, that the run may write `toDestination`'s
// side from here on (committed at once: a run killed during the send leaves the note).
bool NoteSendBegun(clsGeneralData& profile, bool toDestination);

// Notes, once a send is committed, that the side holds what the run sent it.
bool NoteSendDone(clsGeneralData& profile, bool toDestination);

// Whether the run noted that it may write `toDestination`'s side (NoteSendBegun).
bool SendNoted(clsGeneralData& profile, bool toDestination);

// The mark this run's send to the side writes into the side's note (send_note.h), with what
// send_note.h keeps beside it: noted in the work database before the send begins (committed
// at once), empty when it writes none.
bool NoteSendMark(clsGeneralData& profile, bool toDestination, const QString& mark);
QString SendMark(clsGeneralData& profile, bool toDestination);
void ForgetSendMark(clsGeneralData& profile, bool toDestination);

// The statement that forgets the sends a run began, for the settling's own transaction: the
// notes go exactly when the work tables hold what the sends delivered.
QString ForgetSendsBegunStatement();

// In a two-way run's send, every row applied and nothing committed: reads the rows the run
// writes to the side through `side`, the send's own connection (which sees them), into the
// side's delivered table, leaves out those the side refused (`refusedKeys`, the values of the
// work database's key columns in order) and notes that it did. Nothing for a send not noted
// as begun (NoteSendBegun: a one-way run's, or one with nothing to write).
// False with `error`: the send is then not to be committed.
bool RecordDelivered(clsGeneralData& profile, bool toDestination, platform::ado::Connection& side,
                     const std::vector<QVariantList>& refusedKeys, QString* error);

// Whether this run's send to the side recorded what it delivered (RecordDelivered).
bool DeliveredRecorded(clsGeneralData& profile, bool toDestination);

// After the copies of a run and before its change detection, when a stopped run began a
// send: whether that send committed is known from the run's note, or from the side's own note
// (send_note.h). A committed send's rows are settled as the stopped run would have settled
// them: the receiving side's table takes what it stored, so that only a value changed there
// since is a change of that side, and the sending side's changes are delivered. Where the side
// cannot tell, row by row: a row it holds as it stored it was delivered, one it holds as before
// was not, and one holding neither is its own change. The delivered new rows the side no
// longer holds are sent again and named. The notes and the delivered tables are then emptied.
// False with `error`.
bool TakeRowsAStoppedRunDelivered(clsGeneralData& profile, QString* error);

// The statements that settle a committed send's rows (the tests read their plans): `to` the
// side written, `from` the other, `toFresh` the fresh copy of `to`, `delivered` its delivered
// table; `withOwn` when the own-value tables of a stopped conflict check are there;
// `onlyRowsHeldAsDelivered` when the send's commit is not known.
QStringList TakeDeliveryStatements(const QString& to, const QString& toFresh, const QString& from,
                                   const QString& delivered, const QStringList& columns,
                                   const QStringList& keys, bool withOwn,
                                   bool onlyRowsHeldAsDelivered = false);
