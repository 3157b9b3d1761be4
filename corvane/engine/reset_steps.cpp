#include "corvane/engine/reset_steps.h"

#include "corvane/engine/final_states.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/web/remote_sql.h"
#include "platform/ado/connection.h"

namespace {

QString resetText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// What runs of the sync keep in the configuration database beside its local copy, of the
// rows it holds: the rows before a stopped run, the web's rows a stopped write-back delivered,
// what a write-back's settlement makes of the local copy, a check owed for rows the web lost.
QStringList dropsOfKeptRows(const QString& table) {
    QStringList drops;
    for (const char* prefix :
         {"SyncPrima_", "SyncConsegnati_", "SyncScritti_", "SyncVerificaWeb_"}) {
        drops.append(QStringLiteral("DROP TABLE IF EXISTS main.") +
                     bracketName(QLatin1String(prefix) + table));
    }
    return drops;
}

}  // namespace

WebRowsDeletion DeleteWebRowsOfReset(short webDatabase, const QString& table, QString* error) {
    glngWebDatabase = webDatabase;
    switch (
        corvane::web::RunRemoteSql(QStringLiteral("Delete from ") + webName(table), *error, -1)) {
        case corvane::web::RemoteSqlEnd::Succeeded:
            return WebRowsDeletion::Done;
        case corvane::web::RemoteSqlEnd::WebRefused:
            return WebRowsDeletion::Refused;
        case corvane::web::RemoteSqlEnd::RequestFailed:
        case corvane::web::RemoteSqlEnd::Stopped:
            break;
    }
    if (error->isEmpty()) {
        *error = QStringLiteral("The web did not answer.");
    }
    return WebRowsDeletion::Unanswered;
}

bool EmptyLocalCopyOfReset(const QString& table, QString* error) {
    if (!gcnnLocale || (gblnUseSQLServer && !gcnnSQLServer)) {
        *error = QStringLiteral("The sync store is not open.");
        return false;
    }
    const QString emptied = QStringLiteral("DELETE FROM ") + bracketName(table);
    QStringList statements = dropsOfKeptRows(table);
    if (gblnUseSQLServer) {
        // Two stores, two steps: a reset stopped between them empties the copy again.
        if (!gcnnSQLServer->Execute(emptied)) {
            *error = gcnnSQLServer->LastError();
            return false;
        }
    } else {
        statements.prepend(QStringLiteral("DELETE FROM main.") + bracketName(table));
    }
    statements.append(ForgetPendingResetStatement(table));
    return RunStoreStatementsTogether(gcnnLocale->Database(), statements, error);
}

ResetOutcome CompleteResetDeletingWebRows(const QString& table, const PendingReset& reset) {
    ResetOutcome outcome;
    if (reset.step == ResetStep::DeleteWebRows) {
        outcome.web = DeleteWebRowsOfReset(reset.webDatabase, table, &outcome.error);
        if (outcome.web != WebRowsDeletion::Done) {
            return outcome;
        }
        KillPoint("reset-web-deleted");
        if (!RecordPendingReset(table, {ResetStep::EmptyLocalCopy, reset.webDatabase},
                                &outcome.error)) {
            return outcome;
        }
        KillPoint("reset-web-noted");
    }
    outcome.complete = EmptyLocalCopyOfReset(table, &outcome.error);
    return outcome;
}

std::optional<PendingReset> CompleteResetBeforeRun(const QString& table, QString* failure) {
    QString error;
    const std::optional<PendingReset> reset = PendingResetOf(table, &error);
    if (!error.isEmpty()) {
        *failure = ResetNotCompletedText(table, error);
        return std::nullopt;
    }
    if (!reset || reset->step == ResetStep::SendEveryRow) {
        return reset;
    }
    const ResetOutcome outcome = CompleteResetDeletingWebRows(table, *reset);
    if (!outcome.complete) {
        *failure = ResetNotCompletedText(table, outcome.error);
        return std::nullopt;
    }
    WriteLog(ResetCompletedText(table));
    return std::nullopt;
}

QString SendEveryRowAgainStatement(const QString& table) {
    return QStringLiteral("UPDATE ") + bracketName(table) +
           QStringLiteral(" SET SyncStatus = 'U' WHERE SyncStatus = 'S'");
}

QString ResetCompletedText(const QString& table) {
    return resetText("strresetcompletato",
                     "Reset della sync %1 completato: le righe della tabella web sono cancellate "
                     "e la copia locale è svuotata; ogni riga della fonte va di nuovo al WEB.")
        .arg(table);
}

QString ResetNotCompletedText(const QString& table, const QString& reason) {
    return resetText("strresetincompleto",
                     "Il reset della sync %1 non è completato (%2): la sincronizzazione non "
                     "prosegue finché non lo è, e la prossima esecuzione lo riprende.")
        .arg(table, reason);
}

QString ResetSendsEveryRowText(const QString& table) {
    return resetText("strresetinvio",
                     "Reset della sync %1: ogni riga della fonte va di nuovo al WEB; le righe web "
                     "restano.")
        .arg(table);
}
