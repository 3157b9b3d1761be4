#pragma once

#include <QStringList>

class Cartella;

// A folder renamed here goes up under its new name while its old one is removed item by item.
// Where another installation's edits of files inside reached the web between this run's scan
// and the removal, those files and the old folder stay on the web, and the run forgets the
// folder. The next run lets each such edit follow the file's new name (moved_edits.h) and
// deletes the old web name. The old web folder, now new to the record, would otherwise come
// back here, empty: where nothing else is left in it, it goes on the web too.

namespace corvane::folders {

// Changes, in Dync_<name>, into a deletion on the web each web folder above the files
// `followedOutOf` (web form; their web edits followed a rename here, and this run deletes them
// on the web) that is new to the web's record, is absent here, and holds nothing recorded but
// those files and such folders. The deletion removes the folder only once it is empty.
void DeleteFoldersLeftByCrossedRenames(const Cartella& cartella, const QStringList& followedOutOf);

}  // namespace corvane::folders
