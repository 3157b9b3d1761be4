#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "corvane/engine/sync_table.h"

// Both sides may add in one run a new row of one code in two letter cases (new1 in the source,
// NEW1 from the web application). The web holds one row for keys its collation takes for one,
// so the two are one row, and the sync's priority settles them as it settles two new rows of
// one spelling: the winner's row, its spelling and values, ends on both sides, and the loser's
// values are named under the losing side's heading. The source's row wins by being sent (its
// upload gives the web's row its spelling and values) while the web's leaves the fetched rows;
// the web's row wins by taking the source row's place: the source's row is not sent and a web
// deletion of it joins the fetched rows, so that the write-back deletes it before it writes the
// web's row. Only a pair of new rows on both sides, one of each, whose keys differ in letter
// case alone: keys that differ in accents are other keys to many sources, and a row either side
// had before is the row the other side's change meets.
struct NewRowsInTwoSpellings {
    // P := the pairs (the fetched row's rowid in the shadow "sid", the local row's "tid") of a
    // new local row held back as landing on the web row of another key (`held`) and the new
    // web row of that other key (`fetched`), each the one row of its fold on its side.
    QStringList pair;
    // P's rows with the key of both sides, for the letter-case test: sid, then each local key
    // column, then each fetched key column (without trailing blanks).
    QString pairKeys;
    QString anyPair;  // 1 when P has a row, else 0
    // The pairs side by side as the conflict rule names what it discards (NameDiscardedChanges),
    // under the losing side's key.
    QString names;
    // The winner's row ends on both sides.
    QStringList sourceRowWins;
    QStringList webRowWins;
    QString drop;
    QString pairsTable;   // P, bracketed
    QList<bool> textKey;  // which key columns hold text
    bool webWins = false;
};

// `t` the local copy, `s` its shadow, `unsent` the list of local rows to send, `fetched` and
// `held` the work tables of keys the web takes for one (RemoteExchangeStatements::fetchedFolded
// and ::heldBack, with their column names), `keyNames` the bracketed key columns, `textKey`
// which of them hold text, `columns` the other columns named by the conflict rule, `fields`
// the local copy's column list.
NewRowsInTwoSpellings newRowsInTwoSpellingsStatements(const QString& t, const QString& s,
                                                      const QString& unsent, const QString& fetched,
                                                      const QString& held, const QString& workName,
                                                      const QStringList& keyNames,
                                                      const QList<bool>& textKey,
                                                      const QList<SyncColumn>& columns,
                                                      const QString& fields, bool webWins);

// The statement that leaves in P only the pairs whose keys differ in letter case alone, from
// the rows of `pairKeys` read on `store`; "" when every pair does, or when the read fails
// (the caller's next statement on the table then reports the store's error).
QString pairsOfOtherFormsLeave(const QSqlDatabase& store, const NewRowsInTwoSpellings& statements);
