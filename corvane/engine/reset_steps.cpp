#include "corvane/engine/reset_steps.h"

#include "corvane/engine/counted_web_changes.h"
#include "corvane/engine/final_states.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/model/reset_copy_note.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/translation.h"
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

// A copy of the web's counted changes that no reset needs (its reset stopped before its
// question was answered, or gave way to one that keeps the web rows) goes, unless a reset of
// the sync is counting or asking at this moment.
void dropCopyNoResetNeeds(const QString& table) {
    QString error;
    const std::optional<short> noted = NotedResetCopy(table, &error);
    if (!error.isEmpty()) {
        WriteLog(QStringLiteral("CompleteResetBeforeRun: ") + error);
    }
    if (!noted) {
        return;
    }
    if (const std::unique_ptr<SyncRunLock> noResetGoing =
            TakeRunExclusion(table, RunLockKind::SyncReset)) {
        ForgetCountedWebChanges(*noted, table);
    }
}

}  // namespace

WebRowsDeletion DeleteWebRowsOfReset(short webDatabase, const QString& table,
                                     const std::optional<CountedChanges>& kept, qint64* counted,
                                     qint64* changedSince, QString* error) {
    const CountedDeletion deletion = DeleteWebRowsButChangesSince(webDatabase, table, kept);
    *error = deletion.error;
    *counted = deletion.counted;
    *changedSince = deletion.changedSince;
    switch (deletion.end) {
        case CountedDeletion::End::Done:
            return WebRowsDeletion::Done;
        case CountedDeletion::End::Refused:
            return WebRowsDeletion::Refused;
        case CountedDeletion::End::Unanswered:
            break;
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
    // Where the web rows are deleted already, a count the site does not find only goes
    // untold.
    std::optional<CountedChanges> kept;
    if (QString error; !FindCountedWebChanges(reset.webDatabase, table, &kept, &error) &&
                       reset.step == ResetStep::DeleteWebRows) {
        outcome.web = WebRowsDeletion::Unanswered;
        outcome.error = error;
        return outcome;
    }
    if (reset.step == ResetStep::DeleteWebRows) {
        qint64 counted = 0;
        outcome.web = DeleteWebRowsOfReset(reset.webDatabase, table, kept, &counted,
                                           &outcome.changedSince, &outcome.error);
        if (outcome.web != WebRowsDeletion::Done) {
            return outcome;
        }
        outcome.counted = counted;
        KillPoint("reset-web-deleted");
        // Rows the web changed after the count stay: the local copy stays too, to tell the
        // run what the source did since its last run, and the run writes them back.
        const ResetStep next =
            outcome.changedSince > 0 ? ResetStep::SendEveryRow : ResetStep::EmptyLocalCopy;
        if (!RecordPendingReset(table, {next, reset.webDatabase}, &outcome.error)) {
            return outcome;
        }
        KillPoint("reset-web-noted");
        if (next == ResetStep::SendEveryRow) {
            ForgetCountedWebChanges(reset.webDatabase, table, kept);
            outcome.complete = true;
            return outcome;
        }
    } else {
        outcome.counted = CountedWebChangesKept(reset.webDatabase, kept);
    }
    outcome.complete = EmptyLocalCopyOfReset(table, &outcome.error);
    if (outcome.complete) {
        ForgetCountedWebChanges(reset.webDatabase, table, kept);
    }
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
        dropCopyNoResetNeeds(table);
        return reset;
    }
    const ResetOutcome outcome = CompleteResetDeletingWebRows(table, *reset);
    if (!outcome.complete) {
        *failure = ResetNotCompletedText(table, outcome.error);
        return std::nullopt;
    }
    if (outcome.changedSince > 0) {
        WriteLog(
            ResetKeepsChangesSinceText(table, outcome.counted.value_or(0), outcome.changedSince));
        return PendingReset{ResetStep::SendEveryRow, reset->webDatabase};
    }
    WriteLog(ResetCompletedText(table, outcome.counted));
    return std::nullopt;
}

QString SendEveryRowAgainStatement(const QString& table) {
    return QStringLiteral("UPDATE ") + bracketName(table) +
           QStringLiteral(" SET SyncStatus = 'U' WHERE SyncStatus = 'S'");
}

QString ResetCompletedText(const QString& table, std::optional<qint64> counted) {
    if (!counted) {
        return resetText("strresetcompletato",
                         "Reset della sync %1 completato: le righe della tabella web sono "
                         "cancellate e la copia locale è svuotata; ogni riga della fonte va di "
                         "nuovo al WEB.")
            .arg(table);
    }
    return resetText("strresetcontato",
                     "Reset della sync %1 completato: le righe della tabella web sono cancellate, "
                     "e con esse le %2 modifiche del WEB contate dalla domanda del reset; la copia "
                     "locale è svuotata; ogni riga della fonte va di nuovo al WEB.")
        .arg(table)
        .arg(*counted);
}

QString ResetKeepsChangesSinceText(const QString& table, qint64 counted, qint64 changedSince) {
    return resetText("strresetdopo",
                     "Reset della sync %1 completato: le righe della tabella web sono cancellate, "
                     "e con esse le %2 modifiche del WEB contate dalla domanda del reset, tranne "
                     "%3 righe che il WEB ha cambiato dopo: restano, con la copia locale, e la "
                     "sincronizzazione le riporta nella fonte secondo la priorità della sync; "
                     "ogni riga della fonte va di nuovo al WEB.")
        .arg(table)
        .arg(counted)
        .arg(changedSince);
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
