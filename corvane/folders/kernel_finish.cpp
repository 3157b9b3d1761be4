// The end of a kernel run: the times of the items it wrote, as each side has them now, and
// the commit.

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/counted_let_through.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/kernel_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/sent_versions.h"
#include "corvane/folders/web_listing_items.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_folders.h"
#include "corvane/web/rowset_listing.h"

using namespace corvane::folders;

namespace folder_kernel {

// The local times of the items written in this run, as the disk has them now.
void Run::recordLocalTimes() {
    WriteLog(DirSyncText("strmsg19", QStringLiteral("Ottenendo la giusta ultima data locale "
                                                    "di modifica...")));
    for (const QVariantList& row : selectLocal(QStringLiteral("select fname, dtype from ") +
                                               dirTable_ + QStringLiteral(" where status = 'H'"))) {
        const QString stored = row.at(0).toString();
        const int dtype = row.at(1).toInt();
        const QFileInfo info(LocalPathOf(cartella_.Path, stored));
        if (dtype == 0 ? !info.isFile() : !info.isDir()) {
            throw CorvaneError(QStringLiteral("Scripting"),
                               QStringLiteral("File not found: ") + info.filePath());
        }
        execLocal(QStringLiteral("update ") + dirTable_ +
                      QStringLiteral(" set last_modif = ?, status = 'S' where fname = ? and "
                                     "dtype = ?"),
                  {ModifiedLocalSeconds(info), stored, dtype});
    }
    recordTimesOfFoldersWrittenInto();
}

// A file placed, a folder made or an item deleted here changes the time of the local folder
// that holds it, which is no change of the folder's own: its time is recorded as the disk has it
// now, so that the next scan sends nothing for it. What the folder holds is compared item by
// item, so a change made inside meanwhile is found all the same.
void Run::recordTimesOfFoldersWrittenInto() {
    QSet<QString> folders;
    for (const QVariantList& row : selectLocal(QStringLiteral("select fname from ") + dyncTable_ +
                                               QStringLiteral(" where dove = 'W'"))) {
        folders.insert(ParentOf(row.at(0).toString()));
    }
    for (const QString& folder : folders) {
        recordFolderTime(dirTable_, cartella_.Path, folder);
    }
}

void recordFolderTime(const QString& dirTable, const QString& base, const QString& folder) {
    const QFileInfo info(LocalPathOf(base, folder));
    if (!folder.isEmpty() && info.isDir()) {
        execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set last_modif = ? where fname = ? and dtype = 1 and "
                                     "status = 'S'"),
                  {ModifiedLocalSeconds(info), ToLocalName(folder)});
    }
}

// The web times, from one listing of the web folder.
void Run::recordWebTimes() {
    WriteLog(DirSyncText("strmsg20", QStringLiteral("Ottenendo la giusta ultima data WEB di "
                                                    "modifica...")));
    currentName_.clear();
    // A file keeps the time its upload was answered with, or none (settleUploadNote):
    // listed with another time, it may already hold a later version, another run's upload,
    // which the next scan would take for this run's copy if recorded so. Only folders take
    // their listed times. Listing a folder of thousands of items only to find nothing to
    // refresh would cost a run as much as its own scan of the web.
    const auto awaitingTimes = selectLocal(QStringLiteral("select fname, dtype from ") + webTable_ +
                                           QStringLiteral(" where status = 'H' and dtype <> 0"));
    QHash<QString, qint64> listedTimes;
    if (!awaitingTimes.isEmpty()) {
        WebListing listing;
        if (!Remote_Dir(cartella_.WEBFolder, listing, error_)) {
            throw CorvaneError(QStringLiteral("Supporto: DirSync_WEBToLocal_2"), error_);
        }
        for (const WebItem& item : ReadWebItems(listing, nullptr, RecordedWebNames(name_))) {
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
            execLocal(QStringLiteral("update ") + webTable_ +
                          QStringLiteral(" set last_modif = ? where fname = ? and dtype = ?"),
                      {*found, row.at(0), row.at(1)});
        }
    }
    NameSentVersionsKeptUnderOldNames(webTable_, givenWay_, webChanges_ > 0);
    // A version sent by an earlier run that this run's scan found still on the web was taken
    // there: a later edit made elsewhere replaces it as any edit does, and no line names it as
    // given way. Those rows are found through an index of them alone: a run pays for the files
    // sent since the last one, not for the folder's.
    forgetSentVersionsSeenOnTheWeb();
    execLocal(QStringLiteral("update ") + webTable_ +
              QStringLiteral(" set status = 'S' where status = 'H'"));
}

// Clears the marks of the versions sent by earlier runs that this run's scan found still on
// the web. Those rows are found through an index of them alone: a run pays for the files sent
// since the last one, not for the folder's. After a run that sent most of the folder (its first
// run), clearing through that index would look up each row again by its key and take its entry
// out of the index one by one, over twice the work of one pass over the table: the index then
// goes for the pass and is built again, empty but for the marks left, in the run's transaction.
void Run::forgetSentVersionsSeenOnTheWeb() {
    const QString index = QStringLiteral("[%1_inviate]").arg(webTable_);
    const QString makeIndex = QStringLiteral("create index if not exists %1 on %2 (fsent) where "
                                             "fsent is not null")
                                  .arg(index, webTable_);
    // The version stays known as sent from here (`fsent_seen`), which another installation's
    // note may name as given way later (given_way_notes.h).
    const QString clear = QStringLiteral("update ") + webTable_ +
                          QStringLiteral(" set fsent_seen = fsent, fsent = null where "
                                         "fsent is not null and status = 'S'");
    execLocal(makeIndex);
    constexpr qint64 kFewestMarksForOnePass = 1000;
    const auto count = [](const QString& sql) {
        const QList<QVariantList> rows = selectLocal(sql);
        return rows.isEmpty() ? 0 : rows.first().at(0).toLongLong();
    };
    const qint64 marks = count(QStringLiteral("select count(*) from ") + webTable_ +
                               QStringLiteral(" where fsent is not null"));
    if (marks < kFewestMarksForOnePass ||
        marks * 3 < count(QStringLiteral("select count(*) from ") + webTable_)) {
        execLocal(clear);
        return;
    }
    execLocal(QStringLiteral("drop index ") + index);
    execLocal(clear);
    execLocal(makeIndex);
}

// Commits what the run recorded. True when nothing failed.
bool Run::finish() {
    // In the commit that ends the deletions: one left for the next run stays counted.
    ForgetCarriedOutLetThrough(name_);
    batch_.commit();
    const QString done =
        DirSyncText("strmsg21", QStringLiteral("Il nocciolo di sincronizzazione di cartella "
                                               "ha rifinito correttamente."));
    WriteLog(done);
    SetStatusBar(done, 0);
    return !mblnSomeFilesNotSynced;
}

}  // namespace folder_kernel
