#include "corvane/folders/upload_intents.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/file_digest.h"
#include "corvane/web/remote_files.h"

namespace corvane::folders {
namespace {

QString contentHash(const QByteArray& data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

struct Intent {
    QString fname;
    qint64 size = 0;
    QString hash;
};

// The content hash of the web file `remote`, read block by block; nothing when it holds more
// than `size` bytes, since it then cannot be the copy of that size.
std::optional<QString> webCopyHash(const QString& remote, qint64 size, QString& err) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 offset = 0;
    for (;;) {
        QByteArray block;
        bool gotData = false;
        if (!Remote_GetChunkFile(remote, block, err, offset, kDownloadBlockSize, gotData)) {
            throw CorvaneError(QStringLiteral("Remote_GetFile"), err);
        }
        if (!gotData || block.isEmpty()) {
            break;
        }
        offset += block.size();
        if (offset > size) {
            return std::nullopt;
        }
        hash.addData(block);
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool localFileHolds(const QString& path, const Intent& intent) {
    if (QFileInfo(path).size() != intent.size) {
        return false;
    }
    return FileDigest(path) == intent.hash;
}

}  // namespace

std::optional<OutgoingCopy> ReadOutgoingCopy(const QString& path) {
    QFile file(path);
    const QFileInfo info(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    OutgoingCopy copy{file.readAll(), ModifiedLocalSeconds(info)};
    if (copy.data.size() != file.size()) {
        return std::nullopt;
    }
    return copy;
}

void RecordUploadIntent(const QString& cartella, const QString& fname, const OutgoingCopy& copy) {
    execLocal(QStringLiteral("insert or replace into PRG_CartelliInvii (NomeCartella, fname, "
                             "fsize, last_modif, hash) values (?, ?, ?, ?, ?)"),
              {cartella, fname, static_cast<qint64>(copy.data.size()), copy.lastModif,
               contentHash(copy.data)});
}

void ClearUploadIntent(const QString& cartella, const QString& fname) {
    execLocal(QStringLiteral("delete from PRG_CartelliInvii where NomeCartella = ? and fname = ?"),
              {cartella, fname});
}

void ClearUploadIntents(const QString& cartella) {
    execLocal(QStringLiteral("delete from PRG_CartelliInvii where NomeCartella = ?"), {cartella});
}

std::vector<LeftUpload> JudgeLeftUploads(
    const Cartella& cartella, const std::vector<WebItem>& items,
    const std::function<std::optional<qint64>(const QString& fname)>& storedTime, QString& err) {
    std::vector<LeftUpload> found;
    const auto rows = selectLocal(QStringLiteral("select fname, fsize, hash from "
                                                 "PRG_CartelliInvii where NomeCartella = ?"),
                                  {cartella.Name});
    if (rows.isEmpty()) {
        return found;
    }
    const QHash<QString, const WebItem*> listedFiles = ListedFilesByName(items);
    for (const QVariantList& row : rows) {
        const Intent intent{row.at(0).toString(), row.at(1).toLongLong(), row.at(2).toString()};
        const std::optional<qint64> stored = storedTime(intent.fname);
        const WebItem* listed = listedFiles.value(intent.fname.toLower());
        if (listed == nullptr) {
            if (stored) {
                found.push_back(LeftUpload{LeftUpload::Kind::Missing, intent.fname});
            }
            continue;
        }
        if (stored && *stored == listed->lastModif) {
            continue;  // the upload never arrived: the web copy is the recorded one
        }
        const auto webHash =
            webCopyHash(WebPathOf(cartella.WEBFolder, listed->fname), intent.size, err);
        if (webHash != intent.hash) {
            continue;  // changed on the web since
        }
        found.push_back(
            LeftUpload{LeftUpload::Kind::Arrived, listed->fname, listed->lastModif,
                       localFileHolds(LocalPathOf(cartella.Path, listed->fname), intent)});
    }
    return found;
}

}  // namespace corvane::folders
