#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "corvane/engine/sync_table.h"

class UnreadWebMarks;

// The keys of `unread`'s rows as the local copy holds such keys: per row, one value per key
// column in key order (`columns`). `pattern` is the download's date pattern; a key that is no
// value of its column raises DownloadFailure.
struct UnreadKeyValues {
    QList<SyncColumn> columns;
    QList<QVariantList> rows;
};
UnreadKeyValues UnreadKeyValuesOf(const SyncSettings& local, const QString& pattern,
                                  const UnreadWebMarks& unread);

// The statements that keep the source's changes off the web rows a web application marked
// with a letter the site does not read, on the SQLite store: U := the keys of those rows, as
// the web compares them, each with its place `n` among the download's noted rows.
struct UnreadKeyStatements {
    QStringList create;
    QString insert;   // one row of U: n, then its keys in key order (a text key folded)
    QString waiting;  // the n of each U row whose key a local row still to be sent has
    QString letWait;  // those local rows leave the list of rows to send
    QString drop;
};

// `t` the local copy, `unsent` the list of its rows to send (their row ids, "tid"), `workName`
// the step's work table name that U's name is made from.
UnreadKeyStatements unreadKeyStatements(const QString& t, const QString& unsent,
                                        const QString& workName, const QStringList& keyNames,
                                        const QList<bool>& textKey);

// The source's changes of the keys of `unread`'s rows leave the list of rows to send: not
// published over the web's row, not settled in the local copy, they wait there for a later run,
// once the web marks the row with a letter the site reads. Names the rows in the log, those
// with a waiting change apart, and counts the waiting changes for the job's report. `pattern`
// is the download's date pattern. "" on success, else the error text.
QString LetSourceChangesWait(const QSqlDatabase& store, const SyncSettings& local,
                             const QString& pattern, const UnreadKeyStatements& s,
                             const UnreadWebMarks& unread);
