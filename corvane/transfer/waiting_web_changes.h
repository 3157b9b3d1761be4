#pragma once

#include <QString>
#include <optional>

// The changes a web application marked in a web table that no run has yet written back into
// the source: what a reset of the sync would throw away.
struct WaitingWebChanges {
    qint64 newRows = 0;
    qint64 edits = 0;
    qint64 deletions = 0;

    bool any() const { return newRows + edits + deletions > 0; }
};

// Counts the marked rows of `table` on web database `webDatabase`, in the letters of the
// site's version. Nullopt, with the reason in `error`, when the web could not say.
std::optional<WaitingWebChanges> CountWaitingWebChanges(short webDatabase, const QString& table,
                                                        QString& error);

// "record nuovi: 1; modifiche: 2; cancellazioni: 0" in the current language.
QString WaitingWebChangesText(const WaitingWebChanges& changes);
