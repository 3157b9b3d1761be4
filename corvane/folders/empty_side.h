#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class Cartella;

// A side whose whole folder lists empty while the sync's record still holds items there is
// far more often a share that did not mount, or a site restored or moved without its files,
// than a user who deleted everything. Taken as deletions, the run would empty the other side,
// and every other installation of the folder after it. So the run deletes nothing for it
// unless the operator says so. A side that lists none of the recorded items but some new ones
// is the same case: a mount point that did not mount holds what a program wrote there, an
// emptied site what was uploaded since.
namespace corvane::folders {

enum class EmptySide { Local, Web };

// Whether the run may take the `recorded` items the record holds on `side`, whose folder
// listed none of them, for deleted there; `listed` are the names the folder did list (all new
// to the record), none where it listed empty. With fewer than two recorded it may: one file
// deleted, or replaced by one of another name, is the ordinary life of a small folder. An
// unattended run may not: the failure, naming the folder, the count and the first names listed,
// goes to the log as the run's failure for its user. An interactive run asks, No being the
// default answer, and a No fails the same way.
// An item of a side's record or listing: its name, levels joined by the side's separator, and
// its kind.
struct SideItem {
    QString name;
    int dtype = 0;
};

// Whether a side whose listing holds none of the recorded items under its name and kind still
// holds what the record holds there: an item under a recorded name as the other kind (a file
// replaced by a folder), or a file under a recorded file's own name at another place of the
// tree (a folder renamed or moved). A side that holds neither lost every recorded item.
bool HoldsRecordedItemsElsewhere(const std::vector<SideItem>& recorded,
                                 const std::vector<SideItem>& listed, QChar separator);

// The items of a scan's rows or listing, each with its `fname` and `dtype`.
template <class Rows>
std::vector<SideItem> SideItemsOf(const Rows& rows) {
    std::vector<SideItem> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        items.push_back(SideItem{row.fname, row.dtype});
    }
    return items;
}

// The texts name this many of the items listed, and "…" for the rest: a caller need give no
// more than one beyond.
inline constexpr qsizetype kEmptySideNamesShown = 3;

bool MayTakeEmptySideForDeleted(const Cartella& cartella, EmptySide side, qint64 recorded,
                                const QStringList& listed = {});

// A side that still lists some recorded items may have lost the rest the same way: a mount
// point into which a program wrote its usual file or made a recorded folder, a site whose
// folders stayed when its files went, or to which one known file was uploaded again. A run
// that would take more than half of the items recorded on a side for deleted, and at least
// kFewestTakenToAsk of them, is stopped or asks as for an empty side: a user who deletes a few
// files never meets it.
inline constexpr qint64 kFewestTakenToAsk = 10;

// How many of the `recorded` items a scan would take for deleted: those `listed` holds under
// no name and kind of theirs, less those a listed item new to the record stands for under the
// same own name and kind elsewhere (a folder renamed or moved keeps its items' own names).
qint64 RecordedItemsTaken(const std::vector<SideItem>& recorded,
                          const std::vector<SideItem>& listed, QChar separator);

// Whether the run may take `taken` of the `recorded` items of `side` for deleted: as
// MayTakeEmptySideForDeleted, where `taken` is most of `recorded` and at least
// kFewestTakenToAsk.
bool MayTakeMostOfSideForDeleted(const Cartella& cartella, EmptySide side, qint64 taken,
                                 qint64 recorded);

}  // namespace corvane::folders
