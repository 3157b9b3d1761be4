#pragma once

#include <QString>

class Cartella;

// A file one side renamed, moved or replaced by a folder was deleted by no one: the old name is
// gone from that side, but its content lives on under another name. An edit the other side made
// to it must not meet that side's change as a deletion in the conflict rule, at either priority.
//
// - Renamed here, where the new name is certain: the recorded bytes of the gone file are held
//   by exactly one file new here and by no other recorded file, and the web has nothing new
//   under that name. The web's edit follows the file: its copy is written into the new local
//   file, which goes up under the new name, and the old name goes on the web.
// - Renamed here with its whole folder, the rename already sent while the web's edit reached the
//   old name (two runs crossing), where the new name is certain: the one recorded file elsewhere
//   under the same file name holding the bytes, with the time, the gone file had, unchanged on
//   both sides; of several such copies of one template, the one at the same place below the
//   renamed folder. The web's edit follows it there as above, and the old folder goes on the web
//   once nothing else is left in it (crossed_renames.h).
// - Renamed or moved on either side where the new name is not certain (copies of one template,
//   a backup copy beside the move, an empty file, the new name taken, the bytes unknown): the
//   deleting side gives way, so that the edited file stays under its old name on every side.
//   It is named and counted as kept.
// - Replaced by a folder on one side: the deletion gives way too, and the clash of the file and
//   the folder keeps both contents (clash_asides.h).
//
// Where nothing on the deleting side can hold the file's content, the deletion is a true one and
// meets the edit in the conflict rule, by the priority.
//
// An edit kept under its old name is named where it was kept; the web's edit, another
// installation's, is noted on the site too, and that installation names it when its next scan
// finds it still on the web (given_way_notes.h).

namespace corvane::folders {

class LocalBatch;

// Settles, in Dync_<name> before the conflict rule, every deletion of a file on one side that
// meets an edit of it on the other and is a rename, move or replacement. May read the web
// file of a certain rename here and write it into its new local name, its note committed
// through `batch` first (followed_renames.h).
void KeepEditsAcrossMoves(const Cartella& cartella, LocalBatch& batch);

// The line that names an edit of `%1` kept under its old name, moved or renamed on the side `%2`
// ("L", "W"); where `contentUnknown`, one that says it may as well have been deleted there.
QString KeptUnderOldNameLine(bool contentUnknown);

// A web file changed on both sides whose bytes last synchronised are unknown (a row of a database
// from the version that kept none, before its first transfer): the web's copy may be another
// installation's rename sending the same bytes again, or an edit; neither can be told. The side
// that loses keeps its bytes beside the winner's under a free name (clash_asides.h), named and
// counted, instead of the conflict rule discarding them.
void KeepBothWhereSyncedBytesUnknown(const Cartella& cartella, bool localWins);

}  // namespace corvane::folders
