#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Notes the installations of one web folder leave each other on the site: files of the
// account's sync area, one of each kind a web folder, which no folder listing shows. A note that
// cannot be read or written tells nothing, and each installation goes on as it would without it.

namespace corvane::folders {

// The note of kind `kind` ("eliminazioni", …) of the web folder `webFolder`, however its name
// is written.
QString SiteNotePath(const QString& kind, const QString& webFolder);

// The note's text as the site holds it; nullopt where the site gives none (no note yet, or a
// failure).
std::optional<QByteArray> ReadSiteNote(const QString& path);

// Adds to the note at `path`: `merged` makes the new text of the one the site holds (nullopt: none
// yet), read at `now` (seconds since 1970), and `holds` tells whether a text holds what was
// added. Another installation may write the note between this one's read and its write: the
// write is read back, and made again over the newer note, a few times at most. False, with
// `err`, where the site did not keep the addition.
bool AddToSiteNote(
    const QString& path,
    const std::function<QByteArray(const std::optional<QByteArray>& held, qint64 now)>& merged,
    const std::function<bool(const QByteArray& text, qint64 now)>& holds, QString& err);

}  // namespace corvane::folders
