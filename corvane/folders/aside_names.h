#pragma once

#include <QString>
#include <optional>

// Where an item goes when an item of the other side takes its name: beside it, on its own side,
// under a name of its own that neither side holds.

namespace corvane::folders {

// The side whose item moves aside: its word in the new name tells where the item came from.
enum class AsideSide { Local, Web };

// The name (web form) that the item `fname` of the folder sync `cartellaName`, whose local
// directory is `folderPath`, moves aside to: "<name> (locale)" for a local item, "<name> (WEB)"
// for a web one ("<stem> (locale)<.ext>" for a `file` with an extension), or the first of
// "<name> (locale 2)", "<name> (locale 3)" … that no local item
// and no item recorded on either side holds, letter case aside, as the sync compares names. Its
// last level is shortened, by whole characters, until it fits the local file system and the
// site, and the relative name the work tables hold. Nothing when no such name exists.
std::optional<QString> FreeAsideName(const QString& folderPath, const QString& fname,
                                     const QString& cartellaName, AsideSide side = AsideSide::Local,
                                     bool file = false);

}  // namespace corvane::folders
