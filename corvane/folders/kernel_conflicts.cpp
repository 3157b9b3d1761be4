// The kernel's merge of both sides' changes and its conflict rule.

#include <QSet>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/clash_asides.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/equal_copies.h"
#include "corvane/folders/exact_names.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/followed_renames.h"
#include "corvane/folders/given_way_notes.h"
#include "corvane/folders/kernel_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_edits.h"
#include "corvane/folders/names_in_other_case.h"
#include "corvane/folders/split_web_renames.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"

using namespace corvane::folders;

namespace folder_kernel {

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

// A folder has no content of its own: a new time is all that changes in it when an item inside
// comes, goes or changes, and each such item is a change of its own. A folder whose time alone
// changed on one side gives way to the other side's deletion of it, whatever the priority:
// otherwise the folder would come back, empty, where it was deleted. Where something inside it
// survives the conflict rule, the folder is kept for it all the same
// (keepFoldersWithChangesBeneath).
void letFolderTimesGiveWayToDeletions(const QString& dyncTable) {
    execLocal(QStringLiteral("delete from %1 where dtype = 1 and status = 'U' and exists (select "
                             "1 from %1 d where d.fname = %1.fname and d.dtype = 1 and d.status "
                             "= 'D' and d.dove <> %1.dove)")
                  .arg(dyncTable));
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
            if (LeftAsItWas(aside)) {
                LogFailedAside(aside, error);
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

// Where this side wins: notes on the site each web edit of a file the conflict rule is about to
// discard for this side's change, so that the installation that sent it learns it gave way
// (given_way_notes.h).
void noteDiscardedWebEdits(const Cartella& cartella) {
    std::vector<GivenWayVersion> versions;
    for (const QVariantList& row : selectLocal(
             QStringLiteral("select r.fname, r.last_modif, r.fsize from Dync_%1 w join web_%1 r "
                            "on r.fname = w.fname and r.dtype = 0 where w.dove = 'W' and w.dtype "
                            "= 0 and w.status in ('I', 'U') and r.fsize is not null and exists "
                            "(select 1 from Dync_%1 l where l.dove = 'L' and l.fname = w.fname and "
                            "l.dtype = 0)")
                 .arg(cartella.Name))) {
        versions.push_back({{row.at(0).toString(), row.at(1).toLongLong(), row.at(2).toLongLong()},
                            GivenWay::Discarded});
    }
    NoteGivenWayVersions(cartella.WEBFolder, versions);
}

}  // namespace

// The merge: every pending change of both sides, names in the web form.
void Run::gatherChanges() {
    execLocal(QStringLiteral("delete from ") + dyncTable_);
    // One statement for every local change: a run's changes are many where a folder went.
    localChanges_ =
        execLocal(QStringLiteral("insert into ") + dyncTable_ +
                  QStringLiteral(" (fname, dtype, status, dove) select replace(fname, '\\', "
                                 "'/'), dtype, status, 'L' from ") +
                  dirTable_ + QStringLiteral(" where status <> 'S'"));
    progress_ = DirSyncText("strmsg7", QStringLiteral("Avanzamento record:"));
    webChanges_ =
        execLocal(QStringLiteral("insert into ") + dyncTable_ +
                  QStringLiteral(" (fname, dtype, status, dove) select fname, dtype, status, "
                                 "'W' from ") +
                  webTable_ + QStringLiteral(" where status not in ('S', 'P', 'R')"));
}

// The conflict rule: where both sides changed an item, the losing side's change goes.
void Run::settleConflicts() {
    SetStatusBar(DirSyncText("strmsg17", QStringLiteral("Risoluzione conflitti")), 0);
    settleAgreedDeletions(name_);
    letFolderTimesGiveWayToDeletions(dyncTable_);
    ForgetSettledFollowedRenames(cartella_);
    SettleNewNamesInOtherCase(cartella_, cartella_.Priority, batch_);
    // Only a file changed on both sides can be the same bytes, or a move meeting an edit.
    if (localChanges_ > 0 && webChanges_ > 0) {
        KeepEditsAcrossMoves(cartella_, batch_);
        SettleEqualCopies(cartella_);
        KeepBothWhereSyncedBytesUnknown(cartella_, cartella_.Priority);
    }
    // A note lives while the refused edit waits here, which is a local change.
    if (localChanges_ > 0) {
        ForgetNewCopiesOfRefusedUploads(name_);
    }
    KeepBothNewFilesApart(cartella_, cartella_.Priority);
    const QString loser = cartella_.Priority ? QStringLiteral("W") : QStringLiteral("L");
    const auto conflicts = selectLocal(QStringLiteral("select fname, dtype from ") + dyncTable_ +
                                       QStringLiteral(" group by fname, dtype  having "
                                                      "count(*) > 1 "));
    if (cartella_.Priority) {
        noteDiscardedWebEdits(cartella_);
    }
    nameDiscardedEdits(dyncTable_, loser);
    for (const QVariantList& row : conflicts) {
        execLocal(QStringLiteral("DELETE FROM ") + dyncTable_ +
                      QStringLiteral(" WHERE dove = ? AND fname = ? AND dtype = ?"),
                  {loser, row.at(0), row.at(1)});
    }
    keepFoldersWithChangesBeneath(name_);
    settleKindClashes(cartella_, cartella_.Priority ? QStringLiteral("L") : QStringLiteral("W"));
}

}  // namespace folder_kernel
