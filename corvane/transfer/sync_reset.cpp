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

void ResetSyncData(short webDatabase, const QString& table) {
    // Changes the web application made that no run has written back yet go with the reset:
    // the operator is told how many first, and keeps them unless answering Yes.
    QString error;
    const std::optional<WaitingWebChanges> waiting =
        CountWaitingWebChanges(webDatabase, table, error);
    constexpr int kNoByDefault = 256;
    if (waiting && waiting->any() &&
        !AskYesNo(ResetText("strwaitinglost",
                            "La tabella web %1 ha modifiche non ancora riportate nella fonte (%2): "
                            "il reset le scarta e andranno perse. Continuare?")
                      .arg(table, WaitingWebChangesText(*waiting)),
                  48 + kNoByDefault)) {
        return;
    }
    const bool deleteWebRows =
        AskYesNo(ResetText("strmsg1", "Vuoi cancellare i dati anche dalla tabella web?"),
                 32 + kNoByDefault) &&
        AskYesNo(ResetText("strmsg2", "Sei sicuro ?"), 32 + kNoByDefault);
    if (ReStartSyncLikeFirstTime(webDatabase, table, deleteWebRows)) {
        if (waiting && waiting->any()) {
            WriteLog(ResetText("strwaitingdiscarded",
                               "Reset della sync %1: scartate le modifiche del WEB non ancora "
                               "riportate nella fonte (%2).")
                         .arg(table, WaitingWebChangesText(*waiting)));
        }
        ShowMessage(ResetText("strmsg3", "Operazione riuscita!"), 64);
    } else {
        ShowMessage(ResetText("strmsg4", "Operazione NON riuscita!"), 64);
    }
}

void InstallSyncReset() {
    // The database sync editor and the web-product wizard each offer the reset.
    SetSyncResetCommand(&ResetSyncData);
}
