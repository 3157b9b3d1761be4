#pragma once

#include <QChar>
#include <QSet>
#include <QString>
#include <vector>

#include "corvane/folders/folder_names.h"

class Cartella;

namespace corvane::folders {
struct WebItem;
}

// A name whose letter case alone changed on one side is that item renamed there. Its rows,
// and those of everything below it, take the new name; the other side follows.
//
// Renamed on the web: the local item is renamed on the disk, a step that cannot fail half-way.
// Renamed locally: the web has no rename, so the item and everything below it go up again under
// the new name, and their web rows wait as "R" (renamed here, the web still holding the old
// name) until the kernel has sent them all and removed the web's copy under the old name.

namespace corvane::folders {

// Renames the row (`oldName`, `dtype`) of `table` and the rows below it to `newName`, levels
// joined by `separator`. `status`, when not empty, is set on every row renamed except those
// holding `keptStatus`.
void RenameRows(const QString& table, const QString& oldName, const QString& newName, int dtype,
                QChar separator, const QString& status = {}, const QString& keptStatus = {});

// Gives the rows held in memory (each with its `fname`) at and below `renamed`, whose name
// was `oldName` (letter case aside), the new name `newName`; `separator` joins levels.
template <class Rows, class Row>
void RenameHeldRows(Rows& rows, Row& renamed, const QString& newName, int dtype, QChar separator) {
    if (dtype == 1) {
        const QString prefix = renamed.fname + separator;
        for (auto& below : rows) {
            if (below.fname.startsWith(prefix, Qt::CaseInsensitive)) {
                below.fname = newName + separator + below.fname.mid(prefix.size());
            }
        }
    }
    renamed.fname = newName;
}

// An item renamed on the web: the name the local item had (web form), the one it takes, and
// its kind.
struct WebRename {
    QString localName;
    QString webName;
    int dtype = 0;
};

// A rename in letter case this run's local scan found (web form): the item's name before and
// after; the levels above it already carry their own renames.
struct LocalRename {
    QString oldName;
    QString newName;
};

// The files renamed here (web form, lower case) whose save by this side's user came after this
// run's scans, while the web's edit under the old name waited to be placed: neither goes in this
// run, so that the next one meets them as an edit of each side. Cleared with the list below.
QSet<QString>& SavesLeftOfThisRun();

// This run's local renames, parents before what they hold. The run clears the list when it
// starts and the local scan fills it; only the web scan of the same run reads it.
std::vector<LocalRename>& LocalRenamesOfThisRun();

// Renames the local items of `renames` under the folder sync's local folder `path`, in their
// order (a folder before what lies below it). One that cannot be renamed is named in the log;
// the next local scan then finds it under its old name. One that is now of the other kind here
// (a folder the user replaced by a file of its name) is no longer the renamed item and keeps
// its name: the local scan has found the item deleted.
void RenameLocalItems(const QString& path, const std::vector<WebRename>& renames);

// The web changed the copy it holds under the old name `oldName` of the file `newName`, renamed
// here: the web's edit meets the local file as any conflict does. Where it wins (the web has
// priority, or the local file was not changed, "U"), its copy takes the local file's place and
// goes up (again) under the new name as the local change; where it gives way, it is named as
// discarded. Throws CorvaneError when the web's copy cannot be taken, so that no upload
// replaces it. False where the web's file changed again since the scan: nothing is placed, the
// file is named in the log, and the next run meets the web's edit anew.
bool MeetWebEditOfRenamedFile(const Cartella& cartella, const QString& oldName,
                              const QString& newName);

// The web added `item` below a folder renamed here, under the folder's old name: it arrives
// under the new name `newName` and goes up so, as what the folder held before did, and its web
// row waits as "R" for the web's old folder to go whole. A local file new under that name meets
// it in the conflict rule. Throws CorvaneError when the web's copy cannot be taken. Where the
// web's file changed since the scan, nothing is placed or recorded: the file is named in the
// log, and the next scan finds it new again.
void TakeInWebItemAddedUnderOldName(const Cartella& cartella, const WebItem& item,
                                    const QString& newName);

// Removes from the web what renames made locally left there under the old names, once every
// item of such a rename is up, and settles their rows ("R" becomes "H", whose times the
// kernel then refreshes). A removal that fails is logged and leaves the rows for the next run.
// Returns false when some removal failed.
bool SettleLocalRenames(const QString& cartellaName, const QString& webFolder);

// Places the web's copy `oldName` as the local file `newName` (web forms), which it replaces
// whole, creating the folders it goes into, and returns the placed file's version. Every block
// is asked of the version of `oldName` this run's web scan listed. Throws CorvaneError when the
// copy cannot be taken, so that no upload replaces it: WebFileChanged, the file named in the
// log as left to the next run, where the web's file changed since the scan.
LocalStamp PlaceWebCopy(const Cartella& cartella, const QString& oldName, const QString& newName);

}  // namespace corvane::folders
