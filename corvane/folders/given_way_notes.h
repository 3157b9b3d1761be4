#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// An edit sent from one installation can give way at another: that one's conflict rule keeps its
// own version (its priority) and discards the web's copy, the first one's edit, which its upload
// then replaces. The installation that sent the edit names the loss when it receives the
// replacing copy (sent_versions.h), but it cannot tell the replacement from a later edit once a
// scan of its own found its version on the web: where the two runs met so, it would say nothing.
// So the installation whose conflict rule discards a web edit notes the version it discarded on
// the site (site_notes.h), and the installation that sent it finds its own version there when
// the replacing copy reaches it. A version is a file's name with the time and size the web
// listed for it. Lines older than kGivenWayNoteDays go when the note is written again.

namespace corvane::folders {

inline constexpr qint64 kGivenWayNoteDays = 30;

// A web file's version: its name below the web folder ("/" between levels), the time the web
// listed for it and its size.
struct WebVersion {
    QString name;
    qint64 lastModif = 0;
    qint64 size = 0;
};

// Adds `versions`, web edits the conflict rule of this installation discarded, to the site's
// note of `webFolder`. False, with `err`, where the site did not keep them.
bool NoteGivenWayVersions(const QString& webFolder, const std::vector<WebVersion>& versions,
                          QString& err);

// The versions noted for one web folder, read from the site at the first question only: a run
// asks where a web copy replaces a version this side sent.
class GivenWayNote {
  public:
    explicit GivenWayNote(const QString& webFolder) : webFolder_(webFolder) {}

    bool names(const WebVersion& version);

  private:
    QString webFolder_;
    std::optional<QSet<QString>> noted_;
};

}  // namespace corvane::folders
