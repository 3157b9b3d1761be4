#include "corvane/folders/download_intents.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/errors.h"
#include "corvane/web/remote_files.h"

namespace corvane::folders {
namespace {

qint64 utcSeconds(const QFileInfo& info) {
    return info.lastModified().toSecsSinceEpoch();
}

// The content hash of the local file `path`, read block by block; nothing when unreadable.
std::optional<QString> localFileHash(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return std::nullopt;
    }
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace

bool FetchHeldDownload(HeldDownload& held, const QString& remote, QString& err) {
    const QFileInfo before(held.localPath);
    if (before.exists()) {
        held.priorModif = utcSeconds(before);
    }
    held.copy = std::make_unique<QSaveFile>(held.localPath);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!Remote_GetFileHeld(remote, *held.copy, hash, err)) {
        return false;
    }
    // The copy keeps the time of its last write when it takes the local file's place.
    struct stat status {};
    if (::fstat(held.copy->handle(), &status) != 0) {
        held.copy->cancelWriting();
        err = held.copy->errorString() + QStringLiteral(": ") + held.localPath;
        throw CorvaneError(QStringLiteral("Remote_GetFile"), err);
    }
    held.size = held.copy->size();
    held.modif = status.st_mtime;
    held.hash = QString::fromLatin1(hash.result().toHex());
    return true;
}

void RecordDownloadIntent(const QString& cartella, const HeldDownload& held) {
    execLocal(QStringLiteral("insert or replace into PRG_CartelliRicevuti (NomeCartella, fname, "
                             "web_modif, fsize, local_modif, hash, prior_modif) values (?, ?, ?, "
                             "?, ?, ?, ?)"),
              {cartella, held.fname, held.webModif, held.size, held.modif, held.hash,
               held.priorModif ? QVariant(*held.priorModif) : QVariant()});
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

std::vector<LeftDownload> JudgeLeftDownloads(const Cartella& cartella,
                                             const std::vector<WebItem>& items) {
    std::vector<LeftDownload> found;
    const auto rows = selectLocal(
        QStringLiteral("select fname, web_modif, fsize, local_modif, hash, prior_modif from "
                       "PRG_CartelliRicevuti where NomeCartella = ?"),
        {cartella.Name});
    if (rows.isEmpty()) {
        return found;
    }
    const QHash<QString, const WebItem*> listedFiles = ListedFilesByName(items);
    for (const QVariantList& row : rows) {
        const WebItem* listed = listedFiles.value(row.at(0).toString().toLower());
        if (listed == nullptr || listed->lastModif != row.at(1).toLongLong()) {
            continue;  // deleted or changed on the web since: a change of the web's
        }
        const QFileInfo local(LocalPathOf(cartella.Path, listed->fname));
        if (!local.isFile()) {
            continue;  // nothing tells whether the copy ever got here
        }
        const qint64 size = row.at(2).toLongLong();
        const qint64 modif = utcSeconds(local);
        bool isTheCopy = local.size() == size && modif == row.at(3).toLongLong();
        if (!isTheCopy) {
            if (!row.at(5).isNull() && modif == row.at(5).toLongLong()) {
                continue;  // the file the copy was to replace: it never got here
            }
            isTheCopy =
                local.size() == size && localFileHash(local.filePath()) == row.at(4).toString();
        }
        found.push_back(
            LeftDownload{listed->fname, listed->lastModif, isTheCopy, ModifiedLocalSeconds(local)});
    }
    return found;
}

}  // namespace corvane::folders
