/*
 * Fetches web files into copies beside their local files, notes those copies in the local database
 * and, on a later run, works out from the notes what became of each. FetchHeldDownload fills a
 * HeldDownload with size, time and hash, RecordDownloadIntent stores them, and HeldCopy::place
 * renames the copy over the local file. The held names must be synced before the notes commit, and
 * the notes must commit before a copy is placed. JudgeLeftDownloads then compares each note with
 * the disk and the web listing.
 */
#include "corvane/folders/download_intents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/file_digest.h"
#include "corvane/web/remote_files.h"

namespace corvane::folders {
namespace {

qint64 utcSeconds(const QFileInfo& info) {
    return info.lastModified().toSecsSinceEpoch();
}

// Makes the names in `folder` durable.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // Taken before close, which may overwrite errno; it is used only when the open or the fsync
    // failed.
    const int failure = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!synced) {
        throw CorvaneError(
            QStringLiteral("Remote_GetFile"),
            QString::fromLocal8Bit(std::strerror(failure)) + QStringLiteral(": ") + folder);
    }
}

}  // namespace

HeldCopy::HeldCopy(const QString& localPath)
    : localPath_(localPath), file_(HeldCopyPathOf(localPath)) {}

HeldCopy::~HeldCopy() {
    if (!placed_ && !noted_) {
        file_.remove();
    }
}

bool HeldCopy::place(QString& err) {
    // The message reaches this lambda as a finished string, so removing the file cannot change the
    // error it reports.
    const auto refused = [&](const QString& what) {
        err = what + QStringLiteral(": ") + localPath_;
        file_.remove();
        return false;
    };
    // The copy keeps the permissions of the file it replaces, as any other save would.
    const QFileInfo local(localPath_);
    if (local.exists() && !file_.setPermissions(local.permissions())) {
        return refused(file_.errorString());
    }
    struct stat status {};
    // The bytes must be on the disk before the rename, or a crash could leave the local name on an
    // incomplete file. The stamp is read from the open handle while the copy still has its held
    // name, so an edit saved over the local file later cannot slip into it.
    if (!file_.flush() || ::fsync(file_.handle()) != 0 || ::fstat(file_.handle(), &status) != 0) {
        return refused(file_.errorString());
    }
    placedStamp_ = LocalStampOfStatus(status);
    file_.close();
    if (::rename(QFile::encodeName(file_.fileName()).constData(),
                 QFile::encodeName(localPath_).constData()) != 0) {
        return refused(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // From here the destructor leaves the held name alone.
    placed_ = true;
    return true;
}

bool FetchHeldDownload(HeldDownload& held, const QString& remote, QString& err,
                       const std::optional<WebFileVersion>& seen) {
    const QFileInfo before(held.localPath);
    if (before.exists()) {
        held.priorModif = utcSeconds(before);
    }
    held.copy = std::make_unique<HeldCopy>(held.localPath);
    QFile& file = held.copy->file();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!Remote_GetFileHeld(remote, file, hash, err, seen)) {
        // Neither noted nor placed yet, so dropping the copy also deletes whatever part of it was
        // written.
        held.copy.reset();
        return false;
    }
    // The copy keeps the time of its last write when it takes the local file's place.
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0) {
        // The message is built before the reset, because the file belongs to the copy and goes
        // with it.
        err = file.errorString() + QStringLiteral(": ") + held.localPath;
        held.copy.reset();
        throw CorvaneError(QStringLiteral("Remote_GetFile"), err);
    }
    held.size = file.size();
    held.modif = status.st_mtime;
    held.hash = QString::fromLatin1(hash.result().toHex());
    return true;
}

HeldFetch FetchListedDownload(HeldDownload& held, const QString& remote, QString& err) {
    try {
        return FetchHeldDownload(held, remote, err, ScannedWebVersion(held.fname))
                   ? HeldFetch::Held
                   : HeldFetch::Failed;
    } catch (const WebFileChanged&) {
        // The exception left a partly written copy in place; dropping it removes the file, and the
        // cleared message keeps this outcome apart from a failure.
        held.copy.reset();
        err.clear();
        LogLeftAsChangedDuringRun(held.fname, true);
        return HeldFetch::LeftAsChanged;
    }
}

void RecordDownloadIntent(const QString& cartella, const HeldDownload& held) {
    // Leaves local_name unwritten: JudgeLeftDownloads and ClearJudgedDownloadIntents pick their
    // notes by its being null. A local file that did not exist before is stored as a null
    // prior_modif.
    execLocal(QStringLiteral("insert or replace into PRG_CartelliRicevuti (NomeCartella, fname, "
                             "web_modif, fsize, local_modif, hash, prior_modif) values (?, ?, ?, "
                             "?, ?, ?, ?)"),
              {cartella, held.fname, held.webModif, held.size, held.modif, held.hash,
               held.priorModif ? QVariant(*held.priorModif) : QVariant()});
}

void SyncHeldNames(const std::vector<HeldDownload>& held) {
    // A set, so that downloads sharing a folder cost one fsync between them.
    QSet<QString> folders;
    for (const HeldDownload& download : held) {
        folders.insert(QFileInfo(download.localPath).path());
    }
    for (const QString& folder : folders) {
        syncFolder(folder);
    }
}

void SyncHeldName(const HeldDownload& held) {
    syncFolder(QFileInfo(held.localPath).path());
}

QSet<QString> NotedHeldCopies(const Cartella& cartella) {
    QSet<QString> copies;
    // A note with a local_name has its held copy beside that name, not beside the web name.
    for (const QVariantList& row : selectLocal(
             QStringLiteral("select coalesce(local_name, fname) from PRG_CartelliRicevuti where "
                            "NomeCartella = ?"),
             {cartella.Name})) {
        copies.insert(
            QDir::cleanPath(HeldCopyPathOf(LocalPathOf(cartella.Path, row.at(0).toString()))));
    }
    return copies;
}

void ClearDownloadIntent(const QString& cartella, const QString& fname) {
    execLocal(
        QStringLiteral("delete from PRG_CartelliRicevuti where NomeCartella = ? and fname = ?"),
        {cartella, fname});
}

void ClearDownloadIntents(const QString& cartella) {
    execLocal(QStringLiteral("delete from PRG_CartelliRicevuti where NomeCartella = ?"),
              {cartella});
}

void ClearJudgedDownloadIntents(const QString& cartella) {
    execLocal(QStringLiteral("delete from PRG_CartelliRicevuti where NomeCartella = ? and "
                             "local_name is null"),
              {cartella});
}

std::vector<LeftDownload> JudgeLeftDownloads(const Cartella& cartella,
                                             const std::vector<WebItem>& items,
                                             std::vector<QString>& unplaced) {
    std::vector<LeftDownload> found;
    const auto rows = selectLocal(
        QStringLiteral("select fname, web_modif, fsize, local_modif, hash, prior_modif from "
                       "PRG_CartelliRicevuti where NomeCartella = ? and local_name is null"),
        {cartella.Name});
    if (rows.isEmpty()) {
        return found;
    }
    const QHash<QString, const WebItem*> listedFiles = ListedFilesByName(items);
    for (const QVariantList& row : rows) {
        const QString held = HeldCopyPathOf(LocalPathOf(cartella.Path, row.at(0).toString()));
        if (QFileInfo::exists(held)) {
            // Never placed: the local file is the one the copy was to replace, whatever
            // happened to it since, and the web's change is still to take or to weigh.
            unplaced.push_back(held);
            continue;
        }
        // Looked up in lower case, so a web file whose name changed only in letter case is still
        // found; the listed spelling is then used for the local path.
        const WebItem* listed = listedFiles.value(row.at(0).toString().toLower());
        // Deleted or changed on the web since: a change of the web's, to take or to weigh.
        const bool webChangedSince =
            listed == nullptr || listed->lastModif != row.at(1).toLongLong();
        const QString fname = listed != nullptr ? listed->fname : row.at(0).toString();
        const QFileInfo local(LocalPathOf(cartella.Path, fname));
        if (!local.isFile()) {
            continue;  // nothing tells whether the copy ever got here
        }
        const qint64 size = row.at(2).toLongLong();
        const qint64 modif = utcSeconds(local);
        // The rename keeps the copy's time, so equal size and time settle it without reading the
        // file. Say a note has size 100, time 5000 and prior time 4000: a local file of 100 bytes
        // at 5000 is the copy, and one at 4000 is the file it was to replace. One of 100 bytes at
        // 6000 is hashed, and is the copy only if the digest matches.
        bool isTheCopy = local.size() == size && modif == row.at(3).toLongLong();
        if (!isTheCopy) {
            if (!row.at(5).isNull() && modif == row.at(5).toLongLong()) {
                continue;  // the file the copy was to replace: it never got here
            }
            // The size is compared first, so a file of another length is never read through.
            isTheCopy =
                local.size() == size && FileDigest(local.filePath()) == row.at(4).toString();
        }
        if (webChangedSince && !isTheCopy) {
            continue;  // changed on both sides since: the scans find both changes
        }
        // A null listing always counts as changed since, so it is not dereferenced here. A local
        // file edited after the copy landed is still reported while the web is unchanged, with
        // isTheCopy false, so that the web's change counts as taken.
        found.push_back(LeftDownload{fname, webChangedSince ? 0 : listed->lastModif, isTheCopy,
                                     ModifiedLocalSeconds(local), row.at(4).toString(),
                                     webChangedSince});
    }
    return found;
}

}  // namespace corvane::folders
