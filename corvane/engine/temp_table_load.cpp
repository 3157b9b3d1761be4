#include "corvane/engine/temp_table_load.h"

#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/unheld_texts.h"
#include "corvane/engine/unread_value.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/translation.h"
#include "platform/codec/cp1252.h"
#include "platform/jet/catalog.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table.h"

namespace {

QString workIndexName(const QString& workTable) {
    return bracketName(bareName(workTable) + QStringLiteral("_PRIMARIA"));
}

QString loadFailure(const QString& description, const QString& statement) {
    return QStringLiteral("Corvane - loadTextFileIntoTemporaryTable() - ") + description +
           QLatin1Char('(') + QString::number(kDefaultErrorNumber) + QLatin1Char(')') +
           (statement.isEmpty() ? QString() : QStringLiteral("\r\n") + statement);
}

// The keys of the file's records `rowIds` (the nth record is row n of the work table it
// is loaded into) as the file spells them, "k = value;" per key column: the source's own
// digits, which a key column of doubles may not hold. Read only for the few rows asked.
// Every field is read as text: a record whose other values do not fit their types is named
// all the same.
QMap<qint64, QString> keysAsTheFileSpellsThem(platform::jet::TextTableSchema schema,
                                              const QString& path, const QStringList& keys,
                                              const QList<qint64>& rowIds) {
    for (platform::jet::TextField& field : schema.fields) {
        field.type = platform::jet::TextFieldType::Text;
    }
    QList<qsizetype> keyFields;
    for (const QString& k : keys) {
        for (qsizetype f = 0; f < schema.fields.size(); ++f) {
            if (schema.fields[f].name.compare(k, Qt::CaseInsensitive) == 0) {
                keyFields.append(f);
            }
        }
    }
    QMap<qint64, QString> out;
    const QSet<qint64> wanted(rowIds.begin(), rowIds.end());
    platform::jet::TextTableReader reader(schema, path);
    if (keyFields.size() != keys.size() || !reader.open()) {
        return out;
    }
    QList<QVariant> values;
    for (qint64 row = 1; out.size() < wanted.size() && reader.next(values); ++row) {
        if (!wanted.contains(row)) {
            continue;
        }
        QString text;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QVariant& value = values.value(keyFields[i]);
            text += keys[i] + QStringLiteral(" = ") +
                    (value.isNull() ? QStringLiteral("Null") : value.toString()) + QLatin1Char(';');
        }
        out.insert(row, text);
    }
    return out;
}

// The lines of the file's records `rowIds` (the nth record is row n of the work table it is
// loaded into). Every field is read as text, as for the keys above.
QMap<qint64, qint64> linesOfRecords(platform::jet::TextTableSchema schema, const QString& path,
                                    const QList<qint64>& rowIds) {
    for (platform::jet::TextField& field : schema.fields) {
        field.type = platform::jet::TextFieldType::Text;
    }
    QMap<qint64, qint64> out;
    const QSet<qint64> wanted(rowIds.begin(), rowIds.end());
    platform::jet::TextTableReader reader(schema, path);
    if (!reader.open()) {
        return out;
    }
    QList<QVariant> values;
    for (qint64 row = 1; out.size() < wanted.size() && reader.next(values); ++row) {
        if (wanted.contains(row)) {
            out.insert(row, reader.lineNumber());
        }
    }
    return out;
}

// Leaves out the records of a text-file source with an empty key field: the web cannot
// key them, and one of them must not stop the others. Each is named by its line with the
// values it holds, under the heading a database source's rows without key have, and
// counted among the rows left out. False after an error, given in `error`.
bool leaveOutRecordsWithoutKey(const SyncSettings& sync, const QSqlDatabase& store,
                               const QString& workTable,
                               const platform::jet::TextTableSchema& schema, const QString& path,
                               const QString& fileName, QString* error) {
    QStringList conditions;
    for (const QString& k : sync.primaryKeyColumns()) {
        conditions.append(
            QStringLiteral("%1 IS NULL OR trim(%1, ' ' || char(9)) = ''").arg(bracketName(k)));
    }
    if (conditions.isEmpty()) {
        return true;
    }
    const QString where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR "));
    QSqlQuery query(store);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT rowid, * FROM ") + workTable + where)) {
        *error = query.lastError().text();
        return false;
    }
    QList<qint64> rowIds;
    QStringList values;
    while (query.next()) {
        rowIds.append(query.value(0).toLongLong());
        const QSqlRecord record = query.record();
        QString row;
        for (int i = 1; i < record.count(); ++i) {
            const QString name = record.fieldName(i);
            if (name.compare(QLatin1String("SyncStatus"), Qt::CaseInsensitive) != 0 &&
                !name.startsWith(QLatin1String(kGapFieldPrefix))) {
                const QVariant value = record.value(i);
                row += name + QLatin1Char('=') +
                       (value.isNull() ? QStringLiteral("Null") : value.toString()) +
                       QLatin1Char(';');
            }
        }
        values.append(row);
    }
    query.finish();
    if (rowIds.isEmpty()) {
        return true;
    }
    if (!query.exec(QStringLiteral("DELETE FROM ") + workTable + where)) {
        *error = query.lastError().text();
        return false;
    }
    const QMap<qint64, qint64> lines = linesOfRecords(schema, path, rowIds);
    const QString line =
        TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                        QStringLiteral("strrigafile"), QStringLiteral("%1, riga %2: %3"));
    QStringList rows;
    for (qsizetype i = 0; i < rowIds.size(); ++i) {
        rows.append(line.arg(fileName, QString::number(lines.value(rowIds[i])), values[i]));
    }
    WriteLeftOutRows(
        TranslateString(QStringLiteral("modlibsyncstepa_optimized"), QStringLiteral("vars"),
                        QStringLiteral("strmsg3"),
                        QStringLiteral("E' impossibile sincronizzare le seguenti righe perché le "
                                       "colonne della chiave primaria contengono il valore "
                                       "nullo!")),
        rows);
    gblnSomeRowsSkipped = true;
    TallyRowsLeftOut(rowIds.size());
    return true;
}

// The values of a text-file source as the web will hold them: a text that the web's code page
// (Windows-1252) cannot hold whole goes into the work table with '?' for each such character,
// as a database source's export writes it, so that the keys the web takes for one are found
// here; each is noted in `unheld` with the record's key as the file spells it. `columns` are
// the work table's columns of the fields, empty for a gap. `anyKeyEmpty` is set once a
// record leaves a key field empty.
platform::jet::TextRecordHook textsAsTheWebHoldsThem(const QStringList& columns,
                                                     const QStringList& keys,
                                                     UnheldTextNotes& unheld, bool& anyKeyEmpty) {
    QList<qsizetype> keyFields;
    QStringList keyNames;
    for (const QString& k : keys) {
        for (qsizetype f = 0; f < columns.size(); ++f) {
            if (columns[f].compare(k, Qt::CaseInsensitive) == 0) {
                keyFields.append(f);
                keyNames.append(k);
            }
        }
    }
    // A key column the file has no field for is empty in every record.
    anyKeyEmpty = anyKeyEmpty || keyFields.size() != keys.size();
    return [columns, keyFields, keyNames, &unheld, &anyKeyEmpty](qint64 record,
                                                                 QList<QVariant>& values) {
        for (const qsizetype k : keyFields) {
            // A key of blanks only is no key, as a fixed-width field of blanks reads empty.
            if (k < values.size() && values[k].typeId() == QMetaType::QString &&
                values[k].toString().trimmed().isEmpty()) {
                values[k] = QVariant();
            }
            anyKeyEmpty = anyKeyEmpty || values.value(k).isNull();
        }
        std::string key;
        for (qsizetype f = 0; f < values.size() && f < columns.size(); ++f) {
            QVariant& value = values[f];
            if (columns[f].isEmpty() || value.typeId() != QMetaType::QString ||
                platform::ansiHolds(value.toString())) {
                continue;
            }
            if (key.empty()) {
                QStringList parts;
                for (qsizetype k = 0; k < keyFields.size(); ++k) {
                    const QVariant& part = values.value(keyFields[k]);
                    parts.append(keyNames[k] + QStringLiteral(" = ") +
                                 (part.isNull() ? QStringLiteral("Null") : part.toString()));
                }
                key = parts.join(QStringLiteral(", ")).toStdString();
            }
            const QString text = value.toString();
            const qsizetype k = keyFields.indexOf(f);
            unheld.note(record, k >= 0 ? keyNames[k] : columns[f], key, text.toStdString());
            value = platform::fromAnsi(platform::toAnsi(text));
        }
    };
}

// Leaves out, as a database source's load does, the rows of keys that the web takes for one
// (the same key twice, letter case, accents, trailing blanks, letters its code page holds as
// '?'): each is named in the log as the source has it (`unheld`), and the local copy's rows of
// such a key stand in its place. False after an error, given in `error`.
bool leaveOutKeysMadeAlike(const SyncSettings& sync, const QSqlDatabase& store,
                           const QString& workTable, const UnheldTextNotes* unheld,
                           QString* error) {
    QStringList textKeys;
    for (const QString& k : sync.primaryKeyColumns()) {
        const SyncColumn* column = sync.Tabella.column(k);
        if (column && isTextType(column->type)) {
            textKeys.append(k);
        }
    }
    DeleteDuplicates(store, sync.primaryKeyColumns(), workTable, textKeys, sync.ID_Specifica, error,
                     unheld);
    return error->isEmpty();
}

}  // namespace

QString loadTextFileIntoTemporaryTable(const SyncSettings& sync, const QSqlDatabase& store,
                                       const QString& textFolder, const QString& tableFile,
                                       const QString& schemaFile, const QString& workTable,
                                       UnheldTextNotes* unheld) {
    QString statement;
    auto failed = [&](const QString& description) { return loadFailure(description, statement); };
    QString error;
    const auto schema =
        platform::jet::readSchemaIni(QDir(textFolder).filePath(schemaFile), tableFile, &error);
    if (!schema) {
        return failed(error);
    }
    const auto work = platform::jet::describeTable(store, bareName(workTable), &error);
    if (!work) {
        return failed(error);
    }
    const bool fromDatabase = sync.IsTxtSync == 0;
    platform::jet::TextTableTarget target;
    target.table = workTable;
    for (const auto& field : schema->fields) {
        const auto* column = work->column(field.name);
        if (field.name.startsWith(QLatin1String(kGapFieldPrefix))) {
            target.columns.append(QString());
        } else if (!column || (fromDatabase && column->name == QLatin1String("SyncStatus"))) {
            return failed(QStringLiteral("the field %1 of %2 is not a column of the sync's table")
                              .arg(field.name, tableFile));
        } else {
            target.columns.append(column->name);
        }
    }
    if (fromDatabase) {
        target.constants.append({QStringLiteral("SyncStatus"), QStringLiteral("")});
    }
    platform::jet::TextTableReader::ExtraFields extra;
    platform::jet::TextRecordHook asTheWebHoldsThem;
    // Whether a record left a key field empty, as the records went by; without the hook, the
    // work table is searched for them.
    bool anyKeyEmpty = !unheld;
    if (!fromDatabase && unheld) {
        unheld->clear();
        asTheWebHoldsThem =
            textsAsTheWebHoldsThem(target.columns, sync.primaryKeyColumns(), *unheld, anyKeyEmpty);
    }
    qint64 loaded = 0;
    std::optional<platform::jet::TextTableReader::RefusedValue> refused;
    if (!platform::jet::loadTextTable(store, *schema, QDir(textFolder).filePath(tableFile), target,
                                      &loaded, &error, &extra, asTheWebHoldsThem, &refused)) {
        // A text-file source's value that does not fit its column is named in the program's
        // words, by the record's key and the value as the file spells it.
        if (refused && !fromDatabase) {
            return refusedRecordText(sync, *schema, *refused, tableFile);
        }
        // A source value the work file cannot hold is named by the key of its row, which
        // the person finds in the source; the file's line names nothing they can see.
        const QString key =
            fromDatabase ? keysAsTheFileSpellsThem(*schema, QDir(textFolder).filePath(tableFile),
                                                   sync.primaryKeyColumns(), {loaded + 1})
                               .value(loaded + 1)
                         : QString();
        if (!key.isEmpty()) {
            error += QStringLiteral("\r\n") +
                     TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                                     QStringLiteral("strsourcevaluerow"),
                                     QStringLiteral("La riga della sorgente con questo valore ha "
                                                    "la chiave: %1"))
                         .arg(key.chopped(1));
        }
        return failed(error);
    }
    if (extra.records > 0) {
        // What stands past the layout's last field is not read: the operator learns of it.
        WriteLog(TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                                 QStringLiteral("strcampioltre"),
                                 QStringLiteral("Il file %1 ha campi oltre i %2 del suo "
                                                "tracciato (fino a %3 campi); righe con campi in "
                                                "più: %4, la prima è la riga %5. I campi in più "
                                                "non sono stati letti."))
                     .arg(QDir(textFolder).filePath(tableFile))
                     .arg(schema->fields.size())
                     .arg(extra.mostFields)
                     .arg(extra.records)
                     .arg(extra.firstLine));
    }
    if (fromDatabase) {
        return keySourceRowsInWorkTable(sync, store, workTable, KeysSeen::Unknown, -1, unheld,
                                        [&](const QList<qint64>& rowIds) {
                                            return keysAsTheFileSpellsThem(
                                                *schema, QDir(textFolder).filePath(tableFile),
                                                sync.primaryKeyColumns(), rowIds);
                                        });
    }
    // A text file's rows are taken as they are, but for a key the web could not hold, and
    // keys the web takes for one, which would leave it one row of several (and the local
    // copy's key refuses); an index on the key only spares the comparison a search per row.
    if (sync.webTableKeyed) {
        gblnSomeRowsSkipped = false;
        if (QString tooLongError; !deleteOverlongKeyRows(
                store, sync.Tabella, sync.primaryKeyColumns(), workTable, &tooLongError)) {
            return failed(tooLongError);
        }
    }
    if (QString keyError;
        anyKeyEmpty &&
        !leaveOutRecordsWithoutKey(sync, store, workTable, *schema,
                                   QDir(textFolder).filePath(tableFile), tableFile, &keyError)) {
        return failed(keyError);
    }
    if (QString duplicatesError;
        !leaveOutKeysMadeAlike(sync, store, workTable, unheld, &duplicatesError)) {
        return failed(duplicatesError);
    }
    QStringList keyNames;
    for (const QString& k : sync.primaryKeyColumns()) {
        keyNames.append(bracketName(k));
    }
    if (!keyNames.isEmpty()) {
        statement = QStringLiteral("create index ") + workIndexName(workTable) +
                    QStringLiteral(" on ") + workTable + QStringLiteral(" (") +
                    keyNames.join(QStringLiteral(", ")) + QLatin1Char(')');
        QSqlQuery query(store);
        if (!query.exec(statement)) {
            return failed(query.lastError().text());
        }
    }
    return {};
}

QString keySourceRowsInWorkTable(const SyncSettings& sync, const QSqlDatabase& store,
                                 const QString& workTable, KeysSeen seen, int longestTextKey,
                                 const UnheldTextNotes* unheld, const SourceKeyTexts& sourceKeys) {
    QString statement;
    auto failed = [&](const QString& description) { return loadFailure(description, statement); };
    const QStringList keys = sync.primaryKeyColumns();
    QStringList keyNames;
    for (const QString& k : keys) {
        keyNames.append(bracketName(k));
    }
    QSqlQuery query(store);
    const QString indexName = workIndexName(workTable);
    const QString uniqueIndex = QStringLiteral("create unique index ") + indexName +
                                QStringLiteral(" on ") + workTable + QStringLiteral(" (") +
                                keyNames.join(QStringLiteral(", ")) + QLatin1Char(')');
    gblnSomeRowsSkipped = false;
    if (sync.webTableKeyed) {
        QString tooLongError;
        if (!deleteOverlongKeyRows(store, sync.Tabella, keys, workTable, &tooLongError,
                                   longestTextKey)) {
            return failed(tooLongError);
        }
    }
    // Keys seen without Null, which either rose or fold only as they are stored alike, have
    // a duplicate only when the index cannot be made: each search below would scan every
    // row and find nothing.
    if (seen != KeysSeen::Unknown && !keyNames.isEmpty() && query.exec(uniqueIndex)) {
        return {};
    }
    // Keys without text compare as they are stored: when the unique index can be built
    // at once, no two rows share a key that is not Null, and the search for duplicates
    // would find nothing.
    bool indexed = false;
    if (!keyNames.isEmpty() && std::none_of(keys.begin(), keys.end(), [&](const QString& k) {
            const SyncColumn* column = sync.Tabella.column(k);
            return column && isTextType(column->type);
        })) {
        indexed = query.exec(uniqueIndex);
    }
    QStringList textKeys;
    for (const QString& k : keys) {
        const SyncColumn* column = sync.Tabella.column(k);
        const int type = column ? column->type : 0;
        if (isTextType(type)) {
            textKeys.append(k);
            statement = QStringLiteral("UPDATE ") + workTable + QStringLiteral(" SET ") +
                        bracketName(k) + QStringLiteral(" = ' ' WHERE ") + bracketName(k) +
                        QStringLiteral(" IS NULL");
            if (!query.exec(statement)) {
                return failed(query.lastError().text());
            }
        } else if (!isNumberType(type) && !isDateType(type) && type != 11) {
            deleteNullKeyRows(store, workTable, k);
        }
    }
    // Rows the file gave a Null key in spite of the export's defaults cannot be keyed
    // either.
    for (const QString& k : keys) {
        deleteNullKeyRows(store, workTable, k);
    }
    // A key whose rows could not be set aside would look gone from the source: the run
    // stops instead.
    if (indexed) {
        return {};
    }
    QString duplicatesError;
    DeleteDuplicates(store, keys, workTable, textKeys, sync.ID_Specifica, &duplicatesError, unheld,
                     sourceKeys);
    if (!duplicatesError.isEmpty()) {
        return failed(duplicatesError);
    }
    if (!keyNames.isEmpty()) {
        statement = uniqueIndex;
        if (!query.exec(statement)) {
            return failed(query.lastError().text());
        }
    }
    return {};
}
