#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/clash_asides.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/equal_copies.h"
#include "corvane/folders/exact_names.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/followed_renames.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_edits.h"
#include "corvane/folders/moved_items_log.h"
#include "corvane/folders/names_in_other_case.h"
#include "corvane/folders/sent_versions.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/folders/transfer_order.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/folders/web_listing_items.h"
#include "corvane/folders/web_removals.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/concurrent_uploads.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/remote_folders.h"
#include "corvane/web/rowset_listing.h"

using namespace corvane::folders;

namespace {

// An item deleted on both sides needs nothing more than forgetting it; carried out as a
// conflict, the winner's deletion would fail on the other side at every later run.
void settleAgreedDeletions(const QString& name) {
    const auto agreed = selectLocal(QStringLiteral("select fname, dtype from Dync_") + name +
                                    QStringLiteral(" where status = 'D' group by fname, dtype "
                                                   "having count(*) > 1"));
    for (const QVariantList& row : agreed) {
        const QString fname = row.at(0).toString();
        const int dtype = row.at(1).toInt();
        execLocal(QStringLiteral("delete from Dync_") + name +
                      QStringLiteral(" where fname = ? and dtype = ?"),
                  {fname, dtype});
        execLocal(QStringLiteral("delete from dir_") + name +
                      QStringLiteral(" where fname = ? and dtype = ?"),
                  {ToLocalName(fname), dtype});
        execLocal(QStringLiteral("delete from web_") + name +
                      QStringLiteral(" where fname = ? and dtype = ?"),
                  {fname, dtype});
    }
}

// A folder deleted on one side while the other side changed something inside it that
// survived the conflict rule: deleting the folder would take that change with it. The
// folder is created again on the deleting side instead, so the change can follow.
void keepFoldersWithChangesBeneath(const QString& name) {
    const auto folders = selectLocal(QStringLiteral("select fname, dove from Dync_") + name +
                                     QStringLiteral(" where dtype = 1 and status = 'D'"));
    for (const QVariantList& row : folders) {
        const QString fname = row.at(0).toString();
        const QString dove = row.at(1).toString();
        const QString other =
            dove == QLatin1String("W") ? QStringLiteral("L") : QStringLiteral("W");
        const QString prefix = fname + QLatin1Char('/');
        const bool changedBeneath =
            !selectLocal(QStringLiteral("select 1 from Dync_") + name +
                             QStringLiteral(" where dove = ? and status in ('I', 'U') and "
                                            "substr(fname, 1, ?) = ? COLLATE NOCASE"),
                         {other, prefix.size(), prefix})
                 .isEmpty();
        if (changedBeneath) {
            execLocal(QStringLiteral("update Dync_") + name +
                          QStringLiteral(" set dove = ?, status = 'I' where fname = ? and dtype "
                                         "= 1 and dove = ?"),
                      {other, fname, dove});
        }
    }
}

// The kinds (0 file, 1 folder) of the rows of `sideTable` named exactly `sideName` that the
// side did not delete.
QSet<int> recordedKinds(const QString& sideTable, const QString& sideName) {
    QSet<int> kinds;
    for (const QVariantList& row : selectLocal(
             QStringLiteral("select dtype from ") + sideTable +
                 QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and status <> 'D'"),
             {sideName, sideName})) {
        kinds.insert(row.at(0).toInt());
    }
    return kinds;
}

// The kinds (0 file, 1 folder) that a side holds under `fname` (web form) once the run's
// changes are carried out: those of its rows it did not delete, less what the other side's
// deletions take away there, with what the other side's changes put there. Names compare with
// their letter case: a file "a" beside a folder "A" is no clash.
QSet<int> kindsAfterRun(const QString& sideTable, const QString& sideName, const QString& dyncTable,
                        const QString& fname, const QString& otherSide) {
    QSet<int> kinds = recordedKinds(sideTable, sideName);
    for (const QVariantList& row : selectLocal(
             QStringLiteral("select dtype, status from ") + dyncTable +
                 QStringLiteral(" where dtype in (0, 1) and fname = ? and fname = ? COLLATE "
                                "BINARY and dove = ?"),
             {fname, fname, otherSide})) {
        if (row.at(1).toString() == QLatin1String("D")) {
            kinds.remove(row.at(0).toInt());
        } else {
            kinds.insert(row.at(0).toInt());
        }
    }
    return kinds;
}

// One side replaced an item by one of the other kind while the other side changed it, and the
// conflict rule, which compares items of one kind, left changes that would put a file and a
// folder under one name. The side with priority wins the name as a whole: the other side's
// item goes with every change of that side at or below it (each edit among them named), and
// the winner's item crosses with all that lies below it. What the losing item holds that the
// winning side never had moves aside first (clash_asides.h), and nothing of it is discarded; an
// item that cannot be moved aside keeps its name for the next run, and the failure is logged.
void settleKindClashes(const Cartella& cartella, const QString& winner) {
    const QString& name = cartella.Name;
    const QString dirTable = QStringLiteral("dir_") + name;
    const QString webTable = QStringLiteral("web_") + name;
    const QString dyncTable = QStringLiteral("Dync_") + name;
    const QString loser = winner == QLatin1String("L") ? QStringLiteral("W") : QStringLiteral("L");
    // Only a name one of whose changes has the other kind on either side can clash: each is
    // looked up by the tables' keys.
    const auto candidates = selectLocal(
        QStringLiteral("select distinct d.fname from %1 d where exists (select 1 from %2 w where "
                       "w.fname = d.fname and w.dtype <> d.dtype) or exists (select 1 from %3 l "
                       "where l.fname = replace(d.fname, '/', '\\') and l.dtype <> d.dtype)")
            .arg(dyncTable, webTable, dirTable));
    for (const QVariantList& candidate : candidates) {
        const QString fname = candidate.at(0).toString();
        const QSet<int> kinds =
            kindsAfterRun(dirTable, ToLocalName(fname), dyncTable, fname, QStringLiteral("W")) +
            kindsAfterRun(webTable, fname, dyncTable, fname, QStringLiteral("L"));
        if (kinds.size() < 2) {
            continue;
        }
        const bool localWins = winner == QLatin1String("L");
        const QString winnerTable = localWins ? dirTable : webTable;
        const QString loserTable = localWins ? webTable : dirTable;
        const auto sideName = [](bool local, const QString& webName) {
            return local ? ToLocalName(webName) : webName;
        };
        const QString atOrBelow = AtOrBelowCondition();
        const auto separator = [](bool local) {
            return local ? QLatin1Char('\\') : QLatin1Char('/');
        };
        const auto below = [&](bool local) -> QVariantList {
            return AtOrBelowBinds(sideName(local, fname), separator(local));
        };
        // The losing side's changes there go.
        const QSet<int> loserKinds = recordedKinds(loserTable, sideName(!localWins, fname));
        AsideOutcome aside = AsideOutcome::Nothing;
        if (loserKinds.size() == 1) {
            QString error;
            aside = MoveClashLoserAside(cartella, fname, *loserKinds.begin(), localWins, error);
            if (aside == AsideOutcome::Failed) {
                WriteLog(error);
                mblnSomeFilesNotSynced = true;
                execLocal(QStringLiteral("delete from ") + dyncTable + QStringLiteral(" where") +
                              atOrBelow,
                          below(false));
                continue;
            }
        }
        const bool keptAside = aside == AsideOutcome::Moved;
        QVariantList binds{loser};
        binds += below(false);
        const QString line =
            DirSyncText("strscartata", QStringLiteral("Modifica scartata dalla regola dei "
                                                      "conflitti (vince il lato %1): %2"));
        for (const QVariantList& row :
             keptAside ? QList<QVariantList>{}
                       : selectLocal(QStringLiteral("select fname from ") + dyncTable +
                                         QStringLiteral(" where dove = ? and dtype = 0 and status "
                                                        "in ('I', 'U') and") +
                                         atOrBelow,
                                     binds)) {
            WriteLog(line.arg(winner, row.at(0).toString()));
            ++mlngEditsDiscarded;
        }
        execLocal(QStringLiteral("delete from ") + dyncTable +
                      QStringLiteral(" where dove = ? and") + atOrBelow,
                  binds);
        // The losing side's item goes, and what was recorded below it with it. A local item
        // moved aside is already gone from its name: only its rows are left to forget.
        for (const int dtype : loserKinds) {
            if (keptAside && !localWins) {
                execLocal(QStringLiteral("delete from ") + dyncTable +
                              QStringLiteral(
                                  " where fname = ? and fname = ? COLLATE BINARY and dtype = ?"),
                          {fname, fname, dtype});
                execLocal(QStringLiteral("delete from ") + dirTable +
                              QStringLiteral(
                                  " where fname = ? and fname = ? COLLATE BINARY and dtype = ?"),
                          {ToLocalName(fname), ToLocalName(fname), dtype});
                execLocal(QStringLiteral("delete from ") + webTable +
                              QStringLiteral(
                                  " where fname = ? and fname = ? COLLATE BINARY and dtype = ?"),
                          {fname, fname, dtype});
                continue;
            }
            execLocal(QStringLiteral("insert or ignore into ") + dyncTable +
                          QStringLiteral(" (fname, dtype, status, dove) values (?, ?, 'D', ?)"),
                      {fname, dtype, winner});
        }
        const QVariantList loserBelow =
            BelowBinds(sideName(!localWins, fname), separator(!localWins));
        if (localWins) {
            // A web folder goes only once what the run knows in it is gone (web_removals.h);
            // their rows go as each is removed.
            execLocal(QStringLiteral("insert or ignore into ") + dyncTable +
                          QStringLiteral(" (fname, dtype, status, dove) select fname, dtype, 'D', "
                                         "'L' from ") +
                          loserTable + QStringLiteral(" where status <> 'D' and") +
                          BelowCondition(),
                      loserBelow);
        }
        execLocal(QStringLiteral("delete from ") + loserTable + QStringLiteral(" where") +
                      BelowCondition() +
                      (localWins ? QStringLiteral(" and status = 'D'") : QString()),
                  loserBelow);
        // The winning side's item crosses with all that lies below it.
        for (const QVariantList& row :
             selectLocal(QStringLiteral("select fname, dtype from ") + winnerTable +
                             QStringLiteral(" where status <> 'D' and") + atOrBelow,
                         below(localWins))) {
            execLocal(QStringLiteral("insert or ignore into ") + dyncTable +
                          QStringLiteral(" (fname, dtype, status, dove) values (?, ?, 'I', ?)"),
                      {ToWebName(row.at(0).toString()), row.at(1), winner});
        }
    }
}

// After a transfer the copy's side holds the item with the time it now has (status "H",
// until the next scan sees it), and the origin's row is settled. A file put on the web also
// has the size it was sent with, and the time it was sent (sent_versions.h).
void recordTransfer(const QString& copyTable, const QString& copyName, const QString& originTable,
                    const QString& originName, const QVariant& dtype, const QVariant& time,
                    std::optional<qint64> sentSize = std::nullopt,
                    const QString& copyStatus = QStringLiteral("H")) {
    execLocal(QStringLiteral("delete from ") + copyTable +
                  QStringLiteral(" where fname = ? and dtype = ?"),
              {copyName, dtype});
    execLocal(QStringLiteral("insert into ") + copyTable +
                  QStringLiteral(" (fname, last_modif, dtype, status) values (?, ?, ?, ?)"),
              {copyName, time, dtype, copyStatus});
    if (sentSize) {
        execLocal(QStringLiteral("update ") + copyTable +
                      QStringLiteral(" set fsize = ?, fsent = ? where fname = ? and dtype = ?"),
                  {*sentSize, SentVersionTime(), copyName, dtype});
    }
    execLocal(QStringLiteral("update ") + originTable +
                  QStringLiteral(" set status = 'S' where dtype = ? and fname = ?"),
              {dtype, originName});
}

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

// Names in the log each edit of a file that the conflict rule is about to discard: the losing
// side's change (a new or changed file) to an item the winning side changed or deleted too.
void nameDiscardedEdits(const QString& dyncTable, const QString& loser) {
    const QString query =
        QStringLiteral(
            "select l.fname from %1 l where l.dove = ? and l.dtype = 0 and l.status in "
            "('I', 'U') and exists (select 1 from %1 w where w.dove <> l.dove and "
            "w.fname = l.fname and w.dtype = 0) order by l.fname")
            .arg(dyncTable);
    const auto discarded = selectLocal(query, {loser});
    if (discarded.isEmpty()) {
        return;
    }
    const QString winner = loser == QLatin1String("W") ? QStringLiteral("L") : QStringLiteral("W");
    const QString line =
        DirSyncText("strscartata", QStringLiteral("Modifica scartata dalla regola dei conflitti "
                                                  "(vince il lato %1): %2"));
    for (const QVariantList& row : discarded) {
        WriteLog(line.arg(winner, row.at(0).toString()));
        ++mlngEditsDiscarded;
    }
}

// Whether the local folder `path` (stored as `localName`) holds an item that dir_ does not
// record: one the local scan kept here (a link, a pipe, a name the site cannot take) or never
// saw, or a file changed since it recorded it. A web copy of the program's own beside a file is
// no such item.
bool holdsLocalOnlyItems(const QString& path, const QString& localName, const QString& dirTable) {
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(path);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (IsHeldCopyName(it.fileName())) {
            continue;
        }
        const QString stored =
            localName + QLatin1Char('\\') + ToLocalName(base.relativeFilePath(entry));
        // Looked up by the table's key, which ignores letter case; a twin is no stored item.
        const auto rows = selectLocal(QStringLiteral("select fname, last_modif, dtype from ") +
                                          dirTable + QStringLiteral(" where fname = ?"),
                                      {stored});
        if (std::none_of(rows.begin(), rows.end(), [&](const QVariantList& row) {
                return row.at(0).toString() == stored &&
                       LocalItemAsRecorded(it.fileInfo(), row.at(1).toLongLong(),
                                           row.at(2).toInt());
            })) {
            return true;
        }
    }
    return false;
}

// Whether the other side's table `table` records the folder `name` (its form) as there: a
// folder that only changed its time on one side (an item added or removed inside it) already
// stands on the other, and carrying the change out moves nothing the log should name.
bool folderStandsThere(const QString& table, const QString& name, int dtype) {
    return dtype == 1 && !selectLocal(QStringLiteral("select 1 from ") + table +
                                          QStringLiteral(" where fname = ? and dtype = 1 and "
                                                         "status <> 'D'"),
                                      {name})
                              .isEmpty();
}

bool rowExists(const QString& table, const QString& fname, int dtype) {
    return !selectLocal(QStringLiteral("select 1 from ") + table +
                            QStringLiteral(" where fname = ? and dtype = ?"),
                        {fname, dtype})
                .isEmpty();
}

// How many small files, and how many of their bytes, wait to go up at most: their notes are
// committed together (each commit waits on the disk), and the bytes stay in memory until the
// site has answered.
constexpr size_t kQueuedFiles = 256;
constexpr qint64 kQueuedBytes = 16 * 1024 * 1024;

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

void DirSync_DeleteLocalFolder(const QString& base, const QString& relative) {
    const QString target = relative.isEmpty() ? base : LocalPathOf(base, relative);
    const QFileInfo info(target);
    if (relative.isEmpty() ? false : (info.isFile() || info.isSymLink())) {
        QFile::remove(target);
        return;
    }
    if (!info.isDir()) {
        return;
    }
    const QDir dir(target);
    for (const QFileInfo& file :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!QFile::remove(file.filePath())) {
            return;
        }
    }
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (sub.isSymLink()) {
            if (!QFile::remove(sub.filePath())) {
                return;
            }
            continue;
        }
        const QString subRelative =
            relative.isEmpty() ? sub.fileName() : relative + QLatin1Char('\\') + sub.fileName();
        DirSync_DeleteLocalFolder(base, subRelative);
        if (!dir.rmdir(sub.fileName())) {
            return;
        }
    }
}

bool DirSync_Kernel(Cartella& cartella, int /*syncType*/) {
    mblnSomeFilesNotSynced = false;
    QString currentName;
    QString error;
    const QString name = cartella.Name;
    const QString dirTable = QStringLiteral("dir_") + name;
    const QString webTable = QStringLiteral("web_") + name;
    const QString dyncTable = QStringLiteral("Dync_") + name;
    std::optional<LocalBatch> batch;
    try {
        batch.emplace();
        WriteLog(DirSyncText("strmsg15", QStringLiteral("Iniziare il nocciolo di "
                                                        "sincronizzazione di cartella")));
        WriteLog(DirSyncText("strmsg16", QStringLiteral("Preparando i dati per la "
                                                        "sincronizzazione di cartella...")));
        // The merge: every pending change of both sides, names in the web form.
        execLocal(QStringLiteral("delete from ") + dyncTable);
        // One statement for every local change: a run's changes are many where a folder went.
        const qint64 localChanges =
            execLocal(QStringLiteral("insert into ") + dyncTable +
                      QStringLiteral(" (fname, dtype, status, dove) select replace(fname, '\\', "
                                     "'/'), dtype, status, 'L' from ") +
                      dirTable + QStringLiteral(" where status <> 'S'"));
        const QString p = DirSyncText("strmsg7", QStringLiteral("Avanzamento record:"));
        const qint64 webChanges =
            execLocal(QStringLiteral("insert into ") + dyncTable +
                      QStringLiteral(" (fname, dtype, status, dove) select fname, dtype, status, "
                                     "'W' from ") +
                      webTable + QStringLiteral(" where status not in ('S', 'P', 'R')"));

        // The conflict rule: where both sides changed an item, the losing side's change goes.
        SetStatusBar(DirSyncText("strmsg17", QStringLiteral("Risoluzione conflitti")), 0);
        settleAgreedDeletions(name);
        ForgetSettledFollowedRenames(cartella);
        SettleNewNamesInOtherCase(cartella, cartella.Priority, *batch);
        // Only a file changed on both sides can be the same bytes, or a move meeting an edit.
        if (localChanges > 0 && webChanges > 0) {
            KeepEditsAcrossMoves(cartella, *batch);
            SettleEqualCopies(cartella);
            KeepBothWhereSyncedBytesUnknown(cartella, cartella.Priority);
        }
        KeepBothNewFilesApart(cartella, cartella.Priority);
        const QString loser = cartella.Priority ? QStringLiteral("W") : QStringLiteral("L");
        const auto conflicts = selectLocal(QStringLiteral("select fname, dtype from ") + dyncTable +
                                           QStringLiteral(" group by fname, dtype  having "
                                                          "count(*) > 1 "));
        nameDiscardedEdits(dyncTable, loser);
        for (const QVariantList& row : conflicts) {
            execLocal(QStringLiteral("DELETE FROM ") + dyncTable +
                          QStringLiteral(" WHERE dove = ? AND fname = ? AND dtype = ?"),
                      {loser, row.at(0), row.at(1)});
        }
        keepFoldersWithChangesBeneath(name);
        settleKindClashes(cartella, cartella.Priority ? QStringLiteral("L") : QStringLiteral("W"));

        // The transfers: the deletions first, so that an item of the other kind can take the
        // place of one deleted under the same name; then folders, each parent before what lies
        // inside it; the other deletions on the web last (transfer_order.h).
        WriteLog(DirSyncText("strmsg18", QStringLiteral("Sincronizzando cartella...")));
        QList<QVariantList> changes =
            selectLocal(QStringLiteral("select fname, dtype, status, dove from ") + dyncTable +
                        QStringLiteral(" order by case when status = 'D' then 0 else 1 end, "
                                       "dtype desc, fname asc"));
        const qsizetype firstWebDeletionLeft =
            PutWhatFoldersHoldFirst(changes, PutWebDeletionsLast(changes));
        // The web files this run places locally, by name in lower case; and the local folders
        // new here, which take the name of a web file this run deletes in the same request.
        QSet<QString> arrivingFiles;
        QSet<QString> newLocalFolders;
        for (const QVariantList& row : changes) {
            const bool local = row.at(3).toString() == QLatin1String("L");
            if (row.at(2).toString() == QLatin1String("D")) {
                continue;
            }
            if (row.at(1).toInt() == 0 && !local) {
                arrivingFiles.insert(row.at(0).toString().toLower());
            } else if (row.at(1).toInt() == 1 && local &&
                       row.at(2).toString() == QLatin1String("I")) {
                newLocalFolders.insert(row.at(0).toString());
            }
        }
        qint64 timeValue = 0;
        bool deletionListed = false;
        // Items renamed here in letter case keep their web rows "R" as they go up, until the
        // web's copies under the old names are gone.
        const bool renamesPending = !selectLocal(QStringLiteral("select 1 from ") + webTable +
                                                 QStringLiteral(" where status = 'R' limit 1"))
                                         .isEmpty();
        const auto webCopyStatus = [&](const QString& fname, int dtype) {
            return renamesPending && !selectLocal(QStringLiteral("select 1 from ") + webTable +
                                                      QStringLiteral(" where fname = ? and dtype "
                                                                     "= ? and status = 'R'"),
                                                  {fname, dtype})
                                          .isEmpty()
                       ? QStringLiteral("R")
                       : QStringLiteral("H");
        };
        const int count = static_cast<int>(changes.size());
        const auto logFailure = [&] {
            WriteLog(error);
            error.clear();
            mblnSomeFilesNotSynced = true;
        };
        // Sends one local change to the web and settles its rows. `copy`: the small file's
        // copy read earlier, whose upload is noted; it goes up as it is.
        const auto sendLocalChange = [&](const QString& fname, int dtype, const QString& localName,
                                         const QString& localPath, const QString& webPath,
                                         int position, const QByteArray* copy = nullptr,
                                         const LocalVersion* version = nullptr) {
            bool failed = false;
            // The version of the file the upload sends: exactly its bytes go up, noted and
            // recorded, however the file grows meanwhile.
            const LocalVersion sending = copy != nullptr && version != nullptr ? *version
                                         : dtype == 0 ? LocalVersion::of(localPath)
                                                      : LocalVersion{};
            const qint64 sentSize =
                copy != nullptr ? copy->size() : std::max<qint64>(sending.size, 0);
            const bool inParts = dtype == 0 && copy == nullptr && sentSize > UploadPartSize();
            const bool noted =
                copy != nullptr ||
                (dtype == 0 &&
                 RecordPartedUploadIntent(name, fname, localPath, UploadPartSize(), sending.size));
            // A file renamed here keeps its web row "R" through the upload: the row already
            // leaves what the web holds under the name to the upload, and tells the old copy.
            const QString copyStatus = webCopyStatus(fname, dtype);
            const bool standsThere = folderStandsThere(webTable, fname, dtype);
            if (inParts && copyStatus != QLatin1String("R")) {
                markOwnUpload(webTable, fname, *batch);
            }
            const std::optional<WebFileVersion> seen =
                dtype == 0 ? VersionToReplace(fname) : std::nullopt;
            try {
                const bool done =
                    copy != nullptr
                        ? Remote_PutData(webPath, *copy, localPath, error, timeValue, seen)
                    : dtype == 0 ? Remote_PutFile(webPath, localPath, error, timeValue, false,
                                                  false, sending.size, seen)
                                 : Remote_MkDir(webPath, error, timeValue);
                if (!done) {
                    failed = true;
                    mblnSomeFilesNotSynced = true;
                }
            } catch (const WebFileChanged&) {
                // Nothing was written: the rows and the note stay as after a failed upload,
                // and the next web scan finds what another client put there (another version,
                // or a file or folder new under this name) for the web's change.
                failed = true;
                error.clear();
                if (seen && seen->absent) {
                    forgetRefusedNewUpload(webTable, fname);
                }
                LogLeftAsChangedDuringRun(fname, true);
            } catch (const CorvaneError&) {
                // The web file stays as it is: the upload has asked the site whether it holds
                // the whole copy after all, and what it holds now may be another run's upload.
                // The note (and the "P" row) tell the next run what this one sent.
                failed = true;
                logFailure();
            }
            if (!failed) {
                ShowProgress(p, position, count);
                recordTransfer(webTable, fname, dirTable, localName, dtype, timeValue,
                               dtype == 0 ? std::optional<qint64>(sentSize) : std::nullopt,
                               copyStatus);
                if (!standsThere) {
                    LogMovedItem(MovedItem::Sent, fname, dtype);
                }
                if (dtype == 0) {
                    keepChangedSinceSent(dirTable, localName, localPath, sending);
                }
                if (noted) {
                    settleUploadNote(name, fname, timeValue);
                }
            }
        };
        // Small files go up several at a time. One the site did not confirm is sent again on
        // its own, with every retry, question and failure line of a single upload. Each is
        // read once and queued; the notes of a queue's copies reach the disk in one commit
        // before the first of them leaves.
        ConcurrentUploads uploads;
        struct QueuedUpload {
            QString fname;
            QString localName;
            QString localPath;
            QString webPath;
            int position = 0;
            OutgoingCopy copy;
        };
        std::vector<QueuedUpload> queued;
        qint64 queuedBytes = 0;
        const auto sendQueued = [&] {
            if (queued.empty()) {
                return;
            }
            for (const QueuedUpload& upload : queued) {
                RecordUploadIntent(name, upload.fname, upload.copy);
            }
            batch->flush();
            for (QueuedUpload& upload : queued) {
                const QByteArray data = std::move(upload.copy.data);
                uploads.add(upload.webPath, data, VersionToReplace(upload.fname),
                            [&, fname = upload.fname, localName = upload.localName,
                             localPath = upload.localPath, webPath = upload.webPath,
                             position = upload.position, version = upload.copy.version,
                             data](bool sent, qint64 answer) {
                                if (!sent) {
                                    currentName = fname;
                                    sendLocalChange(fname, 0, localName, localPath, webPath,
                                                    position, &data, &version);
                                    return;
                                }
                                ShowProgress(p, position, count);
                                recordTransfer(webTable, fname, dirTable, localName, 0, answer,
                                               data.size(), webCopyStatus(fname, 0));
                                LogMovedItem(MovedItem::Sent, fname, 0);
                                keepChangedSinceSent(dirTable, localName, localPath, version);
                                settleUploadNote(name, fname, answer);
                                KillPoint("small-upload-recorded");  // not committed
                            });
            }
            queued.clear();
            queuedBytes = 0;
        };
        // Web files are fetched whole beside their local files and held. The notes of the held
        // copies reach the disk in one commit before the first of them replaces its file.
        std::vector<HeldDownload> held;
        qint64 heldBytes = 0;
        const auto placeHeld = [&] {
            if (held.empty()) {
                return;
            }
            SyncHeldNames(held);
            for (const HeldDownload& download : held) {
                RecordDownloadIntent(name, download);
            }
            batch->flush();
            KillPoint("download-noted");
            for (HeldDownload& download : held) {
                download.copy->noted();
            }
            for (HeldDownload& download : held) {
                currentName = download.fname;
                if (!LocalFileAsScanned(dirTable, download.localName, download.localPath)) {
                    // The copy stays under its held name, as a stopped run leaves it: the next
                    // local scan removes it once its note is gone.
                    LogLeftAsChangedDuringRun(download.fname, false);
                } else if (!download.copy->place(error)) {
                    logFailure();
                } else {
                    KillPoint("download-written");
                    NameSentVersionReplaced(webTable, dirTable, download.fname, download.localName);
                    ShowProgress(p, download.position, count);
                    recordTransfer(dirTable, download.localName, webTable, download.fname, 0,
                                   ModifiedLocalSeconds(QFileInfo(download.localPath)));
                    RecordSyncedDigest(webTable, download.fname, download.hash);
                    LogMovedItem(MovedItem::Received, download.fname, 0);
                }
                ClearDownloadIntent(name, download.fname);
                KillPoint("download-recorded");  // not committed
            }
            held.clear();
            heldBytes = 0;
        };
        // The rows of an item whose deletion went through, the web's row kept where `webRow`
        // is false (a file renamed here, whose old web copy the rename removes).
        const auto forgetRows = [&](const QString& localName, const QString& fname, int dtype,
                                    bool webRow) {
            execLocal(QStringLiteral("delete from ") + dirTable +
                          QStringLiteral(" where fname = ? and dtype = ?"),
                      {localName, dtype});
            if (webRow) {
                execLocal(QStringLiteral("delete from ") + webTable +
                              QStringLiteral(" where fname = ? and dtype = ?"),
                          {fname, dtype});
            }
        };
        // Deletes the web file of an item deleted here in a request of its own, only as the web
        // scan listed it; with `makeFolder` a folder takes its name. False when it stays: changed
        // on the web meanwhile (named), or failed (logged). `mayBeMissing`: its upload never
        // completed, so it may never have reached the web.
        const auto deleteWebFileAlone = [&](const QString& fname, const QString& webPath,
                                            bool mayBeMissing, bool makeFolder) {
            try {
                if (Remote_UnlinkIfUnchanged(webPath, ScannedWebVersion(fname), error,
                                             makeFolder) == WebFileDeletion::Changed) {
                    LogLeftAsChangedDuringRun(fname, true);
                    return false;
                }
            } catch (const CorvaneError&) {
                if (!mayBeMissing) {
                    logFailure();
                    return false;
                }
                error.clear();
            }
            return true;
        };
        // The web files of items deleted here go several to a request, each only as the web
        // scan listed it, and each file's rows go as its own answer says, as after a request
        // of its own. A file the answer does not settle (none came, or the site refused it, or
        // an older site lacks the request) goes again on its own request, which retries, asks
        // and reports as ever. The queue is sent before any other item is carried out, so
        // that a folder is removed only after the files in it.
        struct QueuedDeletion {
            QString fname;
            QString webPath;
            bool mayBeMissing = false;
        };
        std::vector<QueuedDeletion> deletions;
        bool manyDeletionsOffered = true;
        const auto deleteQueued = [&] {
            if (deletions.empty()) {
                return;
            }
            std::vector<corvane::web::ListedFileDeletion> answers;
            if (manyDeletionsOffered && deletions.size() > 1) {
                std::vector<WebFileToDelete> files;
                files.reserve(deletions.size());
                for (const QueuedDeletion& deletion : deletions) {
                    files.push_back({deletion.webPath, ScannedWebVersion(deletion.fname)});
                }
                WebFilesDeletion sent = Remote_UnlinkManyIfUnchanged(files);
                manyDeletionsOffered = sent.end != WebFilesDeletion::End::NotOffered;
                answers = std::move(sent.answers);
            }
            using corvane::web::ListedFileDeletion;
            for (std::size_t k = 0; k < deletions.size(); ++k) {
                const QueuedDeletion& deletion = deletions[k];
                currentName = deletion.fname;
                const std::optional<ListedFileDeletion> answer =
                    k < answers.size() ? std::optional(answers[k]) : std::nullopt;
                bool deleted = answer == ListedFileDeletion::Deleted ||
                               (answer == ListedFileDeletion::Missing && deletion.mayBeMissing);
                if (answer == ListedFileDeletion::Changed) {
                    LogLeftAsChangedDuringRun(deletion.fname, true);
                } else if (!deleted) {
                    deleted = deleteWebFileAlone(deletion.fname, deletion.webPath,
                                                 deletion.mayBeMissing, false);
                }
                if (deleted) {
                    LogMovedItem(MovedItem::DeletedOnWeb, deletion.fname, 0);
                    forgetRows(ToLocalName(deletion.fname), deletion.fname, 0, true);
                }
            }
            deletions.clear();
        };
        for (int i = 0; i < count; ++i) {
            batch->checkpoint();
            if (i == firstWebDeletionLeft) {
                // Every new copy is up before an old one goes.
                placeHeld();
                sendQueued();
                uploads.finish();
            }
            const QVariantList& row = changes.at(i);
            const QString fname = row.at(0).toString();
            const int dtype = row.at(1).toInt();
            const QString status = row.at(2).toString();
            const QString dove = row.at(3).toString();
            if (status != QLatin1String("D") || dove != QLatin1String("L") || dtype != 0) {
                deleteQueued();
            }
            currentName = fname;
            const QString localName = ToLocalName(fname);
            const QString localPath = LocalPathOf(cartella.Path, fname);
            const QString webPath = WebPathOf(cartella.WEBFolder, fname);
            const QString parent = ParentOf(fname);
            const QString working =
                ProgressText(p, i + 1, count) + QStringLiteral(" - ") + localPath;
            bool failed = false;
            bool renamedAway = false;
            bool leftOnWeb = false;
            const auto fail = [&] {
                failed = true;
                logFailure();
            };
            if (!IsSafeRelativeName(fname)) {
                error = QStringLiteral("FILE NAME:") + fname;
                fail();
                continue;
            }
            if (status == QLatin1String("I") || status == QLatin1String("U")) {
                if (dove == QLatin1String("L")) {
                    const bool parentFound =
                        parent.isEmpty() || rowExists(dirTable, ToLocalName(parent), 1);
                    SetStatusBar(working, 3);
                    if (!parentFound) {
                        // Its folder is gone from the local tree: nothing was carried out.
                        error = QStringLiteral("FILE NAME:") + fname;
                        fail();
                        continue;
                    }
                    std::optional<OutgoingCopy> copy;
                    if (dtype == 0 && ConcurrentUploads::Takes(QFileInfo(localPath).size())) {
                        copy = ReadOutgoingCopy(localPath);
                    }
                    if (copy) {
                        queuedBytes += copy->data.size();
                        queued.push_back(QueuedUpload{fname, localName, localPath, webPath, i + 1,
                                                      std::move(*copy)});
                        if (queued.size() >= kQueuedFiles || queuedBytes >= kQueuedBytes) {
                            sendQueued();
                        }
                    } else {
                        sendLocalChange(fname, dtype, localName, localPath, webPath, i + 1);
                    }
                } else {
                    SetStatusBar(working, 3);
                    const bool parentFound = parent.isEmpty() || rowExists(webTable, parent, 1);
                    if (!parentFound) {
                        error = QStringLiteral("FILE NAME:") + fname;
                        fail();
                        continue;
                    }
                    if (dtype == 0) {
                        // Only a complete copy replaces the local file, so a failed download
                        // leaves the local file as it was.
                        HeldDownload download;
                        download.fname = fname;
                        download.localName = localName;
                        download.localPath = localPath;
                        download.webModif = recordedWebTime(webTable, fname);
                        download.position = i + 1;
                        try {
                            const HeldFetch fetched = FetchListedDownload(download, webPath, error);
                            if (fetched == HeldFetch::Held) {
                                heldBytes += download.size;
                                held.push_back(std::move(download));
                                if (held.size() >= kHeldFiles || heldBytes >= kHeldBytes) {
                                    placeHeld();
                                }
                            } else if (fetched == HeldFetch::Failed) {
                                mblnSomeFilesNotSynced = true;
                            }
                        } catch (const CorvaneError&) {
                            fail();
                        }
                        continue;
                    }
                    if (!QFileInfo(localPath).isDir() && !QDir().mkpath(localPath)) {
                        // This folder alone stays for the next run.
                        error = QStringLiteral("Scripting - Path not found: ") + localPath +
                                QStringLiteral("\r\nFILE NAME:") + fname;
                        fail();
                        continue;
                    }
                    timeValue = ModifiedLocalSeconds(QFileInfo(localPath));
                    ShowProgress(p, i + 1, count);
                    const bool standsHere = folderStandsThere(dirTable, localName, dtype);
                    recordTransfer(dirTable, localName, webTable, fname, dtype, timeValue);
                    if (!standsHere) {
                        LogMovedItem(MovedItem::Received, fname, dtype);
                    }
                }
            } else if (status == QLatin1String("D")) {
                if (!deletionListed) {
                    WriteLog(DirSyncText("strmsg30", QStringLiteral("I seguenti file/cartelle "
                                                                    "sono stati cancellati")));
                    deletionListed = true;
                }
                SetStatusBar(working, 3);
                if (dove == QLatin1String("L")) {
                    // Renamed here before it was deleted, the web still holds it under the old
                    // name, which the rename removes once the rest of it is up; never sent, it
                    // is not on the web at all.
                    const RecordedCopy copy = RecordedWebCopy(webTable, fname, dtype);
                    renamedAway = copy == RecordedCopy::UnderOldName;
                    if (copy == RecordedCopy::Recorded || copy == RecordedCopy::UploadUnderWay) {
                        // A file whose upload never completed may have no web copy at all.
                        const bool mayBeMissing =
                            dtype == 0 && copy == RecordedCopy::UploadUnderWay;
                        if (dtype == 0 && !newLocalFolders.contains(fname)) {
                            // Its rows go with its answer.
                            deletions.push_back({fname, webPath, mayBeMissing});
                            if (deletions.size() >= kMostFilesDeletedAtOnce) {
                                deleteQueued();
                            }
                            continue;
                        }
                        if (dtype == 0) {
                            // A file replaced here by a folder never lists as deleted in
                            // between: another installation would take that for a deletion
                            // and let its edit of the file go.
                            failed = !deleteWebFileAlone(fname, webPath, mayBeMissing, true);
                        } else {
                            try {
                                // What it holds that this run knows is gone already.
                                leftOnWeb = !RemoveWebFolderWhenEmpty(fname, webPath, error);
                            } catch (const CorvaneError&) {
                                fail();
                            }
                        }
                    }
                } else {
                    // A folder holding items the sync never carried keeps them: the web never
                    // had them to delete. What the web had goes item by item, by its own rows.
                    if (dtype == 0 && QFileInfo::exists(localPath) &&
                        !LocalFileAsScanned(dirTable, localName, localPath)) {
                        failed = true;
                        LogLeftAsChangedDuringRun(fname, false);
                    } else if (dtype == 0 || !holdsLocalOnlyItems(localPath, localName, dirTable)) {
                        DirSync_DeleteLocalFolder(cartella.Path, localName);
                        QFile::remove(localPath);
                        QDir().rmdir(localPath);
                    } else if (arrivingFiles.contains(fname.toLower())) {
                        // The web's file takes the name: what the folder holds that never
                        // reached the web moves beside it.
                        if (MoveClashLoserAside(cartella, fname, 1, false, error) ==
                            AsideOutcome::Failed) {
                            fail();
                        }
                    }
                }
                if (!failed) {
                    // A local folder that keeps items the web never had stays, and is not named.
                    if (dove == QLatin1String("L")) {
                        if (!leftOnWeb) {
                            LogMovedItem(MovedItem::DeletedOnWeb, fname, dtype);
                        }
                    } else if (!QFileInfo::exists(localPath)) {
                        LogMovedItem(MovedItem::DeletedLocally, fname, dtype);
                    }
                    forgetRows(localName, fname, dtype, !renamedAway);
                }
            }
        }

        deleteQueued();
        placeHeld();
        sendQueued();
        uploads.finish();
        if (renamesPending && !SettleLocalRenames(name, cartella.WEBFolder)) {
            mblnSomeFilesNotSynced = true;
        }

        // The local times of the items written in this run, as the disk has them now.
        WriteLog(DirSyncText("strmsg19", QStringLiteral("Ottenendo la giusta ultima data locale "
                                                        "di modifica...")));
        for (const QVariantList& row :
             selectLocal(QStringLiteral("select fname, dtype from ") + dirTable +
                         QStringLiteral(" where status = 'H'"))) {
            const QString stored = row.at(0).toString();
            const int dtype = row.at(1).toInt();
            const QFileInfo info(LocalPathOf(cartella.Path, stored));
            if (dtype == 0 ? !info.isFile() : !info.isDir()) {
                throw CorvaneError(QStringLiteral("Scripting"),
                                   QStringLiteral("File not found: ") + info.filePath());
            }
            execLocal(QStringLiteral("update ") + dirTable +
                          QStringLiteral(" set last_modif = ?, status = 'S' where fname = ? and "
                                         "dtype = ?"),
                      {ModifiedLocalSeconds(info), stored, dtype});
        }

        // The web times, from one listing of the web folder.
        WriteLog(DirSyncText("strmsg20", QStringLiteral("Ottenendo la giusta ultima data WEB di "
                                                        "modifica...")));
        currentName.clear();
        // A file keeps the time its upload was answered with, or none (settleUploadNote):
        // listed with another time, it may already hold a later version, another run's upload,
        // which the next scan would take for this run's copy if recorded so. Only folders take
        // their listed times. Listing a folder of thousands of items only to find nothing to
        // refresh would cost a run as much as its own scan of the web.
        const auto awaitingTimes =
            selectLocal(QStringLiteral("select fname, dtype from ") + webTable +
                        QStringLiteral(" where status = 'H' and dtype <> 0"));
        QHash<QString, qint64> listedTimes;
        if (!awaitingTimes.isEmpty()) {
            WebListing listing;
            if (!Remote_Dir(cartella.WEBFolder, listing, error)) {
                throw CorvaneError(QStringLiteral("Supporto: DirSync_WEBToLocal_2"), error);
            }
            for (const WebItem& item : ReadWebItems(listing, nullptr, RecordedWebNames(name))) {
                listedTimes.insert(
                    item.fname.toLower() + QLatin1Char('|') + QString::number(item.dtype),
                    item.lastModif);
            }
        }
        for (const QVariantList& row : awaitingTimes) {
            const QString key =
                row.at(0).toString().toLower() + QLatin1Char('|') + row.at(1).toString();
            const auto found = listedTimes.constFind(key);
            if (found != listedTimes.constEnd()) {
                execLocal(QStringLiteral("update ") + webTable +
                              QStringLiteral(" set last_modif = ? where fname = ? and dtype = ?"),
                          {*found, row.at(0), row.at(1)});
            }
        }
        execLocal(QStringLiteral("update ") + webTable +
                  QStringLiteral(" set status = 'S' where status = 'H'"));
        batch->commit();

        const QString done =
            DirSyncText("strmsg21", QStringLiteral("Il nocciolo di sincronizzazione di cartella "
                                                   "ha rifinito correttamente."));
        WriteLog(done);
        SetStatusBar(done, 0);
        return !mblnSomeFilesNotSynced;
    } catch (const CorvaneError& raised) {
        if (batch) {
            try {
                batch->commit();
            } catch (const CorvaneError&) {
                // rolled back: the next run's scans find the items again
            }
        }
        const QString line = !error.isEmpty()
                                 ? error + QStringLiteral("\r\nFILE NAME:") + currentName
                                 : raised.source + QStringLiteral(" - ") + raised.description +
                                       QStringLiteral("\r\nFILE NAME:") + currentName;
        WriteLog(line);
    }
    SetStatusBar(DirSyncText("strmsg22", QStringLiteral("Il nocciolo di sincronizzazione di "
                                                        "cartella è venuto a mancare.")),
                 2);
    return false;
}
