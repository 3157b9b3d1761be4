#pragma once

#include <functional>

#include "corvane/folders/empty_side.h"

class Cartella;

namespace corvane::folders {

// Whether a file new in the web listing holds the bytes last synchronised of a recorded web
// file gone from it: on the web an upload gives a moved or renamed copy a time of its own, so
// only its bytes tell it from a new file of the same size. The recorded bytes come from the
// web record (none known, as in a record kept before bytes were: the size tells alone); the
// listed file is read from the site, once, and only
// for the pairs the lost-side guard asks of, which a run that loses nothing never does.
std::function<bool(const SideItem& gone, const SideItem& added)> SameBytesOnWeb(
    const Cartella& cartella);

}  // namespace corvane::folders
