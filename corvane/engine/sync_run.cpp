#include "corvane/engine/sync_run.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <optional>

#include "corvane/engine/duplicated_keys.h"
#include "corvane/engine/empty_source_file.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exchange_record.h"
#include "corvane/engine/exploration.h"
#include "corvane/engine/exploration_sql.h"
#include "corvane/engine/final_states.h"
#include "corvane/engine/remote_exchange.h"
#include "corvane/engine/remote_sync.h"
#include "corvane/engine/reset_steps.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/engine/source_column_check.h"
#include "corvane/engine/store_exchange.h"
#include "corvane/engine/store_exploration.h"
#include "corvane/engine/store_run.h"
#include "corvane/engine/sync_services.h"
#include "corvane/engine/unheld_texts.h"
#include "corvane/engine/written_back_rows.h"
#include "corvane/model/fonte_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/failure_for_user.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/registry.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/sync_programs.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_folders.h"
#include "corvane/web/web_table_helpers.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"

namespace {

QString message(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

const QString kNoKeyItalian =
    QStringLiteral("La tabella specificata non ha nessuna chiave primaria");

bool mailOnError() {
    const SyncRunEnvironment* environment = syncRunEnvironment();
    return environment != nullptr && environment->mailOnSyncError();
}

// A failure that a step reported (its text) or that the driver met.
struct RunFailure {
    QString text;
    bool mailed = false;
};

// The shell's idle flag is false while the run lasts and comes back on every path.
class IdleGuard {
  public:
    IdleGuard() : environment_(syncRunEnvironment()) {
        if (environment_ != nullptr) {
            previous_ = environment_->syncIdle();
            environment_->setSyncIdle(false);
        }
    }
    ~IdleGuard() {
        if (environment_ != nullptr) {
            environment_->setSyncIdle(previous_);
        }
    }
    IdleGuard(const IdleGuard&) = delete;
    IdleGuard& operator=(const IdleGuard&) = delete;

  private:
    SyncRunEnvironment* environment_;
    bool previous_ = true;
};

void dropIgnoringErrors(const QSqlDatabase& store, const QString& table) {
    QSqlQuery query(store);
    query.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
}

void dropWorkTables(const RemotePlace& place) {
    // The step-A work table lives in the connection's temporary database.
    dropTemporaryTable(place.store, QStringLiteral("DROP TABLE IF EXISTS ") + place.stepATable);
    dropIgnoringErrors(place.store, place.stepBTable);
}

// The run's exchange files, here and on the site: the export holds the whole source, and
// the site's copy is of this run alone.
void removeExchangeFiles(const RemotePlace& place) {
    for (const QString& name :
         {TMP_DB_FILE, TMP_DB_FILE + QStringLiteral(".gz"), secondUploadFile(TMP_DB_FILE),
          secondUploadFile(TMP_DB_FILE) + QStringLiteral(".gz"), QStringLiteral("schema.ini")}) {
        QFile::remove(place.runFolder + QLatin1Char('/') + name);
    }
    QFile::remove(fetchedWebRowsPath(place.runFolder));
    if (place.remoteExchange.isEmpty()) {
        return;
    }
    const QString download = place.appFolder + QLatin1Char('/') + place.remoteExchange;
    QFile::remove(download);
    QFile::remove(download + QStringLiteral(".gz"));
    RemoveExchangeFile(place.remoteExchange + QStringLiteral(".gz"));
    if (!place.secondExchange.isEmpty()) {
        RemoveExchangeFile(place.secondExchange + QStringLiteral(".gz"));
    }
}

bool hasPrimaryKey(const Specifica& sync) {
    try {
        return LocalPrimaryKey(sync) != nullptr;
    } catch (const CorvaneError&) {
        return false;
    }
}

// The step-A work table of a fetch-only run: an empty copy of the local copy.
void makeEmptyStepATable(const RemoteSyncSettings& settings, const RemotePlace& place) {
    dropIgnoringErrors(place.store, place.stepATable);
    QString error;
    const auto local =
        platform::jet::describeTable(place.store, settings.local.ID_Specifica, &error);
    if (!local) {
        throw RunFailure{QStringLiteral("Corvane - EseguiSincronizzazione: ") + error};
    }
    ExplorationNames names;
    names.table = settings.local.ID_Specifica;
    names.workTable = place.stepATable;
    QStringList declared;
    for (const SyncColumn& c : settings.local.Tabella.columns) {
        names.allColumns.append(c.name);
        const auto* column = local->column(c.name);
        declared.append(column ? column->declaredType : QString());
    }
    QSqlQuery query(place.store);
    for (const QString& statement : sqliteExplorationDialect().createWorkTable(names, declared)) {
        if (!query.exec(statement)) {
            throw RunFailure{QStringLiteral("Corvane - EseguiSincronizzazione: ") +
                             query.lastError().text() + QStringLiteral("\r\n") + statement};
        }
    }
}

// After a reset that keeps the web rows: every row the last run settled goes to the web again,
// beside the source's changes the exploration marked.
void sendEveryRowAgain(const QString& table, const RemotePlace& place, const StorePlace& store) {
    const QString statement = SendEveryRowAgainStatement(table);
    if (store.store) {
        try {
            StoreRunner(*store.store, QStringLiteral("EseguiSincronizzazione")).run(statement);
        } catch (const StoreStepFailure& failure) {
            throw RunFailure{failure.text};
        }
    } else if (QSqlQuery query(place.store); !query.exec(statement)) {
        throw RunFailure{QStringLiteral("Corvane - EseguiSincronizzazione: ") +
                         query.lastError().text() + QStringLiteral("\r\n") + statement};
    }
    WriteLog(ResetSendsEveryRowText(table));
}

class DatabaseSyncEngine final : public SyncEngine {
  public:
    bool EseguiSincronizzazione(Specifica& objSpecifica, qint32& PrioritàSpecifica,
                                bool& blnIsESync, QVariant& blnShowResultMsg) override {
        return corvane::engine::EseguiSincronizzazione(objSpecifica, PrioritàSpecifica, blnIsESync,
                                                       blnShowResultMsg);
    }
};

}  // namespace

SyncEngine& databaseSyncEngine() {
    static DatabaseSyncEngine engine;
    return engine;
}

QString GetServerType(const Specifica& sync) {
    try {
        FonteDati source;
        source.setID_Fonte(sync.NomeFonte());
        QString connection = source.StringaConnessione();
        QString oleDb, kind;
        if (GetConnStringFromDSN(connection, oleDb, kind)) {
            return kind;
        }
        const QString text = source.StringaConnessione();
        if (text.contains(QLatin1String("SQLOLEDB."), Qt::CaseInsensitive)) {
            return QStringLiteral("SQL SERVER");
        }
        if (text.contains(QLatin1String("Microsoft.Jet.OLEDB.4"), Qt::CaseInsensitive)) {
            return QStringLiteral("ACCESS");
        }
        if (text.contains(QLatin1String("Provider=MSDAORA"), Qt::CaseInsensitive)) {
            return QStringLiteral("ORACLE");
        }
        return QStringLiteral("OTHER");
    } catch (const CorvaneError& e) {
        ShowMessage(e.description, 16);
        WriteLog(e.source + QStringLiteral(" - GetServerType:") + e.description +
                 QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'));
        return {};
    }
}

bool corvane::engine::EseguiSincronizzazione(Specifica& sync, qint32& priority, bool& isESync,
                                             QVariant& showResult) {
    const QString T = sync.ID_Specifica();
    glngWebDatabase = sync.SyncDatabase();
    ExecuteEseguibileFirst(T);
    // One run of a sync at a time, whichever process starts it: a second run would share
    // the local copy, its shadow table and the web's marks with the first.
    const std::unique_ptr<SyncRunLock> exclusion = TakeRunExclusionOrRefuse(T, false);
    if (!exclusion) {
        return false;
    }
    // The keys the exploration notes as held twice are this run's alone: a run that failed
    // before its exchange took them leaves none to a later run of the same program, whose
    // source may have been put right meanwhile.
    ForgetDuplicatedKeys(T);
    const auto forgetDuplicates = qScopeGuard([&T] { ForgetDuplicatedKeys(T); });
    const bool fullRun = sync.WriteBack() != 3 && sync.WriteBack() != 4;

    if (!hasPrimaryKey(sync)) {
        const QString text = message("strmsg0", kNoKeyItalian);
        ShowMessage(text, 16);
        WriteLog(text + QStringLiteral(" (") + T + QLatin1Char(')'));
        if (mailOnError()) {
            Sendmail(gblnSilentMode ? kNoKeyItalian + QStringLiteral(" :  ") + gstrProfile
                                    : kNoKeyItalian,
                     nullptr);
        }
        return false;
    }
    // Without the write-back component the web's changes cannot reach the source: the run
    // would leave them half applied, so it does not start.
    const bool withWriteBack = !sync.IsEBussines() && sync.WriteBack() != 0;
    if (withWriteBack && syncWriteBack() == nullptr) {
        const QString text =
            message("strmsg28", QStringLiteral("La sincronizzazione indietro sul server non è "
                                               "disponibile: la sincronizzazione non è stata "
                                               "eseguita.")) +
            QStringLiteral(" (") + T + QLatin1Char(')');
        WriteLog(text);
        SetStatusBar(text, 2);
        ShowMessage(text, 16);
        return false;
    }

    IdleGuard idle;
    glngRowsToWeb = 0;
    glngRowsFromWeb = 0;
    gblnWebWins = priority != 0;
    glngTextsNotHeld = 0;
    if (!gblnUseSQLServer && !gcnnLocale) {
        WriteLog(QStringLiteral("EseguiSincronizzazione: the configuration database is not open."));
        return false;
    }
    RemotePlace place;
    std::unique_ptr<ServerSession> storeSession;
    StorePlace store;  // its session is set while the run is on the SQL Server store
    std::optional<RunExchangeName> exchangeName;
    std::optional<RowsBeforeRun> rowsBefore;  // while the run lasts
    bool result = false;
    bool waitShown = false;
    bool operatorStopped = false;  // the operator's answer stopped the run
    // The box that ends the run: its outcome (text and style 16 or 64), none when empty.
    struct {
        QString text;
        int style = 64;
    } finalBox;
    try {
        if (gblnUseSQLServer) {
            storeSession = OpenStoreSession();
            if (!storeSession || !gcnnLocale) {
                throw RunFailure{QStringLiteral(
                    "Corvane - EseguiSincronizzazione: the SQL Server store is not open.")};
            }
            store.store = storeSession.get();
            store.links = &sync;
            const SyncRunEnvironment* environment = syncRunEnvironment();
            store.sharedFolder = environment ? environment->storeSharedFolder() : QString();
        }
        place = currentRemotePlace(gcnnLocale->Database());
        exchangeName.emplace(place);
        RemoveDeadRunsExchangeFiles();
        if (sync.LastDate().isEmpty()) {
            const QString contacts = QStringLiteral("zk_contacts");
            if ((T.compare(contacts, Qt::CaseInsensitive) == 0 ||
                 sync.AliasSync().compare(contacts, Qt::CaseInsensitive) == 0) &&
                !SaveContactsSyncSeries(sync.ContactsSerie(), *sync.Tabella(), sync.TipoSerie())) {
                throw RunFailure{
                    QStringLiteral("Corvane - EseguiSincronizzazione: SaveContactsSyncSeries "
                                   "failed for the series ") +
                    sync.ContactsSerie()};
            }
        }
        ShowWait();
        waitShown = true;
        shellUi().processEvents();
        const QString start =
            message("strmsg1", QStringLiteral("Inizio procedura di sincronizzazione "));
        QString suffix =
            sync.IsZIDuru() > 0 ? QStringLiteral(" (zksync) ") : QStringLiteral(" (velmor) ");
        if (sync.IsTxtSync() != 0) {
            suffix += QStringLiteral(" file di testo");
        }
        WriteLog(start + T + suffix);
        SetStatusBar(start, 0);

        RemoteSyncSettings settings = remoteSyncSettings(sync, place.store);
        bool commitToTell = false;
        if (fullRun) {
            ReadWebTextLengthsOfTheSite(settings);
        }
        auto stepFailed = [&](const QString& text) {
            if (mailOnError()) {
                Sendmail(text + QStringLiteral("\r\n") + shellUi().logText(), &sync);
            }
            throw RunFailure{text, true};
        };
        // A reset of the sync stopped before its end is completed first; one that keeps the
        // web rows has this run send every row again.
        QString resetFailure;
        const std::optional<PendingReset> resetLeft = CompleteResetBeforeRun(T, &resetFailure);
        if (!resetFailure.isEmpty()) {
            stepFailed(resetFailure);
        }
        if (!store.store) {
            // A run stopped before its write-back settled the local copy left there the web's
            // rows in place of the source's: put back, the source's changes since then are
            // found, and the web's changes, still marked on the web, come again.
            QString error;
            // Where the store did not note whether a stopped write-back's source committed, the
            // source's rows tell it, once the exploration has read them.
            if (!FinishStoppedSettlement(place.store, settings.local, &error,
                                         fullRun ? &commitToTell : nullptr)) {
                WriteLog(QStringLiteral("Corvane - EseguiSincronizzazione: ") + error);
            }
            if (!RestoreRowsBeforeStoppedRun(place.store, settings.local, &error)) {
                stepFailed(error);
            }
            // Only a run that writes back can need them.
            if (settings.local.writesBack) {
                rowsBefore.emplace(place.store, settings.local);
                if (!rowsBefore->failure().isEmpty()) {
                    WriteLog(QStringLiteral("Corvane - EseguiSincronizzazione: ") +
                             rowsBefore->failure());
                }
            }
        }
        if (sync.IsTxtSync() == 0) {
            FonteDati named;
            named.setID_Fonte(sync.NomeFonte());
            if (const QString refusal =
                    EmptySourceFileRefusal(sync.NomeFonte(), named.StringaConnessione());
                !refusal.isEmpty()) {
                stepFailed(refusal);
            }
        }
        if (fullRun) {
            std::unique_ptr<FonteDati> source;
            ExplorationPlace exploration;
            exploration.store = place.store;
            exploration.configuration = place.store;
            exploration.runFolder = place.runFolder;
            exploration.workTable = place.stepATable;
            exploration.silent = gblnSilentMode;
            exploration.operatorStopped = [&operatorStopped] { operatorStopped = true; };
            if (commitToTell) {
                exploration.sourceRead = [&settings, &place] {
                    QString error;
                    return TellStoppedCommitFromSource(place.store, settings.local,
                                                       place.stepATable, &error)
                               ? QString()
                               : QStringLiteral("Corvane - EseguiSincronizzazione: ") + error;
                };
            }
            if (sync.IsTxtSync() == 0) {
                source = std::make_unique<FonteDati>();
                source->setID_Fonte(sync.NomeFonte());
                exploration.source = source->ConnDB();
                if (exploration.source == nullptr) {
                    exploration.sourceFailure = FailureForUser();
                } else if (const QString refusal =
                               SourceColumnsRefusal(settings.local, *exploration.source);
                           !refusal.isEmpty()) {
                    stepFailed(refusal);
                } else {
                    LogSinglePrecisionWebColumns(settings.local, *exploration.source);
                }
            }
            QString error;
            if (store.store) {
                SyncStepA_onStore(settings.local, exploration, store, error);
            } else {
                SyncStepA_optimized(settings.local, exploration, error);
            }
            if (!error.isEmpty()) {
                // The operator chose to stop: nothing failed, nothing to mail.
                if (operatorStopped) {
                    throw RunFailure{error};
                }
                stepFailed(error);
            }
            if (resetLeft) {
                sendEveryRowAgain(T, place, store);
            }
        } else {
            WriteLog(
                message("strmsg2", QStringLiteral("Sincronizzazione completa non selezionata")));
            // Without the exploration the source's columns are checked here: the web's
            // changes to a column that cannot travel would never reach the source.
            if (withWriteBack && sync.IsTxtSync() == 0) {
                FonteDati source;
                source.setID_Fonte(sync.NomeFonte());
                if (const platform::ado::Connection* connection = source.ConnDB()) {
                    if (const QString refusal = SourceColumnsRefusal(settings.local, *connection);
                        !refusal.isEmpty()) {
                        stepFailed(refusal);
                    }
                }
            }
            if (store.store) {
                makeEmptyStepATableOnStore(settings.local, store, place.stepATable);
            } else {
                makeEmptyStepATable(settings, place);
            }
        }
        if (gblnAppRunning) {
            if (const QString error =
                    store.store ? SyncStepB_onStore(settings, place, store, priority, isESync)
                                : SyncStepB_optimized(settings, place, priority, isESync);
                !error.isEmpty()) {
                stepFailed(error);
            }
        }
        if (gblnAppRunning) {
            bool writeBackFailed = false;
            bool rowsNotWrittenBack = false;
            qint64 webRowsNotWritten = 0;
            if (withWriteBack) {
                if (store.store) {
                    RefreshLinks(T, false, false);
                }
                const QString kind = GetServerType(sync);
                const QString upper = kind.toUpper();
                if (upper != QLatin1String("ORACLE") && upper != QLatin1String("OTHER")) {
                    const QString text23 = message(
                        "strmsg23", QStringLiteral("Esegui sincronizzazione indietro sul server"));
                    WriteLog(text23);
                    SetStatusBar(text23, 0);
                }
                const WriteBackOutcome outcome = syncWriteBack()->writeBack(sync, kind);
                writeBackFailed = outcome.wasAnError;
                rowsNotWrittenBack = outcome.someRowsNotWritten;
                webRowsNotWritten = outcome.rowsNotWritten;
                if (outcome.clearResultMessage) {
                    showResult = 0;
                }
            }
            if (writeBackFailed) {
                // The web's changes did not reach the source: the run did not succeed.
                throw RunFailure{message("strmsg27", QStringLiteral("La sincronizzazione "
                                                                    "indietro sul server non è "
                                                                    "riuscita."))};
            }
            if (!gblnSilentMode) {
                RunEsegProgram(T);
            }
            const QString text3 = message(
                "strmsg3", QStringLiteral("Fine corretta della procedura di sincronizzazione."));
            WriteLog(text3);
            SetStatusBar(QString(), 0);
            if (glngTextsNotHeld > 0) {
                WriteLog(UnheldTextsSummary());
                TallyValuesReplaced(glngTextsNotHeld);
            }
            if (rowsNotWrittenBack) {
                TallyWebRowsNotWritten(webRowsNotWritten);
                const QString text25 =
                    message("strmsg25", QStringLiteral("Alcuni record non sono stati "
                                                       "sincronizzati indietro sul server. "
                                                       "Visualizzare il log per dettagli!"));
                WriteLog(text25);
                SetStatusBar(text25, 2);
                finalBox = {text25, 64};
            } else if (gblnSomeRowsSkipped) {
                const QString text26 =
                    message("strmsg26", QStringLiteral("Alcuni record non sono stati "
                                                       "sincronizzati. Visualizzare il log per "
                                                       "dettagli!"));
                if (showResult.toBool()) {
                    WriteLog(text26);
                    finalBox = {text26, 64};
                }
                SetStatusBar(text26, 2);
            } else if (glngTextsNotHeld > 0) {
                const QString warning = UnheldTextsWarning();
                if (showResult.toBool()) {
                    finalBox = {warning, 64};
                }
                SetStatusBar(warning, 2);
            } else if (showResult.toBool()) {
                finalBox = {text3, 64};
            }
            // The local copy is settled: what the run kept of its rows before is no more.
            if (QString error; rowsBefore && !ForgetRowsBeforeRun(place.store, T, &error)) {
                WriteLog(QStringLiteral("Corvane - EseguiSincronizzazione: ") + error);
            }
            // Every row went to the web again: the reset is complete.
            if (QString error; resetLeft && !ForgetPendingReset(T, &error)) {
                WriteLog(QStringLiteral("Corvane - EseguiSincronizzazione: ") + error);
            }
            result = true;
        }
    } catch (const RunFailure& failure) {
        WriteLog(failure.text);
    } catch (const CorvaneError& e) {
        WriteLog(e.source + QStringLiteral(" - ") + e.description + QStringLiteral(" (") +
                 QString::number(e.number) + QLatin1Char(')'));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Corvane - ") + QString::fromUtf8(e.what()) + QStringLiteral(" (") +
                 QString::number(kDefaultErrorNumber) + QLatin1Char(')'));
    }
    if (!result && gblnAppRunning && operatorStopped) {
        SayRunStoppedByOperator(T);
    } else if (!result && gblnAppRunning) {
        const QString text4 =
            message("strmsg4", QStringLiteral("Errore nell procedura di sincronizzazione."));
        SetStatusBar(text4, 2);
        WriteLog(text4);
        finalBox = {text4, 16};
    }
    // Clean-up: a failed run leaves nothing of itself behind; a good one keeps its work
    // tables for inspection, except in an unattended run that holds a run slot.
    if (place.store.isValid()) {
        removeExchangeFiles(place);
        if (!result || glngCommId > 0) {
            dropWorkTables(place);
            if (store.store) {
                sync.DropLink(place.stepATable);
                sync.DropLink(place.stepBTable);
            }
        }
    }
    if (waitShown) {
        HideWait();
    }
    WriteLog(RowCountsText());
    // The run's last box comes once everything it has to say is in the log: the operator
    // reads the counts behind it.
    if (!finalBox.text.isEmpty()) {
        ShowMessage(finalBox.text, finalBox.style);
    }
    return result;
}
