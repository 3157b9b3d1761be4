/*
 * Compares a table's source with its local copy on the SQL Server store and records the
 * differences there. A text file and an open data source both end up as one export file, which is
 * loaded into a fresh work table, cleared of duplicate keys and given a primary key. The dialect's
 * statements then look for changed, deleted, reappearing and new rows, in that order.
 * SyncStepA_onStore reports through `errorText`, which stays empty on success.
 * makeEmptyStepATableOnStore creates a work table without rows and throws on failure instead.
 */
#include "corvane/engine/store_exploration.h"

#include <QDir>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exploration_sql.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/source_export.h"
#include "corvane/engine/store_key_cleanup.h"
#include "corvane/engine/store_procedure.h"
#include "corvane/engine/text_layout.h"
#include "corvane/engine/text_package.h"
#include "corvane/engine/text_source.h"
#include "corvane/engine/unread_value.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/clock/clock.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table.h"

namespace {

// Logs the text and returns it, so a caller can show the same words in the status bar.
QString storeProgress(const char* key, const QString& italian) {
    const QString text = TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                                         QLatin1String(key), italian);
    WriteLog(text);
    return text;
}

// The time is appended directly, so the texts passed in end with "is ".
void trace(const QString& text) {
    if (gblnTrace) {
        WriteLog(text + platform::clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }
}

QString bare(QString name) {
    return name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

// A text-file source rewritten as the transfer package reads the export: one field per
// column of the local copy but the status, in the copy's column order, texts quoted with
// quotes doubled, Null empty; a Null key value takes the export's default (a blank, 0, or 1
// January 1900), as the store's key cannot hold a Null. The file is in the web's code page:
// `unheld` gets each value it holds with '?', with its record's key as the source has it.
// `ownWords` is set when the error is the program's line for a value that does not fit its
// column, which stands as it is.
QString textSourceForStore(const SyncSettings& sync, const QString& readFolder,
                           const QString& fileName, const QString& exportFile,
                           UnheldTextNotes& unheld, bool& ownWords) {
    QString error;
    // The reader takes the file's fields from schema.ini, so without an entry for it nothing is
    // read or written.
    const auto schema = platform::jet::readSchemaIni(
        QDir(readFolder).filePath(QStringLiteral("schema.ini")), fileName, &error);
    if (!schema) {
        return error;
    }
    const QList<SyncColumn> columns = columnsWithoutStatus(sync.Tabella);
    const QStringList keys = sync.primaryKeyColumns();
    // Holds for each column the position of its field in the file, or -1 if the file has none.
    // With the fields Name, Id and the columns Id, Name it becomes 1, 0.
    QList<int> fieldOf;
    for (const SyncColumn& c : columns) {
        int at = -1;
        // Stops at the first match, so of two fields with the same name the earlier one is used.
        for (qsizetype f = 0; f < schema->fields.size() && at < 0; ++f) {
            if (schema->fields[f].name.compare(c.name, Qt::CaseInsensitive) == 0) {
                at = static_cast<int>(f);
            }
        }
        fieldOf.append(at);
    }
    platform::jet::TextTableReader reader(*schema, QDir(readFolder).filePath(fileName));
    platform::jet::TextFileWriter out;
    if (!reader.open(&error) || !out.open(exportFile, &error)) {
        return error;
    }
    // The record's key as the log names a row, "k = value, ...".
    const auto keyOf = [&](const QList<QVariant>& values) {
        // Works on the values as read, before defaults are put in, so a Null key appears as Null
        // in the log although the export gets a blank, 0 or the date.
        QStringList parts;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (keys.contains(columns[i].name, Qt::CaseInsensitive)) {
                const QVariant value = fieldOf[i] >= 0 ? values.value(fieldOf[i]) : QVariant();
                parts.append(columns[i].name + QStringLiteral(" = ") +
                             (value.isNull() ? QStringLiteral("Null") : value.toString()));
            }
        }
        return parts.join(QStringLiteral(", ")).toStdString();
    };
    unheld.clear();
    QList<QVariant> values;
    qint64 record = 0;
    while (reader.next(values, &error)) {
        ++record;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // A column the file lacks is treated like a Null: it gets the default if it belongs to
            // the key and an empty field otherwise.
            QVariant value = fieldOf[i] >= 0 ? values.value(fieldOf[i]) : QVariant();
            // Must come before the field is written. Records whose key is Null all get the same
            // default and so can become duplicates of each other; DeleteDuplicatesOnStore runs
            // before the key is put on the table.
            if (value.isNull() && keys.contains(columns[i].name, Qt::CaseInsensitive)) {
                value = isTextType(columns[i].type) ? QVariant(QStringLiteral(" "))
                        : isDateType(columns[i].type)
                            ? QVariant(QStringLiteral("1900-01-01 00:00:00"))
                            : QVariant(0);
            }
            if (i > 0) {
                out.writeBytes("\t");
            }
            if (!value.isNull()) {
                const QString text = value.toString();
                out.writeBytes("\"");
                // A false result is no failure of the export: the value is in the file with its
                // '?', and the note keeps the text as it was before its quotes were doubled.
                if (!out.write(QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")))) {
                    unheld.note(record, columns[i].name, keyOf(values), text.toStdString());
                }
                out.writeBytes("\"");
            }
        }
        out.writeBytes("\r\n");
        // Write errors show up here and at the final close, not at the single writes.
        if (!out.flushIfFull(&error)) {
            return error;
        }
    }
    // A refused value also ends the reading loop. It is looked at before the plain error so that
    // the message names the record, and `ownWords` keeps the caller from adding its prefix.
    if (const auto& refused = reader.refusedValue()) {
        ownWords = true;
        return refusedRecordText(sync, *schema, *refused, fileName);
    }
    // Tells a reading error from the normal end of the file, then makes sure that the last
    // buffered rows were written.
    if (!error.isEmpty() || !out.close(&error)) {
        return error;
    }
    return {};
}

}  // namespace

// Steps that return a text put it into `errorText`, and failures thrown as StoreStepFailure or
// another std::exception are turned into text by the catches at the end. The caller has to test
// `errorText`, as nothing else signals a failure.
void SyncStepA_onStore(const SyncSettings& sync, const ExplorationPlace& place,
                       const StorePlace& store, QString& errorText) {
    errorText.clear();
    const QString T = sync.ID_Specifica;
    const QString W = place.workTable;
    StoreRunner runner(*store.store, QStringLiteral("SyncStepA_optimized()"));
    try {
        SetStatusBar(
            storeProgress("strmsg15",
                          QStringLiteral("Iniziando la procedura di esplorazione della sorgente di "
                                         "dati originale...")),
            0);
        const QStringList keys = sync.primaryKeyColumns();
        // Without a key the work table could get no constraint and its rows could not be matched
        // with the local copy.
        if (keys.isEmpty()) {
            throw StoreStepFailure{
                QStringLiteral(
                    "Corvane - SyncStepA_optimized() - the table %1 has no primary key (%2)")
                    .arg(T)
                    .arg(kDefaultErrorNumber)};
        }
        // The source's rows into the export file, which the store loads in either case.
        const QString exportFile = place.runFolder + QLatin1Char('/') + TMP_DB_FILE;
        if (sync.IsTxtSync == 1) {
            QString readFolder, fileName;
            if (!prepareTextFileSource(sync, place.configuration, place.runFolder, place.silent,
                                       errorText, readFolder, fileName)) {
                // The preparation can fail without giving a text. One is put in here, since an
                // empty `errorText` would look like success.
                if (errorText.isEmpty()) {
                    errorText = QStringLiteral(
                                    "Corvane - SyncStepA_optimized() - "
                                    "prepareTextFileSource() failed (%1)")
                                    .arg(kDefaultErrorNumber);
                }
                return;
            }
            UnheldTextNotes unheld;
            bool ownWords = false;
            if (const QString error =
                    textSourceForStore(sync, readFolder, fileName, exportFile, unheld, ownWords);
                !error.isEmpty()) {
                // The program's own line for a refused value is passed on unchanged; other errors
                // get the prefix and number by way of the catch below.
                if (ownWords) {
                    errorText = error;
                    return;
                }
                throw StoreStepFailure{QStringLiteral("Corvane - SyncStepA_optimized() - ") +
                                       error + QStringLiteral(" (%1)").arg(kDefaultErrorNumber)};
            }
            // Reached only after a complete export, so the log names unheld values only for a file
            // that goes on to the store.
            unheld.nameAll(T);
        } else {
            storeProgress("strmsg16", QStringLiteral("Dati protetti da datasource originale..."));
            // A null source means that it could not be opened; `sourceFailure` holds the reason.
            if (!place.source) {
                throw StoreStepFailure{
                    QStringLiteral(
                        "Corvane - SyncStepA_optimized() - the data source %1 is not open: %2 (%3)")
                        .arg(sync.NomeFonte, place.sourceFailure)
                        .arg(kDefaultErrorNumber)};
            }
            UnheldTextNotes unheld;
            errorText = saveRecordsetSourceIntoTextFile(sync, *place.source, place.runFolder,
                                                        TMP_DB_FILE, SCHEMA_FILE, &unheld);
            if (!errorText.isEmpty()) {
                return;
            }
            unheld.nameAll(T);
        }

        // A fresh work table on the store, linked into the configuration database.
        const ExplorationNames names = explorationNames(sync, W);
        const ExplorationDialect& dialect = tsqlExplorationDialect();
        // The old link goes first, then the table is created, and only then is the new link made,
        // because a link needs its table on the server.
        store.links->DropLink(W);
        runner.runAll(dialect.createWorkTable(names, {}));
        store.links->AddLink(W, false);
        RefreshLinks(T, true, false);

        // The export into the work table.
        storeProgress(
            "strmsg17",
            QStringLiteral("Dati di caricamento da datasource originale nella base di dati "
                           "dell'applicazione..."));
        trace(QStringLiteral("The time before loading data in temporary table is "));
        // The export has no field for the status, so the column has to accept Null while the rows
        // are loaded. The Update after the load sets it to an empty text.
        runner.run(QStringLiteral("Alter table ") + W +
                   QStringLiteral(" alter column SyncStatus varchar(1) null"));
        const SharedCopy file = FindPath(exportFile, store.sharedFolder, glngCommId, place.silent);
        if (!file.error.isEmpty()) {
            // An export the store cannot read is no empty source: every local row would go.
            throw StoreStepFailure{QStringLiteral("Corvane - SyncStepA_optimized() - ") +
                                   file.error + QStringLiteral(" (%1)").arg(kDefaultErrorNumber)};
        }
        if (!file.path.isEmpty()) {
            clsImportTxtWithDTS load;
            // A failed load is only noted here, so the shared copy is still removed and the table
            // still gets its key. The test of `errorText` before the phases then ends the step.
            if (!load.StartCopyTxtFileToSQL(W, file.path, false)) {
                errorText = QStringLiteral("Errore di transferimento dei dati!");
            }
        }
        file.removeCopy();
        runner.run(QStringLiteral("Update ") + W + QStringLiteral(" Set SyncStatus = ''"));
        const QString kl = GetTablePrimaryKeyFieldsList(sync.Tabella);
        if (gblnTrace) {
            WriteLog(QStringLiteral("sPKFields before deleteduplicates is :") + kl);
        }
        // Has to run before the constraint is added: SQL Server refuses a primary key on a table
        // with duplicate key values.
        DeleteDuplicatesOnStore(*store.store, sync.Tabella, keys, W);
        runner.run(QStringLiteral("Alter table ") + W +
                   QStringLiteral(" ADD CONSTRAINT PRIMARIA_") + bare(W) +
                   QStringLiteral(" PRIMARY KEY NONCLUSTERED (") + kl +
                   QStringLiteral(") ON [PRIMARY]"));
        trace(QStringLiteral("The time after loading data in temporary table is "));
        // With a partly loaded work table, local rows that merely failed to arrive would be taken
        // for rows deleted at the source.
        if (!errorText.isEmpty()) {
            return;
        }

        // The phases.
        const ExplorationStatements s = dialect.statements(names);
        storeProgress("strmsg18", QStringLiteral("Pulizia locale del database ..."));
        runner.run(s.clearUnsent);
        storeProgress("strmsg19", QStringLiteral("Esplorando per i record modificati..."));
        for (const QStringList& group : s.changedGroups) {
            runner.runAll(group);
        }
        storeProgress("strmsg20", QStringLiteral("Esplorando per i record cancellati..."));
        runner.run(s.deleted);
        storeProgress("strmsg21", QStringLiteral("Esplorando per i nuovi record..."));
        runner.runAll(s.reappearingGroups);
        const QStringList largeTexts = largeTextColumns(names.compared);
        // Large text columns are compared by a stored procedure instead of the statements above.
        // It is given the same key join and examined states, and it is not created when the table
        // has no such column.
        if (!largeTexts.isEmpty()) {
            CreateAndExecuteStoredProc(*store.store, largeTexts, T, W,
                                       tsqlExplorationKeyJoin(names), tsqlExaminedStates(names));
        }
        // Runs after the comparisons, so the rows it handles have not been through the phases
        // above.
        runner.runAll(s.newRows);
        SetStatusBar(storeProgress("strmsg22",
                                   QStringLiteral(
                                       "Terminata correttamente la procedura di esplorazione della "
                                       "sorgente di dati originale.")),
                     0);
    } catch (const StoreStepFailure& failure) {
        // An earlier text is kept. If the load failed and a later statement fails because of it,
        // the caller still gets the load's error, which is the cause.
        if (errorText.isEmpty()) {
            errorText = failure.text;
        }
    } catch (const std::exception& e) {
        if (errorText.isEmpty()) {
            errorText = QStringLiteral("Corvane - SyncStepA_optimized() - ") +
                        QString::fromUtf8(e.what()) + QStringLiteral(" (") +
                        QString::number(kDefaultErrorNumber) + QLatin1Char(')');
        }
    }
}

void makeEmptyStepATableOnStore(const SyncSettings& sync, const StorePlace& store,
                                const QString& W) {
    // SELECT INTO creates W and fails if it exists, so nothing of an earlier one may remain.
    store.links->DropLink(W);
    StoreRunner runner(*store.store, QStringLiteral("EseguiSincronizzazione"));
    try {
        // Copies the column definitions of the local copy, the status included, along with at most
        // one row, which the next statement deletes. An empty local copy works as well, since
        // SELECT INTO creates the table even without rows. No primary key comes along.
        runner.run(QStringLiteral("select top 1 ") + GetTableFieldsList(sync.Tabella, true) +
                   QStringLiteral(" into ") + W + QStringLiteral(" from ") +
                   bracketName(sync.ID_Specifica));
        runner.run(QStringLiteral("delete from ") + W);
    } catch (const StoreStepFailure& failure) {
        // This function has no error parameter, so the failure goes to the caller as a
        // CorvaneError with the same text.
        throw CorvaneError(QStringLiteral("Corvane"), failure.text);
    }
    // Reached only when both statements succeeded, so no link is made to a table that was not
    // created.
    store.links->AddLink(W, false);
    RefreshLinks(sync.ID_Specifica, true, false);
}
