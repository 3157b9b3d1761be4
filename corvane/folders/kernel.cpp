// The folder-sync kernel: one run merges both sides' changes, settles the conflicts and
// carries the changes out in order (kernel_run.h), then records the times of what it wrote.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/exact_names.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/kernel_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/sent_versions.h"
#include "corvane/folders/transfer_order.h"
#include "corvane/folders/web_removals.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_folders.h"

using namespace corvane::folders;

namespace folder_kernel {

// Records one item that has just crossed: its row on the receiving side is rebuilt from scratch
// with `copyStatus`, and the row on the side it came from becomes 'S'. The two names are passed
// separately because the local table writes paths with backslashes and the web table with slashes.
void recordTransfer(const QString& copyTable, const QString& copyName, const QString& originTable,
                    const QString& originName, const QVariant& dtype, const QVariant& time,
                    std::optional<qint64> sentSize, const QString& copyStatus) {
    execLocal(QStringLiteral("delete from ") + copyTable +
                  QStringLiteral(" where fname = ? and dtype = ?"),
              {copyName, dtype});
    execLocal(QStringLiteral("insert into ") + copyTable +
                  QStringLiteral(" (fname, last_modif, dtype, status) values (?, ?, ?, ?)"),
              {copyName, time, dtype, copyStatus});
    // The row was just rebuilt, so any size and send time the old row held are gone. Without
    // `sentSize` they stay unset.
    if (sentSize) {
        execLocal(QStringLiteral("update ") + copyTable +
                      QStringLiteral(" set fsize = ?, fsent = ?, fsent_seen = null where fname "
                                     "= ? and dtype = ?"),
                  {*sentSize, SentVersionTime(), copyName, dtype});
    }
    // 'S' keeps the row out of the next merge: gatherChanges skips it in both tables, so the item
    // does not cross again.
    execLocal(QStringLiteral("update ") + originTable +
                  QStringLiteral(" set status = 'S' where dtype = ? and fname = ?"),
              {dtype, originName});
}

// The counterpart of recordTransfer for a file that came down. The local row is written as 'S' at
// once, with the time, nanoseconds and size of the file as placed, so neither side is left with a
// pending change for it.
void recordDownload(const QString& dirTable, const QString& localName, const QString& webTable,
                    const QString& fname, const LocalStamp& placed) {
    execLocal(QStringLiteral("delete from ") + dirTable +
                  QStringLiteral(" where fname = ? and dtype = 0"),
              {localName});
    execLocal(QStringLiteral("insert into ") + dirTable +
                  QStringLiteral(" (fname, last_modif, dtype, status, fmodif_ns, fsize) values (?, "
                                 "?, 0, 'S', ?, ?)"),
              {localName, placed.seconds, NumberOrNull(placed.nanos), NumberOrNull(placed.size)});
    execLocal(QStringLiteral("update ") + webTable +
                  QStringLiteral(" set status = 'S' where dtype = 0 and fname = ?"),
              {fname});
}

// Answers false for a file without asking the table. A folder whose row is marked 'D' does not
// count as standing, whereas rowExists below accepts a row of whatever status.
bool folderStandsThere(const QString& table, const QString& name, int dtype) {
    return dtype == 1 && !selectLocal(QStringLiteral("select 1 from ") + table +
                                          QStringLiteral(" where fname = ? and dtype = 1 and "
                                                         "status <> 'D'"),
                                      {name})
                              .isEmpty();
}

bool rowExists(const QString& table, const QString& fname, int dtype) {
    return !selectLocal(QStringLiteral("select 1 from ") + table +
                            QStringLiteral(" where fname = ? and dtype = ?"),
                        {fname, dtype})
                .isEmpty();
}

// `error` and `currentName` belong to DirSync_Kernel, which reads them after a throw has already
// destroyed the run, so they must outlive it.
Run::Run(Cartella& cartella, LocalBatch& batch, QString& error, QString& currentName)
    : cartella_(cartella),
      batch_(batch),
      error_(error),
      currentName_(currentName),
      name_(cartella.Name),
      dirTable_(QStringLiteral("dir_") + name_),
      webTable_(QStringLiteral("web_") + name_),
      dyncTable_(QStringLiteral("Dync_") + name_),
      givenWay_(cartella.WEBFolder) {}

// The order is fixed: the merge fills the Dync_ table, the conflict rule thins it, and
// orderTransfers reads what is left into `changes_`. A CorvaneError leaves the sequence at once,
// so the steps after it, the recording of times among them, do not happen.
bool Run::carryOut() {
    WriteLog(DirSyncText("strmsg15", QStringLiteral("Iniziare il nocciolo di "
                                                    "sincronizzazione di cartella")));
    WriteLog(DirSyncText("strmsg16", QStringLiteral("Preparando i dati per la "
                                                    "sincronizzazione di cartella...")));
    gatherChanges();
    settleConflicts();
    orderTransfers();
    carryOutChanges();
    recordLocalTimes();
    recordWebTimes();
    return finish();
}

// The transfers: the deletions first, so that an item of the other kind can take the place of
// one deleted under the same name; then folders, each parent before what lies inside it; the
// other deletions on the web last (transfer_order.h).
void Run::orderTransfers() {
    WriteLog(DirSyncText("strmsg18", QStringLiteral("Sincronizzando cartella...")));
    // Descending dtype puts folders (1) before files (0), and a parent's name sorts before the
    // longer names inside it. A new file "a/x.txt", a new folder "a" and a deleted file "b" come
    // out as "b", "a", "a/x.txt".
    changes_ = selectLocal(QStringLiteral("select fname, dtype, status, dove from ") + dyncTable_ +
                           QStringLiteral(" order by case when status = 'D' then 0 else 1 end, "
                                          "dtype desc, fname asc"));
    // The inner call runs first and the outer one works on its result. The index kept here is
    // compared with positions in `changes_` by carryOutChange, so the list must not be reordered
    // afterwards.
    firstWebDeletionLeft_ = PutWhatFoldersHoldFirst(changes_, PutWebDeletionsLast(changes_));
    noteArrivalsAndNewFolders();
    // Items renamed here in letter case keep their web rows "R" as they go up, until the
    // web's copies under the old names are gone.
    renamesPending_ = !selectLocal(QStringLiteral("select 1 from ") + webTable_ +
                                   QStringLiteral(" where status = 'R' limit 1"))
                           .isEmpty();
    count_ = static_cast<int>(changes_.size());
}

void Run::noteArrivalsAndNewFolders() {
    for (const QVariantList& row : changes_) {
        const bool local = row.at(3).toString() == QLatin1String("L");
        if (row.at(2).toString() == QLatin1String("D")) {
            continue;
        }
        // New and changed web files both count as arriving. They are kept in lower case, so a
        // lookup must lower its name too: "Docs/A.txt" is held as "docs/a.txt".
        if (row.at(1).toInt() == 0 && !local) {
            arrivingFiles_.insert(row.at(0).toString().toLower());
        } else if (row.at(1).toInt() == 1 && local && row.at(2).toString() == QLatin1String("I")) {
            newLocalFolders_.insert(row.at(0).toString());
        }
    }
}

// The table is asked only while renames are pending; otherwise the answer is 'H' without a query.
// An item already marked 'R' keeps that mark, which also keeps it out of gatherChanges.
QString Run::webCopyStatus(const QString& fname, int dtype) const {
    return renamesPending_ && !selectLocal(QStringLiteral("select 1 from ") + webTable_ +
                                               QStringLiteral(" where fname = ? and dtype = ? "
                                                              "and status = 'R'"),
                                           {fname, dtype})
                                   .isEmpty()
               ? QStringLiteral("R")
               : QStringLiteral("H");
}

// Clearing the text matters: DirSync_Kernel prefers a non-empty error to the exception it caught,
// so a leftover would be reported in place of a later failure. The run itself goes on.
void Run::logFailure() {
    WriteLog(error_);
    error_.clear();
    mblnSomeFilesNotSynced = true;
}

void Run::carryOutChanges() {
    for (int i = 0; i < count_; ++i) {
        carryOutChange(i);
    }
    // The loop empties the queues only when a later change calls for it, so whatever the last
    // changes left waiting is carried out here.
    deleteQueued();
    placeHeld();
    sendQueued();
    uploads_.finish();
    // This waits for the uploads to finish, because the copies under the old names may go only
    // once the renamed ones are up.
    if (renamesPending_ && !SettleLocalRenames(name_, cartella_.WEBFolder)) {
        mblnSomeFilesNotSynced = true;
    }
}

void Run::carryOutChange(int index) {
    batch_.checkpoint();
    if (index == firstWebDeletionLeft_) {
        // Every new copy is up before an old one goes.
        placeHeld();
        sendQueued();
        uploads_.finish();
    }
    const QVariantList& row = changes_.at(index);
    Change change;
    change.fname = row.at(0).toString();
    change.dtype = row.at(1).toInt();
    change.status = row.at(2).toString();
    change.dove = row.at(3).toString();
    // File deletions made on this side can gather while they follow one another. Any other change
    // empties the queue first, so a folder taking the name of a deleted file finds that name free.
    if (change.status != QLatin1String("D") || change.dove != QLatin1String("L") ||
        change.dtype != 0) {
        deleteQueued();
    }
    // Set before the work starts, so that a throw names this item in the log. A throw from
    // deleteQueued just above still carries the previous name.
    currentName_ = change.fname;
    change.localName = ToLocalName(change.fname);
    change.localPath = LocalPathOf(cartella_.Path, change.fname);
    change.webPath = WebPathOf(cartella_.WEBFolder, change.fname);
    change.parent = ParentOf(change.fname);
    change.position = index + 1;
    change.working =
        ProgressText(progress_, change.position, count_) + QStringLiteral(" - ") + change.localPath;
    // The paths above are only built so far; a name that fails here is logged and skipped before
    // they are used, and the remaining changes still run.
    if (!IsSafeRelativeName(change.fname)) {
        error_ = QStringLiteral("FILE NAME:") + change.fname;
        logFailure();
        return;
    }
    // `dove` is the side where the change was made, so "L" goes up and "W" comes down. A row with
    // a status other than 'I', 'U' or 'D' is passed over.
    if (change.status == QLatin1String("I") || change.status == QLatin1String("U")) {
        if (change.dove == QLatin1String("L")) {
            sendOrQueueLocalChange(change);
        } else {
            receiveWebChange(change);
        }
    } else if (change.status == QLatin1String("D")) {
        carryOutDeletion(change);
    }
}

}  // namespace folder_kernel

// Empties a folder from the bottom up but leaves the folder itself to the caller, as the recursion
// does with its own rmdir. If `relative` names a file or a link, that item is removed instead. The
// first failure stops the work silently, so a caller learns of it only from what is still there.
void DirSync_DeleteLocalFolder(const QString& base, const QString& relative) {
    const QString target = relative.isEmpty() ? base : LocalPathOf(base, relative);
    const QFileInfo info(target);
    if (relative.isEmpty() ? false : (info.isFile() || info.isSymLink())) {
        QFile::remove(target);
        return;
    }
    if (!info.isDir()) {
        return;
    }
    const QDir dir(target);
    // Hidden and system files are listed too, since a single one left behind would make the later
    // rmdir fail.
    for (const QFileInfo& file :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!QFile::remove(file.filePath())) {
            return;
        }
    }
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // A link to a folder is removed as a link and not entered, so what it points to keeps its
        // contents.
        if (sub.isSymLink()) {
            if (!QFile::remove(sub.filePath())) {
                return;
            }
            continue;
        }
        const QString subRelative =
            relative.isEmpty() ? sub.fileName() : relative + QLatin1Char('\\') + sub.fileName();
        DirSync_DeleteLocalFolder(base, subRelative);
        // rmdir removes only an empty folder, so it also reveals a failure deeper down and ends
        // the work at each level above.
        if (!dir.rmdir(sub.fileName())) {
            return;
        }
    }
}

// Returns the run's own result, or false after a CorvaneError; other exceptions pass through to
// the caller.
bool DirSync_Kernel(Cartella& cartella, int /*syncType*/) {
    mblnSomeFilesNotSynced = false;
    QString currentName;
    QString error;
    // Declared outside the try so that the handler can still commit it, and filled inside so that
    // a failure to open it is handled too; in that case it is empty and there is nothing to
    // commit.
    std::optional<LocalBatch> batch;
    try {
        batch.emplace();
        folder_kernel::Run run(cartella, *batch, error, currentName);
        return run.carryOut();
    } catch (const CorvaneError& raised) {
        if (batch) {
            try {
                // Keeps the records of the items that crossed before the throw, which the next run
                // would otherwise take for changes still to be made.
                batch->commit();
            } catch (const CorvaneError&) {
                // rolled back: the next run's scans find the items again
            }
        }
        const QString line = !error.isEmpty()
                                 ? error + QStringLiteral("\r\nFILE NAME:") + currentName
                                 : raised.source + QStringLiteral(" - ") + raised.description +
                                       QStringLiteral("\r\nFILE NAME:") + currentName;
        WriteLog(line);
    }
    SetStatusBar(DirSyncText("strmsg22", QStringLiteral("Il nocciolo di sincronizzazione di "
                                                        "cartella è venuto a mancare.")),
                 2);
    return false;
}
