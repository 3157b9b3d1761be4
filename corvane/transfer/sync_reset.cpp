#include "corvane/transfer/sync_reset.h"

#include "corvane/editors/sync_reset_command.h"
#include "corvane/engine/final_states.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/waiting_web_changes.h"
#include "corvane/web/remote_login.h"
#include "corvane/web/remote_sql.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "platform/ado/connection.h"

namespace {

QString ResetText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modnewutilfunction"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// A name inside the quotes of its side: a quote in the name is doubled, so that it cannot
// end the name and change the statement.
QString LocalName(QString table) {
    return QLatin1Char('[') + table.replace(QLatin1Char(']'), QStringLiteral("]]")) +
           QLatin1Char(']');
}

}  // namespace

bool ReStartSyncLikeFirstTime(short webDatabase, const QString& table, bool deleteWebRows) {
    // Kept rows are marked new in the letter of the site's version ("B" from version 5 on).
    const QString statement = deleteWebRows
                                  ? QStringLiteral("Delete from ") + webName(table)
                                  : WebRowsAsNewStatement(table, {}, false, Remote_Version());
    QString error;
    if (!SendSQLCommandToWeb(statement, error, webDatabase, -1, -1)) {
        ShowMessage(error, 16);
        return false;
    }
    platform::ado::Connection* store = gblnUseSQLServer ? gcnnSQLServer.get() : gcnnLocale.get();
    if (store == nullptr || !store->Execute(QStringLiteral("Delete from ") + LocalName(table))) {
        // The web has already been reset: said plainly, so that the operator runs the reset
        // again rather than a sync against a local copy that no longer matches it.
        const QString text =
            QStringLiteral("ReStartSyncLikeFirstTime:\r\n") +
            (store == nullptr ? QStringLiteral("The sync store is not open.") : store->LastError());
        ShowMessage(text, 16);
        WriteLog(text, true);
        return false;
    }
    return true;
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
                     "righe web restano, segnate come nuove: alla prossima esecuzione i record "
                     "nuovi del WEB entrano nella fonte (dove la sync vi riporta le modifiche "
                     "del WEB); le modifiche e le cancellazioni del WEB vanno secondo la "
                     "priorità della sync: perse se vince la fonte, e se vince il WEB si "
                     "perdono invece le modifiche della fonte dall'ultima esecuzione. Il log "
                     "nomina ciò che si perde. Continuare?")
        .arg(table, counted);
}

// The reset's line of the log, which says what it dropped and what it left to the next run.
QString ResetLine(const QString& table, const std::optional<WaitingWebChanges>& waiting,
                  bool deleteWebRows) {
    const QString counted = waiting ? WaitingWebChangesText(*waiting)
                                    : ResetText("strwaitingunknown", "il WEB non le ha contate");
    if (deleteWebRows) {
        return ResetText("strwaitingdiscarded",
                         "Reset della sync %1: cancellate le righe della tabella web, e con esse "
                         "le modifiche del WEB non ancora riportate nella fonte (%2).")
            .arg(table, counted);
    }
    return ResetText("strresetkept",
                     "Reset della sync %1: le righe della tabella web restano, segnate come "
                     "nuove; le modifiche del WEB non ancora riportate nella fonte (%2) vanno "
                     "alla prossima esecuzione: i record nuovi nella fonte, le modifiche e le "
                     "cancellazioni secondo la priorità della sync.")
        .arg(table, counted);
}

}  // namespace

void ResetSyncData(short webDatabase, const QString& table) {
    const bool deleteWebRows =
        AskYesNo(ResetText("strmsg1", "Vuoi cancellare i dati anche dalla tabella web?"),
                 32 + kNoByDefault) &&
        AskYesNo(ResetText("strmsg2", "Sei sicuro ?"), 32 + kNoByDefault);
    // Changes the web application made that no run has written back yet: the operator is told
    // what the chosen way does with them, and keeps every side as it is unless answering Yes.
    QString error;
    const std::optional<WaitingWebChanges> waiting =
        CountWaitingWebChanges(webDatabase, table, error);
    if (waiting && waiting->any() &&
        !AskYesNo(WaitingChangesQuestion(table, *waiting, deleteWebRows), 48 + kNoByDefault)) {
        return;
    }
    if (ReStartSyncLikeFirstTime(webDatabase, table, deleteWebRows)) {
        // On record in a log file too: the log window's text goes with the next run that
        // clears it, or with the program.
        WriteLogOnRecord(ResetLine(table, waiting, deleteWebRows));
        ShowMessage(ResetText("strmsg3", "Operazione riuscita!"), 64);
    } else {
        ShowMessage(ResetText("strmsg4", "Operazione NON riuscita!"), 64);
    }
}

void InstallSyncReset() {
    // The database sync editor and the web-product wizard each offer the reset.
    SetSyncResetCommand(&ResetSyncData);
}
