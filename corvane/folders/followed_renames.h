#pragma once

#include <QString>
#include <optional>

class Cartella;

// A run that lets the web's edit of a file follow the file's rename here (moved_edits.h) writes
// the web's copy into the file's new local name, sends it up and then removes the old web name.
// Stopped in between, it leaves a local file whose bytes came from the web, not from this side's
// user: taken for an edit of this side, the next run would meet a later web edit of the old
// name as a true deletion and throw that edit away. Before the copy takes the renamed file's
// place the run notes durably which web file, of which time and bytes, went where (a row of
// PRG_CartelliRicevuti with the new local name), and the note lives until the old web name is
// gone from the records. While the renamed file holds the noted bytes, a later run knows them
// for its own write: the web's next edit of the old name follows the rename again.

namespace corvane::folders {

class LocalBatch;
struct HeldDownload;

// The note of a rename followed here: the web file `fname` (web form) whose copy of time
// `webModif` and bytes `hash` went into the local file `renamed` (local form).
struct FollowedRename {
    QString fname;
    QString renamed;
    qint64 webModif = 0;
    QString hash;
};

// Notes that `held`, the copy of web file `held.fname`, goes into the local file
// `held.localName` (its new name), and commits the note through `batch`, the held name made
// durable first. The caller places the copy only after.
void NoteFollowedRename(const QString& cartella, const HeldDownload& held, LocalBatch& batch);

// The note of the web file `fname` (web form) while its renamed local file holds exactly the
// noted bytes, as the run that wrote them left it; nothing otherwise. Reads the local file only
// where its size and time do not tell.
std::optional<FollowedRename> OwnCopyOfFollowedRename(const Cartella& cartella,
                                                      const QString& fname);

// Forgets the notes whose old name is gone from either side's records, and those whose copy
// never took the renamed file's place, removing that copy. Called before the conflict rule.
void ForgetSettledFollowedRenames(const Cartella& cartella);

}  // namespace corvane::folders
