#include "corvane/engine/remote_exchange.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "corvane/engine/batch_settlement.h"
#include "corvane/engine/compression.h"
#include "corvane/engine/delivered_web_rows.h"
#include "corvane/engine/discarded_changes.h"
#include "corvane/engine/duplicated_keys.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exchange_file.h"
#include "corvane/engine/exchange_record.h"
#include "corvane/engine/final_states.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/new_rows_in_two_spellings.h"
#include "corvane/engine/refused_upload_row.h"
#include "corvane/engine/remote_download.h"
#include "corvane/engine/remote_exchange_sql.h"
#include "corvane/engine/remote_sync.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/engine/unread_web_marks.h"
#include "corvane/engine/upload_preparation.h"
#include "corvane/engine/web_changes_replaced.h"
#include "corvane/engine/web_key_sql.h"
#include "corvane/engine/web_state_index.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/background_put.h"
#include "corvane/web/remote_files.h"
#include "corvane/web/remote_tables.h"
#include "corvane/web/web_globals.h"
#include "platform/ado/recordset.h"
#include "platform/jet/write_transaction.h"

namespace {

int batchRowsForTesting = 0;

QString text(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

void logged(const char* key, const QString& italian, bool statusBar = false) {
    const QString t = text(key, italian);
    WriteLog(t);
    if (statusBar) {
        SetStatusBar(t, 0);
    }
}

struct ExchangeStepFailure {
    QString text;
};

class ExchangeRunner {
  public:
    explicit ExchangeRunner(const QSqlDatabase& store) : store_(store), query_(store) {}
    // All of `statements` or none: a run stopped half-way must not leave the local copy
    // with part of a step that the next run would read as changes of the source.
    void runTogether(const QStringList& statements) {
        if (QSqlError error; !platform::jet::beginWriteTransaction(store_, &error)) {
            throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") +
                                      error.text()};
        }
        try {
            for (const QString& statement : statements) {
                run(statement);
            }
        } catch (...) {
            store_.rollback();
            throw;
        }
        if (!store_.commit()) {
            const QString error = store_.lastError().text();
            store_.rollback();
            throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") + error};
        }
    }
    void run(const QString& statement) {
        if (!query_.exec(statement)) {
            const QString error = query_.lastError().text();
            WriteLog(statement);
            throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") + error +
                                      QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                                      QLatin1Char(')')};
        }
        query_.finish();
        KillPoint();
    }
    qint64 count(const QString& statement) {
        if (!query_.exec(statement)) {
            run(statement);
        }
        const qint64 n = query_.next() ? query_.value(0).toLongLong() : 0;
        query_.finish();
        return n;
    }

  private:
    QSqlDatabase store_;
    QSqlQuery query_;
};

}  // namespace

void setUploadBatchRowsForTesting(int rows) {
    batchRowsForTesting = rows;
}

int uploadBatchRows() {
    // Tests that kill whole processes ask for batches of a few rows through the environment.
    static const int fromEnvironment =
        qEnvironmentVariableIntValue("CORVANE_TEST_UPLOAD_BATCH_ROWS");
    if (batchRowsForTesting > 0) {
        return batchRowsForTesting;
    }
    return fromEnvironment > 0 ? fromEnvironment : kUploadBatchRows;
}

namespace {

// Puts the compressed upload file on the site under `remote`. "" on success, else the error text.
QString putUploadFile(const QString& upload, const QString& remote, bool isESync) {
    logged("strmsg11", QStringLiteral("Trasmetta i dati sopra il WEB..."));
    QString err;
    qint64 answer = 0;
    RecordExchangeFile(remote);
    try {
        if (!Remote_PutFile(remote, upload + QStringLiteral(".gz"), err, answer, true, isESync) ||
            !err.isEmpty()) {
            return err.isEmpty() ? QStringLiteral("Remote_PutFile: the request was stopped") : err;
        }
    } catch (const CorvaneError& e) {
        return err.isEmpty() ? e.description : err;
    }
    return {};
}

// Has the site publish the file put under the run's exchange name, or under `exchange`,
// into the web table.
QString publishPutFile(const RemoteSyncSettings& sync, bool isESync, const QString& exchange = {}) {
    QString err;
    CleanSyncColumns(gstrSyncColumns, sync.web.QuoteOpen, sync.web.QuoteClose);
    const bool listed = isESync || sync.IsZIDuru > 0;
    // A publication that did not happen must not be settled as if it had.
    if (!Remote_Publish(sync.web, sync.webTable(), err, listed ? gstrSyncColumns : QString(),
                        sync.IsZIDuru > 0, exchange)) {
        return err.isEmpty() ? QStringLiteral("Remote_Publish: the request was stopped") : err;
    }
    return {};
}

// Work of the program's thread done while it waits for the site: it runs from the first
// event loop of that wait, or at finish() when the wait had none. What it throws comes out
// of finish(); work that has not begun when the object goes is dropped.
class WhileWaiting {
  public:
    explicit WhileWaiting(std::function<void()> work) : work_(std::move(work)) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { run(); });
        timer_.start(0);
    }
    WhileWaiting(const WhileWaiting&) = delete;
    WhileWaiting& operator=(const WhileWaiting&) = delete;
    void finish() {
        timer_.stop();
        run();
        if (failure_) {
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
    }

  private:
    void run() {
        if (std::exchange(ran_, true)) {
            return;
        }
        try {
            work_();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    std::function<void()> work_;
    QTimer timer_;
    bool ran_ = false;
    std::exception_ptr failure_;
};

// The store's function that folds a key as the web does, which the steps on keys the web
// takes for one call; the exchange stops where the store cannot have it.
void requireWebKeyFunction(const QSqlDatabase& store) {
    if (QString error; !ensureWebKeyFunction(store, &error)) {
        throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") + error};
    }
}

// The fetched rows of keys the web spelt anew take the local copy's spelling (WebKeySpellings).
void meetLocalSpellings(ExchangeRunner& runner, const RemoteExchangeStatements& s,
                        const QSqlDatabase& store) {
    if (!s.localSpellings || runner.count(s.anyFetchedChange) == 0) {
        return;
    }
    const WebKeySpellings w = s.localSpellings();
    if (runner.count(w.any) == 0) {
        return;
    }
    requireWebKeyFunction(store);
    runner.runTogether(w.gather + w.respell);
    for (const QString& statement : w.drop) {
        runner.run(statement);
    }
}

// The keys `select` gives, as the log names rows.
QStringList selectKeyRows(ExchangeRunner& runner, const QString& select, const SyncSettings& local,
                          const QSqlDatabase& store) {
    QSqlQuery names(store);
    names.setForwardOnly(true);
    if (!names.exec(select)) {
        runner.run(select);  // fails with the store's own error
    }
    return readKeyRows(names, local.primaryKeyColumns());
}

// A web application may save its edit of a row the source deleted under the spelling of the
// row the source added in its place (k8 deleted, K8 added, the web's k8 saved as K8): the
// edit is still the old row's, and the new row wins it at either priority, as it wins an edit
// saved under the old spelling. The web's change is named as discarded and leaves the fetched
// rows before the conflicts, so that neither the old row's values nor a value the web never
// changed is set against the new row. Only a run that keeps its rows before knows the
// deleted row (`keptBefore`): the local copy no longer holds it. A run in which the source
// deleted no row has none to meet, and asks nothing more of the fetched rows.
void setAsideRespeltWebChanges(ExchangeRunner& runner, const RemoteExchangeStatements& s,
                               bool keptBefore, const SyncSettings& local,
                               const QSqlDatabase& store) {
    if (!keptBefore || !s.respeltWebChanges || runner.count(s.anyKeptDeletion) == 0) {
        return;
    }
    const RespeltWebChanges r = s.respeltWebChanges();
    if (runner.count(r.found) == 0) {
        return;
    }
    requireWebKeyFunction(store);
    for (const QString& statement : r.gather) {
        runner.run(statement);
    }
    if (runner.count(r.any) != 0) {
        for (const QString& statement : r.respelt) {
            runner.run(statement);
        }
        const QStringList replaced = selectKeyRows(runner, r.names, local, store);
        NameWebChangesReplaced(replaced);
        TallyEditsDiscarded(replaced.size());
        runner.runTogether(r.setAside);
    }
    for (const QString& statement : r.drop) {
        runner.run(statement);
    }
}

// The rows held back (H) are named and leave the list and the local copy, after the web
// changes their new rows replace have been named and taken out.
void holdBackRows(ExchangeRunner& runner, const RemoteExchangeStatements& s,
                  const SyncSettings& local, const QSqlDatabase& store) {
    for (const QString& statement : s.replacedWebChanges) {
        runner.run(statement);
    }
    auto keyRows = [&](const QString& select) {
        return selectKeyRows(runner, select, local, store);
    };
    const QStringList replaced = keyRows(s.replacedNames);
    NameWebChangesReplaced(replaced);
    TallyEditsDiscarded(replaced.size());
    runner.runTogether(s.dropReplaced);
    const QStringList rows = keyRows(s.heldBackNames);
    runner.runTogether(s.dropHeldBack);
    if (!rows.isEmpty()) {
        WriteLeftOutRows(duplicateKeysMessage(), rows);
        gblnSomeRowsSkipped = true;
        TallyRowsLeftOut(rows.size());
    }
}

// The new rows of one code that both sides added in two letter cases are settled by the
// priority (NewRowsInTwoSpellings) and leave the held rows. True when no held row is left.
bool settleNewRowsInTwoSpellings(ExchangeRunner& runner, const RemoteExchangeStatements& s,
                                 const SyncSettings& local, const QSqlDatabase& store) {
    if (!local.writesBack || !s.newRowsInTwoSpellings) {
        return false;
    }
    const NewRowsInTwoSpellings twins = s.newRowsInTwoSpellings();
    for (const QString& statement : twins.pair) {
        runner.run(statement);
    }
    if (runner.count(twins.anyPair) != 0) {
        if (const QString leave = pairsOfOtherFormsLeave(store, twins); !leave.isEmpty()) {
            runner.run(leave);
        }
    }
    if (runner.count(twins.anyPair) != 0) {
        TallyEditsDiscarded(NameDiscardedChanges(store, twins.names, local.primaryKeyColumns(),
                                                 s.conflictColumns, twins.webWins));
        runner.runTogether(twins.webWins ? twins.webRowWins : twins.sourceRowWins);
    }
    runner.run(twins.drop);
    return runner.count(s.anyHeld) == 0;
}

// The web holds one row for keys its collation takes for one. A local row still to be sent
// onto the web row of another key, which the web just changed or inserted, would overwrite
// that row: it is not sent, it leaves the local copy (the source's row comes back as new at
// the next run, when the source holding both keys names them), and it is named as a duplicate
// key now. Only where the web's row is one the source deleted and the local row is the one row
// the source added in its place under a key the web takes for the same does the source's row
// win instead: it is sent, and the web's change is named as discarded and leaves the fetched
// rows (RemoteExchangeStatements::replacedWebChanges). Nor is a new local row held whose web
// row is a new one of another letter case: the two are one new row, which the priority settles
// (settleNewRowsInTwoSpellings). True when the web deleted a row whose key the web takes for
// that of a settled local row of another key: that row is then sent again
// (RemoteExchangeStatements::sendAgain).
bool keepWebRowsToTheirKeys(ExchangeRunner& runner, const RemoteExchangeStatements& s,
                            const SyncSettings& local, const QSqlDatabase& store) {
    if (s.fetchedFolded.isEmpty()) {
        return false;
    }
    requireWebKeyFunction(store);
    for (const QString& statement : s.fetchedFolded) {
        runner.run(statement);
    }
    if (runner.count(s.anyFetched) == 0) {
        return false;
    }
    for (const QString& statement : s.heldBack) {
        runner.run(statement);
    }
    // Most runs hold back no row: then no web change is replaced either, and nothing is named
    // or leaves the list.
    if (runner.count(s.anyHeld) != 0 && !settleNewRowsInTwoSpellings(runner, s, local, store)) {
        holdBackRows(runner, s, local, store);
    }
    return runner.count(s.anyFetchedGone) != 0;
}

QString compressUploadFile(const QString& upload) {
    logged("strmsg10", QStringLiteral("Archiviando i dati..."));
    HideWait();
    const QString zipped = do_gzip(upload);
    ShowWait();
    return zipped;
}

}  // namespace

QString secondUploadFile(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name + QStringLiteral("_2")
                   : name.left(dot) + QStringLiteral("_2") + name.mid(dot);
}

QString publishUploadFile(const RemoteSyncSettings& sync, const QString& upload,
                          const QString& remote, bool isESync) {
    if (QString err = compressUploadFile(upload); !err.isEmpty()) {
        return err;
    }
    if (QString err = putUploadFile(upload, remote, isESync); !err.isEmpty()) {
        return err;
    }
    return publishPutFile(sync, isESync);
}

QString SyncStepB_optimized(const RemoteSyncSettings& sync, const RemotePlace& place, int priority,
                            bool isESync) {
    logged("strmsg5", QStringLiteral("Inizio Sincronizzazione dati remoti."), true);
    if (!gblnAppRunning) {
        return {};
    }
    const int batchRows = uploadBatchRows();
    const SyncSettings& local = sync.local;
    if (local.primaryKeyColumns().isEmpty()) {
        return QStringLiteral("Corvane - SyncStepB_optimized:the table %1 has no primary key (%2)")
            .arg(local.ID_Specifica)
            .arg(kDefaultErrorNumber);
    }
    EnsureWebStateIndex(sync, isESync);
    if (!gblnAppRunning) {
        return {};
    }
    const RemoteExchangeStatements s =
        remoteExchangeStatements(local, place.stepBTable, priority != 0, batchRows);
    const QString fetchedRows = fetchedWebRowsPath(place.runFolder);
    ExchangeRunner runner(place.store);
    try {
        runner.run(s.emptyShadow);
        gstrSyncColumns =
            QStringLiteral("[SyncStatus],") + GetTableFieldsList(local.Tabella, false);
        if (gblnTrace) {
            WriteLog(QStringLiteral("SyncStepB_optimized before first query!"));
        }
        for (const QString& statement : s.gatherLocal) {
            runner.run(statement);
        }
        if (gblnTrace) {
            WriteLog(QStringLiteral("SyncStepB_optimized After first query!"));
            WriteLog(QStringLiteral("SyncStepB_optimized before loadWEBRecordsIntoSyncTable!"));
        }

        // The web's changes.
        const QString downloadFile = place.remoteExchange;
        const QString schemaFile = place.remoteFolderPrefix + QStringLiteral("schema.ini");
        qint64 webRows = 0;
        UnreadWebMarks unread;
        if (const QString err = loadWEBRecordsIntoSyncTable(
                sync, place, downloadFile, schemaFile, isESync, fetchedRows, &webRows, &unread);
            !err.isEmpty()) {
            return err;
        }
        // A web row of a mark the site does not read is no change of the web's, yet the web
        // application's own: the source's change of its key must not be sent over it.
        if (!unread.keyLines().isEmpty()) {
            if (const QString error = LetSourceChangesWait(place.store, local, sync.web.DateFormat,
                                                           s.unreadKeys(), unread);
                !error.isEmpty()) {
                throw ExchangeStepFailure{error};
            }
        }

        // The fetched rows are all the shadow's web rows until the conflicts: where the web
        // sent none, the steps that meet them have nothing to look at.
        if (const QString error = LetWebChangesOfDuplicatedKeysWait(place.store, local);
            !error.isEmpty()) {
            throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") + error};
        }
        if (webRows != 0) {
            meetLocalSpellings(runner, s, place.store);
        }
        const bool delivered =
            local.writesBack && WebRowsDeliveredBefore(place.store, local.ID_Specifica);
        if (delivered) {
            for (const QString& statement : s.meetDelivered()) {
                runner.run(statement);
            }
        }

        // Whether the run keeps its rows before (RowsBeforeRun), asked once for its steps.
        const bool keptBefore =
            local.writesBack && RowsBeforeRunKept(place.store, local.ID_Specifica);
        if (webRows != 0) {
            setAsideRespeltWebChanges(runner, s, keptBefore, local, place.store);
        }

        // Conflicts: a key with a local and a web row keeps the winner's.
        logged("strmsg6", QStringLiteral("Risoluzione conflitti"), true);
        runner.run(s.dropWork);
        runner.run(s.conflictKeys);
        // Whatever the rule discards, on either side, is named before it goes.
        if (runner.count(s.anyConflict) != 0) {
            TallyEditsDiscarded(NameDiscardedChanges(place.store, s.conflictRows(keptBefore),
                                                     local.primaryKeyColumns(), s.conflictColumns,
                                                     priority != 0));
        }
        runner.run(s.dropLosers);
        const bool sendAgain =
            webRows != 0 && keepWebRowsToTheirKeys(runner, s, local, place.store);

        // The web's rows into the local copy, the rows they take the place of kept, should the
        // run stop before its write-back settles them.
        if (keptBefore) {
            if (QString error; !WatchWebChangesBeforeRun(place.store, local, &error)) {
                throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") + error};
            }
        }
        SetStatusBar(text("strmsg7", QStringLiteral("Record di pubblicazione di WEB sulla tabella "
                                                    "locale")),
                     0);
        // A key the source holds in two spellings, one of which the web deleted: the other is
        // sent in this run where the write-back takes the deletion to the source.
        const QStringList freedTwins = webRows != 0 && local.writesBack && sync.WriteBack == 2
                                           ? FreedTwinStatements(s.twins)
                                           : QStringList{};
        runner.runTogether(QStringList{s.webDeletions} + (sendAgain ? s.sendAgain : QStringList{}) +
                           freedTwins + s.webChanges +
                           QStringList{s.removeReplaced, s.webInsertions});
        if (!freedTwins.isEmpty()) {
            if (const QString error = NameFreedTwins(place.store, s.twins); !error.isEmpty()) {
                throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") + error};
            }
        }
        for (const QString& statement : s.dropFolded) {
            runner.run(statement);
        }

        // The local rows to the web, batch by batch.
        SetStatusBar(text("strmsg8", QStringLiteral("Record locali di pubblicazione sul WEB")), 0);
        const qint64 n = runner.count(s.countLocal);
        qint64 batches = (n + batchRows - 1) / batchRows;
        qint64 unsent = n;
        const QString upload = place.runFolder + QLatin1Char('/') + TMP_DB_FILE;
        // Two exchange names taken batch by batch in turn, when the site's publish reads the
        // name the run gives it: the next batch is then put on the site while the site
        // publishes the one before, each under a name the other does not use, from a file
        // of its own here. With one name a batch is put only once the one before is
        // published.
        const bool twoNames =
            !place.secondExchange.isEmpty() && gstrRunExchangeFile == place.remoteExchange;
        const QString uploads[2] = {
            upload, place.runFolder + QLatin1Char('/') + secondUploadFile(TMP_DB_FILE)};
        const QString exchanges[2] = {place.remoteExchange, place.secondExchange};
        int turn = 0;  // the name the current batch travels under
        auto uploadOf = [&](int t) { return twoNames ? uploads[t] : upload; };
        auto remoteOf = [&](int t) {
            return (twoNames ? exchanges[t] : place.remoteExchange) + QStringLiteral(".gz");
        };
        // The batch in W written to its upload file by the run itself and compressed.
        auto writeBatchFile = [&](const QString& file) -> QString {
            if (const auto written =
                    saveStoreRowsIntoFile(local.Tabella, place.store, s.batchRows, file)) {
                if (!written->isEmpty()) {
                    return *written;
                }
            } else {
                platform::ado::Recordset rows;
                if (!rows.Open(s.batchRows, place.store)) {
                    WriteLog(s.batchRows);
                    throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") +
                                              rows.LastError() + QStringLiteral(" (") +
                                              QString::number(kDefaultErrorNumber) +
                                              QLatin1Char(')')};
                }
                if (const QString err = saveRecordsetIntoFile(local.Tabella, rows, file);
                    !err.isEmpty()) {
                    return err;
                }
            }
            return compressUploadFile(file);
        };
        // The following batch's file is made on a thread of its own while the site publishes
        // the current one; it needs the store's file to read it through a connection of its
        // own. With two names the thread puts the file on the site too.
        const QString storeFile = storeDatabaseFile(place.store);
        std::unique_ptr<UploadPreparation> following;
        auto startFollowing = [&](int t) {
            logged("strmsg9",
                   QStringLiteral("Preparando i record locali per essere archiviato..."));
            for (const QString& statement : s.followingBatch) {
                runner.run(statement);
            }
            std::vector<qint64> rowIds;
            rowIds.reserve(static_cast<std::size_t>(batchRows));
            QSqlQuery ids(place.store);
            ids.setForwardOnly(true);
            if (!ids.exec(s.followingRowIds)) {
                runner.run(s.followingRowIds);  // fails with the store's own error
            }
            while (ids.next()) {
                rowIds.push_back(ids.value(0).toLongLong());
            }
            ids.finish();
            logged("strmsg10", QStringLiteral("Archiviando i dati..."));
            std::optional<BackgroundPut> put;
            if (twoNames) {
                // Recorded before it exists, so that a run stopped meanwhile has it removed.
                RecordExchangeFile(remoteOf(t));
                put.emplace(remoteOf(t), true, isESync);
            }
            following =
                std::make_unique<UploadPreparation>(local.Tabella, storeFile, s.rowById,
                                                    std::move(rowIds), uploadOf(t), std::move(put));
        };
        // The batch the site has published is settled on a thread of its own while the next
        // one travels; it is done before the next settlement begins and before the run goes
        // on after the last batch.
        std::unique_ptr<BatchSettlement> settling;
        auto settled = [&]() -> QString {
            if (!settling) {
                return {};
            }
            const QString err = settling->finish();
            settling.reset();
            KillPoint();
            return err;
        };
        // A failure of the current batch does not undo the settlement of the one before.
        auto failed = [&](const QString& err) {
            const QString before = settled();
            return before.isEmpty() ? err : before;
        };
        bool first = true;
        while (batches >= 1) {
            bool alreadyPut = false;
            if (following) {
                // The batch made beside the last one takes its place in W.
                const std::optional<QString> made = following->finish();
                alreadyPut = made && made->isEmpty() && following->uploaded();
                following.reset();
                for (const QString& statement : s.takeFollowingBatch) {
                    runner.run(statement);
                }
                if (!made) {
                    if (const QString err = writeBatchFile(uploadOf(turn)); !err.isEmpty()) {
                        return failed(err);
                    }
                } else if (!made->isEmpty()) {
                    return failed(*made);
                }
            } else {
                logged("strmsg9",
                       QStringLiteral("Preparando i record locali per essere archiviato..."));
                for (const QString& statement : first ? s.firstBatch : s.nextBatch) {
                    runner.run(statement);
                }
                if (const QString err = writeBatchFile(uploadOf(turn)); !err.isEmpty()) {
                    return failed(err);
                }
            }
            first = false;
            const bool more = batches > 1 && !storeFile.isEmpty();
            if (alreadyPut) {
                logged("strmsg11", QStringLiteral("Trasmetta i dati sopra il WEB..."));
            } else if (const QString err = putUploadFile(uploadOf(turn), remoteOf(turn), isESync);
                       !err.isEmpty()) {
                return failed(err);  // the following batch's thread ends before the run goes on
            }
            if (more && !twoNames) {
                startFollowing(turn);
            }
            // With two names the following batch is chosen and its thread started while
            // this thread waits for the site to publish this batch.
            WhileWaiting choosingFollowing([&] {
                if (more && twoNames) {
                    startFollowing(1 - turn);
                }
            });
            if (const QString err =
                    publishPutFile(sync, isESync, twoNames ? exchanges[turn] : QString());
                !err.isEmpty()) {
                return failed(withRefusedRowKey(err, uploadOf(turn), local.Tabella,
                                                local.primaryKeyColumns()));
            }
            choosingFollowing.finish();
            const qint64 sent = std::min<qint64>(unsent, batchRows);
            unsent -= sent;
            glngRowsToWeb += sent;
            if (const QString err = settled(); !err.isEmpty()) {
                return err;
            }
            if (following) {
                // The thread's reads end before the settlement writes: a reader still open
                // on the store keeps its write-ahead log from starting over at each commit.
                following->waitForReads();
            }
            logged("strmsg12", QStringLiteral("Sincronizzazione posteriore locale..."));
            QString listingError;
            settling = BatchSettlement::begin(place.store, storeFile, s.localTable, s.settleListing,
                                              &listingError);
            if (!listingError.isEmpty()) {
                throw ExchangeStepFailure{listingError};
            }
            if (!settling) {
                runner.runTogether(s.settleBatch);
            }
            KillPoint();
            if (twoNames) {
                turn = 1 - turn;
            }
            --batches;
        }
        if (const QString err = settled(); !err.isEmpty()) {
            return err;
        }
        // The delivered rows' local rows have reached the web: its rows are settled.
        if (QString error;
            delivered && !ForgetWebRowsDelivered(place.store, local.ID_Specifica, &error)) {
            throw ExchangeStepFailure{QStringLiteral("Corvane - SyncStepB_optimized:") + error};
        }

        if (sync.WriteBack != 0 && !sync.IsEBussines) {
            runner.run(s.pendingWebDeletions);
        }
        // The fetched web rows settled, unless the write-back settles them after writing.
        if (sync.WriteBack == 0 || sync.IsEBussines) {
            const QString err =
                SincronizzazionePosterioreWeb(sync, true, true, true, false, fetchedRows);
            if (!err.trimmed().isEmpty()) {
                return err;
            }
        }
        logged("strmsg14", QStringLiteral("Remoti fine di dati di sincronizzazione di corretta."));
        return {};
    } catch (const ExchangeStepFailure& failure) {
        return failure.text;
    }
}
