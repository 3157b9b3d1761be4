#include "corvane/engine/key_cleanup.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/list_builders.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

namespace {

QString valueText(const QVariant& value) {
    return value.isNull() ? QStringLiteral("Null") : value.toString();
}

QString failureText(const QSqlError& error, const QString& statement) {
    return QStringLiteral("Corvane - ") + error.text() + QStringLiteral(" (") +
           QString::number(kDefaultErrorNumber) + QStringLiteral(")\r\n") + statement;
}

}  // namespace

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
    bool any = false;
    while (query.next()) {
        any = true;
        const QSqlRecord record = query.record();
        QString row;
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i).toLower() != QLatin1String("syncstatus")) {
                row += record.fieldName(i) + QLatin1Char('=') + valueText(record.value(i)) +
                       QLatin1Char(';');
            }
        }
        WriteLog(row, true);
    }
    query.finish();
    if (any) {
        const QString remove = QStringLiteral("Delete from ") + table + condition;
        if (!query.exec(remove)) {
            const QString text = failureText(query.lastError(), remove);
            ShowMessage(text, 16);
            WriteLog(text);
            return false;
        }
        WriteLog(TranslateString(
            QStringLiteral("modlibsyncstepa_optimized"), QStringLiteral("vars"),
            QStringLiteral("strmsg3"),
            QStringLiteral("E' impossibile sincronizzare le seguenti righe perché le colonne "
                           "della chiave primaria contengono il valore nullo!")));
        gblnSomeRowsSkipped = true;
    }
    return true;
}

bool DeleteDuplicates(const QSqlDatabase& store, const QStringList& keyColumns,
                      const QString& table) {
    QStringList keys;
    for (const QString& k : keyColumns) {
        keys.append(bracketName(k));
    }
    const QString keyList = keys.join(QStringLiteral(", "));
    const QString groups = QStringLiteral("Select ") + keyList + QStringLiteral(" from ") + table +
                           QStringLiteral(" Group By ") + keyList +
                           QStringLiteral(" Having Count(*) > 1");
    auto fail = [&](const QSqlError& error, const QString& statement) {
        const QString text =
            QStringLiteral("Function DeleteDuplicates:\r\n") + failureText(error, statement);
        ShowMessage(text, 16);
        WriteLog(text);
        return false;
    };
    if (keys.isEmpty()) {
        return true;
    }
    QSqlQuery query(store);
    query.setForwardOnly(true);
    if (!query.exec(groups)) {
        return fail(query.lastError(), groups);
    }
    bool any = false;
    while (query.next()) {
        any = true;
        QString row;
        for (int i = 0; i < keyColumns.size(); ++i) {
            row += keyColumns[i] + QStringLiteral(" = ") + valueText(query.value(i)) +
                   QLatin1Char(';');
        }
        WriteLog(row, true);
    }
    query.finish();
    if (!any) {
        return true;
    }
    gblnSomeRowsSkipped = true;
    // Every row of such a key goes, matched by the stored values themselves (a date key
    // keeps its time); one statement whatever the number of groups.
    const QString remove = QStringLiteral("Delete from ") + table + QStringLiteral(" where (") +
                           keyList + QStringLiteral(") in (") + groups + QLatin1Char(')');
    if (!query.exec(remove)) {
        return fail(query.lastError(), remove);
    }
    WriteLog(TranslateString(
        QStringLiteral("modlibsyncstepa_optimized"), QStringLiteral("vars"),
        QStringLiteral("strmsg4"),
        QStringLiteral("Alcuni record non vengono sincronizzati perché contengono valori duplicati "
                       "nella chiave primaria. Questi record sono (solo campi che compongono la "
                       "chiave primaria):")));
    return false;
}
