// The kernel's transfers of local changes to the web: one at a time, or several small files
// at once.

#include <QFileInfo>
#include <algorithm>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/kernel_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_items_log.h"
#include "corvane/folders/sent_versions.h"
#include "corvane/folders/split_web_renames.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/remote_folders.h"

using namespace corvane::folders;

namespace folder_kernel {

namespace {

// Before the first part of an upload in several parts leaves, the file's web row says that
// the web copy is this program's own upload in progress ("P"), keeping the time of the
// version it replaces. A run stopped in the middle, or an upload that failed, leaves it so:
// the next web scan judges what the web then holds under that name by the upload's note.
// The previous version, nothing, the whole copy or some parts of it on a site that writes
// parts in place are not the web's change, and the local file is sent again instead of being
// replaced by them; any other copy is a change made on the web meanwhile. A file sent in one
// part arrives whole or not at all.
void markOwnUpload(const QString& webTable, const QString& fname, LocalBatch& batch) {
    if (execLocal(QStringLiteral("update ") + webTable +
                      QStringLiteral(" set status = 'P' where fname = ? and dtype = 0"),
                  {fname}) == 0) {
        execLocal(QStringLiteral("insert into ") + webTable +
                      QStringLiteral(" (fname, last_modif, dtype, status) values (?, 0, 0, 'P')"),
                  {fname});
    }
    batch.flush();
}

// An upload in parts of a name the web scan did not list, refused because another client made
// a file or folder there meanwhile: the web never held this program's copy, and its row goes
// with the upload's mark. The next scan finds the other client's item new on the web, as after
// runs that follow each other, and both are kept; the note is only judged where a row is marked.
void forgetRefusedNewUpload(const QString& webTable, const QString& fname) {
    execLocal(QStringLiteral("delete from ") + webTable +
                  QStringLiteral(" where fname = ? and dtype = 0 and status = 'P' and "
                                 "last_modif = 0"),
              {fname});
}

// A file upload the site answered with the time of its version is recorded with that time,
// and its note goes. One counted stored because the site, asked after a failed answer, held
// the whole copy has no time: what the web holds under its name may already be a later
// version, another installation's upload. Its note stays, with its web row's time unknown (0),
// and the next web scan judges the web copy by the note's content like a stopped run's: this
// program's copy is recorded with its listed time, any other is a change of the web's.
void settleUploadNote(const QString& cartella, const QString& fname, qint64 webTime) {
    RecordSentDigest(cartella, fname);
    if (webTime != 0) {
        ClearUploadIntent(cartella, fname);
    }
}

// A local file written while its upload read it, or since, is not the copy that went up: its
// row stays changed ("U"), and the next run sends it again instead of taking the web copy,
// now recorded as the one sent, for a change of the web's.
void keepChangedSinceSent(const QString& dirTable, const QString& localName,
                          const QString& localPath, const LocalVersion& sent) {
    if (LocalVersion::of(localPath) != sent) {
        execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set status = 'U' where fname = ? and dtype = 0"),
                  {localName});
    }
}

// How many small files, and how many of their bytes, wait to go up at most: their notes are
// committed together (each commit waits on the disk), and the bytes stay in memory until the
// site has answered.
constexpr size_t kQueuedFiles = 256;
constexpr qint64 kQueuedBytes = 16 * 1024 * 1024;

}  // namespace

// A local change whose folder is recorded goes up: a small file is read and queued, anything
// else is sent on its own.
void Run::sendOrQueueLocalChange(const Change& change) {
    const bool parentFound =
        change.parent.isEmpty() || rowExists(dirTable_, ToLocalName(change.parent), 1);
    SetStatusBar(change.working, 3);
    if (!parentFound) {
        // Its folder is gone from the local tree: nothing was carried out.
        error_ = QStringLiteral("FILE NAME:") + change.fname;
        logFailure();
        return;
    }
    std::optional<OutgoingCopy> copy;
    if (change.dtype == 0 && ConcurrentUploads::Takes(QFileInfo(change.localPath).size())) {
        copy = ReadOutgoingCopy(change.localPath);
    }
    if (copy) {
        queuedBytes_ += copy->data.size();
        queued_.push_back(QueuedUpload{change.fname, change.localName, change.localPath,
                                       change.webPath, change.position, std::move(*copy)});
        if (queued_.size() >= kQueuedFiles || queuedBytes_ >= kQueuedBytes) {
            sendQueued();
        }
    } else {
        sendLocalChange(change.fname, change.dtype, change.localName, change.localPath,
                        change.webPath, change.position);
    }
}

// Sends one local change to the web and settles its rows. `copy`: the small file's copy read
// earlier, whose upload is noted; it goes up as it is.
void Run::sendLocalChange(const QString& fname, int dtype, const QString& localName,
                          const QString& localPath, const QString& webPath, int position,
                          const QByteArray* copy, const LocalVersion* version) {
    // The version of the file the upload sends: exactly its bytes go up, noted and
    // recorded, however the file grows meanwhile.
    const LocalVersion sending = copy != nullptr && version != nullptr ? *version
                                 : dtype == 0                          ? LocalVersion::of(localPath)
                                                                       : LocalVersion{};
    const qint64 sentSize = copy != nullptr ? copy->size() : std::max<qint64>(sending.size, 0);
    const bool inParts = dtype == 0 && copy == nullptr && sentSize > UploadPartSize();
    const bool noted =
        copy != nullptr || (dtype == 0 && RecordPartedUploadIntent(name_, fname, localPath,
                                                                   UploadPartSize(), sending.size));
    // A file renamed here keeps its web row "R" through the upload: the row already
    // leaves what the web holds under the name to the upload, and tells the old copy.
    const QString copyStatus = webCopyStatus(fname, dtype);
    const bool standsThere = folderStandsThere(webTable_, fname, dtype);
    if (inParts && copyStatus != QLatin1String("R")) {
        markOwnUpload(webTable_, fname, batch_);
    }
    const std::optional<WebFileVersion> seen = dtype == 0 ? VersionToReplace(fname) : std::nullopt;
    if (putOnWeb(fname, dtype, localPath, webPath, copy, sending, seen)) {
        ShowProgress(progress_, position, count_);
        recordTransfer(webTable_, fname, dirTable_, localName, dtype, timeValue_,
                       dtype == 0 ? std::optional<qint64>(sentSize) : std::nullopt, copyStatus);
        if (!standsThere) {
            LogMovedItem(MovedItem::Sent, fname, dtype);
        }
        if (dtype == 0) {
            keepChangedSinceSent(dirTable_, localName, localPath, sending);
        }
        if (noted) {
            settleUploadNote(name_, fname, timeValue_);
        }
        if (seen && seen->absent) {
            movedHere_.unmarkIfMoved(fname);
        }
    }
}

// Puts one local change on the web, the small file's `copy` as it is where one is given. False
// when the web is left as it was: the upload failed (logged), or the site refused it as the web
// copy changed meanwhile (named).
bool Run::putOnWeb(const QString& fname, int dtype, const QString& localPath,
                   const QString& webPath, const QByteArray* copy, const LocalVersion& sending,
                   const std::optional<WebFileVersion>& seen) {
    try {
        const bool done = copy != nullptr
                              ? Remote_PutData(webPath, *copy, localPath, error_, timeValue_, seen)
                          : dtype == 0 ? Remote_PutFile(webPath, localPath, error_, timeValue_,
                                                        false, false, sending.size, seen)
                                       : Remote_MkDir(webPath, error_, timeValue_);
        if (!done) {
            mblnSomeFilesNotSynced = true;
            return false;
        }
    } catch (const WebFileChanged&) {
        // Nothing was written: the rows and the note stay as after a failed upload,
        // and the next web scan finds what another client put there (another version,
        // or a file or folder new under this name) for the web's change.
        error_.clear();
        if (seen && seen->absent) {
            forgetRefusedNewUpload(webTable_, fname);
        } else if (seen) {
            NoteNewCopyOfRefusedUpload(name_, fname);
        }
        LogLeftAsChangedDuringRun(fname, true);
        return false;
    } catch (const CorvaneError&) {
        // The web file stays as it is: the upload has asked the site whether it holds
        // the whole copy after all, and what it holds now may be another run's upload.
        // The note (and the "P" row) tell the next run what this one sent.
        logFailure();
        return false;
    }
    return true;
}

// Small files go up several at a time. One the site did not confirm is sent again on its own,
// with every retry, question and failure line of a single upload. Each is read once and
// queued; the notes of a queue's copies reach the disk in one commit before the first of them
// leaves.
void Run::sendQueued() {
    if (queued_.empty()) {
        return;
    }
    for (const QueuedUpload& upload : queued_) {
        RecordUploadIntent(name_, upload.fname, upload.copy);
    }
    batch_.flush();
    for (QueuedUpload& upload : queued_) {
        const QByteArray data = std::move(upload.copy.data);
        const std::optional<WebFileVersion> seen = VersionToReplace(upload.fname);
        uploads_.add(upload.webPath, data, seen,
                     [this, newName = seen && seen->absent, fname = upload.fname,
                      localName = upload.localName, localPath = upload.localPath,
                      webPath = upload.webPath, position = upload.position,
                      version = upload.copy.version, data](bool sent, qint64 answer) {
                         if (!sent) {
                             currentName_ = fname;
                             sendLocalChange(fname, 0, localName, localPath, webPath, position,
                                             &data, &version);
                             return;
                         }
                         ShowProgress(progress_, position, count_);
                         recordTransfer(webTable_, fname, dirTable_, localName, 0, answer,
                                        data.size(), webCopyStatus(fname, 0));
                         LogMovedItem(MovedItem::Sent, fname, 0);
                         keepChangedSinceSent(dirTable_, localName, localPath, version);
                         settleUploadNote(name_, fname, answer);
                         if (newName) {
                             movedHere_.unmarkIfMoved(fname);
                         }
                         KillPoint("small-upload-recorded");  // not committed
                     });
    }
    queued_.clear();
    queuedBytes_ = 0;
}

}  // namespace folder_kernel
