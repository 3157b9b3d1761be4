#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class UnheldTextNotes;

// A source that holds a key in two spellings the web takes for one (`perche` beside
// `perché`) has both left out of the run (DeleteDuplicates). Where the web deletes, in that
// same run, the one spelling the local copy holds, that deletion reaches the source by the
// write-back and the other spelling becomes the source's only row of the key: it is sent in
// the same run, as the new row it is, rather than held back one more run as a duplicate of a
// key that no longer has a twin. Where the source keeps the deleted spelling (its edit made
// the web's deletion wait, or the conflict rule kept it), nothing is freed.
//
// The exploration keeps the source's rows of the duplicated keys aside for the run's exchange
// (KeepTwinRowsAside); the exchange, once the web's deletions are marked in the local copy,
// puts a freed row in the local copy as new and among the rows to send
// (FreedTwinStatements), in the same transaction, and names it (NameFreedTwins).

// Keeps, for this run of the sync whose local copy is `localCopy`, the rows of the work table
// `table` that `duplicated` (" where ...") finds, with their keys as the web folds them
// (`textKeyColumns` are the key columns holding text). A row holding a value the store could
// only keep changed (`sourceTexts`) is not kept: its key waits for the next run, where it is
// named as sent. The store's error and the statement that failed; nullopt when done.
std::optional<std::pair<QSqlError, QString>> KeepTwinRowsAside(
    const QSqlDatabase& store, const QString& table, const QStringList& keyColumns,
    const QStringList& textKeyColumns, const QString& duplicated, const QString& localCopy,
    const UnheldTextNotes* sourceTexts);

// Forgets what a run kept aside for the sync: a run that leaves out no duplicate frees none.
void ForgetTwinRows(const QString& syncId);

// What the exchange needs to know of the run to free a twin.
struct TwinExchange {
    QString syncId;
    QString localCopy;  // [T]
    QString shadow;     // [Sync_T]
    QString unsent;     // the list of the local rows to send (their row ids, "tid")
    // The fetched web rows' keys: the folded key under each key column's name (indexed), the
    // key without trailing blanks as "__key<i>", and "gone" for a web deletion.
    QString fetched;
    QString workName;                           // the stem of the exchange's work tables
    QStringList keyColumns;                     // as the log names them
    QStringList keyNames;                       // the same, bracketed
    QList<bool> textKey;                        // per key column
    QString fieldList;                          // every column but SyncStatus, bracketed, joined
    QList<QPair<QString, int>> webTextLengths;  // a web text column and the characters it holds
};

// The statements to run right after the web's deletions are marked in the local copy ("R"),
// in the same transaction: each kept row whose key the source holds in exactly one other
// spelling, which the web deleted and whose local row that deletion marked, and whose key the
// local copy does not hold, goes into the local copy as new ("A") and to the end of the list
// to send. A row with a text longer than its web column holds is not freed. Empty when the
// run kept no row aside for the sync. Takes what was kept: a later call gives nothing.
QStringList FreedTwinStatements(const TwinExchange& exchange);

// After those statements were run: names in the log the freed rows' keys, each as
// "k = value;" per key column, and drops the tables the statements made. "" when done, else
// the store's error.
QString NameFreedTwins(const QSqlDatabase& store, const TwinExchange& exchange);
