#include "corvane/folders/case_renames.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/web_listing_items.h"
#include "corvane/folders/web_removals.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/file_digest.h"
#include "corvane/shared/log.h"
#include "corvane/web/remote_folders.h"
#include "corvane/web/rowset_listing.h"
#include "corvane/web/web_file_version.h"

namespace corvane::folders {

void RenameRows(const QString& table, const QString& oldName, const QString& newName, int dtype,
                QChar separator, const QString& status, const QString& keptStatus) {
    const QString setStatus =
        status.isEmpty() ? QString()
                         : QStringLiteral(", status = case status when ? then status else ? end");
    const QVariantList statusBinds =
        status.isEmpty() ? QVariantList{} : QVariantList{keptStatus, status};
    QVariantList binds = QVariantList{newName} + statusBinds;
    execLocal(QStringLiteral("update ") + table + QStringLiteral(" set fname = ?") + setStatus +
                  QStringLiteral(" where fname = ? and dtype = ?"),
              binds + QVariantList{oldName, dtype});
    if (dtype != 1) {
        return;
    }
    const QString oldPrefix = oldName + separator;
    binds = QVariantList{newName + separator, oldPrefix.size() + 1} + statusBinds;
    execLocal(QStringLiteral("update ") + table +
                  QStringLiteral(" set fname = ? || substr(fname, ?)") + setStatus +
                  QStringLiteral(" where substr(fname, 1, ?) = ? COLLATE NOCASE"),
              binds + QVariantList{oldPrefix.size(), oldPrefix});
}

QSet<QString>& SavesLeftOfThisRun() {
    static QSet<QString> saves;
    return saves;
}

std::vector<LocalRename>& LocalRenamesOfThisRun() {
    static std::vector<LocalRename> renames;
    return renames;
}

void RenameLocalItems(const QString& path, const std::vector<WebRename>& renames) {
    for (const WebRename& rename : renames) {
        const QString parent = ParentOf(rename.webName);
        const QString level =
            rename.localName.mid(rename.localName.lastIndexOf(QLatin1Char('/')) + 1);
        const QString from =
            LocalPathOf(path, parent.isEmpty() ? level : parent + QLatin1Char('/') + level);
        const QString to = LocalPathOf(path, rename.webName);
        if (from == to) {
            continue;
        }
        const QByteArray fromBytes = QFile::encodeName(from);
        const QByteArray toBytes = QFile::encodeName(to);
        struct stat source {};
        struct stat target {};
        if (::lstat(fromBytes.constData(), &source) != 0 ||
            S_ISDIR(source.st_mode) != (rename.dtype == 1)) {
            continue;  // gone here meanwhile: the local scan finds it deleted
        }
        // Another item under the new name (a file system that ignores letter case shows the
        // item itself there).
        const bool taken = ::lstat(toBytes.constData(), &target) == 0 &&
                           (target.st_ino != source.st_ino || target.st_dev != source.st_dev);
        if (taken || ::rename(fromBytes.constData(), toBytes.constData()) != 0) {
            WriteLog(DirSyncText("strrinomina",
                                 QStringLiteral("Rinomina locale non riuscita: %1 - il WEB la "
                                                "chiama %2"))
                         .arg(from, rename.webName));
        }
    }
}

namespace {

QString discardedLine() {
    return DirSyncText("strscartata", QStringLiteral("Modifica scartata dalla regola dei conflitti "
                                                     "(vince il lato %1): %2"));
}

// Whether the local row of `localName` (kind `dtype`) exists, and its status.
std::optional<QString> localStatus(const QString& dirTable, const QString& localName, int dtype) {
    const auto rows = selectLocal(QStringLiteral("select status from ") + dirTable +
                                      QStringLiteral(" where fname = ? and dtype = ?"),
                                  {localName, dtype});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first().at(0).toString();
}

}  // namespace

namespace {

// Places the fetched copy `held` where the local file is still as this run's local scan saw it
// (or absent, where it saw none): a save made here since, between the scans and this moment, is
// the user's and no copy replaces it. Throws LocalFileChanged where it is not so.
bool placeOverTheScannedFile(const Cartella& cartella, HeldDownload& held, QString& error) {
    if (!LocalFileAsScanned(QStringLiteral("dir_") + cartella.Name, held.localName,
                            held.localPath)) {
        throw LocalFileChanged(held.localPath);
    }
    return held.copy->place(error);
}

}  // namespace

LocalStamp PlaceWebCopy(const Cartella& cartella, const QString& oldName, const QString& newName) {
    HeldDownload held;
    held.fname = newName;
    held.localName = ToLocalName(newName);
    held.localPath = LocalPathOf(cartella.Path, newName);
    QString error;
    const QString parent = QFileInfo(held.localPath).path();
    try {
        if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) {
            error = QStringLiteral("Scripting - Path not found: ") + parent;
        } else if (FetchHeldDownload(held, WebPathOf(cartella.WEBFolder, oldName), error,
                                     ScannedWebVersion(oldName)) &&
                   placeOverTheScannedFile(cartella, held, error)) {
            error.clear();
        } else if (error.isEmpty()) {
            error = QStringLiteral("Scripting - Path not found: ") + held.localPath;
        }
    } catch (const WebFileChanged&) {
        LogLeftAsChangedDuringRun(oldName, true);
        throw;
    } catch (const LocalFileChanged&) {
        LogLeftAsChangedDuringRun(newName, false);
        throw;
    }
    if (!error.isEmpty()) {
        throw CorvaneError(QStringLiteral("Remote_GetFile"),
                           error + QStringLiteral("\r\nFILE NAME:") + oldName);
    }
    return held.copy->placedStamp();
}

namespace {

// Records the local item `localName`, of the version `placed`, as still to go up under its
// name, with no change of its own.
void recordToGoUp(const QString& dirTable, const QString& localName, int dtype,
                  const LocalStamp& placed, bool recorded) {
    if (recorded) {
        execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set last_modif = ?, status = 'I', fmodif_ns = ?, fsize = ? "
                                     "where fname = ? and dtype = ?"),
                  {placed.seconds, NumberOrNull(placed.nanos), NumberOrNull(placed.size), localName,
                   dtype});
    } else {
        execLocal(QStringLiteral("insert into ") + dirTable +
                      QStringLiteral(" (fname, last_modif, dtype, status, fmodif_ns, fsize) values "
                                     "(?, ?, ?, 'I', ?, ?)"),
                  {localName, placed.seconds, dtype, NumberOrNull(placed.nanos),
                   NumberOrNull(placed.size)});
    }
}

// Whether the file `newName` (web form), renamed here and not yet up under that name, holds
// other bytes than those last synchronised under its old name: a save of this side's user since
// the rename, which meets the web's edit as any local edit does. A run that left such a save
// when it came after its scans finds it so. Unknown bytes tell nothing.
bool editedSinceSynced(const Cartella& cartella, const QString& newName) {
    const auto rows = selectLocal(QStringLiteral("select fhash from web_") + cartella.Name +
                                      QStringLiteral(" where fname = ? and fname = ? COLLATE "
                                                     "BINARY and dtype = 0"),
                                  {newName, newName});
    const QString note = rows.isEmpty() ? QString() : rows.first().at(0).toString();
    const qsizetype colon = note.indexOf(QLatin1Char(':'));
    return colon >= 0 && FileDigest(LocalPathOf(cartella.Path, newName)) != note.mid(colon + 1);
}

}  // namespace

bool MeetWebEditOfRenamedFile(const Cartella& cartella, const QString& oldName,
                              const QString& newName) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const QString status = localStatus(dirTable, ToLocalName(newName), 0).value_or(QString());
    // "S": up under the new name already, with no change here since.
    if (status != QLatin1String("I") && status != QLatin1String("U") &&
        status != QLatin1String("S")) {
        return true;  // deleted here: the deletion goes as it would without the web's edit
    }
    const bool localEdit = status == QLatin1String("U") ||
                           (status == QLatin1String("I") && editedSinceSynced(cartella, newName));
    if (localEdit && cartella.Priority) {
        WriteLog(discardedLine().arg(QStringLiteral("L"), oldName));
        ++mlngEditsDiscarded;
        return true;
    }
    // Still to go up under the new name, now with the web's bytes.
    try {
        recordToGoUp(dirTable, ToLocalName(newName), 0, PlaceWebCopy(cartella, oldName, newName),
                     true);
    } catch (const WebFileChanged&) {
        return false;
    } catch (const LocalFileChanged&) {
        // Nothing of it goes up now, and the web's copy under the old name stays: the next scan
        // finds the save, which meets the web's edit by the priority.
        execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set status = 'S' where fname = ? and fname = ? COLLATE "
                                     "BINARY and dtype = 0"),
                  {ToLocalName(newName), ToLocalName(newName)});
        SavesLeftOfThisRun().insert(newName.toLower());
        return false;
    }
    if (localEdit) {
        WriteLog(discardedLine().arg(QStringLiteral("W"), newName));
        ++mlngEditsDiscarded;
    }
    return true;
}

void TakeInWebItemAddedUnderOldName(const Cartella& cartella, const WebItem& item,
                                    const QString& newName) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const QString localName = ToLocalName(newName);
    const std::optional<QString> status = localStatus(dirTable, localName, item.dtype);
    std::optional<LocalStamp> placed;  // the local item's, where the web's took its place
    if (item.dtype == 1) {
        const QString path = LocalPathOf(cartella.Path, newName);
        if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
            throw CorvaneError(QStringLiteral("Remote_GetFile"),
                               QStringLiteral("Scripting - Path not found: ") + path +
                                   QStringLiteral("\r\nFILE NAME:") + item.fname);
        }
        if (!status) {
            placed = LocalStamp{ModifiedLocalSeconds(QFileInfo(path)), std::nullopt, std::nullopt};
        }
    } else if (!status || !cartella.Priority) {
        try {
            placed = PlaceWebCopy(cartella, item.fname, newName);
        } catch (const WebFileChanged&) {
            return;  // nothing recorded: the next scan finds the item new again
        } catch (const LocalFileChanged&) {
            return;  // the same, and the local save meets it then
        }
    }
    if (item.dtype == 0 && status) {
        // A local file new under the same name: both sides added it, and one side's goes.
        WriteLog(discardedLine().arg(cartella.Priority ? QStringLiteral("L") : QStringLiteral("W"),
                                     cartella.Priority ? item.fname : newName));
        ++mlngEditsDiscarded;
    }
    // Together: a run stopped in between finds the local item unrecorded, and sends it.
    LocalTransaction transaction;
    if (placed) {
        recordToGoUp(dirTable, localName, item.dtype, *placed, status.has_value());
    }
    // What the web holds under the old name now waits, as the rest of the folder, for the copy
    // under the new name.
    execLocal(QStringLiteral("insert into web_") + cartella.Name +
                  QStringLiteral(" (fname, last_modif, dtype, status, fsize) values (?, ?, ?, 'R', "
                                 "?)"),
              {newName, item.lastModif, item.dtype,
               item.size ? QVariant(*item.size) : QVariant(QMetaType::fromType<qint64>())});
    transaction.commit();
}

bool SettleLocalRenames(const QString& cartellaName, const QString& webFolder) {
    const auto rows = selectLocal(
        QStringLiteral("select w.fname, w.dtype, d.status, w.last_modif from web_%1 w left join "
                       "dir_%1 d on d.fname = replace(w.fname, '/', '\\') and d.dtype = w.dtype "
                       "where w.status = 'R'")
            .arg(cartellaName));
    if (rows.isEmpty()) {
        return true;
    }
    // By lower-case name and kind: the name it has now, and for an item deleted here since it
    // was renamed (its local row gone), the time of the copy recorded under that name.
    struct Renamed {
        QString fname;
        int dtype = 0;
        bool gone = false;
        qint64 lastModif = 0;
    };
    QHash<QString, Renamed> renamed;
    for (const QVariantList& row : rows) {
        const bool gone = row.at(2).isNull();
        if (!gone && row.at(2).toString() != QLatin1String("S")) {
            // Not all of it is up yet: the web's copy under the old name stays till it is.
            return true;
        }
        const QString fname = row.at(0).toString();
        renamed.insert(fname.toLower() + QLatin1Char('|') + row.at(1).toString(),
                       Renamed{fname, row.at(1).toInt(), gone, row.at(3).toLongLong()});
    }
    QString error;
    WebListing listing;
    bool listed = true;
    try {
        listed = Remote_Dir(webFolder, listing, error);
    } catch (const CorvaneError&) {
        listed = false;
    }
    bool settled = listed;
    const std::vector<WebItem> items =
        listed ? ReadWebItems(listing, nullptr, RecordedWebNames(cartellaName))
               : std::vector<WebItem>{};
    // The copies under the old names; and of an item deleted here, its copy under the new name
    // too, where it is the one sent (a copy changed on the web since stays, and the next run
    // brings it here as new).
    std::vector<const WebItem*> removals;
    QSet<QString> goneLeft;  // the keys of items deleted here whose copy stays on the web
    for (const WebItem& item : items) {
        const QString key = item.fname.toLower() + QLatin1Char('|') + QString::number(item.dtype);
        const auto found = renamed.constFind(key);
        if (found == renamed.constEnd()) {
            continue;
        }
        if (found->fname != item.fname ||
            (found->gone && (item.dtype == 1 || item.lastModif == found->lastModif))) {
            removals.push_back(&item);
        }
    }
    // Files first, then folders, what lies deepest first: a folder goes only when nothing is
    // left in it, so that what arrived there since the listing stays.
    std::sort(removals.begin(), removals.end(), [](const WebItem* a, const WebItem* b) {
        return a->dtype != b->dtype ? a->dtype < b->dtype : a->fname.toLower() > b->fname.toLower();
    });
    // A copy changed on the web since this run's scan stays, with the rows of its rename: the
    // next scan meets that change as an edit of the renamed file.
    bool changedLeft = false;
    for (const WebItem* item : removals) {
        const QString path = WebPathOf(webFolder, item->fname);
        const QString key = item->fname.toLower() + QLatin1Char('|') + QString::number(item->dtype);
        const bool gone = renamed.value(key).gone;
        if (item->dtype == 0 && SavesLeftOfThisRun().contains(renamed.value(key).fname.toLower())) {
            changedLeft = true;
            continue;
        }
        try {
            if (item->dtype == 0) {
                const std::optional<WebFileVersion> scanned = ScannedWebVersion(item->fname);
                if (Remote_UnlinkIfUnchanged(
                        path, scanned ? scanned : WebFileVersion{item->lastModif, item->size},
                        error) == WebFileDeletion::Changed) {
                    LogLeftAsChangedDuringRun(item->fname, true);
                    changedLeft = true;
                    if (gone) {
                        goneLeft.insert(key);
                    } else {
                        // Its row no longer holds the version the old copy is compared with.
                        execLocal(QStringLiteral("update web_") + cartellaName +
                                      QStringLiteral(" set last_modif = 0 where fname = ? and "
                                                     "fname = ? COLLATE BINARY and dtype = 0 and "
                                                     "status = 'R'"),
                                  {renamed.value(key).fname, renamed.value(key).fname});
                    }
                }
            } else if (gone) {
                RemoveWebFolderWhenEmpty(item->fname, path, error);
            } else if (Remote_RmDirIfEmpty(path, error) == EmptyFolderRemoval::NotEmpty &&
                       !changedLeft) {
                error = DirSyncText("strrinominata",
                                    QStringLiteral("Rinomina non completata sul WEB: %1 contiene "
                                                   "elementi che non hanno il nuovo nome."))
                            .arg(item->fname);
                settled = false;
            }
        } catch (const CorvaneError&) {
            settled = false;
            if (gone) {
                goneLeft.insert(key);
            }
        }
    }
    // An item deleted here is done with once its copies are off the web, or left there new.
    for (auto it = renamed.constBegin(); listed && it != renamed.constEnd(); ++it) {
        if (it->gone && !goneLeft.contains(it.key())) {
            execLocal(QStringLiteral("delete from web_") + cartellaName +
                          QStringLiteral(
                              " where fname = ? and fname = ? COLLATE BINARY and dtype = ? and "
                              "status = 'R'"),
                      {it->fname, it->fname, it->dtype});
        }
    }
    if (!settled) {
        WriteLog(error + QStringLiteral("\r\nFILE NAME:") + webFolder);
        return false;
    }
    if (changedLeft) {
        return true;
    }
    execLocal(QStringLiteral("update web_") + cartellaName +
              QStringLiteral(" set status = 'H' where status = 'R'"));
    return true;
}

}  // namespace corvane::folders
