/*
 * Moves the loser of a name clash to a free name beside it, so that the winner can have the name
 * while the loser's content is kept. A local loser is renamed on the disk; a web loser is fetched
 * under the aside name. Either way the result is recorded in the dir and Dync tables as new here,
 * for this run's transfers to send. The work rests on the rows of both scans, which must be in the
 * tables first. Callers act on the returned AsideOutcome, as KeepBothNewFilesApart does for files
 * new on both sides.
 */
#include "corvane/folders/clash_asides.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "corvane/folders/aside_names.h"
#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/exact_names.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/names_in_other_case.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/web/web_file_version.h"
#include "platform/codec/cp1252.h"

namespace corvane::folders {

namespace {

// Whether the relative name `relative` (web form) can go up as the local scan would send it.
bool isCarriable(const QString& relative) {
    // The limit covers the whole relative name, levels included, in UTF-16 units: below a folder
    // of 250 units, the slash leaves 4 for the file's name.
    return relative.size() <= 255 && platform::ansiHolds(relative) &&
           !HoldsUnlistableCharacter(relative) && !relative.contains(QLatin1Char('\\'));
}

// Records the local item `aside` (web form) of kind `dtype`, and for a folder all it holds that
// can go up, as new here: the transfers of this run send them. What cannot go up is left to the
// next local scan, which names it.
void recordAsNewHere(const Cartella& cartella, const QString& aside, int dtype) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const QString dyncTable = QStringLiteral("Dync_") + cartella.Name;
    // Each item needs two rows: the dir table takes the local form of the name, Dync the web form
    // with dove 'L'. A row already there under the same key is replaced.
    const auto record = [&](const QString& name, int kind, const QFileInfo& info) {
        execLocal(QStringLiteral("insert or replace into ") + dirTable +
                      QStringLiteral(" (fname, last_modif, dtype, status) values (?, ?, ?, 'I')"),
                  {ToLocalName(name), ModifiedLocalSeconds(info), kind});
        execLocal(QStringLiteral("insert or replace into ") + dyncTable +
                      QStringLiteral(" (fname, dtype, status, dove) values (?, ?, 'I', 'L')"),
                  {name, kind});
    };
    const QString path = LocalPathOf(cartella.Path, aside);
    record(aside, dtype, QFileInfo(path));
    if (dtype == 0) {
        return;
    }
    const QDir base(path);
    // Hidden and System bring in hidden entries, dangling links and special files, so that the
    // test below can rule on them. Without FollowSymlinks the walk does not enter linked folders.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    QStringList leftOut;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = aside + QLatin1Char('/') + base.relativeFilePath(info.filePath());
        // The iterator still descends into a folder that was left out, so its contents are
        // recognised by prefix; this relies on a folder coming before what it holds. With "A/x"
        // left out, "A/x/b" is skipped too, while "A/xy" is not, because of the added slash.
        const bool below = std::any_of(leftOut.begin(), leftOut.end(), [&](const QString& folder) {
            return name.startsWith(folder + QLatin1Char('/'));
        });
        if (below || info.isSymLink() || !(info.isDir() || info.isFile()) ||
            IsHeldCopyName(info.fileName()) || !isCarriable(name)) {
            leftOut.append(name);
            continue;
        }
        record(name, info.isDir() ? 1 : 0, info);
    }
}

// Whether the local folder `path` holds anything but held copies of web files.
bool holdsAnything(const QString& path) {
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // An empty subfolder counts as content too, since only the entry's own name is tested.
        if (!IsHeldCopyName(it.fileName())) {
            return true;
        }
    }
    return false;
}

// Nothing is written to the tables until the rename has succeeded, so a Failed outcome leaves the
// rows as they were. For a folder, however, the files the web deleted may already be gone from the
// disk by then.
AsideOutcome moveLocalAside(const Cartella& cartella, const QString& fname, int dtype,
                            QString& error, bool sameKind) {
    const QString dirTable = QStringLiteral("dir_") + cartella.Name;
    const QString from = LocalPathOf(cartella.Path, fname);
    if (dtype == 0) {
        // A file the web already had is no loss; one new or changed here is.
        const auto rows =
            selectLocal(QStringLiteral("select 1 from ") + dirTable +
                            QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and "
                                           "dtype = 0 and status in ('I', 'U')"),
                        {ToLocalName(fname), ToLocalName(fname)});
        // The row alone is not enough: the file may have vanished or become a folder since the
        // scan, and then there is no file to move.
        if (rows.isEmpty() || !QFileInfo(from).isFile()) {
            return AsideOutcome::Nothing;
        }
    } else {
        // What the web deleted below it goes, as it would with the folder.
        for (const QVariantList& row :
             selectLocal(QStringLiteral("select fname from Dync_") + cartella.Name +
                             QStringLiteral(" where dove = 'W' and status = 'D' and dtype = 0 "
                                            "and") +
                             BelowCondition(),
                         BelowBinds(fname, QLatin1Char('/')))) {
            // This comes before holdsAnything looks, so a folder that held nothing but such files
            // counts as empty and is not moved. A file that could not be removed goes aside with
            // the folder.
            QFile::remove(LocalPathOf(cartella.Path, row.at(0).toString()));
        }
        if (!QFileInfo(from).isDir() || !holdsAnything(from)) {
            return AsideOutcome::Nothing;
        }
    }
    const std::optional<QString> aside =
        FreeAsideName(cartella.Path, fname, cartella.Name, AsideSide::Local, dtype == 0);
    // The name with the suffix serves only the error text when no free name was found: the test of
    // aside below short-circuits, so nothing is renamed to it.
    const QString to =
        aside ? LocalPathOf(cartella.Path, *aside) : from + QStringLiteral(" (locale)");
    if (!aside || !QDir().rename(from, to)) {
        error = QStringLiteral("Scripting - Path not found: ") + to +
                QStringLiteral("\r\nFILE NAME:") + fname;
        return AsideOutcome::Failed;
    }
    if (dtype == 1) {
        ++mlngFoldersMovedAside;
        WriteLog(DirSyncText("strspostata",
                             QStringLiteral("Conflitto: %1 è ora il file del WEB; quanto la "
                                            "cartella locale conteneva e il WEB non ha mai avuto "
                                            "è in %2."))
                     .arg(fname, *aside));
    } else if (sameKind) {
        ++mlngItemsMovedAside;
        WriteLog(DirSyncText("strspostatofile2",
                             QStringLiteral("Conflitto: %1 è ora il file del WEB; il file locale è "
                                            "in %2."))
                     .arg(fname, *aside));
    } else {
        ++mlngItemsMovedAside;
        WriteLog(DirSyncText("strspostatofile",
                             QStringLiteral("Conflitto: %1 è ora la cartella del WEB; il file "
                                            "locale è in %2."))
                     .arg(fname, *aside));
    }
    // Recorded after the rename because the times and the folder's contents are read at the new
    // path. The rows under the old name are not touched here; KeepBothNewFilesApart removes those
    // of its files itself.
    recordAsNewHere(cartella, *aside, dtype);
    return AsideOutcome::Moved;
}

// The web's files come down under the aside name and are then recorded as new local items, which
// is how the aside reaches the web as well. The web's own item under the old name is not touched
// here.
AsideOutcome moveWebAside(const Cartella& cartella, const QString& fname, int dtype,
                          QString& error) {
    // The web's files at or below the name that are new or changed there: what this side never
    // had. Folders come with the files they hold, and a new empty folder with itself.
    const auto rows = selectLocal(QStringLiteral("select fname, dtype from web_") + cartella.Name +
                                      QStringLiteral(" where status in ('I', 'U') and") +
                                      AtOrBelowCondition() + QStringLiteral(" order by fname"),
                                  AtOrBelowBinds(fname, QLatin1Char('/')));
    // Also true for an empty result. Folders without a single new or changed file hold no content
    // to keep, so no aside is made for them.
    if (std::none_of(rows.begin(), rows.end(),
                     [](const QVariantList& row) { return row.at(1).toInt() == 0; })) {
        return AsideOutcome::Nothing;
    }
    const std::optional<QString> aside =
        FreeAsideName(cartella.Path, fname, cartella.Name, AsideSide::Web, dtype == 0);
    if (!aside) {
        error = QStringLiteral("Scripting - Path not found: ") + fname +
                QStringLiteral(" (WEB)\r\nFILE NAME:") + fname;
        return AsideOutcome::Failed;
    }
    try {
        for (const QVariantList& row : rows) {
            const QString name = row.at(0).toString();
            // Swaps the leading name and keeps the levels below it: with fname "A/b" and aside
            // "X", the row "A/b/c.txt" becomes "X" + "/c.txt". For the item itself the remainder
            // is empty and the copy is the aside name.
            const QString copy = *aside + name.mid(fname.size());
            if (row.at(1).toInt() == 0) {
                // PlaceWebCopy creates the folders a file goes into, so the mkpath branch matters
                // for new folders without files. It also succeeds on a folder that already exists,
                // so a folder row may come after one of its files.
                PlaceWebCopy(cartella, name, copy);
            } else if (!QDir().mkpath(LocalPathOf(cartella.Path, copy))) {
                throw CorvaneError(
                    QStringLiteral("Scripting"),
                    QStringLiteral("Path not found: ") + LocalPathOf(cartella.Path, copy));
            }
        }
    } catch (const CorvaneError& raised) {
        // Nothing of the web's item is settled: the next run meets the clash again.
        DirSync_DeleteLocalFolder(cartella.Path, ToLocalName(*aside));
        // QDir::rmdir removes only an empty folder, so anything still inside the aside after the
        // deletion above keeps it in place.
        QDir().rmdir(LocalPathOf(cartella.Path, *aside));
        error = raised.description;
        // Catching by reference keeps the thrown type, so a change made since the scans can be
        // told from a real failure. PlaceWebCopy's side has already named such a file in the log,
        // and LogFailedAside neither logs it again nor marks the run.
        const bool changed = dynamic_cast<const WebFileChanged*>(&raised) != nullptr ||
                             dynamic_cast<const LocalFileChanged*>(&raised) != nullptr;
        return changed ? AsideOutcome::LeftAsChanged : AsideOutcome::Failed;
    }
    ++mlngItemsMovedAside;
    WriteLog(DirSyncText("strspostatoweb",
                         QStringLiteral("Conflitto: %1 è ora l'elemento locale; quanto il WEB vi "
                                        "teneva e qui non c'era mai stato è in %2, su entrambi i "
                                        "lati."))
                 .arg(fname, *aside));
    recordAsNewHere(cartella, *aside, dtype);
    return AsideOutcome::Moved;
}

// Whether the local file `fname` and the web's file of that name hold the same bytes.
bool sameBytes(const Cartella& cartella, const QString& fname, QString& error) {
    return HoldTheSameBytes(cartella, fname, fname, error);
}

}  // namespace

// Two new file rows under one name in Dync mean that each side added the file. With equal bytes
// the outcome stays Nothing and both rows remain; otherwise the losing side, the web where
// localWins is set, goes aside. Each name is settled on its own, so one failure does not stop the
// others.
void KeepBothNewFilesApart(const Cartella& cartella, bool localWins) {
    const QString dyncTable = QStringLiteral("Dync_") + cartella.Name;
    const auto bothNew = selectLocal(QStringLiteral("select fname from ") + dyncTable +
                                     QStringLiteral(" where dtype = 0 and status = 'I' group by "
                                                    "fname having count(*) > 1"));
    for (const QVariantList& row : bothNew) {
        const QString fname = row.at(0).toString();
        QString error;
        AsideOutcome outcome = AsideOutcome::Nothing;
        try {
            if (!sameBytes(cartella, fname, error)) {
                outcome = MoveClashLoserAside(cartella, fname, 0, localWins, error, true);
            }
        } catch (const CorvaneError&) {
            outcome = AsideOutcome::Failed;
        }
        if (LeftAsItWas(outcome)) {
            // Neither side's file is touched: the next run meets them again.
            LogFailedAside(outcome, error);
            // There is no condition on dove, so the rows of both sides leave Dync and neither is
            // acted on in this run. The dir and web tables keep theirs.
            execLocal(
                QStringLiteral("delete from ") + dyncTable +
                    QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
                {fname, fname});
        } else if (outcome == AsideOutcome::Moved) {
            // The loser's bytes are beside the name: nothing of it is discarded.
            execLocal(QStringLiteral("delete from ") + dyncTable +
                          QStringLiteral(
                              " where fname = ? and fname = ? COLLATE BINARY and dtype = 0 and "
                              "dove = ?"),
                      {fname, fname, localWins ? QStringLiteral("W") : QStringLiteral("L")});
            // The local file now lies under its aside name, so the dir row under the old one
            // describes a file that has moved. That table is keyed by the local form, hence
            // ToLocalName.
            if (!localWins) {
                execLocal(QStringLiteral("delete from dir_") + cartella.Name +
                              QStringLiteral(
                                  " where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
                          {ToLocalName(fname), ToLocalName(fname)});
            }
        }
    }
}

void LogFailedAside(AsideOutcome outcome, const QString& error) {
    if (outcome == AsideOutcome::Failed) {
        WriteLog(error);
        mblnSomeFilesNotSynced = true;
    }
}

// The flag onTheWeb names the side that loses, not the one that wins. Only the local branch takes
// sameKind, to choose the log text for a file that gave way to a file rather than to a folder.
AsideOutcome MoveClashLoserAside(const Cartella& cartella, const QString& fname, int dtype,
                                 bool onTheWeb, QString& error, bool sameKind) {
    return onTheWeb ? moveWebAside(cartella, fname, dtype, error)
                    : moveLocalAside(cartella, fname, dtype, error, sameKind);
}

}  // namespace corvane::folders
