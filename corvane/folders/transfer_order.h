#pragma once

#include <QList>
#include <QVariantList>

// The order of a folder-sync run's transfers. A rename here reaches the web as the item's
// deletion under the old name and its copy under the new one: removing the old copy first would
// leave, after a stop in between, a file on no side of the web, and another installation
// sharing the web folder would take that for the web's deletion of the file it edited. So the
// web's items go after every new copy has gone up, except where an item of the other kind takes
// the place of one deleted under the same name. Local deletions keep their place first: they
// make room for what arrives, and what they remove is still on the web.

namespace corvane::folders {

// Moves the deletions on the web among `changes` (rows fname, dtype, status, dove, in the order
// the run carries them out) after every other change, keeping the order within each part, and
// returns the position of the first one moved (changes.size() when none).
qsizetype PutWebDeletionsLast(QList<QVariantList>& changes);

}  // namespace corvane::folders
