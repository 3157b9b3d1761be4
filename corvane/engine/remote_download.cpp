/*
 * Fetches the web's changed rows as a compressed text file and loads them into the sync's shadow
 * table. loadWEBRecordsIntoSyncTable drives the work: fetchWebChanges brings and unpacks the file,
 * then each record that counts as a change goes through readFetchedRow, is inserted, and has its
 * conditions listed in FetchedWebRows. The inserts share one transaction, and the global row count
 * rises only after the commit. Inner steps report trouble by throwing; the caller gets a text,
 * empty on success.
 */
#include "corvane/engine/remote_download.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "corvane/engine/compression.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exchange_reader.h"
#include "corvane/engine/exchange_record.h"
#include "corvane/engine/final_states.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/remote_sync.h"
#include "corvane/engine/text_layout.h"
#include "corvane/engine/unread_web_marks.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_files.h"
#include "platform/ado/ado_types.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table_dates.h"
#include "platform/jet/write_transaction.h"

namespace {

using Failure = DownloadFailure;

void downloadProgress(const char* key, const QString& italian) {
    WriteLog(TranslateString(QStringLiteral("modlibsyncstepb"), QStringLiteral("vars"),
                             QLatin1String(key), italian));
}

// Booleans count as whole numbers, so such a value must arrive as digits: "1" is accepted, "true"
// is refused.
bool isIntegerType(int t) {
    using namespace platform::ado;
    return t == adSmallInt || t == adInteger || t == adTinyInt || t == adUnsignedTinyInt ||
           t == adUnsignedSmallInt || t == adUnsignedInt || t == adBigInt || t == adBoolean;
}

// One fetched value as the local copy stores it, and the text the web compares it by.
struct FetchedValue {
    QVariant local;
    // For numbers this keeps the text as received: "1.50" stays "1.50" although `local` becomes
    // 1.5. Dates have the stored form in both fields.
    QString webText;
};

// Chooses the conversion by column type and throws a Failure naming the line when the text does
// not fit, which ends the whole load. An empty text is refused for a number column; Null is dealt
// with by readFetchedRow before it gets here.
FetchedValue convert(const SyncColumn& column, const QString& text, const QString& pattern,
                     qint64 line) {
    // Builds the failure and leaves the throwing to the caller. Value, column and type are filled
    // in by one arg call, so that a "%3" inside the value is not taken for a placeholder.
    auto bad = [&](const char* what) {
        return Failure{QStringLiteral("line %1: the value \"%2\" of the column %3 is not %4")
                           .arg(line)
                           .arg(text, column.name, QLatin1String(what))};
    };
    if (isDateType(column.type)) {
        const auto when = platform::jet::parseDatePattern(text, pattern);
        if (!when) {
            throw bad("a date");
        }
        const QString stored = platform::jet::storedDateText(*when);
        return {stored, stored};
    }
    if (isIntegerType(column.type)) {
        bool ok = false;
        // Blanks around the digits are tolerated. A number beyond 64 bits makes ok false and is
        // refused, not cut.
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok) {
            throw bad("a whole number");
        }
        return {n, text};
    }
    if (isNumberType(column.type)) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok) {
            throw bad("a number");
        }
        return {d, text};
    }
    return {text, text};
}

}  // namespace

// Fills `row` with the values to bind and with the SQL conditions that find the same row on the
// web. `isKey` runs parallel to `columns`, and `fields` must hold one entry more than `columns`,
// the status first; the caller checks that count. Hence column i is found at i + 1 in both
// `fields` and `row.values`.
void readFetchedRow(const QList<SyncColumn>& columns, const QList<bool>& isKey,
                    const QList<std::optional<QString>>& fields, const QString& pattern,
                    qint64 line, FetchedRow& row) {
    row.values.resize(columns.size() + 1);
    row.values[0] = fields[0].value_or(QString());
    // The caller reuses one FetchedRow for the whole file; without clearing, the conditions of
    // earlier records would be joined to this one's.
    row.keyTerms.clear();
    row.rowTerms.clear();
    row.deleted = fields[0] == QStringLiteral("D");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const SyncColumn& c = columns[i];
        const auto& text = fields[i + 1];
        const QString web = webName(c.name);
        if (!text) {
            // A text key must not be Null in the local copy: a blank stands in.
            row.values[i + 1] = isKey[i] && isTextType(c.type)
                                    ? QVariant(QStringLiteral(" "))
                                    : QVariant(QMetaType(QMetaType::QString));
            // The condition asks for Null even where a blank was put in the local value, because
            // Null is what the web sent.
            const QString term = web + QStringLiteral(" IS NULL");
            (isKey[i] ? row.keyTerms : row.rowTerms).append(term);
            continue;
        }
        const FetchedValue value = convert(c, *text, pattern, line);
        row.values[i + 1] = value.local;
        const QString literal = webLiteral(value.webText);
        // A key column gives two conditions: a plain equality, which follows the web's collation,
        // and below it a byte comparison like that of the other columns.
        if (isKey[i]) {
            row.keyTerms.append(web + QStringLiteral(" = ") + literal);
        }
        // CONCAT turns the value into text and BINARY compares bytes, so "abc" does not match
        // "ABC", and a number must have the same digits as received. Dates are compared directly,
        // since their literal is in the stored form and not in the file's.
        row.rowTerms.append(isDateType(c.type) ? web + QStringLiteral(" = ") + literal
                                               : QStringLiteral("BINARY CONCAT(") + web +
                                                     QStringLiteral(") = BINARY ") + literal);
    }
}

// A deletion is listed by its key alone. A kept row is listed by its key and its values, so that
// its condition no longer matches once the web's row has changed.
void FetchedRow::listIn(FetchedWebRows& fetched) const {
    const QString keyCondition = keyTerms.join(QStringLiteral(" AND "));
    if (deleted) {
        fetched.addDeleted(keyCondition);
    } else {
        fetched.addKept((keyTerms + rowTerms).join(QStringLiteral(" AND ")));
    }
}

// Asks the web to prepare the file, downloads it and unpacks it at `local`, stopping at the first
// step that fails. Returns the error text, "" on success.
QString fetchWebChanges(const RemoteSyncSettings& sync, const QString& local,
                        const QString& downloadFile, bool isESync) {
    // Files left from an earlier run go first, so that they cannot be read as this run's data.
    QFile::remove(local + QStringLiteral(".gz"));
    QFile::remove(local);
    downloadProgress("strmsg6", QStringLiteral("Record di WEB di esame..."));
    QString err;
    // Recorded before the request, so the name is noted even when the request fails.
    RecordExchangeFile(downloadFile + QStringLiteral(".gz"));
    if (!Remote_GetData(sync.web, webName(sync.webTable()), err, isESync,
                        static_cast<short>(sync.SyncDatabase), static_cast<short>(sync.IsZIDuru))) {
        // A failure without a text gets one here, because the caller takes an empty string for
        // success.
        return err.isEmpty() ? QStringLiteral("Remote_GetData: the request was stopped") : err;
    }
    downloadProgress("strmsg4", QStringLiteral("Ottenga i dati dal WEB..."));
    qint64 modified = 0;
    try {
        if (!Remote_GetFile(downloadFile + QStringLiteral(".gz"), local + QStringLiteral(".gz"),
                            err, modified, true, isESync, false)) {
            return err.isEmpty() ? QStringLiteral("Remote_GetFile: the request was stopped") : err;
        }
    } catch (const CorvaneError& e) {
        // The text set by the call is preferred; the exception's description is used when there is
        // none.
        return err.isEmpty() ? e.description : err;
    }
    downloadProgress("strmsg5", QStringLiteral("Dati di Web di Unarchiving..."));
    HideWait();
    // The result is kept until ShowWait has run, so the wait display also comes back after a
    // failed unpacking.
    err = do_gunzip(local);
    ShowWait();
    return err;
}

// Prepares everything that can fail without touching the store first: the download, the schema
// file, the reader and the list file. Only then does it open the transaction and insert.
QString loadWEBRecordsIntoSyncTable(const RemoteSyncSettings& sync, const RemotePlace& place,
                                    const QString& downloadFile, const QString& schemaFile,
                                    bool isESync, const QString& fetchedRows, qint64* rowsRead,
                                    UnreadWebMarks* unreadOut) {
    const QString T = sync.local.ID_Specifica;
    const QString local = place.appFolder + QLatin1Char('/') + downloadFile;
    try {
        QString err = fetchWebChanges(sync, local, downloadFile, isESync);
        if (!err.isEmpty()) {
            return err;
        }

        // The file's description: the status, then the columns in the order they were asked
        // for, which is the order of the local copy's column list.
        const QString pattern = sync.web.DateFormat;
        // This one list sets the order of the schema, the insert's columns, isKey and the field
        // count, so they stay in step.
        const QList<SyncColumn> columns = columnsWithoutStatus(sync.local.Tabella);
        QStringList schema = tabDelimitedSchemaHead(QFileInfo(downloadFile).fileName(), pattern);
        schema.append(QStringLiteral("Col1=\"SyncStatus\" Text Width 1"));
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // Col1 is the status and numbering starts at 1, so column i = 0 is Col2.
            schema.append(QStringLiteral("Col%1=\"%2\"").arg(i + 2).arg(columns[i].name) +
                          schemaType(columns[i]));
        }
        if (!platform::jet::writeSchemaSection(place.appFolder + QLatin1Char('/') + schemaFile,
                                               schema, platform::jet::SchemaWrite::ReplaceFile,
                                               &err)) {
            throw Failure{err};
        }

        // The rows into the shadow table, all or none.
        const QStringList keys = sync.local.primaryKeyColumns();
        QList<bool> isKey;
        // SyncDove is a fixed text, so the first placeholder is the status, as in row.values.
        // Columns a and b give VALUES ('Rem', ?, ?, ?).
        QStringList names{QStringLiteral("SyncDove"), QStringLiteral("[SyncStatus]")};
        QStringList marks{QStringLiteral("'Rem'"), QStringLiteral("?")};
        for (const SyncColumn& c : columns) {
            names.append(bracketName(c.name));
            marks.append(QStringLiteral("?"));
            isKey.append(keys.contains(c.name, Qt::CaseInsensitive));
        }
        const QString statement = QStringLiteral("INSERT INTO ") +
                                  bracketName(QStringLiteral("Sync_") + T) + QStringLiteral(" (") +
                                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                  marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        ExchangeFileReader reader(local);
        if (!reader.open(&err)) {
            throw Failure{err};
        }
        FetchedWebRows fetched(fetchedRows);
        if (!fetched.create(&err)) {
            throw Failure{err};
        }
        // A copied QSqlDatabase is a handle on the same connection, so the transaction covers the
        // query made from it below.
        QSqlDatabase store = place.store;
        if (QSqlError error; !platform::jet::beginWriteTransaction(store, &error)) {
            throw Failure{error.text()};
        }
        qint64 received = 0;
        UnreadWebMarks unread(columns, isKey);
        try {
            QSqlQuery insert(store);
            if (!insert.prepare(statement)) {
                throw Failure{insert.lastError().text() + QStringLiteral("\r\n") + statement};
            }
            QList<std::optional<QString>> fields;
            FetchedRow row;
            // next gives false at the end of the file and also on a read error; `err`, tested
            // after the loop, tells the two apart.
            while (reader.next(fields, &err)) {
                // readFetchedRow indexes the fields without checking, so the count is tested
                // first: two columns need three fields.
                if (fields.size() != columns.size() + 1) {
                    throw Failure{QStringLiteral("%1: line %2: %3 fields where %4 were expected")
                                      .arg(local)
                                      .arg(reader.lineNumber())
                                      .arg(fields.size())
                                      .arg(columns.size() + 1)};
                }
                // Records that are not changes are neither inserted, counted nor listed.
                if (!unread.isChange(fields)) {
                    continue;
                }
                readFetchedRow(columns, isKey, fields, pattern, reader.lineNumber(), row);
                for (qsizetype i = 0; i < row.values.size(); ++i) {
                    insert.bindValue(static_cast<int>(i), row.values[i]);
                }
                if (!insert.exec()) {
                    throw Failure{QStringLiteral("line %1: ").arg(reader.lineNumber()) +
                                  insert.lastError().text() + QStringLiteral("\r\n") + statement};
                }
                ++received;
                // Listed after its insert has succeeded, so a refused row does not get into the
                // list.
                row.listIn(fetched);
            }
            // Without this test, a file that broke off halfway would be committed as if it were
            // complete.
            if (!err.isEmpty()) {
                throw Failure{err};
            }
            // Closed before the commit, so that a failure to finish the list also takes back the
            // inserted rows.
            if (!fetched.close(&err)) {
                throw Failure{err};
            }
        } catch (...) {
            // Whatever was thrown, the inserts are undone before the outer handlers turn the
            // exception into a text.
            store.rollback();
            throw;
        }
        if (!store.commit()) {
            throw Failure{store.lastError().text()};
        }
        // A caller that passes unreadOut receives the marks and nothing is logged here; otherwise
        // they are logged at once.
        if (unreadOut != nullptr) {
            *unreadOut = std::move(unread);
        } else {
            unread.writeLog();
        }
        // Reached only after the commit, so a failed load adds nothing to the total and leaves
        // `rowsRead` as it was.
        glngRowsFromWeb += received;
        if (rowsRead != nullptr) {
            *rowsRead = received;
        }
        return {};
    } catch (const Failure& failure) {
        // The prefix names this function and the number closes the text; errors of fetchWebChanges
        // were returned earlier without either.
        return QStringLiteral("Corvane - loadWEBRecordsIntoSyncTable() - ") + failure.text +
               QLatin1Char('(') + QString::number(kDefaultErrorNumber) + QLatin1Char(')');
    } catch (const CorvaneError& e) {
        return e.source + QStringLiteral(" - loadWEBRecordsIntoSyncTable() - ") + e.description +
               QLatin1Char('(') + QString::number(e.number) + QLatin1Char(')');
    }
}
