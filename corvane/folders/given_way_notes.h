#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// An edit sent from one installation can give way at another: that one's conflict rule keeps its
// own version (its priority) and discards the web's copy, the first one's edit, which its upload
// then replaces; or it renamed the file's folder, and the edit stays under the old name
// (moved_edits.h). The installation that sent the edit names the loss when it receives the
// replacing copy (sent_versions.h), but it cannot tell the replacement from a later edit once a
// scan of its own found its version on the web, and nothing reaches it of an edit kept under the
// old name. So the installation where a web edit gives way notes the version, and what became of
// it, on the site (site_notes.h), and the installation that sent it finds its own version there:
// when the replacing copy reaches it, or when its next scan finds the version still on the web.
// A version is a file's name with the time and size the web listed for it. Lines older than
// kGivenWayNoteDays go when the note is written again.

namespace corvane::folders {

inline constexpr qint64 kGivenWayNoteDays = 30;

// A web file's version: its name below the web folder ("/" between levels), the time the web
// listed for it and its size.
struct WebVersion {
    QString name;
    qint64 lastModif = 0;
    qint64 size = 0;
};

// What became of a web edit that gave way.
enum class GivenWay : char {
    Discarded = 'S',           // the conflict rule discarded it
    KeptUnderOldName = 'T',    // its file was renamed or moved here; it stays under the old name
    KeptPerhapsDeleted = 'F',  // the same, where the file may as well have been deleted here
};

struct GivenWayVersion {
    WebVersion version;
    GivenWay how = GivenWay::Discarded;
};

// Adds `versions`, web edits that gave way in this installation's run, to the site's note of
// `webFolder`; where the site does not keep them, says so in the log.
void NoteGivenWayVersions(const QString& webFolder, const std::vector<GivenWayVersion>& versions);

// The versions noted for one web folder, read from the site at the first question only: a run
// asks where a web copy replaces a version this side sent, or where its scan found versions sent
// from here on the web while the web changed elsewhere.
class GivenWayNote {
  public:
    explicit GivenWayNote(const QString& webFolder) : webFolder_(webFolder) {}

    // What became of `version`, where it is noted.
    std::optional<GivenWay> find(const WebVersion& version);

    // The versions noted as kept under their old name (either way).
    std::vector<GivenWayVersion> keptUnderOldNames();

  private:
    const QHash<QString, GivenWayVersion>& noted();

    QString webFolder_;
    std::optional<QHash<QString, GivenWayVersion>> noted_;
};

}  // namespace corvane::folders
