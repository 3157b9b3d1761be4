// The folder-sync kernel: one run merges both sides' changes, settles the conflicts and
// carries the changes out in order (kernel_run.h), then records the times of what it wrote.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <optional>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/clash_asides.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/exact_names.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/kernel_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_items_log.h"
#include "corvane/folders/sent_versions.h"
#include "corvane/folders/transfer_order.h"
#include "corvane/folders/web_listing_items.h"
#include "corvane/folders/web_removals.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/remote_folders.h"
#include "corvane/web/rowset_listing.h"

using namespace corvane::folders;

namespace folder_kernel {

void recordTransfer(const QString& copyTable, const QString& copyName, const QString& originTable,
                    const QString& originName, const QVariant& dtype, const QVariant& time,
                    std::optional<qint64> sentSize, const QString& copyStatus) {
    execLocal(QStringLiteral("delete from ") + copyTable +
                  QStringLiteral(" where fname = ? and dtype = ?"),
              {copyName, dtype});
    execLocal(QStringLiteral("insert into ") + copyTable +
                  QStringLiteral(" (fname, last_modif, dtype, status) values (?, ?, ?, ?)"),
              {copyName, time, dtype, copyStatus});
    if (sentSize) {
        execLocal(QStringLiteral("update ") + copyTable +
                      QStringLiteral(" set fsize = ?, fsent = ? where fname = ? and dtype = ?"),
                  {*sentSize, SentVersionTime(), copyName, dtype});
    }
    execLocal(QStringLiteral("update ") + originTable +
                  QStringLiteral(" set status = 'S' where dtype = ? and fname = ?"),
              {dtype, originName});
}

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

Run::Run(Cartella& cartella, LocalBatch& batch, QString& error, QString& currentName)
    : cartella_(cartella),
      batch_(batch),
      error_(error),
      currentName_(currentName),
      name_(cartella.Name),
      dirTable_(QStringLiteral("dir_") + name_),
      webTable_(QStringLiteral("web_") + name_),
      dyncTable_(QStringLiteral("Dync_") + name_) {}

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
    changes_ = selectLocal(QStringLiteral("select fname, dtype, status, dove from ") + dyncTable_ +
                           QStringLiteral(" order by case when status = 'D' then 0 else 1 end, "
                                          "dtype desc, fname asc"));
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
        if (row.at(1).toInt() == 0 && !local) {
            arrivingFiles_.insert(row.at(0).toString().toLower());
        } else if (row.at(1).toInt() == 1 && local && row.at(2).toString() == QLatin1String("I")) {
            newLocalFolders_.insert(row.at(0).toString());
        }
    }
}

QString Run::webCopyStatus(const QString& fname, int dtype) const {
    return renamesPending_ && !selectLocal(QStringLiteral("select 1 from ") + webTable_ +
                                               QStringLiteral(" where fname = ? and dtype = ? "
                                                              "and status = 'R'"),
                                           {fname, dtype})
                                   .isEmpty()
               ? QStringLiteral("R")
               : QStringLiteral("H");
}

void Run::logFailure() {
    WriteLog(error_);
    error_.clear();
    mblnSomeFilesNotSynced = true;
}

void Run::carryOutChanges() {
    for (int i = 0; i < count_; ++i) {
        carryOutChange(i);
    }
    deleteQueued();
    placeHeld();
    sendQueued();
    uploads_.finish();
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
    if (change.status != QLatin1String("D") || change.dove != QLatin1String("L") ||
        change.dtype != 0) {
        deleteQueued();
    }
    currentName_ = change.fname;
    change.localName = ToLocalName(change.fname);
    change.localPath = LocalPathOf(cartella_.Path, change.fname);
    change.webPath = WebPathOf(cartella_.WEBFolder, change.fname);
    change.parent = ParentOf(change.fname);
    change.position = index + 1;
    change.working =
        ProgressText(progress_, change.position, count_) + QStringLiteral(" - ") + change.localPath;
    if (!IsSafeRelativeName(change.fname)) {
        error_ = QStringLiteral("FILE NAME:") + change.fname;
        logFailure();
        return;
    }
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

namespace {

// Whether the local folder `path` (stored as `localName`) holds an item that dir_ does not
// record: one the local scan kept here (a link, a pipe, a name the site cannot take) or never
// saw, or a file changed since it recorded it. A web copy of the program's own beside a file is
// no such item.
bool holdsLocalOnlyItems(const QString& path, const QString& localName, const QString& dirTable) {
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(path);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (IsHeldCopyName(it.fileName())) {
            continue;
        }
        const QString stored =
            localName + QLatin1Char('\\') + ToLocalName(base.relativeFilePath(entry));
        // Looked up by the table's key, which ignores letter case; a twin is no stored item.
        const auto rows = selectLocal(QStringLiteral("select fname, last_modif, dtype from ") +
                                          dirTable + QStringLiteral(" where fname = ?"),
                                      {stored});
        if (std::none_of(rows.begin(), rows.end(), [&](const QVariantList& row) {
                return row.at(0).toString() == stored &&
                       LocalItemAsRecorded(it.fileInfo(), row.at(1).toLongLong(),
                                           row.at(2).toInt());
            })) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Run::carryOutDeletion(const Change& change) {
    if (!deletionListed_) {
        WriteLog(DirSyncText("strmsg30", QStringLiteral("I seguenti file/cartelle "
                                                        "sono stati cancellati")));
        deletionListed_ = true;
    }
    SetStatusBar(change.working, 3);
    bool failed = false;
    bool renamedAway = false;
    bool leftOnWeb = false;
    if (change.dove == QLatin1String("L")) {
        const WebDeletion outcome = deleteOnWeb(change);
        if (outcome.queued) {
            return;
        }
        failed = outcome.failed;
        renamedAway = outcome.renamedAway;
        leftOnWeb = outcome.leftOnWeb;
    } else {
        failed = !deleteLocally(change);
    }
    if (!failed) {
        // A local folder that keeps items the web never had stays, and is not named.
        if (change.dove == QLatin1String("L")) {
            if (!leftOnWeb) {
                LogMovedItem(MovedItem::DeletedOnWeb, change.fname, change.dtype);
            }
        } else if (!QFileInfo::exists(change.localPath)) {
            LogMovedItem(MovedItem::DeletedLocally, change.fname, change.dtype);
        }
        forgetRows(change.localName, change.fname, change.dtype, !renamedAway);
    }
}

// Renamed here before it was deleted, the web still holds it under the old name, which the
// rename removes once the rest of it is up; never sent, it is not on the web at all.
Run::WebDeletion Run::deleteOnWeb(const Change& change) {
    WebDeletion outcome;
    const RecordedCopy copy = RecordedWebCopy(webTable_, change.fname, change.dtype);
    outcome.renamedAway = copy == RecordedCopy::UnderOldName;
    if (copy == RecordedCopy::Recorded || copy == RecordedCopy::UploadUnderWay) {
        // A file whose upload never completed may have no web copy at all.
        const bool mayBeMissing = change.dtype == 0 && copy == RecordedCopy::UploadUnderWay;
        if (change.dtype == 0 && !newLocalFolders_.contains(change.fname)) {
            // Its rows go with its answer.
            deletions_.push_back({change.fname, change.webPath, mayBeMissing});
            if (deletions_.size() >= kMostFilesDeletedAtOnce) {
                deleteQueued();
            }
            outcome.queued = true;
            return outcome;
        }
        if (change.dtype == 0) {
            // A file replaced here by a folder never lists as deleted in between: another
            // installation would take that for a deletion and let its edit of the file go.
            outcome.failed = !deleteWebFileAlone(change.fname, change.webPath, mayBeMissing, true);
        } else {
            try {
                // What it holds that this run knows is gone already.
                outcome.leftOnWeb = !RemoveWebFolderWhenEmpty(change.fname, change.webPath, error_);
            } catch (const CorvaneError&) {
                outcome.failed = true;
                logFailure();
            }
        }
    }
    return outcome;
}

// A folder holding items the sync never carried keeps them: the web never had them to delete.
// What the web had goes item by item, by its own rows. False when the item stays.
bool Run::deleteLocally(const Change& change) {
    const QString& fname = change.fname;
    const QString& localPath = change.localPath;
    if (change.dtype == 0 && QFileInfo::exists(localPath) &&
        !LocalFileAsScanned(dirTable_, change.localName, localPath)) {
        LogLeftAsChangedDuringRun(fname, false);
        return false;
    }
    if (change.dtype == 0 || !holdsLocalOnlyItems(localPath, change.localName, dirTable_)) {
        DirSync_DeleteLocalFolder(cartella_.Path, change.localName);
        QFile::remove(localPath);
        QDir().rmdir(localPath);
    } else if (arrivingFiles_.contains(fname.toLower())) {
        // The web's file takes the name: what the folder holds that never reached the web
        // moves beside it.
        if (MoveClashLoserAside(cartella_, fname, 1, false, error_) == AsideOutcome::Failed) {
            logFailure();
            return false;
        }
    }
    return true;
}

// The rows of an item whose deletion went through, the web's row kept where `webRow` is false
// (a file renamed here, whose old web copy the rename removes).
void Run::forgetRows(const QString& localName, const QString& fname, int dtype, bool webRow) {
    execLocal(QStringLiteral("delete from ") + dirTable_ +
                  QStringLiteral(" where fname = ? and dtype = ?"),
              {localName, dtype});
    if (webRow) {
        execLocal(QStringLiteral("delete from ") + webTable_ +
                      QStringLiteral(" where fname = ? and dtype = ?"),
                  {fname, dtype});
    }
}

// Deletes the web file of an item deleted here in a request of its own, only as the web scan
// listed it; with `makeFolder` a folder takes its name. False when it stays: changed on the
// web meanwhile (named), or failed (logged). `mayBeMissing`: its upload never completed, so
// it may never have reached the web.
bool Run::deleteWebFileAlone(const QString& fname, const QString& webPath, bool mayBeMissing,
                             bool makeFolder) {
    try {
        if (Remote_UnlinkIfUnchanged(webPath, ScannedWebVersion(fname), error_, makeFolder) ==
            WebFileDeletion::Changed) {
            LogLeftAsChangedDuringRun(fname, true);
            return false;
        }
    } catch (const CorvaneError&) {
        if (!mayBeMissing) {
            logFailure();
            return false;
        }
        error_.clear();
    }
    return true;
}

// The web files of items deleted here go several to a request, each only as the web scan
// listed it, and each file's rows go as its own answer says, as after a request of its own. A
// file the answer does not settle (none came, or the site refused it, or an older site lacks
// the request) goes again on its own request, which retries, asks and reports as ever. The
// queue is sent before any other item is carried out, so that a folder is removed only after
// the files in it.
void Run::deleteQueued() {
    if (deletions_.empty()) {
        return;
    }
    std::vector<corvane::web::ListedFileDeletion> answers;
    if (manyDeletionsOffered_ && deletions_.size() > 1) {
        std::vector<WebFileToDelete> files;
        files.reserve(deletions_.size());
        for (const QueuedDeletion& deletion : deletions_) {
            files.push_back({deletion.webPath, ScannedWebVersion(deletion.fname)});
        }
        WebFilesDeletion sent = Remote_UnlinkManyIfUnchanged(files);
        manyDeletionsOffered_ = sent.end != WebFilesDeletion::End::NotOffered;
        answers = std::move(sent.answers);
    }
    using corvane::web::ListedFileDeletion;
    for (std::size_t k = 0; k < deletions_.size(); ++k) {
        const QueuedDeletion& deletion = deletions_[k];
        currentName_ = deletion.fname;
        const std::optional<ListedFileDeletion> answer =
            k < answers.size() ? std::optional(answers[k]) : std::nullopt;
        bool deleted = answer == ListedFileDeletion::Deleted ||
                       (answer == ListedFileDeletion::Missing && deletion.mayBeMissing);
        if (answer == ListedFileDeletion::Changed) {
            LogLeftAsChangedDuringRun(deletion.fname, true);
        } else if (!deleted) {
            deleted =
                deleteWebFileAlone(deletion.fname, deletion.webPath, deletion.mayBeMissing, false);
        }
        if (deleted) {
            LogMovedItem(MovedItem::DeletedOnWeb, deletion.fname, 0);
            forgetRows(ToLocalName(deletion.fname), deletion.fname, 0, true);
        }
    }
    deletions_.clear();
}

// The local times of the items written in this run, as the disk has them now.
void Run::recordLocalTimes() {
    WriteLog(DirSyncText("strmsg19", QStringLiteral("Ottenendo la giusta ultima data locale "
                                                    "di modifica...")));
    for (const QVariantList& row : selectLocal(QStringLiteral("select fname, dtype from ") +
                                               dirTable_ + QStringLiteral(" where status = 'H'"))) {
        const QString stored = row.at(0).toString();
        const int dtype = row.at(1).toInt();
        const QFileInfo info(LocalPathOf(cartella_.Path, stored));
        if (dtype == 0 ? !info.isFile() : !info.isDir()) {
            throw CorvaneError(QStringLiteral("Scripting"),
                               QStringLiteral("File not found: ") + info.filePath());
        }
        execLocal(QStringLiteral("update ") + dirTable_ +
                      QStringLiteral(" set last_modif = ?, status = 'S' where fname = ? and "
                                     "dtype = ?"),
                  {ModifiedLocalSeconds(info), stored, dtype});
    }
}

// The web times, from one listing of the web folder.
void Run::recordWebTimes() {
    WriteLog(DirSyncText("strmsg20", QStringLiteral("Ottenendo la giusta ultima data WEB di "
                                                    "modifica...")));
    currentName_.clear();
    // A file keeps the time its upload was answered with, or none (settleUploadNote):
    // listed with another time, it may already hold a later version, another run's upload,
    // which the next scan would take for this run's copy if recorded so. Only folders take
    // their listed times. Listing a folder of thousands of items only to find nothing to
    // refresh would cost a run as much as its own scan of the web.
    const auto awaitingTimes = selectLocal(QStringLiteral("select fname, dtype from ") + webTable_ +
                                           QStringLiteral(" where status = 'H' and dtype <> 0"));
    QHash<QString, qint64> listedTimes;
    if (!awaitingTimes.isEmpty()) {
        WebListing listing;
        if (!Remote_Dir(cartella_.WEBFolder, listing, error_)) {
            throw CorvaneError(QStringLiteral("Supporto: DirSync_WEBToLocal_2"), error_);
        }
        for (const WebItem& item : ReadWebItems(listing, nullptr, RecordedWebNames(name_))) {
            listedTimes.insert(
                item.fname.toLower() + QLatin1Char('|') + QString::number(item.dtype),
                item.lastModif);
        }
    }
    for (const QVariantList& row : awaitingTimes) {
        const QString key =
            row.at(0).toString().toLower() + QLatin1Char('|') + row.at(1).toString();
        const auto found = listedTimes.constFind(key);
        if (found != listedTimes.constEnd()) {
            execLocal(QStringLiteral("update ") + webTable_ +
                          QStringLiteral(" set last_modif = ? where fname = ? and dtype = ?"),
                      {*found, row.at(0), row.at(1)});
        }
    }
    execLocal(QStringLiteral("update ") + webTable_ +
              QStringLiteral(" set status = 'S' where status = 'H'"));
}

// Commits what the run recorded. True when nothing failed.
bool Run::finish() {
    batch_.commit();
    const QString done =
        DirSyncText("strmsg21", QStringLiteral("Il nocciolo di sincronizzazione di cartella "
                                               "ha rifinito correttamente."));
    WriteLog(done);
    SetStatusBar(done, 0);
    return !mblnSomeFilesNotSynced;
}

}  // namespace folder_kernel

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
    for (const QFileInfo& file :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!QFile::remove(file.filePath())) {
            return;
        }
    }
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (sub.isSymLink()) {
            if (!QFile::remove(sub.filePath())) {
                return;
            }
            continue;
        }
        const QString subRelative =
            relative.isEmpty() ? sub.fileName() : relative + QLatin1Char('\\') + sub.fileName();
        DirSync_DeleteLocalFolder(base, subRelative);
        if (!dir.rmdir(sub.fileName())) {
            return;
        }
    }
}

bool DirSync_Kernel(Cartella& cartella, int /*syncType*/) {
    mblnSomeFilesNotSynced = false;
    QString currentName;
    QString error;
    std::optional<LocalBatch> batch;
    try {
        batch.emplace();
        folder_kernel::Run run(cartella, *batch, error, currentName);
        return run.carryOut();
    } catch (const CorvaneError& raised) {
        if (batch) {
            try {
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
