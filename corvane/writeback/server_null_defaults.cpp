/*
 * Replaces Nulls in the staged web rows before the server, which would refuse them in NOT NULL
 * columns, gets to see them. The server's column list drives the work: each column is matched to
 * its staged counterpart, NullFillValue picks a value and NullFillStatement writes the update.
 * That update runs in the server store or in the local database, whichever is in use.
 */
#include "corvane/writeback/server_null_defaults.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/writeback/server_catalog_queries.h"
#include "corvane/writeback/server_messages.h"
#include "corvane/writeback/value_literals.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"

// The value goes into the text as it stands, so it must already be a complete SQL expression; a
// text value has to bring its own quotes.
QString NullFillStatement(const QString& table, const QString& column, const QString& value,
                          bool serverStore) {
    const QString qualified =
        QLatin1Char('[') + table + QStringLiteral("].[") + column + QLatin1Char(']');
    if (serverStore) {
        return QStringLiteral(" UPDATE [") + table + QStringLiteral("] SET ") + qualified +
               QStringLiteral(" = ") + value + QStringLiteral(" WHERE ") + qualified +
               QStringLiteral(" Is Null ");
    }
    // The configuration database names the column it sets without its table.
    return QStringLiteral(" UPDATE [") + table + QStringLiteral("] SET [") + column +
           QStringLiteral("] = ") + value + QStringLiteral(" WHERE (((") + qualified +
           QStringLiteral(") Is Null));");
}

QString NullFillValue(platform::ado::DataType type, const QVariant& serverDefault) {
    QString value = serverDefault.isNull() ? QString() : serverDefault.toString();
    if (!value.isEmpty()) {
        // Strips one pair of parentheses only: (0) becomes 0, ((0)) becomes (0) and ('x') becomes
        // 'x', each still a valid expression.
        value.chop(1);
        value.remove(0, 1);
        return value;
    }
    switch (typeGroup(type)) {
        case TypeGroup::Number:
            return QStringLiteral("0");
        case TypeGroup::Date:
            return QStringLiteral("'1900-01-01'");
        case TypeGroup::Text:
            return QStringLiteral("''");
        default:
            return {};
    }
}

// Filling is done column by column without a transaction opened here, so columns filled before a
// failure stay filled. A failed open sets the error flag and stops before any row is touched.
void TransformDataToCanCopiedIntoSQLServer(const ServerSync& sync, ServerWriteBackState& state,
                                           const ServerSessionFactory& sessions) {
    const std::unique_ptr<ServerSession> session = sessions();
    QString error;
    if (!session->open(state.mstrConnection, state.mstrUser, state.mstrPassword, &error)) {
        const QString text =
            clsbackText("strmsg6", QStringLiteral("Impossibile collegare al server "));
        ShowMessage(QStringLiteral("clsBack - ") + text + QLatin1Char(' ') + state.mstrServer);
        WriteLog(QStringLiteral("clsBack - TransformDataToCanCopiedIntoSQLServer:") + text +
                     QLatin1Char(' ') + state.mstrServer,
                 true);
        state.mblnWasAnError = true;
        return;
    }
    const auto copySource =
        platform::jet::describeTable(gcnnLocale->Database(), state.mstrCopySource, &error);
    QList<ServerRow> columns;
    // The server is not asked when the staged table could not be described. Either failure ends
    // the step quietly, without setting the error flag.
    if (!copySource || !session->query(ServerColumnQuery(state.strTableName), &columns, &error)) {
        return;  // nothing to fill from: the copy finds out what the server refuses
    }
    try {
        for (const ServerRow& row : columns) {
            const QString name = row.value(QStringLiteral("name")).toString();
            // A source column without a web name has no staged column to fill.
            if (!sync.hasWebName(name)) {
                continue;
            }
            const QString web = sync.webOf(name);
            const platform::jet::Column* staged = nullptr;
            // Names are compared without regard to letter case. The pointer leads into copySource,
            // which outlives the loop.
            for (const platform::jet::Column& c : copySource->columns) {
                if (c.name.compare(web, Qt::CaseInsensitive) == 0) {
                    staged = &c;
                }
            }
            // Where the server accepts Null, the Null is kept as data.
            if (staged == nullptr || row.value(QStringLiteral("IsNullable")).toInt() != 0) {
                continue;
            }
            // The kind is that of the staged column, not of the server's, because it is the staged
            // column that receives the value.
            const QString value =
                NullFillValue(staged->type.adoType, row.value(QStringLiteral("DefaultV")));
            if (value.isEmpty()) {
                continue;  // a kind without fill value: the server's refusal will say which
            }
            // Both the switch and an open connection object are needed for the server store;
            // otherwise the rows are taken to be in the local database, which has its own form of
            // the statement.
            if (gblnUseSQLServer && gcnnSQLServer) {
                if (!gcnnSQLServer->Execute(
                        NullFillStatement(state.mstrCopySource, staged->name, value, true))) {
                    throw CorvaneError(QStringLiteral("clsBack"), gcnnSQLServer->LastError());
                }
            } else {
                QSqlQuery fill(gcnnLocale->Database());
                if (!fill.exec(
                        NullFillStatement(state.mstrCopySource, staged->name, value, false))) {
                    throw CorvaneError(QStringLiteral("clsBack"), fill.lastError().text());
                }
            }
        }
    } catch (const CorvaneError& e) {
        const QString text = e.source +
                             QStringLiteral(" - TransformDataToCanCopiedIntoSQLServer\r\n") +
                             e.description;
        ShowMessage(text);
        WriteLog(text + QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'), true);
        state.mblnWasAnError = true;
    }
}
