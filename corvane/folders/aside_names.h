#pragma once

#include <QString>
#include <optional>

// Where a local folder goes when a web file takes its name: beside it, under a name of its own
// that neither side holds.

namespace corvane::folders {

// The name (web form) that the local folder `fname` of the folder sync `cartellaName`, whose
// local directory is `folderPath`, moves aside to: "<name> (locale)", or the first of
// "<name> (locale 2)", "<name> (locale 3)" … that no local item and no item recorded on either
// side holds, letter case aside, as the sync compares names. Its last level is shortened, by
// whole characters, until it fits the local file system and the site, and the relative name
// the work tables hold. Nothing when no such name exists.
std::optional<QString> FreeAsideName(const QString& folderPath, const QString& fname,
                                     const QString& cartellaName);

}  // namespace corvane::folders
