#include "corvane/transfer/sync_reset.h"

#include "corvane/editors/sync_reset_command.h"
#include "corvane/engine/counted_web_changes.h"
#include "corvane/engine/reset_steps.h"
#include "corvane/model/pending_reset.h"
#include "corvane/model/reset_copy_note.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/reset_copy.h"
#include "corvane/web/web_marks.h"

namespace {

QString ResetText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modnewutilfunction"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

QString NextRunCompletesText(const QString& table) {
    return ResetText("strresetprossima", "La prossima esecuzione della sync %1 completa il reset.")
        .arg(table);
}

// The reset could not be taken to its end: the operator is told why, and that the next run
// completes it; the log keeps it too.
void TellResetLeftToNextRun(const QString& table, const QString& reason) {
    const QString text = QStringLiteral("ReStartSyncLikeFirstTime:\r\n") + reason +
                         QStringLiteral("\r\n") + NextRunCompletesText(table);
    ShowMessage(text, 16);
    WriteLog(text, true);
}

}  // namespace

bool ReStartSyncLikeFirstTime(short webDatabase, const QString& table, bool deleteWebRows,
                              qint64* changedSince) {
    // Written down before anything changes, so that a reset stopped anywhere is completed.
    const PendingReset reset{deleteWebRows ? ResetStep::DeleteWebRows : ResetStep::SendEveryRow,
                             webDatabase};
    QString error;
    if (!RecordPendingReset(table, reset, &error)) {
        ShowMessage(QStringLiteral("ReStartSyncLikeFirstTime:\r\n") + error, 16);
        return false;
    }
    KillPoint("reset-recorded");
    if (!deleteWebRows) {
        // The web rows and the local copy stay as they are: the next run sends every row again.
        // A count an earlier reset kept on the web is of no use any more.
        if (NotedResetCopy(table, &error)) {
            ForgetCountedWebChanges(webDatabase, table);
        }
        return true;
    }
    const ResetOutcome outcome = CompleteResetDeletingWebRows(table, reset);
    if (changedSince != nullptr) {
        *changedSince = outcome.changedSince;
    }
    if (outcome.complete) {
        return true;
    }
    if (outcome.web == WebRowsDeletion::Refused) {
        // The web table is as it was: nothing is reset, nothing is left to complete.
        QString ignored;
        ForgetPendingReset(table, &ignored);
        ForgetCountedWebChanges(webDatabase, table);
        ShowMessage(outcome.error, 16);
        return false;
    }
    TellResetLeftToNextRun(table, outcome.error);
    return false;
}

namespace {

// What the operator is asked before a reset that meets web changes no run has written back:
// what the chosen way does with them.
QString WaitingChangesQuestion(const QString& table, const WaitingWebChanges& waiting,
                               bool deleteWebRows) {
    const QString counted = WaitingWebChangesText(waiting);
    if (deleteWebRows) {
        return ResetText("strwaitinglost",
                         "La tabella web %1 ha modifiche non ancora riportate nella fonte (%2): "
                         "cancellando le righe della tabella web andranno tutte perse. "
                         "Continuare?")
            .arg(table, counted);
    }
    return ResetText("strwaitingkept",
                     "La tabella web %1 ha modifiche non ancora riportate nella fonte (%2). Le "
                     "righe web restano: alla prossima esecuzione ogni riga della fonte va di "
                     "nuovo al WEB, con le modifiche, le cancellazioni e i record nuovi della "
                     "fonte dall'ultima esecuzione; i record nuovi del WEB entrano nella fonte "
                     "(dove la sync vi riporta le modifiche del WEB); le modifiche e le "
                     "cancellazioni del WEB vanno secondo la priorità della sync: perse se vince "
                     "la fonte, e se vince il WEB si perdono invece le modifiche della fonte "
                     "dall'ultima esecuzione a quelle righe. Il log nomina ciò che si perde. "
                     "Continuare?")
        .arg(table, counted);
}

// The reset's line of the log, which says what it dropped and what it left to the next run.
QString ResetLine(const QString& table, const WaitingWebChanges& waiting, bool deleteWebRows,
                  qint64 changedSince) {
    if (changedSince > 0) {
        return ResetKeepsChangesSinceText(
            table, waiting.newRows + waiting.edits + waiting.deletions, changedSince);
    }
    const QString counted = WaitingWebChangesText(waiting);
    if (deleteWebRows) {
        return ResetText("strwaitingdiscarded",
                         "Reset della sync %1: cancellate le righe della tabella web, e con esse "
                         "le modifiche del WEB non ancora riportate nella fonte (%2).")
            .arg(table, counted);
    }
    return ResetText("strresetkept",
                     "Reset della sync %1: le righe della tabella web restano; la prossima "
                     "esecuzione manda di nuovo al WEB ogni riga della fonte, e le modifiche del "
                     "WEB non ancora riportate nella fonte (%2) vanno con essa: i record nuovi "
                     "nella fonte, le modifiche e le cancellazioni secondo la priorità della "
                     "sync.")
        .arg(table, counted);
}

// Nothing is reset: the operator is told why (`text`).
void TellResetNotDone(const QString& text) {
    ShowMessage(text, 16);
    ShowMessage(ResetText("strmsg4", "Operazione NON riuscita!"), 64);
}

// Without the web's count of its changes the question cannot be asked: nothing is reset.
QString ResetNotCountedText(const QString& table, const QString& reason) {
    return ResetText("strresetnoncontato",
                     "Il reset della sync %1 non è fatto: il WEB non ha contato le sue "
                     "modifiche non ancora riportate nella fonte (%2). Nulla è cambiato.")
        .arg(table, reason);
}

// The web's changes no run has written back yet, counted; for a deletion of the web rows,
// counted as kept on the web beside its table, for a completion later to drop those alone.
// Nullopt with the text that tells why where they were not.
std::optional<WaitingWebChanges> CountForReset(short webDatabase, const QString& table,
                                               bool deleteWebRows, QString& refusal) {
    QString error;
    std::optional<WaitingWebChanges> waiting;
    if (!deleteWebRows) {
        waiting = CountWaitingWebChanges(webDatabase, table, error);
    } else if (const KeptChanges kept = KeepCountedWebChanges(webDatabase, table, &error);
               kept == KeptChanges::NameTaken) {
        refusal = error;
        return std::nullopt;
    } else if (kept == KeptChanges::Kept) {
        waiting = CountWaitingWebChanges(webDatabase, ResetCopyName(table), error);
    }
    if (!waiting) {
        refusal = ResetNotCountedText(table, error);
    }
    return waiting;
}

QString AnotherResetText(const QString& table) {
    return ResetText("strresetaltro",
                     "Il reset della sync %1 non è fatto: un altro reset della stessa sync è in "
                     "corso. Nulla è cambiato.")
        .arg(table);
}

}  // namespace

void ResetSyncData(short webDatabase, const QString& table) {
    const bool deleteWebRows =
        AskYesNo(ResetText("strmsg1", "Vuoi cancellare i dati anche dalla tabella web?"),
                 32 + kNoByDefault) &&
        AskYesNo(ResetText("strmsg2", "Sei sicuro ?"), 32 + kNoByDefault);
    // One reset of a sync at a time, from its count on: the count it keeps on the web is its
    // own until it ends.
    const std::unique_ptr<SyncRunLock> resetting = TakeRunExclusion(table, RunLockKind::SyncReset);
    if (!resetting) {
        TellResetNotDone(AnotherResetText(table));
        return;
    }
    // Changes the web application made that no run has written back yet: the operator is told
    // what the chosen way does with them, and keeps every side as it is unless answering Yes.
    QString refusal;
    const std::optional<WaitingWebChanges> waiting =
        CountForReset(webDatabase, table, deleteWebRows, refusal);
    if (!waiting) {
        TellResetNotDone(refusal);
        return;
    }
    // What was kept for a reset that does not go on is dropped.
    const auto dropCount = [&] {
        if (deleteWebRows) {
            ForgetCountedWebChanges(webDatabase, table);
        }
    };
    if (waiting->any() &&
        !AskYesNo(WaitingChangesQuestion(table, *waiting, deleteWebRows), 48 + kNoByDefault)) {
        dropCount();
        return;
    }
    // A run of the sync going on meanwhile would meet a web table and a local copy half reset;
    // the refusal names it.
    const std::unique_ptr<SyncRunLock> exclusion = TakeRunExclusionOrRefuse(table, false);
    if (!exclusion) {
        dropCount();
        return;
    }
    qint64 changedSince = 0;
    if (ReStartSyncLikeFirstTime(webDatabase, table, deleteWebRows, &changedSince)) {
        // On record in a log file too: the log window's text goes with the next run that
        // clears it, or with the program.
        WriteLogOnRecord(ResetLine(table, *waiting, deleteWebRows, changedSince));
        ShowMessage(ResetText("strmsg3", "Operazione riuscita!"), 64);
    } else {
        ShowMessage(ResetText("strmsg4", "Operazione NON riuscita!"), 64);
    }
}

void InstallSyncReset() {
    // The database sync editor and the web-product wizard each offer the reset.
    SetSyncResetCommand(&ResetSyncData);
}
