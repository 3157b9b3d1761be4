/*
 * Carries staged web rows into an SQL Server table by set statements and then brings the local
 * copy and the web in line. WriteBackOnSqlServer reads the connection values and the sync,
 * StartCopyAccesToSQL fills the work table, and SyncStepC_optimized checks it and applies
 * deletions, changes and additions in that order. One ServerWriteBackState passes through the
 * steps by reference and collects the error and mail flags, the reached rows and the rejected
 * marks. Settling comes after the source's commit and acts on three flags, one per kind of change,
 * so a kind that failed is not settled.
 */
#include "corvane/writeback/server_apply.h"

#include "corvane/engine/final_states.h"
#include "corvane/engine/sync_services.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/writeback/server_checks.h"
#include "corvane/writeback/server_connection_values.h"
#include "corvane/writeback/server_index_check.h"
#include "corvane/writeback/server_key_condition.h"
#include "corvane/writeback/server_kind_apply.h"
#include "corvane/writeback/server_messages.h"
#include "corvane/writeback/server_statements.h"
#include "platform/ado/connection.h"

// The lambdas hold sync by reference, so it has to outlive the returned services. checkIndexes and
// settleLocalCopy stay unset, which makes SyncStepC_optimized use CheckSQLIndexes and
// SettleLocalCopyAfterApply.
ServerApplyServices DefaultServerApplyServices(Specifica& sync) {
    ServerApplyServices services;
    services.sessions = AdoServerSessions();
    services.settleWeb = [&sync](bool insertOk, bool updateOk, bool deleteOk) {
        return SincronizzazionePosterioreWeb(sync, insertOk, updateOk, deleteOk, false);
    };
    services.copy.sessions = services.sessions;
    services.copy.store = DefaultSyncStoreLocation();
    services.copy.mail = [&sync](const QString& text) { Sendmail(text, &sync); };
    return services;
}

namespace {

void logReport(const QString& report, ServerWriteBackState& state) {
    if (!report.trimmed().isEmpty()) {
        WriteLog(report);
        state.blnSendMail = true;
    }
}

// All three start false, so a run that throws before a kind is applied settles nothing of that
// kind; the catch in SyncStepC_optimized returns to this state.
struct Outcome {
    bool deleteOk = false;
    bool updateOk = false;
    bool insertOk = false;
};

// A refused set statement: reported in the words of its kind; its rows then go one by one.
void reportStatement(ServerWriteBackState& state, const char* key, const QString& italian,
                     const QString& error, bool numberInBox, const QString& logLabel,
                     bool stamped) {
    const long number = kDefaultErrorNumber;
    const QString message = clsbackText(key, italian);
    const QString source = QStringLiteral("clsBack");
    ShowMessage(source + QStringLiteral(" - ") + error +
                (numberInBox ? QStringLiteral(" (") + QString::number(number) + QLatin1Char(')')
                             : QString()) +
                QStringLiteral("\r\n") + message);
    WriteLog(ErrorLine(source, logLabel, error, number) + QStringLiteral("\r\n") + message,
             !stamped);
    state.blnSendMail = true;
}

}  // namespace

void SettleLocalCopyAfterApply(const ServerSync& sync, ServerWriteBackState& state, bool insertOk,
                               bool updateOk, bool deleteOk) {
    const QString id = QLatin1Char('[') + sync.id + QLatin1Char(']');
    const QString staged = QLatin1Char('[') + state.mstrCopySource + QLatin1Char(']');
    // The condition joins the local table to the staged rows over the key. When it is empty no
    // statement is built: without it, EXISTS would hold for every local row as soon as one staged
    // row had a matching code.
    const QString key = RetrivePKeysConditionAcces(sync, id, staged);
    QStringList codes;
    if (updateOk) {
        codes << QStringLiteral("'U'");
    }
    if (insertOk) {
        codes << QStringLiteral("'A'");
    }
    QStringList statements;
    if (!key.isEmpty() && !codes.isEmpty()) {
        // With changes and additions both applied the list reads IN ('U','A'); with additions
        // alone, IN ('A').
        statements << QStringLiteral("UPDATE ") + id +
                          QStringLiteral(" SET SyncStatus = 'S' WHERE EXISTS (SELECT 1 FROM ") +
                          staged + QStringLiteral(" WHERE ") + key + QStringLiteral(" AND ") +
                          staged + QStringLiteral(".[SyncStatus] IN (") + codes.join(u',') +
                          QStringLiteral("))");
    }
    if (!key.isEmpty() && deleteOk) {
        statements << QStringLiteral("DELETE FROM ") + id +
                          QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ") + staged +
                          QStringLiteral(" WHERE ") + key + QStringLiteral(" AND ") + staged +
                          QStringLiteral(".[SyncStatus] = 'D')");
    }
    platform::ado::Connection* store =
        gblnUseSQLServer && gcnnSQLServer ? gcnnSQLServer.get() : gcnnLocale.get();
    for (const QString& statement : statements) {
        if (gblnViewStatementSync) {
            WriteLog(statement, true);
        }
        // A failed statement is logged and flagged but does not stop the loop: marking and
        // deleting concern different staged codes, so the other one still runs.
        if (!store->Execute(statement)) {
            WriteLog(QStringLiteral("strResult is ") + statement);
            WriteLog(ErrorLine(QStringLiteral("clsBack"), QStringLiteral("SyncStepC_optimized:"),
                               store->LastError(), kDefaultErrorNumber),
                     true);
            state.mblnWasAnError = true;
            state.blnSendMail = true;
        }
    }
    // The rows the checks rejected were settled with the others: their marks go back.
    for (const RejectedRowMark& mark : state.rejectedMarks) {
        QString error;
        // The marks are put back even when no statement ran, and one failure does not keep the
        // rest from being tried.
        if (!MarkRejectedRow(mark, &error)) {
            WriteLog(ErrorLine(QStringLiteral("clsBack"),
                               QStringLiteral("LogUnsynchronizedRowsSQL:"), error,
                               kDefaultErrorNumber));
            state.mblnWasAnError = true;
        }
    }
}

namespace {

// The apply's transaction on the source: rolled back unless committed.
class SourceTransaction {
  public:
    explicit SourceTransaction(ServerSession& source) : source_(source) {
        QString error;
        // A source that refuses the transaction is no error here: the fact is logged, isOpen()
        // tells ApplyKind, and the apply goes on without one.
        open_ = source_.execute(QStringLiteral("BEGIN TRANSACTION"), nullptr, &error);
        if (!open_) {
            WriteLog(QStringLiteral("clsBack - SyncStepC_optimized: the source allows no "
                                    "transaction (") +
                     error + QLatin1Char(')'));
        }
    }
    // Runs on each way out of the scope, a throw included. A failed rollback is dropped, as a
    // destructor has no caller to report to.
    ~SourceTransaction() {
        if (open_) {
            QString ignored;
            source_.execute(QStringLiteral("ROLLBACK TRANSACTION"), nullptr, &ignored);
        }
    }
    SourceTransaction(const SourceTransaction&) = delete;
    SourceTransaction& operator=(const SourceTransaction&) = delete;

    bool isOpen() const { return open_; }
    bool commit(QString* error) {
        // With no transaction there is nothing to confirm, since each statement has already taken
        // effect by itself.
        if (!open_) {
            return true;
        }
        // A refused commit leaves the transaction open: the end of the scope takes it back.
        open_ = !source_.execute(QStringLiteral("COMMIT TRANSACTION"), nullptr, error);
        return !open_;
    }

  private:
    ServerSession& source_;
    bool open_ = false;
};

}  // namespace

void SyncStepC_optimized(const ServerSync& sync, ServerWriteBackState& state,
                         const ServerApplyServices& services) {
    state.blnSendMail = false;
    state.reachedRows.clear();
    Outcome outcome;
    QString strResult;
    // Declared outside the try block so that the session is still there when the transaction guard
    // inside it rolls back.
    std::unique_ptr<ServerSession> source;
    const auto checkIndexes = [&services, &sync, &state](const ServerSessionFactory& sessions) {
        return services.checkIndexes ? services.checkIndexes(sync, state, sessions)
                                     : CheckSQLIndexes(sync, state, sessions);
    };
    try {
        source = services.sessions();
        QString error;
        if (!source->open(state.mstrConnection, state.mstrUser, state.mstrPassword, &error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        QList<ServerColumnType> columns;
        if (!source->describe(SourceTypesQuery(SourceTableReference(sync)), &columns, &error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        SourceFieldTypes types;
        for (const ServerColumnType& c : columns) {
            // Names are stored in lower case, so a lookup has to lower its name as well.
            types.insert(c.name.toLower(), SourceFieldType{c.type, c.definedSize});
        }
        const QString T = QLatin1Char('[') + state.strTableName + QLatin1Char(']');
        const QString W = QLatin1Char('[') + state.TMP_TMP + QLatin1Char(']');
        const QString key = RetrivePKeysCondition(sync, state, T, W, services.sessions);
        if (key.trimmed().isEmpty()) {
            // Without the key every statement would reach every source row (or every row
            // holding the sync's defaults): nothing is applied.
            throw CorvaneError(QStringLiteral("clsBack"),
                               QStringLiteral("The primary key of the table ") +
                                   state.strTableName +
                                   QStringLiteral(" cannot be found: nothing is written back."));
        }
        // Built once for the whole work table; narrowed builds the same statements for one row,
        // for use when a set statement is refused.
        const ServerApplyStatements statements =
            BuildServerApplyStatements(sync, state, types, key);
        const auto narrowed = [&](const QString& row) {
            return BuildServerApplyStatements(sync, state, types, key, row);
        };
        // The index check gets sessions made from the one already open, since its second run falls
        // inside the transaction, whose uncommitted deletions and changes another connection would
        // usually have to wait for or miss.
        const ServerSessionFactory onSource = SessionsOn(*source);

        // These checks run before the transaction opens. strResult keeps the latest report, so
        // that the catch block can log how far the checks came.
        logReport(strResult = CheckForConstraints(sync, state, services.sessions), state);
        logReport(strResult = CheckSQLForeignKeys(sync, state, services.sessions), state);
        logReport(strResult = checkIndexes(onSource), state);

        // Leaving the try block by a throw destroys this guard first, so the rollback has been
        // sent before the catch block starts.
        SourceTransaction transaction(*source);
        // A refused set statement is reported in the words of its kind; its rows are then
        // tried one by one.
        const auto refused = [&state](const char* key, const QString& italian, bool numberInBox,
                                      const QString& label, bool stamped) {
            // The returned callback copies the words and the label, because the parameters are
            // gone when ApplyKind calls it. key is copied as a pointer only and has to stay a
            // string literal.
            return [&state, key, italian, numberInBox, label, stamped](const QString& error) {
                reportStatement(state, key, italian, error, numberInBox, label, stamped);
            };
        };
        // Deletions come first so that a key or unique value they free can be used by the later
        // kinds: a row deleted with the key 5 makes room for a new row with the key 5.
        outcome.deleteOk =
            ApplyKind(*source, sync, state,
                      {QStringLiteral("D"), statements.deleteStatement, true,
                       [&](const QString& row) { return narrowed(row).deleteStatement; }},
                      transaction.isOpen(),
                      refused("strmsg13",
                              QStringLiteral("Impossibile cancellare i record nella tabella di "
                                             "provenienza!"),
                              true, QStringLiteral("SyncStepC_optimized:"), false));
        KillPoint();  // deletions applied, changes and additions not yet
        outcome.updateOk =
            ApplyKind(*source, sync, state,
                      {QStringLiteral("U"), statements.updateStatement, statements.hasUpdate,
                       [&](const QString& row) { return narrowed(row).updateStatement; }},
                      transaction.isOpen(),
                      refused("strmsg14",
                              QStringLiteral("Impossibile aggiornare i record nella tabella di "
                                             "provenienza!"),
                              true, QStringLiteral("clsback: SyncStepC_optimized:"), true));
        QString ignored;
        // The change rows leave the work table before the second index check, which would
        // otherwise weigh them against a source that already holds them. Settling is not affected,
        // as it reads state.mstrCopySource.
        source->execute(QStringLiteral("Delete from [") + state.TMP_TMP +
                            QStringLiteral("] where SyncStatus = 'U'"),
                        nullptr, &ignored);
        // New rows are checked again against the source as it stands now.
        logReport(checkIndexes(onSource), state);
        outcome.insertOk = ApplyKind(
            *source, sync, state,
            {QStringLiteral("A"), statements.insertStatement, true,
             [&](const QString& row) { return narrowed(row).insertStatement; }},
            transaction.isOpen(),
            refused("strmsg15",
                    QStringLiteral("Impossibile aggiungere record alla tabella di provenienza!"),
                    false, QStringLiteral("SyncStepC_optimized:"), true));
        KillPoint();  // everything applied, nothing committed yet
        // A refused commit throws while the guard still counts the transaction as open, so the
        // rollback and the catch block treat the run as a failed one.
        if (!transaction.commit(&error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        // The work table goes only after a commit; a failure to drop it does not change an outcome
        // that already stands.
        source->execute(QStringLiteral("drop table [") + state.TMP_TMP + QLatin1Char(']'), nullptr,
                        &ignored);
    } catch (const CorvaneError& e) {
        ShowMessage(e.source + QStringLiteral(" - ") + e.description);
        WriteLog(
            ErrorLine(e.source, QStringLiteral("SyncStepC_optimized:"), e.description, e.number),
            true);
        WriteLog(QStringLiteral("strResult is ") + strResult);
        state.mblnWasAnError = true;
        state.blnSendMail = true;
        // The transaction, when one was open, took everything back.
        outcome = Outcome{};
        state.reachedRows.clear();
    }
    source.reset();
    KillPoint();  // the source holds what was applied; local copy and web not settled yet
    // Settling is called after a failure too, with three false flags. The default then builds no
    // statement but still puts the rejected marks back.
    if (services.settleLocalCopy) {
        services.settleLocalCopy(outcome.insertOk, outcome.updateOk, outcome.deleteOk);
    } else {
        SettleLocalCopyAfterApply(sync, state, outcome.insertOk, outcome.updateOk,
                                  outcome.deleteOk);
    }
    if (services.settleWeb) {
        const QString answer =
            services.settleWeb(outcome.insertOk, outcome.updateOk, outcome.deleteOk);
        if (!answer.isEmpty()) {
            WriteLog(answer);
        }
    }
}

void ApplyWebRowsOnSqlServer(const ServerSync& sync, ServerWriteBackState& state,
                             const QString& workTable, const ServerApplyServices& services) {
    state.blnSendMail = false;
    // A failed copy ends the run here: no row is applied, nothing is settled, and whatever the
    // copy recorded in state is the outcome.
    if (!StartCopyAccesToSQL(sync, state, workTable, services.copy)) {
        return;
    }
    SyncStepC_optimized(sync, state, services);
}

bool ReadServerWriteBack(Specifica& sync, bool manual, ServerWriteBackState* state,
                         ServerSync* described, QString* error) {
    state->mblnManual = manual;
    {
        // Needed for these three strings alone and gone at the end of the block; setID_Fonte has
        // to come before the reads, which depend on the chosen source.
        FonteDati source;
        source.setID_Fonte(sync.NomeFonte());
        state->mstrConnection = source.StringaConnessione();
        state->mstrUser = source.Utente();
        state->mstrPassword = source.Password();
    }
    CompactEquals(state->mstrConnection);
    if (!FillServerVariables(state->mstrConnection, state->mstrServer, state->mstrDatabase,
                             state->mstrUser)) {
        // Nothing can be written without them: said, and reported as a failure.
        *error = QStringLiteral("The connection string of the data source ") + sync.NomeFonte() +
                 QStringLiteral(" names no server, database or user.");
        return false;
    }
    QString reason;
    if (!ReadServerSync(sync, described, &reason)) {
        *error = QStringLiteral("The sync ") + sync.ID_Specifica() +
                 QStringLiteral(" cannot be read: ") + reason;
        return false;
    }
    return true;
}

ServerWriteBackState WriteBackOnSqlServer(Specifica& sync, const QString& workTable, bool manual,
                                          const ServerApplyServices& services) {
    ServerWriteBackState state;
    ServerSync described;
    QString error;
    if (!ReadServerWriteBack(sync, manual, &state, &described, &error)) {
        WriteLog(QStringLiteral("clsBack - StartSyncBackToServer:") + error);
        // A failed read returns here, before the mail step, with nothing copied or applied.
        state.mblnWasAnError = true;
        return state;
    }
    ApplyWebRowsOnSqlServer(described, state, workTable, services);
    // The request is cleared whether or not a mail goes out, so a caller that looks at the
    // returned flag does not mail a second time.
    if (state.blnSendMail) {
        if (gblnMailOnSyncError) {
            Sendmail(shellUi().logText(), &sync);
        }
        state.blnSendMail = false;
    }
    return state;
}
