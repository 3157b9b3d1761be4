#include "corvane/engine/key_cleanup.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>
#include <utility>

#include "corvane/engine/duplicated_keys.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/freed_twins.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/unheld_texts.h"
#include "corvane/engine/web_key_sql.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "corvane/shared/web_key_types.h"

namespace {

QString valueText(const QVariant& value) {
    return value.isNull() ? QStringLiteral("Null") : value.toString();
}

QString workName(QString table) {
    if (table.startsWith(QLatin1Char('[')) && table.endsWith(QLatin1Char(']'))) {
        table = table.mid(1, table.size() - 2);
    }
    return table;
}

// "insert into table (columns) select columns from [localCopy] where (folded key) in
// (keys)", the status column of the copies empty as the load leaves it; empty when the
// table's columns cannot be read.
QString localRowsStatement(const QSqlDatabase& store, const QString& table,
                           const QString& localCopy, const QString& foldedList,
                           const QString& keys) {
    const QSqlRecord columns = store.record(workName(table));
    QStringList names, values;
    for (int i = 0; i < columns.count(); ++i) {
        const QString name = bracketName(columns.fieldName(i));
        names.append(name);
        values.append(columns.fieldName(i) == QLatin1String("SyncStatus") ? QStringLiteral("''")
                                                                          : name);
    }
    if (names.isEmpty()) {
        return {};
    }
    return QStringLiteral("insert into ") + table + QStringLiteral(" (") +
           names.join(QStringLiteral(", ")) + QStringLiteral(") select ") +
           values.join(QStringLiteral(", ")) + QStringLiteral(" from ") + bracketName(localCopy) +
           QStringLiteral(" where (") + foldedList + QStringLiteral(") in (select * from ") + keys +
           QLatin1Char(')');
}

QString failureText(const QSqlError& error, const QString& statement) {
    return QStringLiteral("Corvane - ") + error.text() + QStringLiteral(" (") +
           QString::number(kDefaultErrorNumber) + QStringLiteral(")\r\n") + statement;
}

// Removes the rows of `table` that `condition` (" where ...") selects, and, when `localCopy`
// names the sync's local copy, puts its rows of the keys kept in `aside` in their place: both
// statements or neither. The error and the statement that failed; nullopt when both ran.
std::optional<std::pair<QSqlError, QString>> putLocalRowsInPlace(
    QSqlQuery& query, const QSqlDatabase& store, const QString& table, const QString& deleteFrom,
    const QString& condition, const QString& localCopy, const QString& keys, const QString& aside,
    int* removed = nullptr) {
    const QString remove = deleteFrom + table + condition;
    const QString putBack =
        localCopy.isEmpty() ? QString() : localRowsStatement(store, table, localCopy, keys, aside);
    query.exec(QStringLiteral("savepoint key_cleanup"));
    for (const QString& statement : {remove, putBack}) {
        if (!statement.isEmpty() && !query.exec(statement)) {
            const QSqlError failed = query.lastError();
            query.exec(QStringLiteral("rollback to key_cleanup"));
            query.exec(QStringLiteral("release key_cleanup"));
            return std::make_pair(failed, statement);
        }
        if (removed && statement == remove) {
            *removed = query.numRowsAffected();
        }
    }
    query.exec(QStringLiteral("release key_cleanup"));
    return std::nullopt;
}

// The columns in brackets, joined by ", ".
QString bracketList(const QStringList& columns) {
    QStringList names;
    for (const QString& c : columns) {
        names.append(bracketName(c));
    }
    return names.join(QStringLiteral(", "));
}

// A row as the log names it: "k = value;" for each key column, read from the query's first
// columns.
QString keyRowText(const QSqlQuery& query, const QStringList& keyColumns, int first = 0) {
    QString row;
    for (int i = 0; i < keyColumns.size(); ++i) {
        row += keyColumns[i] + QStringLiteral(" = ") + valueText(query.value(first + i)) +
               QLatin1Char(';');
    }
    return row;
}

// Logs the failure of `statement`, gives it in `error` when set; always false.
bool statementFailed(const QSqlError& failure, const QString& statement, QString* error) {
    const QString text = failureText(failure, statement);
    WriteLog(text);
    if (error) {
        *error = text;
    }
    return false;
}

// Each row of the executed `query` (the key columns, then the rowid) as the log names it,
// with the source's own text for a value the table holds with '?'; each text once.
QStringList readSourceKeyRows(QSqlQuery& query, const QStringList& keyColumns,
                              const UnheldTextNotes& sourceTexts) {
    QList<QHash<qint64, QString>> texts;
    for (const QString& k : keyColumns) {
        texts.append(sourceTexts.sourceTextsOf(k));
    }
    QStringList rows;
    const int rowid = static_cast<int>(keyColumns.size());
    while (query.next()) {
        QString row;
        for (int i = 0; i < keyColumns.size(); ++i) {
            const auto text = texts[i].constFind(query.value(rowid).toLongLong());
            row += keyColumns[i] + QStringLiteral(" = ") +
                   (text != texts[i].cend() ? *text : valueText(query.value(i))) + QLatin1Char(';');
        }
        if (!rows.contains(row)) {
            rows.append(row);
        }
    }
    query.finish();
    return rows;
}

}  // namespace

QStringList readKeyRows(QSqlQuery& query, const QStringList& keyColumns) {
    QStringList rows;
    while (query.next()) {
        rows.append(keyRowText(query, keyColumns));
    }
    query.finish();
    return rows;
}

bool deleteNullKeyRows(const QSqlDatabase& store, const QString& table, const QString& keyColumn) {
    const QString condition =
        QStringLiteral(" WHERE ") + bracketName(keyColumn) + QStringLiteral(" IS NULL");
    QSqlQuery query(store);
    query.setForwardOnly(true);
    const QString select = QStringLiteral("Select * from ") + table + condition;
    if (!query.exec(select)) {
        const QString text = failureText(query.lastError(), select);
        ShowMessage(text, 16);
        WriteLog(text);
        return false;
    }
    QStringList rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QString row;
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i).toLower() != QLatin1String("syncstatus")) {
                row += record.fieldName(i) + QLatin1Char('=') + valueText(record.value(i)) +
                       QLatin1Char(';');
            }
        }
        rows.append(row);
    }
    query.finish();
    if (!rows.isEmpty()) {
        const QString remove = QStringLiteral("Delete from ") + table + condition;
        if (!query.exec(remove)) {
            const QString text = failureText(query.lastError(), remove);
            ShowMessage(text, 16);
            WriteLog(text);
            return false;
        }
        WriteLeftOutRows(
            TranslateString(
                QStringLiteral("modlibsyncstepa_optimized"), QStringLiteral("vars"),
                QStringLiteral("strmsg3"),
                QStringLiteral("E' impossibile sincronizzare le seguenti righe perché le colonne "
                               "della chiave primaria contengono il valore nullo!")),
            rows);
        gblnSomeRowsSkipped = true;
        TallyRowsLeftOut(query.numRowsAffected());
    }
    return true;
}

bool DeleteDuplicates(const QSqlDatabase& store, const QStringList& keyColumns,
                      const QString& table, const QStringList& textKeyColumns,
                      const QString& localCopy, QString* error, const UnheldTextNotes* sourceTexts,
                      const SourceKeyTexts& sourceKeys) {
    // The web's key takes texts for the same by its collation (letter case, accents, trailing
    // blanks): keys equal that way would become one row there, so they count as duplicates
    // here too.
    QStringList keys, folded;
    for (const QString& k : keyColumns) {
        keys.append(bracketName(k));
        folded.append(textKeyColumns.contains(k, Qt::CaseInsensitive) ? webKeyTerm(bracketName(k))
                                                                      : bracketName(k));
    }
    const QString keyList = keys.join(QStringLiteral(", "));
    const QString foldedList = folded.join(QStringLiteral(", "));
    const QString groups = QStringLiteral("Select ") + foldedList + QStringLiteral(" from ") +
                           table + QStringLiteral(" Group By ") + foldedList +
                           QStringLiteral(" Having Count(*) > 1");
    // The duplicated keys are kept aside while their rows leave the table, so that the
    // local copy's rows of the same keys can be found afterwards.
    const QString aside =
        QStringLiteral("temp.") + bracketName(workName(table) + QStringLiteral("_duplicates"));
    const QString duplicated = QStringLiteral(" where (") + foldedList +
                               QStringLiteral(") in (select * from ") + aside + QLatin1Char(')');
    // Every stored form of such a key is logged once; with the source's own texts, each source
    // spelling that the code page only made alike.
    const QString logged = QStringLiteral("Select Distinct ") + keyList + QStringLiteral(" from ") +
                           table + duplicated + QStringLiteral(" Order By ") + keyList;
    auto fail = [&](const QSqlError& sqlError, const QString& statement) {
        const QString text =
            QStringLiteral("Function DeleteDuplicates:\r\n") + failureText(sqlError, statement);
        ShowMessage(text, 16);
        WriteLog(text);
        if (error) {
            *error = text;
        }
        return false;
    };
    if (keys.isEmpty()) {
        return true;
    }
    if (!localCopy.isEmpty()) {
        ForgetDuplicatedKeys(localCopy);
        ForgetTwinRows(localCopy);
    }
    if (QString functionError;
        !textKeyColumns.isEmpty() && !ensureWebKeyFunction(store, &functionError)) {
        return fail(QSqlError(functionError), webKeyTerm(keyList));
    }
    QSqlQuery query(store);
    query.setForwardOnly(true);
    const QString dropAside = QStringLiteral("drop table if exists ") + aside;
    const QString keepAside =
        QStringLiteral("create table ") + aside + QStringLiteral(" as ") + groups;
    query.exec(dropAside);
    if (!query.exec(keepAside)) {
        return fail(query.lastError(), keepAside);
    }
    const auto dropped = qScopeGuard([&] {
        QSqlQuery drop(store);
        drop.exec(dropAside);
    });
    // Most sources have no such key: the table is then not searched a second time.
    const QString anyAside = QStringLiteral("select 1 from ") + aside + QStringLiteral(" limit 1");
    if (!query.exec(anyAside)) {
        return fail(query.lastError(), anyAside);
    }
    if (!query.next()) {
        return true;
    }
    query.finish();
    // Before the local copy's rows take their place: the exchange lets the web's changes of
    // the keys the source edited meanwhile wait (LetWebChangesOfDuplicatedKeysWait).
    if (!localCopy.isEmpty()) {
        if (const auto failed = NoteDuplicatedKeysEditedHere(store, table, localCopy, keyColumns,
                                                             textKeyColumns, aside)) {
            return fail(failed->first, failed->second);
        }
        if (const auto failed = KeepTwinRowsAside(store, table, keyColumns, textKeyColumns,
                                                  duplicated, localCopy, sourceTexts)) {
            return fail(failed->first, failed->second);
        }
    }
    QStringList rows;
    if (sourceTexts != nullptr && !sourceTexts->isEmpty()) {
        // Keys that only became alike as the code page holds them, each named as the source
        // has it.
        const QString each = QStringLiteral("Select ") + keyList + QStringLiteral(", rowid from ") +
                             table + duplicated + QStringLiteral(" Order By ") + keyList +
                             QStringLiteral(", rowid");
        if (!query.exec(each)) {
            return fail(query.lastError(), each);
        }
        rows = readSourceKeyRows(query, keyColumns, *sourceTexts);
    } else if (sourceKeys) {
        // Each row named by the source's own key, every spelling once.
        const QString named = QStringLiteral("Select rowid, ") + keyList +
                              QStringLiteral(" from ") + table + duplicated +
                              QStringLiteral(" Order By ") + keyList + QStringLiteral(", rowid");
        if (!query.exec(named)) {
            return fail(query.lastError(), named);
        }
        QList<qint64> rowIds;
        QStringList stored;
        while (query.next()) {
            rowIds.append(query.value(0).toLongLong());
            stored.append(keyRowText(query, keyColumns, 1));
        }
        query.finish();
        const QMap<qint64, QString> source = sourceKeys(rowIds);
        for (qsizetype i = 0; i < rowIds.size(); ++i) {
            rows.append(source.value(rowIds[i], stored[i]));
        }
        rows.removeDuplicates();
    } else {
        if (!query.exec(logged)) {
            return fail(query.lastError(), logged);
        }
        rows = readKeyRows(query, keyColumns);
    }
    if (rows.isEmpty()) {
        return true;
    }
    gblnSomeRowsSkipped = true;
    // Every row of such a key goes, matched by the stored values themselves (a date key
    // keeps its time); one statement whatever the number of groups. A key left out of the
    // run must not look gone from the source, which would delete its row locally and on
    // the web: the local copy's rows of that key stand in for the source's, as they are, so
    // that the run finds nothing to do for it. Both statements or neither.
    int removed = 0;
    if (const auto failed =
            putLocalRowsInPlace(query, store, table, QStringLiteral("Delete from "), duplicated,
                                localCopy, foldedList, aside, &removed)) {
        return fail(failed->first, failed->second);
    }
    WriteLeftOutRows(duplicateKeysMessage(), rows);
    TallyRowsLeftOut(removed);
    return false;
}

void WriteLeftOutRows(const QString& heading, const QStringList& rows) {
    WriteLog(heading + QStringLiteral("\r\n") + rows.join(QStringLiteral("\r\n")));
}

QString duplicateKeysMessage() {
    return TranslateString(
        QStringLiteral("modlibsyncstepa_optimized"), QStringLiteral("vars"),
        QStringLiteral("strmsg4"),
        QStringLiteral("Alcuni record non vengono sincronizzati perché contengono valori duplicati "
                       "nella chiave primaria. Questi record sono (solo campi che compongono la "
                       "chiave primaria):"));
}

bool deleteOverlongKeyRows(const QSqlDatabase& store, const SyncTableDefinition& definition,
                           const QStringList& keyColumns, const QString& table, QString* error,
                           int longestTextKey) {
    QStringList tooLong;
    int room = 0;
    bool allFit = longestTextKey >= 0;
    for (const QString& k : keyColumns) {
        const SyncColumn* column = definition.column(k);
        if (column == nullptr) {
            continue;
        }
        const AdoColumn typed{column->name, column->type, column->definedSize};
        const int length = WebKeyTextLength(typed);
        if (length == 0) {
            continue;
        }
        room = std::max(room, length);
        allFit = allFit && longestTextKey <= length;
        // A CHAR drops trailing blanks, which therefore take no room there.
        const QString measured = WebKeyKeepsTrailingBlanks(typed)
                                     ? bracketName(k)
                                     : QStringLiteral("rtrim(") + bracketName(k) + u')';
        tooLong.append(QStringLiteral("length(") + measured + QStringLiteral(") > ") +
                       QString::number(length));
    }
    if (tooLong.isEmpty() || allFit) {
        return true;
    }
    const QString condition = QStringLiteral(" where ") + tooLong.join(QStringLiteral(" or "));
    QSqlQuery query(store);
    query.setForwardOnly(true);
    const QString select = QStringLiteral("select ") + bracketList(keyColumns) +
                           QStringLiteral(" from ") + table + condition;
    if (!query.exec(select)) {
        return statementFailed(query.lastError(), select, error);
    }
    const QStringList rows = readKeyRows(query, keyColumns);
    if (rows.isEmpty()) {
        return true;
    }
    const QString remove = QStringLiteral("delete from ") + table + condition;
    if (!query.exec(remove)) {
        return statementFailed(query.lastError(), remove, error);
    }
    WriteLeftOutRows(
        TranslateString(QStringLiteral("modlibsyncstepa_optimized"), QStringLiteral("vars"),
                        QStringLiteral("strchiavelunga"),
                        QStringLiteral("Alcuni record non vengono sincronizzati perché la "
                                       "loro chiave primaria è più lunga di quanto la "
                                       "tabella WEB possa contenere (%1 caratteri). Questi "
                                       "record sono (solo campi che compongono la chiave "
                                       "primaria):"))
            .arg(room),
        rows);
    gblnSomeRowsSkipped = true;
    TallyRowsLeftOut(rows.size());
    return true;
}

bool setAsideOverlongTextRows(const QSqlDatabase& store, const QStringList& keyColumns,
                              const QString& table, const QList<QPair<QString, int>>& webLengths,
                              const QString& localCopy, QString* error) {
    const QSqlRecord columns = store.record(workName(table));
    QStringList tooLong;
    QList<QPair<QString, int>> measured;  // the columns the table has
    for (const auto& [name, length] : webLengths) {
        if (columns.indexOf(name) < 0) {
            continue;
        }
        tooLong.append(QStringLiteral("length(") + bracketName(name) + QStringLiteral(") > ") +
                       QString::number(length));
        measured.append({name, length});
    }
    if (tooLong.isEmpty() || keyColumns.isEmpty()) {
        return true;
    }
    const QString keyList = bracketList(keyColumns);
    const QString condition = QStringLiteral(" where ") + tooLong.join(QStringLiteral(" or "));
    QSqlQuery query(store);
    query.setForwardOnly(true);
    const auto fail = [&](const QString& statement) {
        return statementFailed(query.lastError(), statement, error);
    };
    QStringList lengths;
    for (const auto& column : measured) {
        lengths.append(QStringLiteral("length(") + bracketName(column.first) + u')');
    }
    const QString select = QStringLiteral("select ") + keyList + QStringLiteral(", ") +
                           lengths.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table +
                           condition + QStringLiteral(" order by ") + keyList;
    if (!query.exec(select)) {
        return fail(select);
    }
    QStringList rows;
    while (query.next()) {
        const QString row = keyRowText(query, keyColumns);
        QStringList over;
        for (int i = 0; i < measured.size(); ++i) {
            const QVariant length = query.value(static_cast<int>(keyColumns.size()) + i);
            if (!length.isNull() && length.toInt() > measured[i].second) {
                over.append(measured[i].first);
            }
        }
        rows.append(row + QStringLiteral(" (") + over.join(QStringLiteral(", ")) + u')');
    }
    query.finish();
    if (rows.isEmpty()) {
        return true;
    }
    // The keys are kept aside while their rows leave the table, so that the local copy's
    // rows of the same keys can be found afterwards; both statements or neither.
    const QString aside =
        QStringLiteral("temp.") + bracketName(workName(table) + QStringLiteral("_overlong"));
    const QString dropAside = QStringLiteral("drop table if exists ") + aside;
    const QString keepAside = QStringLiteral("create table ") + aside +
                              QStringLiteral(" as select ") + keyList + QStringLiteral(" from ") +
                              table + condition;
    query.exec(dropAside);
    if (!query.exec(keepAside)) {
        return fail(keepAside);
    }
    const auto dropped = qScopeGuard([&] {
        QSqlQuery drop(store);
        drop.exec(dropAside);
    });
    int removed = 0;
    if (const auto failed = putLocalRowsInPlace(query, store, table, QStringLiteral("delete from "),
                                                condition, localCopy, keyList, aside, &removed)) {
        return statementFailed(failed->first, failed->second, error);
    }
    WriteLeftOutRows(
        TranslateString(QStringLiteral("modlibsyncstepa_optimized"), QStringLiteral("vars"),
                        QStringLiteral("strtestolungo"),
                        QStringLiteral("Alcuni record non vengono sincronizzati perché un "
                                       "loro testo è più lungo di quanto la colonna WEB "
                                       "possa contenere. Questi record sono (campi che "
                                       "compongono la chiave primaria, poi le colonne "
                                       "troppo lunghe):")),
        rows);
    gblnSomeRowsSkipped = true;
    TallyRowsLeftOut(removed);
    return true;
}
