#include "corvane/folders/web_moves.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <optional>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/shared/file_digest.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

// A recorded web file as its row holds it: the bytes last synchronised ("" where unknown) and
// the version they belong to.
struct RecordedRow {
    QString fname;
    qint64 lastModif = 0;
    std::optional<qint64> size;
    QString digest;
};

// The local rows under `localName` (letter case aside), any kind.
struct LocalRow {
    QString fname;
    int dtype = 0;
    QString status;
    qint64 lastModif = 0;
};

QList<LocalRow> localRowsNamed(const QString& dirTable, const QString& localName) {
    QList<LocalRow> rows;
    for (const QVariantList& row :
         selectLocal(QStringLiteral("select fname, dtype, status, last_modif from ") + dirTable +
                         QStringLiteral(" where fname = ?"),
                     {localName})) {
        rows.append(LocalRow{row.at(0).toString(), row.at(1).toInt(), row.at(2).toString(),
                             row.at(3).toLongLong()});
    }
    return rows;
}

bool existsOnDisk(const QString& path) {
    struct stat found {};
    return ::lstat(QFile::encodeName(path).constData(), &found) == 0;
}

// The local file under the new name `to` is the gone file `gone` that a run stopped before it
// recorded the move had already moved there: the gone file is deleted here, and the only row
// under the new name is a new file with the time the edited file had.
bool isLeftByAStoppedMove(const QList<LocalRow>& atNewName, const QString& to,
                          const ChangedHereWebFile& gone) {
    return gone.deletedHere && atNewName.size() == 1 && atNewName.first().dtype == 0 &&
           atNewName.first().status == QLatin1String("I") &&
           atNewName.first().fname == ToLocalName(to) &&
           atNewName.first().lastModif == gone.localModif;
}

// Whether the local side can take the web's file `to` as `gone` moved: the name is free here,
// or holds what a stopped run moved there.
bool localSideCanFollow(const Cartella& cartella, const QString& to,
                        const ChangedHereWebFile& gone) {
    const QList<LocalRow> atNewName =
        localRowsNamed(QStringLiteral("dir_") + cartella.Name, ToLocalName(to));
    if (gone.deletedHere) {
        return isLeftByAStoppedMove(atNewName, to, gone);
    }
    return atNewName.isEmpty() && !existsOnDisk(LocalPathOf(cartella.Path, to));
}

}  // namespace

QHash<QString, WebMove> FindWebMoves(const Cartella& cartella, const std::vector<WebItem>& items,
                                     const QHash<QString, const WebItem*>& listedFiles,
                                     const std::vector<ChangedHereWebFile>& changedHere,
                                     const ListedDigest& digestOf) {
    QHash<QString, WebMove> moves;
    // The files that may have moved: gone from the listing, their bytes known and not empty.
    // One deleted here only where a stopped run may have moved it: a new local file has its
    // time. The local rows are read only for such a file: one deleted here is mostly listed.
    std::vector<const ChangedHereWebFile*> gone;
    for (const ChangedHereWebFile& file : changedHere) {
        if (!file.digest.isEmpty() && file.size > 0 &&
            !listedFiles.contains(file.fname.toLower())) {
            gone.push_back(&file);
        }
    }
    if (std::any_of(gone.begin(), gone.end(),
                    [](const ChangedHereWebFile* file) { return file->deletedHere; })) {
        QSet<qint64> newLocalTimes;
        for (const QVariantList& row :
             selectLocal(QStringLiteral("select last_modif from dir_") + cartella.Name +
                         QStringLiteral(" where status = 'I' and dtype = 0"))) {
            newLocalTimes.insert(row.at(0).toLongLong());
        }
        std::erase_if(gone, [&](const ChangedHereWebFile* file) {
            return file->deletedHere && !newLocalTimes.contains(file->localModif);
        });
    }
    QSet<qint64> sizes;
    for (const ChangedHereWebFile* file : gone) {
        sizes.insert(file->size);
    }
    if (gone.empty()) {
        return moves;
    }
    QHash<QString, RecordedRow> recorded;  // by name in lower case
    for (const QVariantList& row :
         selectLocal(QStringLiteral("select fname, last_modif, fsize, fhash from web_") +
                     cartella.Name + QStringLiteral(" where dtype = 0"))) {
        const qint64 lastModif = row.at(1).toLongLong();
        recorded.insert(
            row.at(0).toString().toLower(),
            RecordedRow{
                row.at(0).toString(), lastModif,
                row.at(2).isNull() ? std::nullopt : std::optional<qint64>(row.at(2).toLongLong()),
                DigestOf(row.at(3), lastModif)});
    }
    // Who else may hold some bytes: every recorded file by the bytes last synchronised, and
    // every listed one by what it holds now. A file whose bytes are unknown may hold any of its
    // size; one whose size is unknown too, any.
    QHash<QString, QStringList> newHolders;    // digest -> new listed files, web form
    QHash<QString, QStringList> otherHolders;  // digest -> recorded or listed files, web form
    QList<std::pair<std::optional<qint64>, QString>> unknownHolders;  // size, name
    const auto holds = [&](const QString& digest, const std::optional<qint64>& size,
                           const QString& fname) {
        if (!digest.isEmpty()) {
            otherHolders[digest].append(fname);
        } else if (!size || sizes.contains(*size)) {
            unknownHolders.append({size, fname});
        }
    };
    for (const RecordedRow& row : recorded) {
        holds(row.digest, row.size, row.fname);
    }
    for (const WebItem& item : items) {
        if (item.dtype != 0 || !item.size || !sizes.contains(*item.size)) {
            continue;
        }
        const auto found = recorded.constFind(item.fname.toLower());
        if (found == recorded.constEnd()) {
            if (const QString digest = digestOf(item); !digest.isEmpty()) {
                newHolders[digest].append(item.fname);
            }
        } else if (found->lastModif != item.lastModif || found->size != item.size) {
            holds(digestOf(item), item.size, item.fname);
        }
    }
    for (const ChangedHereWebFile* file : gone) {
        const QStringList candidates = newHolders.value(file->digest);
        QStringList others = otherHolders.value(file->digest);
        // Copies of one template moved with their folder: each recorded copy gone from the
        // listing has a new one, and the one at the same place below the moved folder is this
        // file's (CopyAtTheSamePlace). A new copy more, a backup beside the move, leaves it
        // uncertain.
        const auto goneCopy = [&](const QString& fname) {
            return fname != file->fname && !listedFiles.contains(fname.toLower());
        };
        const qsizetype goneCopies = std::count_if(others.begin(), others.end(), goneCopy);
        std::optional<qsizetype> chosen;
        if (candidates.size() == 1) {
            chosen = 0;
        } else if (candidates.size() == goneCopies + 1) {
            chosen = CopyAtTheSamePlace(file->fname, candidates);
            others.removeIf(goneCopy);
        }
        const bool heldElsewhere =
            others.size() > 1 || (others.size() == 1 && others.first() != file->fname) ||
            std::any_of(unknownHolders.begin(), unknownHolders.end(), [&](const auto& holder) {
                return holder.second != file->fname &&
                       (!holder.first || *holder.first == file->size);
            });
        if (!chosen || heldElsewhere ||
            !localSideCanFollow(cartella, candidates.at(*chosen), *file)) {
            continue;
        }
        const QString& to = candidates.at(*chosen);
        const auto listedItem = std::find_if(items.begin(), items.end(), [&](const WebItem& item) {
            return item.dtype == 0 && item.fname == to;
        });
        moves.insert(to.toLower(),
                     WebMove{file->fname, to, file->digest, listedItem->lastModif, file->size});
    }
    return moves;
}

bool TakeWebMove(const Cartella& cartella, const WebMove& move) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const QString from = ToLocalName(move.from);
    const QString to = ToLocalName(move.to);
    const QList<LocalRow> atOldName = localRowsNamed(dirTable, from);
    const QList<LocalRow> atNewName = localRowsNamed(dirTable, to);
    const auto fileRow = [](const QList<LocalRow>& rows) -> const LocalRow* {
        for (const LocalRow& row : rows) {
            if (row.dtype == 0) {
                return &row;
            }
        }
        return nullptr;
    };
    const LocalRow* old = fileRow(atOldName);
    if (old == nullptr) {
        return false;
    }
    const QString fromPath = LocalPathOf(cartella.Path, move.from);
    const QString toPath = LocalPathOf(cartella.Path, move.to);
    const ChangedHereWebFile gone{
        move.from, 0, move.size, move.digest, old->status == QLatin1String("D"), old->lastModif};
    if (isLeftByAStoppedMove(atNewName, move.to, gone)) {
        if (!QFileInfo(toPath).isFile()) {
            return false;
        }
        execLocal(QStringLiteral("delete from ") + dirTable +
                      QStringLiteral(" where fname = ? and dtype = 0"),
                  {from});
        const bool unchanged = FileDigest(toPath) == move.digest;
        execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set status = ? where fname = ? and dtype = 0"),
                  {unchanged ? QStringLiteral("S") : QStringLiteral("U"), to});
    } else {
        const QString parent = QFileInfo(toPath).path();
        if (old->status != QLatin1String("U") || !atNewName.isEmpty() || existsOnDisk(toPath) ||
            !QFileInfo(fromPath).isFile() ||
            (!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) ||
            ::rename(QFile::encodeName(fromPath).constData(),
                     QFile::encodeName(toPath).constData()) != 0) {
            return false;
        }
        execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set fname = ? where fname = ? and dtype = 0"),
                  {to, from});
    }
    execLocal(
        QStringLiteral("update web_") + cartella.Name +
            QStringLiteral(" set fname = ?, last_modif = ?, fsize = ?, status = 'S', fhash "
                           "= ? where fname = ? and dtype = 0"),
        {move.to, move.lastModif, move.size, DigestNote(move.lastModif, move.digest), move.from});
    WriteLog(DirSyncText("strmossoweb",
                         QStringLiteral("Spostato sul WEB: %1 → %2; la modifica locale lo segue."))
                 .arg(move.from, move.to));
    ++mlngWebMovesFollowed;
    return true;
}

}  // namespace corvane::folders
