#pragma once

#include <QString>
#include <optional>

#include "corvane/engine/counted_web_changes.h"
#include "corvane/model/pending_reset.h"

// The steps of a reset of a sync's data that the reset command takes, and the sync's next run
// completes where the reset stopped before its end (PendingReset).

enum class WebRowsDeletion {
    Done,
    Refused,     // the site ran the statement and refused it: the web table is as it was
    Unanswered,  // the request got no answer: the rows may be gone or not
};

// Deletes every row of the web table `table` of web database `webDatabase` but those the web
// changed after the reset's question counted its changes (`kept`, FindCountedWebChanges);
// the site's reason in `error` when it did not say it did; `counted` the changes counted,
// `changedSince` the rows left.
WebRowsDeletion DeleteWebRowsOfReset(short webDatabase, const QString& table,
                                     const std::optional<CountedChanges>& kept, qint64* counted,
                                     qint64* changedSince, QString* error);

// Empties the local copy `table` in the sync store, drops what stopped runs kept beside it of
// the rows it held, and forgets the reset: all in one transaction where the store is the
// configuration database. False, with the reason, when it could not: the reset is then still
// to complete.
bool EmptyLocalCopyOfReset(const QString& table, QString* error);

// How far a reset that deletes the web rows went.
struct ResetOutcome {
    bool complete = false;
    WebRowsDeletion web = WebRowsDeletion::Done;  // of the step that deletes them, if taken
    QString error;                                // why it is not complete
    std::optional<qint64> counted;                // the web's changes the question counted
    // Rows the web changed after the count: they stay on the web, the local copy stays, and
    // the reset goes on as one that keeps the web rows (the next run sends every row again
    // and writes them back by the priority).
    qint64 changedSince = 0;
};

// Takes the steps left of a reset of `table` that deletes the web rows (`reset` at
// DeleteWebRows or EmptyLocalCopy), writing down each step taken. Where the web changed rows
// after the count, the note left is SendEveryRow and the outcome complete.
ResetOutcome CompleteResetDeletingWebRows(const QString& table, const PendingReset& reset);

// Run first by a run of the sync `table`: a reset of it that deletes the web rows, left to
// complete, is completed (its line logged); a reset that keeps them is returned, for the run
// to send every row again and forget it once it ends well. Nullopt otherwise, and where the
// reset could not be read or completed, with the line that stops the run in `failure`.
std::optional<PendingReset> CompleteResetBeforeRun(const QString& table, QString* failure);

// The statement that marks every row of the local copy `table` as the last run settled it to
// be sent again, for the run after a reset that keeps the web rows. Run after the exploration,
// it leaves the source's edits, deletions and new rows since the last run as the exploration
// marked them.
QString SendEveryRowAgainStatement(const QString& table);

// The run's lines: the reset completed (with the web's changes its question counted, when the
// web tells them; and the rows the web changed since, which stay); the reset that stops the
// run, and why; every row sent again.
QString ResetCompletedText(const QString& table, std::optional<qint64> counted);
QString ResetKeepsChangesSinceText(const QString& table, qint64 counted, qint64 changedSince);
QString ResetNotCompletedText(const QString& table, const QString& reason);
QString ResetSendsEveryRowText(const QString& table);
