// The kernel's transfers of web changes to the local folder: files fetched whole and held
// beside their local files until their notes are committed, folders made at once.

#include <QDir>
#include <QFileInfo>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/kernel_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_items_log.h"
#include "corvane/folders/sent_versions.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"

using namespace corvane::folders;

namespace folder_kernel {

namespace {

// How many downloaded files, and how many of their bytes, wait beside their local files at
// most: their notes are committed together before they take their places. The copies are
// on the disk, not in memory.
constexpr size_t kHeldFiles = 64;
constexpr qint64 kHeldBytes = 64 * 1024 * 1024;

qint64 recordedWebTime(const QString& webTable, const QString& fname) {
    const auto rows = selectLocal(QStringLiteral("select last_modif from ") + webTable +
                                      QStringLiteral(" where fname = ? and dtype = 0"),
                                  {fname});
    return rows.isEmpty() ? 0 : rows.first().at(0).toLongLong();
}

}  // namespace

// A web change whose folder is recorded comes here: a file is fetched and held, a folder is
// made at once.
void Run::receiveWebChange(const Change& change) {
    SetStatusBar(change.working, 3);
    const bool parentFound = change.parent.isEmpty() || rowExists(webTable_, change.parent, 1);
    if (!parentFound) {
        error_ = QStringLiteral("FILE NAME:") + change.fname;
        logFailure();
        return;
    }
    if (change.dtype == 0) {
        fetchWebFile(change);
        return;
    }
    if (!QFileInfo(change.localPath).isDir() && !QDir().mkpath(change.localPath)) {
        // This folder alone stays for the next run.
        error_ = QStringLiteral("Scripting - Path not found: ") + change.localPath +
                 QStringLiteral("\r\nFILE NAME:") + change.fname;
        logFailure();
        return;
    }
    timeValue_ = ModifiedLocalSeconds(QFileInfo(change.localPath));
    ShowProgress(progress_, change.position, count_);
    const bool standsHere = folderStandsThere(dirTable_, change.localName, change.dtype);
    recordTransfer(dirTable_, change.localName, webTable_, change.fname, change.dtype, timeValue_);
    if (!standsHere) {
        LogMovedItem(MovedItem::Received, change.fname, change.dtype);
    }
}

// Only a complete copy replaces the local file, so a failed download leaves the local file
// as it was.
void Run::fetchWebFile(const Change& change) {
    HeldDownload download;
    download.fname = change.fname;
    download.localName = change.localName;
    download.localPath = change.localPath;
    download.webModif = recordedWebTime(webTable_, change.fname);
    download.position = change.position;
    try {
        const HeldFetch fetched = FetchListedDownload(download, change.webPath, error_);
        if (fetched == HeldFetch::Held) {
            heldBytes_ += download.size;
            held_.push_back(std::move(download));
            if (held_.size() >= kHeldFiles || heldBytes_ >= kHeldBytes) {
                placeHeld();
            }
        } else if (fetched == HeldFetch::Failed) {
            mblnSomeFilesNotSynced = true;
        }
    } catch (const CorvaneError&) {
        logFailure();
    }
}

// Web files are fetched whole beside their local files and held. The notes of the held
// copies reach the disk in one commit before the first of them replaces its file.
void Run::placeHeld() {
    if (held_.empty()) {
        return;
    }
    SyncHeldNames(held_);
    for (const HeldDownload& download : held_) {
        RecordDownloadIntent(name_, download);
    }
    batch_.flush();
    KillPoint("download-noted");
    for (HeldDownload& download : held_) {
        download.copy->noted();
    }
    for (HeldDownload& download : held_) {
        placeOneHeld(download);
    }
    held_.clear();
    heldBytes_ = 0;
}

void Run::placeOneHeld(HeldDownload& download) {
    currentName_ = download.fname;
    if (!LocalFileAsScanned(dirTable_, download.localName, download.localPath)) {
        // The copy stays under its held name, as a stopped run leaves it: the next
        // local scan removes it once its note is gone.
        LogLeftAsChangedDuringRun(download.fname, false);
    } else if (!download.copy->place(error_)) {
        logFailure();
    } else {
        KillPoint("download-written");
        NameSentVersionReplaced(cartella_.Path, webTable_, dirTable_, download.fname,
                                download.localName, givenWay_);
        ShowProgress(progress_, download.position, count_);
        recordDownload(dirTable_, download.localName, webTable_, download.fname,
                       download.copy->placedStamp());
        RecordSyncedDigest(webTable_, download.fname, download.hash);
        LogMovedItem(MovedItem::Received, download.fname, 0);
    }
    ClearDownloadIntent(name_, download.fname);
    KillPoint("download-recorded");  // not committed
}

}  // namespace folder_kernel
