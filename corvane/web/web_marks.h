#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The letters a web application marks the rows it changed with. A site of version 5 or later
// reads its own "B", "V", "E" and, for the same changes, "A", "U", "D": the web table's
// default gives "A" to a row inserted without a mark, and applications written for older
// sites still mark with those; nothing of the program or the site writes them there for
// itself. An older site reads "A", "U", "D" only. What the site hands over (the exchange
// files) and the local copies keep the older letters whatever the site.
struct WebMarks {
    QStringList newRow;
    QStringList changed;
    QStringList deleted;

    // Every letter that marks a change.
    QStringList all() const { return newRow + changed + deleted; }
};

// The marks of a site of version 5 or later (true), or of an older one.
WebMarks WebMarksOf(bool version5);
// The marks of the site the session works with: asks it for its version.
WebMarks SiteWebMarks();

// The letters as the list of an SQL IN (...): "'B', 'A'".
QString SqlMarks(const QStringList& letters);

// The changes a web application marked in a web table that no run has yet written back into
// the source: what a reset of the sync, or a new web table, would throw away.
struct WaitingWebChanges {
    qint64 newRows = 0;
    qint64 edits = 0;
    qint64 deletions = 0;

    qint64 total() const { return newRows + edits + deletions; }
    bool any() const { return total() > 0; }
};

// Counts the marked rows of `table` on web database `webDatabase`, in the letters of the
// site's version. Nullopt, with the reason in `error`, when the web could not say.
std::optional<WaitingWebChanges> CountWaitingWebChanges(short webDatabase, const QString& table,
                                                        QString& error);

// "record nuovi: 1; modifiche: 2; cancellazioni: 0" in the current language.
QString WaitingWebChangesText(const WaitingWebChanges& changes);
