#pragma once

#include <QString>
#include <optional>

// The web's changes a reset that deletes the web rows counted for its question, kept on the
// web beside the web table until the reset is through: a reset completed later (its deletion
// got no answer, or it was stopped) drops those alone, and what the web changed after the
// count stays on the web for the run to write back. A row the web changed again after the
// count counts as changed since: it stays whole.

// How KeepCountedWebChanges ended.
enum class KeptChanges {
    Kept,
    NameTaken,  // a web table not the program's copy holds its name: nothing changed
    NotKept,    // the site did not keep them
};

// Keeps on web database `webDatabase` the rows of `table` that the web application marked
// as changes, in the letters of the site's version, in the program's copy (ResetCopyName) in
// place of what it kept before, and notes the copy in the configuration. Where it did not,
// the reason in `error`.
KeptChanges KeepCountedWebChanges(short webDatabase, const QString& table, QString* error);

// Where the changes a reset's question counted are kept.
struct CountedChanges {
    QString webTable;
    bool earlier = false;  // the copy an earlier version made under its own name
};

// The changes the question of the reset of `table` counted, kept on web database
// `webDatabase`: the program's copy where the configuration notes one; else the copy an
// earlier version left, where no sync has a web table of its name and its rows are such a
// copy's. `kept` empty where none is (every marked row is then taken as changed since). False,
// with the reason in `error`, when the site did not tell.
bool FindCountedWebChanges(short webDatabase, const QString& table,
                           std::optional<CountedChanges>* kept, QString* error);

// How many changes `kept` holds; nullopt when the web cannot say or none are kept.
std::optional<qint64> CountedWebChangesKept(short webDatabase,
                                            const std::optional<CountedChanges>& kept);

// Drops the program's copy of `table`'s counted changes (and the earlier version's `kept`),
// and forgets its note unless a reset still to delete the web rows is noted; what the site
// did not drop is only logged.
void ForgetCountedWebChanges(short webDatabase, const QString& table,
                             const std::optional<CountedChanges>& kept = std::nullopt);

// How the deletion of the web rows but the changes since the count ended.
struct CountedDeletion {
    enum class End { Done, Refused, Unanswered } end = End::Done;
    qint64 counted = 0;       // the changes the question counted
    qint64 changedSince = 0;  // the rows left on the web: changed after the count
    QString error;            // why it did not end Done
};

// Deletes every row of `table` on web database `webDatabase` except those the web changed
// after the count `kept` (rows of the local copy `table`'s columns compared value by value,
// text in its own bytes). Refused only when the site refused before any row went. Without a
// count kept every marked row counts as changed since.
CountedDeletion DeleteWebRowsButChangesSince(short webDatabase, const QString& table,
                                             const std::optional<CountedChanges>& kept);
