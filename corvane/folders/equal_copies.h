#pragma once

class Cartella;

// A file new or changed on both sides with the same bytes on each (two installations copying in
// the same files, a user saving the same version on both sides) differs in nothing: it is no
// conflict, nothing of it is discarded or transferred, and both rows are recorded as
// synchronised with those bytes.

namespace corvane::folders {

// Settles, in Dync_<name> before the conflict rule, every file changed on both sides to the
// same bytes. Reads the web file of each such pair whose sizes agree; a file written here since
// the local scan, or a web file that cannot be read, is left to the conflict rule.
void SettleEqualCopies(const Cartella& cartella);

}  // namespace corvane::folders
