#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// The web's rows a write-back gave the source, as the local copy held them from the web,
// kept from the moment the local copy is settled until the web's marks are: a run stopped
// in between leaves them marked on the web, though the source and the local copy hold them.
// The next run takes a web row still marked and still holding exactly those values for no
// change of the web's: the local row goes to the web instead, with whatever the source
// made of it and did to it since, and nothing of either side is discarded. Where the source
// holds the row just as the web gave it (a Boolean in its own form of the same truth) and did
// nothing to it since, the web's row stays the web's change instead: taken again it changes
// nothing in the source, and the web keeps its own form of every value, as after an unstopped
// run. A web row that holds other values was changed again after the stopped run and stays a
// change. The web's deletions the source took are kept too (marked "R"): a web deletion
// still marked whose key the source holds again was followed by the source's new row, which
// goes to the web.

// The table of the sync `syncId` in the store.
QString DeliveredWebRowsTable(const QString& syncId);

// Run in the transaction that settles the local copy, before its rows are settled: those of
// the rows `settled` (a subquery of the local copy's rowids) that hold the web's values are
// kept as the web gave them. The rows the source refused are not among them: they stay the
// web's in the local copy.
QStringList NoteWebRowsDelivered(const QString& syncId, const QString& settled);

// Whether a stopped run left delivered rows to meet.
bool WebRowsDeliveredBefore(const QSqlDatabase& store, const QString& syncId);

// Let go once the web's marks are settled. False, with the reason, when it failed.
bool ForgetWebRowsDelivered(const QSqlDatabase& store, const QString& syncId, QString* error);

// The exchange's statements that take the fetched web rows of shadow `shadow` still equal to
// the delivered ones out of the web's changes, and put their local rows among the rows to
// send (list `unsent` of local row ids). `columns` are the local copy's (sync `syncId`),
// `workName` names the work table; `textKey` says
// which key of `keyNames` is text, compared without trailing blanks as the web keeps it.
QStringList MeetWebRowsDelivered(const QString& syncId, const QList<SyncColumn>& columns,
                                 const QString& local, const QString& shadow, const QString& unsent,
                                 const QString& workName, const QStringList& keyNames,
                                 const QList<bool>& textKey);
