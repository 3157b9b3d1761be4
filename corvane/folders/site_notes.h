#pragma once

#include <QByteArray>
#include <QString>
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

// Puts `text` in place as the note, whole, in one request; only where there is none yet when
// `absent`.
bool WriteSiteNote(const QString& path, const QByteArray& text, bool absent, QString& err);

}  // namespace corvane::folders
