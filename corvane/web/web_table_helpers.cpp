/*
 * Helps set up a sync on the web database: one function tests whether a table name can be used,
 * the other records which key columns identify the rows of a contacts sync. Both work by sending
 * SQL to the site and turn the outcome into a plain true or false. A missing key index is raised
 * as a CorvaneError inside and caught before SaveContactsSyncSeries returns.
 */
#include "corvane/web/web_table_helpers.h"

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_texts.h"
#include "corvane/web/web_ui.h"

namespace {

QString quotedLiteral(QString text) {
    return text.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// The columns of the index "PRIMARIA" joined by backquotes; throws when there is none.
QString primaryKeyColumns(const platform::jet::Table& table) {
    // The index name matches in any letter case. Columns a and b give a`b, in index order; an
    // index without columns ends in the same error as a missing one.
    for (const platform::jet::Index& index : table.indexes) {
        if (index.name.compare(QLatin1String("PRIMARIA"), Qt::CaseInsensitive) == 0) {
            if (index.columns.isEmpty()) {
                break;
            }
            return index.columns.join(QLatin1Char('`'));
        }
    }
    throw CorvaneError(QStringLiteral("SaveContactsSyncSeries"),
                       QStringLiteral("The table ") + table.name +
                           QStringLiteral(" has no index PRIMARIA with columns"));
}

}  // namespace

bool CheckRemoteTable(const QString& table) {
    using namespace corvane::web;
    const QString name = QLatin1Char('`') + table + QLatin1Char('`');
    QString err;
    // Creating a one-column table is the test itself: it can only succeed while the name is free.
    const RemoteSqlEnd created = RunRemoteSql(
        QStringLiteral("Create table ") + name + QStringLiteral(" (FieldSimplu char(1)) "), err,
        -1);
    if (created == RemoteSqlEnd::Succeeded) {
        QString ignored;
        // The probe table is dropped again at once. The outcome of the drop does not alter the
        // answer, so its text goes unread.
        RunRemoteSql(QStringLiteral("DROP TABLE IF EXISTS ") + name, ignored, -1);
        return true;
    }
    // Only the web database's refusal says the name is taken; a site that cannot be
    // reached says nothing about the table.
    if (created != RemoteSqlEnd::WebRefused) {
        // Without a reason no message appears, but the result is still false.
        if (!err.isEmpty()) {
            ShowMessage(err, 16);
        }
        return false;
    }
    const QString question =
        Tr("strmsg21", QStringLiteral("La tabella")).trimmed() + QStringLiteral(" '") + table +
        QStringLiteral("' ") +
        Tr("strmsg22", QStringLiteral("esiste già sul WEB. Se volete continuare questa "
                                      "tabella sarà cancellata. Continua?"));
    // In silent mode nobody is asked and the answer is No, so an unattended run gets false for an
    // existing table.
    return AskYesNoNoByDefault(question, AppTitle());
}

bool SaveContactsSyncSeries(const QString& contactsSerie, const platform::jet::Table& tabella,
                            const QString& tipoSerie) {
    try {
        const QString columns = primaryKeyColumns(tabella);
        // Only a key of exactly this one column is skipped; a key that combines it with another is
        // stored.
        if (columns == QLatin1String("c_id")) {
            return true;
        }
        // With "replace", a row that has the same unique key is overwritten instead of making the
        // statement fail.
        const QString statement =
            QStringLiteral("replace into zk_contacts_syncseries (cs_serie,cs_fields,cs_type)") +
            QStringLiteral(" values ('") + quotedLiteral(contactsSerie) + QStringLiteral("','") +
            quotedLiteral(columns) + QStringLiteral("','") +
            (tipoSerie == QLatin1String("P") ? QStringLiteral("person")
                                             : QStringLiteral("company")) +
            QStringLiteral("')");
        QString err;
        const bool stored = Remote_DoSqlCmd(statement, err, -1, -1, true);
        // The text is only logged; the returned flag alone decides the result.
        if (!err.isEmpty()) {
            WriteLog(err);
        }
        // A call ended by the shutdown hands back no text, yet stored nothing.
        return stored;
    } catch (const CorvaneError& error) {
        // A table without a usable index PRIMARIA ends here, before anything was sent.
        const QString message = error.description + QStringLiteral(" - ") + error.source +
                                QStringLiteral(" (") + QString::number(error.number) +
                                QLatin1Char(')');
        ShowMessage(message, 64);
        WriteLog(message);
        return false;
    }
}
