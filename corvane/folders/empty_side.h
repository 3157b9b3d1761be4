#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class Cartella;

// A side whose whole folder lists empty while the sync's record still holds items there is
// far more often a share that did not mount, or a site restored or moved without its files,
// than a user who deleted everything. Taken as deletions, the run would empty the other side,
// and every other installation of the folder after it. So the run deletes nothing for it
// unless the operator says so. A side that lists none of the recorded items but some new ones
// is the same case: a mount point that did not mount holds what a program wrote there, an
// emptied site what was uploaded since. So is a side that still lists a few recorded items
// but lost more than half of them, whatever the folder's size: the nightly export written
// again into the unmounted mount point, a folder made again by a program's `mkdir -p`.
namespace corvane::folders {

enum class EmptySide { Local, Web };

// An item of a side's record or listing: its name, levels joined by the side's separator, its
// kind, and for a file the version the record or the listing gives (time in seconds, size
// where known).
struct SideItem {
    QString name;
    int dtype = 0;
    qint64 lastModif = 0;
    std::optional<qint64> size = std::nullopt;
};

// The texts name this many of the items, and "…" for the rest: a caller need give no more
// than one beyond.
inline constexpr qsizetype kEmptySideNamesShown = 3;

// What a scan found of the items the sync's record holds on one side.
struct SideCount {
    // The recorded items the scan would judge (neither taken for deleted already nor below
    // an item the scan cannot look at).
    qint64 recorded = 0;
    // Of them, those the listing holds under no name and kind of theirs.
    std::vector<SideItem> gone;
    // The listed items new to the record: what a moved or renamed recorded item may be now.
    std::vector<SideItem> added;
    // Whether the listing holds a recorded item under its own name and kind.
    bool listsRecorded = false;
    // Whether the listing holds a recorded file as the record has it, where the side tells
    // (the local one): for a record that holds no identity yet, a folder that does is the one
    // the record knows, cleaned up by its user, not a mount point that did not mount, whatever a
    // program wrote into it since.
    bool holdsUnchangedFile = false;
    // Whether the listing is of the very folder the record knows, where the side tells (the
    // local one, folder_identity.h): a folder its users emptied, not a share that did not mount,
    // at any level. Unset, or giving nothing, where the record holds no identity yet: then only
    // `holdsUnchangedFile` tells.
    std::function<std::optional<bool>()> isRecordedFolder;
    // The first names listed, as many as the texts show and one more: none for an empty side.
    QStringList listedNames;
    // Whether an added file holds a gone file's bytes, for a side where a move does not keep
    // a file's time (SameBytesOnWeb); unset where it does.
    std::function<bool(const SideItem& gone, const SideItem& added)> sameBytes;
};

// The items of `count.gone` a scan takes for deleted: those no item of `count.added` can be.
// An added file is a gone one moved or renamed only where its content can be the recorded one:
// the same size, and the same time where a move keeps it (the local side), else the same bytes
// where the record knows them (`sameBytes`); and the same own name elsewhere (a folder renamed or moved), or another name
// in the same folder (a rename in place). An added folder stands for a gone folder of its own
// name. A file of a recycled name, such as a scanner's `scan01.pdf` of today, is none of
// yesterday's.
// A gone item under whose name an added item of the other kind stands (a folder replaced by a
// file), and what it held, was replaced, not lost, and is not taken either.
// `heldElsewhere`, when given, tells whether some added item stands for a gone one.
std::vector<SideItem> RecordedItemsTaken(const SideCount& count, EmptySide side,
                                         bool* heldElsewhere = nullptr);

// Whether the run may take what `count` found gone on `side` for deleted. It may where no more
// than half of the recorded items go, and where the record holds one item: a folder's only
// file deleted is an ordinary deletion. Otherwise, on the web side, the deletions another
// installation's user let through (as its site record names them, LetDeletionsOnSite) do not
// count; what still goes passes only where the operator says so: an unattended run started with
// kAllowDeletionsOption, or a Yes to the question an interactive run asks (No the default).
// Else the refusal, naming the folder, the count and the first items, goes to the log as the
// run's failure for its user; after the operator's No the run is marked as stopped by the
// operator (mblnStoppedByOperator), not failed. Deletions let through go at the versions counted
// (let_through_run.h). Only a clean-up of the local folder (the very folder recorded, on the
// file system recorded for it and each of its sub-folders; for a record without identities, one
// that still holds a recorded file as recorded) is noted on the site for the other installations
// of the folder: a web folder that lost its files, or a local one that is not provably the one
// recorded (a share that did not mount, at any level), is let through here alone, and each other
// installation, which still holds the files, asks for itself, told where another installation
// let such a loss through (lost_let_through.h).
bool MayTakeGoneForDeleted(const Cartella& cartella, EmptySide side, const SideCount& count);

}  // namespace corvane::folders
