#pragma once

#include <QString>

class Cartella;

// Another installation renames a folder while this side's user edits a file inside it, and this
// side's run starts inside the other's: its web scan lists the new names beside the old ones (the
// other run has sent the new copies and not yet removed the old), so the run receives the new
// copies as new files; then the old names go, and the site refuses this run's upload of the edit
// under its old name. Seen by the next run alone, the old name is simply deleted on the web, and
// its new name a file synchronised before: the conflict rule would throw the edit away, or send
// it up again under the old name beside the new copy.
//
// The run whose upload the site refuses notes, in the web row of the refused file (`fnew_copy`,
// a column the web table gains when a run begins: EnsureWebVersionColumns), the one file
// new in its web scan that bears the refused file's name in another folder with its size; of
// several, copies of one template, the one at the same place below the renamed folder. The
// next run lets the edit follow the rename, as runs that followed each other would have, only
// where that is certain: the web deleted the refused file, and the noted file, unchanged on both
// sides since it arrived, holds the refused file's last synchronised bytes, no other note naming
// it. The edited local file then takes the noted file's place here, goes up under that name,
// and the old name is forgotten on both sides. Elsewhere the deletion meets the edit in the
// conflict rule, as before.
//
// The refused run's scan listed the other run's uploads as far as they had gone, which is a
// matter of timing: of copies of one template at two depths, it may have listed the other copy
// and not the file's own, which the next scan lists as new. The next run weighs the noted copy
// with those new copies and takes the one at the same place; a new one, not here yet, where it
// holds the refused file's last synchronised bytes as read from the site: the edited file takes
// its name here and goes up under it, and the web's copy is not received.

namespace corvane::folders {

// Notes, for the web file `fname` (web form) whose upload the site refused as changed since the
// web scan listed it, the one file new in that scan of its name and size in another folder.
void NoteNewCopyOfRefusedUpload(const QString& cartella, const QString& fname);

// The web file `fname` (web form), deleted on the web and edited here, whose noted copy, or a
// copy new in this run's scan, is certainly its new name (above): the local file takes the
// copy's name and goes up, and the old name's rows and changes go. `digest`: the bytes last
// synchronised of `fname`. False, with nothing changed, where it cannot.
bool FollowRenameReceivedBeforeTheRefusal(const Cartella& cartella, const QString& fname,
                                          const QString& digest);

// Forgets the notes of earlier runs: once the conflict rule has met them, they say nothing more.
void ForgetNewCopiesOfRefusedUploads(const QString& cartella);

}  // namespace corvane::folders
