#include "corvane/folders/synced_bytes.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QSet>
#include <QStringList>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/file_digest.h"

namespace corvane::folders {

QString DigestOf(const QVariant& note, qint64 lastModif) {
    const QString text = note.toString();
    const QString time = QString::number(lastModif) + QLatin1Char(':');
    return text.startsWith(time) ? text.mid(time.size()) : QString();
}

QString DigestNote(qint64 lastModif, const QString& hash) {
    return QString::number(lastModif) + QLatin1Char(':') + hash;
}

void RecordSyncedDigest(const QString& webTable, const QString& fname, const QString& hash) {
    execLocal(QStringLiteral("update ") + webTable +
                  QStringLiteral(" set fhash = last_modif || ':' || ? where fname = ? and dtype = "
                                 "0"),
              {hash, fname});
}

namespace {

// A web file recorded with the bytes last synchronised (web form, as stored).
struct RecordedWebFile {
    QString fname;
    qint64 lastModif = 0;
    qint64 size = 0;
    QString digest;
};

// How many of the last levels of `a` and `b` are alike, letter case aside.
int levelsAlikeAtTheEnd(const QString& a, const QString& b) {
    const QStringList left = a.toLower().split(QLatin1Char('/'));
    const QStringList right = b.toLower().split(QLatin1Char('/'));
    int alike = 0;
    while (alike < left.size() && alike < right.size() &&
           left.at(left.size() - 1 - alike) == right.at(right.size() - 1 - alike)) {
        ++alike;
    }
    return alike;
}

}  // namespace

void UnchangedWebCopies::find(const Cartella& cartella, const std::vector<WebItem>& items,
                              QString& err) {
    // The recorded web files the local side changed or deleted, their bytes known. A web row
    // waiting for an upload ("P", "R") holds no synchronised bytes; nor does one whose deletion
    // an earlier scan saw ("D"): its run, stopped before it carried the deletion out here,
    // leaves the local file deleted by the program, not by the user.
    std::vector<RecordedWebFile> recorded;
    for (const QVariantList& row : selectLocal(
             QStringLiteral("select w.fname, w.last_modif, w.fsize, w.fhash from dir_%1 d join "
                            "web_%1 w on w.fname = replace(d.fname, '\\', '/') and w.dtype = 0 "
                            "where d.dtype = 0 and d.status in ('U', 'D') and w.status in ('S', "
                            "'H') and w.fsize is not null and w.fhash is not null")
                 .arg(cartella.Name))) {
        const qint64 lastModif = row.at(1).toLongLong();
        recorded.push_back(RecordedWebFile{row.at(0).toString(), lastModif, row.at(2).toLongLong(),
                                           DigestOf(row.at(3), lastModif)});
    }
    if (recorded.empty()) {
        return;
    }
    QSet<QString> listed;
    for (const WebItem& item : items) {
        if (item.dtype == 0) {
            listed.insert(item.fname.toLower());
        }
    }
    QHash<QString, const RecordedWebFile*> byName;
    QMultiHash<qint64, const RecordedWebFile*> goneBySize;
    for (const RecordedWebFile& file : recorded) {
        const QString lower = file.fname.toLower();
        if (file.digest.isEmpty()) {
            continue;
        }
        byName.insert(lower, &file);
        if (!listed.contains(lower)) {
            goneBySize.insert(file.size, &file);
        }
    }
    if (byName.isEmpty()) {
        return;
    }
    std::vector<const WebItem*> read;
    for (const WebItem& item : items) {
        if (item.dtype != 0 || !item.size) {
            continue;
        }
        const RecordedWebFile* file = byName.value(item.fname.toLower());
        if (file != nullptr ? file->lastModif != item.lastModif && file->size == *item.size
                            : goneBySize.contains(*item.size)) {
            read.push_back(&item);
        }
    }
    for (const WebItem* item : read) {
        const std::optional<QString> digest =
            WebFileDigest(WebPathOf(cartella.WEBFolder, item->fname), *item->size, err);
        const RecordedWebFile* file = byName.value(item->fname.toLower());
        if (digest && file != nullptr && file->digest == *digest) {
            unchanged_.insert(item->fname.toLower(), *digest);
        } else if (digest) {
            digests_.insert(item->fname.toLower(), *digest);
        }
    }
    QSet<const RecordedWebFile*> taken;
    for (const WebItem* item : read) {
        const QString lower = item->fname.toLower();
        const QString digest = digests_.value(lower);
        if (digest.isEmpty() || byName.contains(lower)) {
            continue;
        }
        const RecordedWebFile* best = nullptr;
        int bestAlike = -1;
        bool tie = false;
        for (const RecordedWebFile* gone : goneBySize.values(*item->size)) {
            if (gone->digest != digest || taken.contains(gone)) {
                continue;
            }
            const int alike = levelsAlikeAtTheEnd(gone->fname, item->fname);
            if (alike > bestAlike) {
                best = gone;
                bestAlike = alike;
                tie = false;
            } else if (alike == bestAlike) {
                tie = true;
            }
        }
        if (best != nullptr && !tie) {
            taken.insert(best);
            moves_.insert(lower,
                          WebMove{best->fname, item->fname, digest, item->lastModif, *item->size});
        }
    }
}

QString UnchangedWebCopies::unchangedDigest(const QString& fname) const {
    return unchanged_.value(fname.toLower());
}

const WebMove* UnchangedWebCopies::moveTo(const QString& fname) const {
    const auto found = moves_.constFind(fname.toLower());
    return found != moves_.constEnd() ? &*found : nullptr;
}

bool TakeWebMove(const Cartella& cartella, const WebMove& move) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const QString from = ToLocalName(move.from);
    const QString to = ToLocalName(move.to);
    const auto statusOf = [&](const QString& localName) {
        const auto rows = selectLocal(QStringLiteral("select status from ") + dirTable +
                                          QStringLiteral(" where fname = ? and dtype = 0"),
                                      {localName});
        return rows.isEmpty() ? QString() : rows.first().at(0).toString();
    };
    const QString fromStatus = statusOf(from);
    const QString toStatus = statusOf(to);
    const QString fromPath = LocalPathOf(cartella.Path, move.from);
    const QString toPath = LocalPathOf(cartella.Path, move.to);
    struct stat target {};
    const bool toExists = ::lstat(QFile::encodeName(toPath).constData(), &target) == 0;
    if (!toStatus.isEmpty()) {
        // A run stopped after it moved the local file: the file under the new name is it.
        if (fromStatus != QLatin1String("D") || toStatus != QLatin1String("I") ||
            !QFileInfo(toPath).isFile()) {
            return false;
        }
        execLocal(QStringLiteral("delete from ") + dirTable +
                      QStringLiteral(" where fname = ? and dtype = 0"),
                  {from});
        const bool unchanged = FileDigest(toPath) == move.digest;
        execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set status = ? where fname = ? and dtype = 0"),
                  {unchanged ? QStringLiteral("S") : QStringLiteral("U"), to});
    } else if (fromStatus == QLatin1String("U")) {
        const QString parent = QFileInfo(toPath).path();
        if (toExists || !QFileInfo(fromPath).isFile() ||
            (!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) ||
            ::rename(QFile::encodeName(fromPath).constData(),
                     QFile::encodeName(toPath).constData()) != 0) {
            return false;
        }
    } else if (fromStatus != QLatin1String("D") || toExists) {
        return false;
    }
    if (toStatus.isEmpty()) {
        execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set fname = ? where fname = ? and dtype = 0"),
                  {to, from});
    }
    execLocal(
        QStringLiteral("update web_") + cartella.Name +
            QStringLiteral(" set fname = ?, last_modif = ?, fsize = ?, status = 'S', fhash "
                           "= ? where fname = ? and dtype = 0"),
        {move.to, move.lastModif, move.size, DigestNote(move.lastModif, move.digest), move.from});
    return true;
}

void SettleFoldersMovedFrom(const Cartella& cartella, const QStringList& folders) {
    QSet<QString> seen;
    for (const QString& moved : folders) {
        for (QString folder = moved; !folder.isEmpty(); folder = ParentOf(folder)) {
            if (seen.contains(folder.toLower())) {
                break;
            }
            seen.insert(folder.toLower());
            const QString local = ToLocalName(folder);
            const QString prefix = local + QLatin1Char('\\');
            execLocal(QStringLiteral(
                          "update dir_%1 set status = 'S' where fname = ? and dtype = 1 and "
                          "status = 'U' and exists (select 1 from web_%1 where fname = ? and "
                          "dtype = 1 and status = 'D') and not exists (select 1 from dir_%1 "
                          "where substr(fname, 1, ?) = ? COLLATE NOCASE and status in ('I', 'U'))")
                          .arg(cartella.Name),
                      {local, folder, prefix.size(), prefix});
        }
    }
}

}  // namespace corvane::folders
