/*
 * Exchanges one table's changes between the SQL Server store and the web, with the shadow table as
 * the meeting point. SyncStepB_onStore drives the run: local changes go into the shadow table,
 * loadWEBRecordsIntoStore adds the web's, the losing rows of shared keys are deleted, and what
 * remains is applied to the local copy or uploaded in batches. The step-B work table holds the
 * conflicting keys first and the keys of the current batch later. The order of the steps matters,
 * since the statements read what earlier ones left in these two tables. Failures are caught here
 * and handed back as text, with an empty text for success.
 */
#include "corvane/engine/store_exchange.h"

#include <QFile>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exchange_file.h"
#include "corvane/engine/exchange_reader.h"
#include "corvane/engine/final_states.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/refused_upload_row.h"
#include "corvane/engine/remote_download.h"
#include "corvane/engine/remote_exchange.h"
#include "corvane/engine/remote_sync.h"
#include "corvane/engine/store_exchange_sql.h"
#include "corvane/engine/store_procedure.h"
#include "corvane/engine/store_waiting_changes.h"
#include "corvane/engine/text_layout.h"
#include "corvane/engine/text_package.h"
#include "corvane/engine/unread_web_marks.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/web_globals.h"
#include "platform/ado/server_session.h"
#include "platform/jet/text_table.h"

namespace {

QString storeText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

// The text always goes to the log; the status bar shows it only when `statusBar` is set.
void storeLogged(const char* key, const QString& italian, bool statusBar = false) {
    const QString t = storeText(key, italian);
    WriteLog(t);
    if (statusBar) {
        SetStatusBar(t, 0);
    }
}

// One field of the package's file: in double quotes with quotes doubled; Null empty.
void appendPackageField(QString& line, const QVariant& value) {
    // An empty text still gets its pair of quotes, so it stays distinct from Null, which adds no
    // character. The text a"b becomes "a""b".
    if (!value.isNull()) {
        line += QLatin1Char('"') +
                value.toString().replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                QLatin1Char('"');
    }
}

// The batch's rows in the upload file's layout: the status first, then the other columns.
QString saveServerRowsIntoFile(const SyncTableDefinition& table, const QList<ServerRow>& rows,
                               const QString& path) {
    platform::jet::TextFileWriter file;
    QString error;
    // Closes the file before the text is built, so no failure path leaves it open. The error
    // number is the same for each of them.
    auto failed = [&](const QString& description) {
        file.close();
        return QStringLiteral("Corvane - saveRecordsetIntoFile() - ") + description +
               QStringLiteral(" (") + QString::number(kDefaultErrorNumber) + QLatin1Char(')');
    };
    if (!file.open(path, &error)) {
        return failed(error);
    }
    // A batch without rows is an error here, not an empty upload: the caller asks only for batches
    // that its row count promised.
    if (rows.isEmpty()) {
        return failed(
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    }
    const QList<SyncColumn> columns = columnsWithoutStatus(table);
    try {
        QString line;
        for (const ServerRow& row : rows) {
            // The status is written separately because columnsWithoutStatus keeps it out of the
            // loop below.
            line = QLatin1Char('"') + row.value(QStringLiteral("SyncStatus")).toString() +
                   QStringLiteral("\"\t");
            for (const SyncColumn& c : columns) {
                // A missing column ends the save. Skipping it would move the later values one
                // field to the left.
                if (!row.has(c.name)) {
                    return failed(QStringLiteral("Item cannot be found in the collection "
                                                 "corresponding to the requested name or "
                                                 "ordinal: ") +
                                  c.name);
                }
                // The loop adds no tab of its own, so whatever separates two fields has to come
                // from appendExchangeValue. A value it cannot write leaves through the catch
                // below.
                appendExchangeValue(line, row.value(c.name), c.type, c.name);
            }
            file.write(line);
            file.writeBytes("\r\n");
            if (!file.flushIfFull(&error)) {
                return failed(error);
            }
        }
    } catch (const ExchangeValueFailure& failure) {
        return failed(failure.description);
    }
    // Closing can still fail after the last row was accepted, so the save counts as done only
    // after this check.
    if (!file.close(&error)) {
        return failed(error);
    }
    return {};
}

// Makes the step-B work table's link and refreshes the sync's links.
void linkWorkTable(const StorePlace& store, const QString& T, const QString& W) {
    // W must already exist on the server: both callers first run the SELECT INTO that creates it.
    store.links->AddLink(W, false);
    RefreshLinks(T, true, false);
}

}  // namespace

// The fetched file is read record by record into two outputs, the package file for the store and
// the list for the web settlement. This function's own statements on the store start only after
// the whole file was read and both outputs were closed, so a malformed record stops the run before
// the step-A table is emptied.
QString loadWEBRecordsIntoStore(const RemoteSyncSettings& sync, const RemotePlace& place,
                                const StorePlace& store, bool isESync, const QString& fetchedRows) {
    const QString local = place.appFolder + QLatin1Char('/') + place.remoteExchange;
    const QString W = place.stepATable;
    StoreRunner runner(*store.store, QStringLiteral("loadWEBRecordsIntoSyncTable()"));
    try {
        if (QString err = fetchWebChanges(sync, local, place.remoteExchange, isESync);
            !err.isEmpty()) {
            return err;
        }
        // The site's layout (backslash escapes, a tab after every field) read and written
        // again in the package's.
        const QList<SyncColumn> columns = columnsWithoutStatus(sync.local.Tabella);
        const QStringList keys = sync.local.primaryKeyColumns();
        // Runs parallel to `columns`: isKey[i] tells whether columns[i] belongs to the primary
        // key, letter case aside.
        QList<bool> isKey;
        for (const SyncColumn& c : columns) {
            isKey.append(keys.contains(c.name, Qt::CaseInsensitive));
        }
        QString err;
        ExchangeFileReader reader(local);
        FetchedWebRows fetched(fetchedRows);
        platform::jet::TextFileWriter packageFile;
        const QString loadFile = place.runFolder + QLatin1Char('/') + TMP_DB_FILE;
        // The first call that fails ends the chain, so `err` holds that failure's text.
        if (!reader.open(&err) || !fetched.create(&err) || !packageFile.open(loadFile, &err)) {
            throw DownloadFailure{err};
        }
        QList<std::optional<QString>> fields;
        FetchedRow row;
        qint64 received = 0;
        QString line;
        UnreadWebMarks unread(columns, isKey);
        while (reader.next(fields, &err)) {
            // The extra field is the status: a table with five other columns needs six fields. Any
            // other number would put values into the wrong columns, so the download stops and
            // names the line.
            if (fields.size() != columns.size() + 1) {
                throw DownloadFailure{
                    QStringLiteral("%1: line %2: %3 fields where %4 were expected")
                        .arg(local)
                        .arg(reader.lineNumber())
                        .arg(fields.size())
                        .arg(columns.size() + 1)};
            }
            // A skipped record reaches neither the package, nor the list, nor the count. `unread`
            // has seen it, though, and is passed to LetSourceChangesWaitOnStore at the end.
            if (!unread.isChange(fields)) {
                continue;
            }
            readFetchedRow(columns, isKey, fields, sync.web.DateFormat, reader.lineNumber(), row);
            line.clear();
            for (qsizetype i = 0; i < row.values.size(); ++i) {
                // Tabs stand between fields, not after the last one: the values A, Null and x give
                // "A", two tabs and "x".
                if (i > 0) {
                    line += QLatin1Char('\t');
                }
                appendPackageField(line, row.values[i]);
            }
            packageFile.write(line);
            packageFile.writeBytes("\r\n");
            if (!packageFile.flushIfFull(&err)) {
                throw DownloadFailure{err};
            }
            row.listIn(fetched);
            ++received;
        }
        // next() returns false both at the end of the file and on an error, so `err` has to be
        // looked at before the rows count as complete.
        if (!err.isEmpty() || !packageFile.close(&err) || !fetched.close(&err)) {
            throw DownloadFailure{err};
        }

        // Has to come before the load: rows still in the step-A table would otherwise be copied
        // into the shadow table as changes from the web.
        runner.run(QStringLiteral("delete from ") + W);
        const SharedCopy file = FindPath(loadFile, store.sharedFolder, glngCommId, gblnSilentMode);
        if (!file.error.isEmpty()) {
            throw DownloadFailure{file.error};
        }
        // Stays true when there is neither an error nor a path, so having nothing to load does not
        // count as a failed load.
        bool loaded = true;
        if (!file.path.isEmpty()) {
            clsImportTxtWithDTS load;
            loaded = load.StartCopyTxtFileToSQL(W, file.path, true);
        }
        // Removed before the result is looked at, so the shared copy goes after a failed load too.
        file.removeCopy();
        if (!loaded) {
            // The web's rows did not all arrive: the run must not go on as if they had.
            return QStringLiteral("Errore di transferimento dei dati!");
        }
        runner.run(storeFetchedRowsInsert(sync.local, W));
        // The source's changes of the keys of rows the site does not read wait for them.
        if (const QString error =
                LetSourceChangesWaitOnStore(*store.store, sync.local, sync.web.DateFormat, unread);
            !error.isEmpty()) {
            return error;
        }
        // Reached only when every step worked, so a failed download adds nothing to the run's
        // total.
        glngRowsFromWeb += received;
        return {};
    } catch (const DownloadFailure& failure) {
        // A DownloadFailure carries a bare text and gets the prefix and number here; a
        // StoreStepFailure is returned as it stands.
        return QStringLiteral("Corvane - loadWEBRecordsIntoSyncTable() - ") + failure.text +
               QLatin1Char('(') + QString::number(kDefaultErrorNumber) + QLatin1Char(')');
    } catch (const StoreStepFailure& failure) {
        return failure.text;
    }
}

QString SyncStepB_onStore(const RemoteSyncSettings& sync, const RemotePlace& place,
                          const StorePlace& store, int priority, bool isESync) {
    storeLogged("strmsg5", QStringLiteral("Inizio Sincronizzazione dati remoti."), true);
    // Returns the empty text of success before any table is touched.
    if (!gblnAppRunning) {
        return {};
    }
    const SyncSettings& local = sync.local;
    const QString T = local.ID_Specifica;
    const QString W = place.stepBTable;
    // The key forms the joins, the GROUP BY and the work table's constraint, so none of the
    // statements could be built without it.
    if (local.primaryKeyColumns().isEmpty()) {
        return QStringLiteral("Corvane - SyncStepB_optimized:the table %1 has no primary key (%2)")
            .arg(T)
            .arg(kDefaultErrorNumber);
    }
    const int batchRows = uploadBatchRows();
    // A priority other than 0 lets the web's rows win conflicts; with 0 the local rows win.
    const StoreExchangeStatements s = storeExchangeStatements(local, W, priority != 0, batchRows);
    const QString fetchedRows = fetchedWebRowsPath(place.runFolder);
    StoreRunner runner(*store.store, QStringLiteral("SyncStepB_optimized:"));
    try {
        // Rows left from an earlier run would look like conflicts or be uploaded again.
        runner.run(s.emptyShadow);
        gstrSyncColumns =
            QStringLiteral("[SyncStatus],") + GetTableFieldsList(local.Tabella, false);
        runner.run(s.gatherLocal);
        if (const QString err = loadWEBRecordsIntoStore(sync, place, store, isESync, fetchedRows);
            !err.isEmpty()) {
            return err;
        }

        storeLogged("strmsg6", QStringLiteral("Risoluzione conflitti"), true);
        // The next statement creates W with SELECT INTO, which fails if the table exists, so no
        // earlier W may remain.
        store.links->DropLink(W);
        runner.run(s.conflictKeys);
        runner.run(s.conflictKey);
        linkWorkTable(store, T, W);
        // From here a key has one row in the shadow table. If key 7 had a "Loc" and a "Rem" row,
        // priority 1 leaves the "Rem" row to be applied locally, and priority 0 leaves the "Loc"
        // row to be uploaded.
        runner.run(s.dropLosers);

        SetStatusBar(
            storeText("strmsg7", QStringLiteral("Record di pubblicazione di WEB sulla tabella "
                                                "locale")),
            0);
        runner.run(s.webDeletions);
        runner.runAll(s.webChanges);
        // Must run before webInsertions, or a web row whose key is already in the local copy would
        // be inserted beside the old one.
        runner.run(s.removeReplaced);
        runner.run(s.webInsertions);

        SetStatusBar(storeText("strmsg8", QStringLiteral("Record locali di pubblicazione sul WEB")),
                     0);
        const qint64 n = runner.count(s.countLocal);
        // Rounds up: with batches of 500, 1001 rows give (1001 + 499) / 500 = 3 batches, and 0
        // rows give 0, so the loop is skipped.
        qint64 batches = (n + batchRows - 1) / batchRows;
        // The download used the same file name in the run folder; its rows are in the store by
        // now, so the batches can take the name over.
        const QString upload = place.runFolder + QLatin1Char('/') + TMP_DB_FILE;
        const QString remote = place.remoteExchange + QStringLiteral(".gz");
        bool first = true;
        while (batches >= 1) {
            storeLogged("strmsg9",
                        QStringLiteral("Preparando i record locali per essere archiviato..."));
            // The first batch creates W and its key anew, as the conflict keys had other columns.
            // Later batches only empty and refill it, so its link stays valid.
            if (first) {
                store.links->DropLink(W);
                runner.runAll(s.firstBatch);
                linkWorkTable(store, T, W);
            } else {
                runner.runAll(s.nextBatch);
            }
            first = false;
            QList<ServerRow> rows;
            QString err;
            if (!store.store->query(s.batchRows, &rows, &err)) {
                WriteLog(s.batchRows);
                return QStringLiteral("Corvane - SyncStepB_optimized:") + err +
                       QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
                       QLatin1Char(')');
            }
            if (err = saveServerRowsIntoFile(local.Tabella, rows, upload); !err.isEmpty()) {
                return err;
            }
            // Publishing comes before settling. If it fails, this batch's rows keep their status
            // in the local copy and the next run gathers them again, while earlier batches are
            // already settled.
            if (err = publishUploadFile(sync, upload, remote, isESync); !err.isEmpty()) {
                return withRefusedRowKey(err, upload, local.Tabella, local.primaryKeyColumns());
            }
            glngRowsToWeb += rows.size();
            storeLogged("strmsg12", QStringLiteral("Sincronizzazione posteriore locale..."));
            // Also takes the batch out of the shadow table. Without that the next batch would pick
            // the same rows again.
            runner.runAll(s.settleBatch);
            --batches;
        }

        if (sync.WriteBack == 0 || sync.IsEBussines) {
            const QString err =
                SincronizzazionePosterioreWeb(sync, true, true, true, false, fetchedRows);
            // A text of blanks only counts as success.
            if (!err.trimmed().isEmpty()) {
                return err;
            }
        }
        storeLogged("strmsg14",
                    QStringLiteral("Remoti fine di dati di sincronizzazione di corretta."));
        return {};
    } catch (const StoreStepFailure& failure) {
        return failure.text;
    }
}
