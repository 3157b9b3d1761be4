#pragma once

class Cartella;

// A folder sync's web rows recorded before it kept the bytes last synchronised (`fhash` empty,
// a database from an earlier version) would protect nothing until each file's next transfer:
// another installation's rename, sending the file again, would read as the web's change. Where
// neither side has changed such a file since, the local copy holds those bytes: its hash is
// recorded once, from the local file, so that the protection holds from the first run on.

namespace corvane::folders {

// Records, for each web file of `cartella` without a recorded hash whose web and local rows
// are both synchronised ("S"), the content hash of its local file, as long as the file still
// has the time its row records once read. Reads local files only, block by block; commits.
// Gives the web table an index of the rows without a hash, where it has none.
void LearnSyncedDigestsFromLocalCopies(const Cartella& cartella);

}  // namespace corvane::folders
