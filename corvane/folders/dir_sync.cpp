#include "corvane/folders/dir_sync.h"

#include "corvane/folders/web_listing_items.h"

#include <QApplication>
#include <QCursor>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/let_through_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_items_log.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "platform/clock/clock.h"
#ifdef CORVANE_HAVE_ENGINE
#include "corvane/engine/sync_services.h"
#endif

using namespace corvane::folders;

QString mstrCartellaName;
QString mstrCartellaPath;
bool mblnSomeFilesNotSynced = false;
qint64 mlngNamesKeptLocal = 0;
qint64 mlngNamesKeptOnWeb = 0;
qint64 mlngEditsDiscarded = 0;
qint64 mlngFoldersMovedAside = 0;
qint64 mlngItemsMovedAside = 0;
qint64 mlngWebMovesFollowed = 0;
qint64 mlngEditsKeptFromMoves = 0;
qint64 mlngSentEditsGivenWay = 0;
bool mblnStoppedByOperator = false;

namespace {

std::function<void()>& folderListRefresh() {
    static std::function<void()> refresh;
    return refresh;
}

// The hourglass for the life of the object, where there is a screen to show it on.
class WaitCursor {
  public:
    WaitCursor() : shown_(!gblnSilentMode && qobject_cast<QApplication*>(qApp) != nullptr) {
        if (shown_) {
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        }
    }
    ~WaitCursor() {
        if (shown_) {
            QApplication::restoreOverrideCursor();
        }
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool shown_;
};

// The run's end when its scans kept names out of the sync, the conflict rule discarded edits,
// local folders moved aside, local edits followed a move on the web or edits gave way elsewhere,
// each with its number; "" when none.
QString leftOutText() {
    const struct {
        qint64 count;
        const char* key;
        const char* italian;  // before ". Visualizzare il log per dettagli!"
    } counts[] = {
        {mlngNamesKeptLocal, "strnomilocali", "Nomi rimasti solo in locale: %1"},
        {mlngNamesKeptOnWeb, "strnomiweb", "Nomi rimasti solo sul WEB: %1"},
        {mlngEditsDiscarded, "strscartate", "Modifiche scartate dalla regola dei conflitti: %1"},
        {mlngFoldersMovedAside, "strspostate",
         "Cartelle locali spostate per far posto a un file del WEB: %1"},
        {mlngItemsMovedAside, "strspostatialtri",
         "Elementi spostati sotto un nome libero in un conflitto, perché il loro contenuto non "
         "vada perso: %1"},
        {mlngWebMovesFollowed, "strmossiweb",
         "File spostati sul WEB seguiti dalla modifica locale: %1"},
        {mlngEditsKeptFromMoves, "strtenute",
         "Modifiche tenute sotto il vecchio nome di un file spostato o rinominato: %1"},
        {mlngSentEditsGivenWay, "strcedute",
         "Modifiche inviate da qui sostituite o cancellate da un'altra installazione: %1"},
    };
    QStringList lines;
    for (const auto& count : counts) {
        if (count.count > 0) {
            lines.append(DirSyncText(count.key, QString::fromUtf8(count.italian) +
                                                    QStringLiteral(". Visualizzare il log per "
                                                                   "dettagli!"))
                             .arg(count.count));
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

void SetFolderListRefresh(std::function<void()> refresh) {
    folderListRefresh() = std::move(refresh);
}

void RefreshFolderList() {
    if (folderListRefresh()) {
        folderListRefresh()();
    }
}

bool DirSyncMain(Cartella& cartella, int syncType) {
    bool result = false;
    // A failure before the kernel of this run must not be reported as untransferred files
    // left over from an earlier run.
    mblnSomeFilesNotSynced = false;
    mblnStoppedByOperator = false;
    mlngNamesKeptLocal = 0;
    mlngNamesKeptOnWeb = 0;
    mlngEditsDiscarded = 0;
    LocalRenamesOfThisRun().clear();
    ForgetLetThroughOfThisRun();
    SavesLeftOfThisRun().clear();
    ForgetScannedWebFiles();
    mlngFoldersMovedAside = 0;
    mlngItemsMovedAside = 0;
    mlngWebMovesFollowed = 0;
    ClearMovedItems();
    mlngEditsKeptFromMoves = 0;
    mlngSentEditsGivenWay = 0;
    {
        WaitCursor hourglass;
        ShowWait();
        const corvane::folders::ReusedStatements statements;
        try {
            WriteLog(
                DirSyncText("strmsg1", QStringLiteral("Inizio procedura di sincronizzazione di "
                                                      "cartella: ")) +
                cartella.Name);
            mstrCartellaName = cartella.Name;
            mstrCartellaPath = cartella.Path;
            corvane::folders::EnsureWebVersionColumns(cartella.Name);
            EnsureLocalVersionColumns(cartella.Name);
            bool ok = true;
            if (syncType != 1) {
                ok = DirSync_LocalToWEB(cartella);
            }
            if (ok && syncType != 0) {
                ok = DirSync_WEBToLocal(cartella);
            }
            if (ok) {
                ok = DirSync_Kernel(cartella, syncType);
                // What went each way, as a database sync counts its rows.
                WriteLog(MovedItemsCounts());
            }
            if (ok) {
                const QString done =
                    DirSyncText("strmsg2", QStringLiteral("Fine corretta della procedura di "
                                                          "sincronizzazione di cartella."));
                WriteLog(done);
                result = true;
                const QString kept = leftOutText();
                if (!kept.isEmpty()) {
                    // The run ended well, but the sides are not the same everywhere, or an edit
                    // gave way: said in red, as a database sync says rows it left out.
                    WriteLog(kept);
                    SetStatusBar(kept, 2);
                    ShowMessage(done + QStringLiteral("\r\n") + kept, 64, AppTitle());
                } else {
                    SetStatusBar(done, 0);
                    ShowMessage(done, 64, AppTitle());
                }
            }
        } catch (const CorvaneError& error) {
            WriteLog(error.description);
            mblnSomeFilesNotSynced = false;
        }
        if (!result) {
            if (mblnStoppedByOperator) {
                SayRunStoppedByOperator(cartella.Name);
            } else if (mblnSomeFilesNotSynced) {
                const QString text =
                    QStringLiteral("DirSyncMain:\r\n") +
                    DirSyncText("strlog", QStringLiteral("Alcuni file non sono stati "
                                                         "sincronizzati. Visualizzare il log per "
                                                         "dettagli!"));
                ShowMessage(text, 64, AppTitle());
                WriteLog(text);
            } else {
                const QString text = DirSyncText(
                    "strmsg3", QStringLiteral("Errore nell procedura di sincronizzazione."));
                SetStatusBar(text, 2);
                ShowMessage(text, 16, AppTitle());
            }
            // What the scans kept out before the failure is named as after a run that ended.
            const QString kept = leftOutText();
            if (!kept.isEmpty()) {
                WriteLog(kept);
            }
        }
        HideWait();
    }
    TallyNamesKeptLocal(mlngNamesKeptLocal);
    TallyNamesKeptOnWeb(mlngNamesKeptOnWeb);
    TallyEditsDiscarded(mlngEditsDiscarded);
    TallyFoldersMovedAside(mlngFoldersMovedAside);
    TallyItemsMovedAside(mlngItemsMovedAside);
    TallyWebMovesFollowed(mlngWebMovesFollowed);
    TallyEditsKeptFromMoves(mlngEditsKeptFromMoves);
    TallySentEditsGivenWay(mlngSentEditsGivenWay);
    return result;
}

bool Cartella::Sincronizza(int intType) {
    // One run of a folder sync at a time, whichever process starts it.
    const std::unique_ptr<SyncRunLock> exclusion = TakeRunExclusionOrRefuse(Name, true);
    if (!exclusion) {
        return false;
    }
    const bool result = DirSyncMain(*this, intType);
    // The operator's No is no error to mail.
    if (!result && gblnMailOnSyncError && !mblnStoppedByOperator) {
#ifdef CORVANE_HAVE_ENGINE
        Sendmail(shellUi().logText(), nullptr);
#endif
    }
    // The time of the run, successful or not, to the minute.
    execLocal(QStringLiteral("Update PRG_Cartelli Set LAstDate = ") +
                  DateToSQL(platform::clock::now()) + QStringLiteral(" where name = ?"),
              {Name});
    if (!gblnSilentMode) {
        RefreshFolderList();
    }
    return result;
}
