#pragma once

#include <QString>

class Cartella;

// A side whose whole folder lists empty while the sync's record still holds items there is
// far more often a share that did not mount, or a site restored or moved without its files,
// than a user who deleted everything. Taken as deletions, the run would empty the other side,
// and every other installation of the folder after it. So the run deletes nothing for it
// unless the operator says so.
namespace corvane::folders {

enum class EmptySide { Local, Web };

// Whether the run may take the `recorded` items the record holds on `side`, whose folder
// listed empty, for deleted there. With fewer than two recorded it may. An unattended run may not:
// the failure, naming the folder and the count, goes to the log as the run's failure for its
// user. An interactive run asks, No being the default answer, and a No fails the same way.
bool MayTakeEmptySideForDeleted(const Cartella& cartella, EmptySide side, qint64 recorded);

}  // namespace corvane::folders
