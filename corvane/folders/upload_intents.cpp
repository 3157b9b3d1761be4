/*
 * Keeps a note of each copy that is to be sent and later uses the notes to tell what an unfinished
 * upload left on the web. ReadOutgoingCopy() and RecordUploadIntent() serve files held whole in
 * memory, RecordPartedUploadIntent() those hashed part by part. JudgeLeftUploads() sets each note
 * against the listing and the recorded row, and reads the web copy only when these leave the
 * question open. RecordSentDigest() copies the hash from the note to the web row, so it must run
 * before ClearUploadIntent() removes that note.
 */
#include "corvane/folders/upload_intents.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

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
    // For a file sent in parts: offset -> the hash of the copy's bytes before it.
    QHash<qint64, QString> beginnings;
};

// Reads the text RecordPartedUploadIntent() writes: "4:ab;8:cd" gives the hash ab for the first 4
// bytes and cd for the first 8. A small file's note has no such text and gives an empty table.
QHash<qint64, QString> readBeginnings(const QString& text) {
    QHash<qint64, QString> beginnings;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        beginnings.insert(entry.section(QLatin1Char(':'), 0, 0).toLongLong(),
                          entry.section(QLatin1Char(':'), 1));
    }
    return beginnings;
}

struct WebCopy {
    qint64 size = 0;
    QString hash;
};

// The size and content hash of the web file `remote`, read block by block; nothing when it
// holds more than `size` bytes, since it then cannot be the copy of that size or a part of it.
std::optional<WebCopy> webCopyOf(const QString& remote, qint64 size, QString& err) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 offset = 0;
    for (;;) {
        QByteArray block;
        bool gotData = false;
        // A false result is a failure and throws; the end of the file shows as a call that
        // succeeds without data.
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
    // The size may be smaller than the one asked for, down to 0 for an empty file, so callers must
    // compare it themselves.
    return WebCopy{offset, QString::fromLatin1(hash.result().toHex())};
}

bool localFileHolds(const QString& path, const Intent& intent) {
    if (QFileInfo(path).size() != intent.size) {
        return false;
    }
    return FileDigest(path) == intent.hash;
}

}  // namespace

LocalVersion LocalVersion::of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    constexpr qint64 kNano = 1000000000;
    // Seconds and nanoseconds become one number: 5 s and 20 ns give 5000000020.
    return {status.st_size, status.st_mtim.tv_sec * kNano + status.st_mtim.tv_nsec,
            status.st_ctim.tv_sec * kNano + status.st_ctim.tv_nsec};
}

std::optional<OutgoingCopy> ReadOutgoingCopy(const QString& path) {
    QFile file(path);
    const QFileInfo info(path);
    // Taken before the file is read, so a write during the read gives the file a version other
    // than the one kept here.
    const LocalVersion version = LocalVersion::of(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    OutgoingCopy copy{file.readAll(), ModifiedLocalSeconds(info), version};
    // readAll() reports no error of its own; a failed read, or a file that changed length
    // meanwhile, shows as a difference in size.
    if (copy.data.size() != file.size()) {
        return std::nullopt;
    }
    return copy;
}

// The hash is made from the bytes in memory, not from the file again, which may have changed
// since. With parti left out, only the whole copy can later be recognised.
void RecordUploadIntent(const QString& cartella, const QString& fname, const OutgoingCopy& copy) {
    execLocal(QStringLiteral("insert or replace into PRG_CartelliInvii (NomeCartella, fname, "
                             "fsize, last_modif, hash) values (?, ?, ?, ?, ?)"),
              {cartella, fname, static_cast<qint64>(copy.data.size()), copy.lastModif,
               contentHash(copy.data)});
}

bool RecordPartedUploadIntent(const QString& cartella, const QString& fname, const QString& path,
                              qint64 partSize, qint64 length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 lastModif = ModifiedLocalSeconds(QFileInfo(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList beginnings;
    qint64 size = 0;
    for (;;) {
        // With parts of 4 bytes and a length of 10, the reads give 4, 4 and 2 bytes; the next asks
        // for 0 and ends the loop.
        const QByteArray part =
            file.read(length < 0 ? partSize : std::min(partSize, length - size));
        if (part.isEmpty()) {
            break;
        }
        if (size > 0) {
            // result() leaves the running hash open for more data. In the same example beginnings
            // are noted at 4 and 8, while the full 10 bytes are covered by the hash column.
            beginnings.append(QString::number(size) + QLatin1Char(':') +
                              QString::fromLatin1(hash.result().toHex()));
        }
        hash.addData(part);
        size += part.size();
    }
    // A read error or a file shorter than asked for leaves the sum short, and no note is written
    // for bytes that were not all read.
    if (size != (length < 0 ? file.size() : length)) {
        return false;
    }
    execLocal(QStringLiteral("insert or replace into PRG_CartelliInvii (NomeCartella, fname, "
                             "fsize, last_modif, hash, parti) values (?, ?, ?, ?, ?, ?)"),
              {cartella, fname, size, lastModif, QString::fromLatin1(hash.result().toHex()),
               beginnings.join(QLatin1Char(';'))});
    return true;
}

void ClearUploadIntent(const QString& cartella, const QString& fname) {
    execLocal(QStringLiteral("delete from PRG_CartelliInvii where NomeCartella = ? and fname = ?"),
              {cartella, fname});
}

void ClearUploadIntents(const QString& cartella) {
    execLocal(QStringLiteral("delete from PRG_CartelliInvii where NomeCartella = ?"), {cartella});
}

void ClearJudgedUploadIntents(const QString& cartella) {
    execLocal(QStringLiteral("delete from PRG_CartelliInvii where NomeCartella = ? and fname not "
                             "in (select fname from web_") +
                  cartella + QStringLiteral(" where dtype = 0 and status = 'P')"),
              {cartella});
}

std::vector<LeftUpload> JudgeLeftUploads(
    const Cartella& cartella, const std::vector<WebItem>& items,
    const std::function<std::optional<StoredWebFile>(const QString& fname)>& stored, QString& err) {
    std::vector<LeftUpload> found;
    const auto rows = selectLocal(QStringLiteral("select fname, fsize, hash, parti from "
                                                 "PRG_CartelliInvii where NomeCartella = ?"),
                                  {cartella.Name});
    if (rows.isEmpty()) {
        return found;
    }
    const QHash<QString, const WebItem*> listedFiles = ListedFilesByName(items);
    for (const QVariantList& row : rows) {
        const Intent intent{row.at(0).toString(), row.at(1).toLongLong(), row.at(2).toString(),
                            readBeginnings(row.at(3).toString())};
        const std::optional<StoredWebFile> recorded = stored(intent.fname);
        const bool underWay = recorded && recorded->uploadUnderWay;
        const WebItem* listed = listedFiles.value(intent.fname.toLower());
        if (listed == nullptr) {
            // Neither a stopped upload nor a failed one takes the web file away: a file the
            // web held before and holds no more was deleted there. One that was new on the
            // web (no time recorded) is still to be sent.
            if (underWay && recorded->lastModif != 0) {
                found.push_back(LeftUpload{LeftUpload::Kind::ChangedOnTheWeb, intent.fname});
            }
            continue;
        }
        // This test comes before the read, so an upload that never replaced the old version costs
        // no transfer.
        if (recorded && IsRecordedVersion(recorded->lastModif, recorded->size, *listed)) {
            continue;  // the upload never arrived: the web copy is the recorded one
        }
        const auto webCopy =
            webCopyOf(WebPathOf(cartella.WEBFolder, listed->fname), intent.size, err);
        if (webCopy && webCopy->hash == intent.hash) {
            found.push_back(LeftUpload{
                LeftUpload::Kind::Arrived, listed->fname, listed->lastModif,
                localFileHolds(LocalPathOf(cartella.Path, listed->fname), intent), intent.hash});
            continue;
        }
        // The parts a site writes in place as they arrive are this program's own too.
        const bool ownParts =
            webCopy && intent.beginnings.value(webCopy->size, QStringLiteral("-")) == webCopy->hash;
        // A web copy of 8 bytes is compared with the beginning noted at 8. If nothing is noted for
        // its size, the default "-" equals no hash, and the copy counts as changed on the web.
        // Without an upload under way, a differing copy gives no result.
        if (underWay && !ownParts) {
            found.push_back(
                LeftUpload{LeftUpload::Kind::ChangedOnTheWeb, listed->fname, listed->lastModif});
        }
    }
    return found;
}

// The row's time goes into fhash as it stands, so the upload's new last_modif must be set first;
// otherwise DigestOf() finds another time and gives no hash.
void RecordSentDigest(const QString& cartella, const QString& fname) {
    // One statement a file: no hash (NULL) where there is no note.
    execLocal(QStringLiteral("update web_") + cartella +
                  QStringLiteral(" set fhash = last_modif || ':' || (select hash from "
                                 "PRG_CartelliInvii where NomeCartella = ? and fname = ?) where "
                                 "fname = ? and dtype = 0"),
              {cartella, fname, fname});
}

std::optional<QString> WebFileDigest(const QString& remote, qint64 size, QString& err) {
    const std::optional<WebCopy> copy = webCopyOf(remote, size, err);
    // webCopyOf() has already turned away longer files; this turns away shorter ones.
    if (!copy || copy->size != size) {
        return std::nullopt;
    }
    return copy->hash;
}

QSet<QString> NotedUploads(const QString& cartella) {
    QSet<QString> names;
    for (const QVariantList& row :
         selectLocal(QStringLiteral("select fname from PRG_CartelliInvii where NomeCartella = ?"),
                     {cartella})) {
        names.insert(row.at(0).toString().toLower());
    }
    return names;
}

}  // namespace corvane::folders
