#pragma once

#include <QString>
#include <optional>

// The web's changes a reset that deletes the web rows counted for its question, kept on the
// web beside the web table until the reset is through: a reset completed later (its deletion
// got no answer, or it was stopped) drops those alone, and what the web changed after the
// count stays on the web for the run to write back. A row the web changed again after the
// count counts as changed since: it stays whole.

// The web table that keeps the counted changes of the web table `table`.
QString CountedChangesTable(const QString& table);

// Keeps on web database `webDatabase` the rows of `table` that the web application marked
// as changes, in the letters of the site's version, in place of what was kept before. False,
// with the site's reason in `error`, when the site did not keep them.
bool KeepCountedWebChanges(short webDatabase, const QString& table, QString* error);

// How many changes are kept for `table`; nullopt when the web cannot say.
std::optional<qint64> CountedWebChangesKept(short webDatabase, const QString& table);

// Drops what KeepCountedWebChanges kept of `table`; a failure is only logged, since the next
// reset keeps them again.
void ForgetCountedWebChanges(short webDatabase, const QString& table);

// How the deletion of the web rows but the changes since the count ended.
struct CountedDeletion {
    enum class End { Done, Refused, Unanswered } end = End::Done;
    qint64 counted = 0;       // the changes the question counted
    qint64 changedSince = 0;  // the rows left on the web: changed after the count
    QString error;            // why it did not end Done
};

// Deletes every row of `table` on web database `webDatabase` except those the web changed
// after the count (rows of the local copy `table`'s columns compared value by value, text in
// its own bytes). Refused only when the site refused before any row went. Without a count
// kept (a reset noted by an earlier build) every marked row counts as changed since.
CountedDeletion DeleteWebRowsButChangesSince(short webDatabase, const QString& table);
