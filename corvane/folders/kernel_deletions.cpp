// The kernel's deletions: on the web, several files to a request where the site offers it,
// and in the local folder.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/clash_asides.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/exact_names.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/kernel_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_items_log.h"
#include "corvane/folders/web_removals.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/remote_folders.h"

using namespace corvane::folders;

namespace folder_kernel {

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
        const auto rows = selectLocal(QStringLiteral("select fname, last_modif, dtype, fmodif_ns, "
                                                     "fsize from ") +
                                          dirTable + QStringLiteral(" where fname = ?"),
                                      {stored});
        if (std::none_of(rows.begin(), rows.end(), [&](const QVariantList& row) {
                return row.at(0).toString() == stored &&
                       LocalItemAsRecorded(it.fileInfo(), row.at(1).toLongLong(), row.at(2).toInt(),
                                           row.at(3), row.at(4));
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
    if (change.dtype == 0) {
        NameSentVersionDeleted(webTable_, dirTable_, fname, change.localName, givenWay_);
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

}  // namespace folder_kernel
