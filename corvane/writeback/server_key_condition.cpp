/*
 * Builds the SQL text that pairs source rows with web rows by primary key, and marks the web rows
 * that a server check rejected. RetrivePKeysCondition picks where the key comes from by looking at
 * the connection string, gathers pairs of source name and web name, and hands them to
 * KeyCondition. Failures on the way there travel as CorvaneError and are reported at that one
 * place. LogUnsynchronizedRowsSQL works on a session its caller has opened, and leaves its outcome
 * in the shared state: the flag for rows left behind and the list of marks.
 */
#include "corvane/writeback/server_key_condition.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/writeback/query_table.h"
#include "corvane/writeback/server_catalog_queries.h"
#include "corvane/writeback/server_messages.h"
#include "platform/ado/connection.h"
#include "platform/ado/provider_mapping.h"
#include "platform/jet/catalog.h"

// Each pair gives one equality, the first name on the side of alias1. The pairs (Id, WebId) and
// (Zone, Zone) with aliases S and T give S.[Id] = T.[WebId] AND S.[Zone] = T.[Zone]. Only the
// column names get brackets here; an alias that needs them must arrive with them.
QString KeyCondition(const QList<QPair<QString, QString>>& terms, const QString& alias1,
                     const QString& alias2) {
    QString condition;
    for (const auto& [first, second] : terms) {
        if (!condition.trimmed().isEmpty()) {
            condition += QStringLiteral(" AND ");
        }
        condition += alias1 + QStringLiteral(".[") + first + QStringLiteral("] = ") + alias2 +
                     QStringLiteral(".[") + second + QLatin1Char(']');
    }
    return condition;
}

QString ServerTableOfQuery(const QString& query) {
    const QString code = QueryWithoutCommentsOrTexts(query).value_or(QString());
    const qsizetype at = code.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive);
    if (at < 0) {
        return {};
    }
    // Skips the four letters and the one character after them; trimming takes further blanks. From
    // "Select * from Orders where Id = 1" this leaves "Orders where Id = 1", and the cut at the
    // next blank leaves "Orders".
    QString name = code.mid(at + 5).trimmed();
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    return blank < 0 ? name : name.left(blank).trimmed();
}

namespace {

using Terms = QList<QPair<QString, QString>>;

// Asks the Jet source itself for its key, over a connection local to this call. A failed open or a
// table that cannot be described throws, so an empty list from here means that no key column
// qualified.
Terms jetKeyTerms(const ServerSync& sync, const ServerWriteBackState& state) {
    platform::ado::Connection source;
    if (!source.Open(state.mstrConnection, state.mstrUser, state.mstrPassword)) {
        throw CorvaneError(QStringLiteral("clsBack"), source.LastError());
    }
    QString error;
    const QString table = GetBareTableFromQuery(sync.query);
    const auto described = platform::jet::describeTable(source.Database(), table, &error);
    if (!described) {
        throw CorvaneError(QStringLiteral("clsBack"), error);
    }
    QList<platform::jet::Column> keys;
    for (const platform::jet::Column& c : described->columns) {
        if (c.primaryKeyPosition > 0) {
            keys.append(c);
        }
    }
    // The condition must not depend on the order in which the catalog lists the columns: B at key
    // position 2 and A at position 1 come out as A, then B.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return a.primaryKeyPosition < b.primaryKeyPosition;
    });
    Terms terms;
    for (const platform::jet::Column& c : keys) {
        if (!sync.hasDefault(c.name)) {
            terms.append({c.name, sync.webOf(c.name)});
        }
    }
    return terms;
}

// Reads the key on a fresh session from the factory, not on one the caller may hold. Both the
// server's rows and the fallback yield the source name first and the web name second, as
// jetKeyTerms does.
Terms serverKeyTerms(const ServerSync& sync, const ServerWriteBackState& state,
                     const ServerSessionFactory& sessions) {
    const std::unique_ptr<ServerSession> session = sessions();
    QString error;
    if (!session->open(state.mstrConnection, state.mstrUser, state.mstrPassword, &error)) {
        throw CorvaneError(QStringLiteral("clsBack"), error);
    }
    QList<ServerRow> rows;
    if (!session->query(ServerKeyQuery(ServerTableOfQuery(sync.query), KeyQueryForm::KeyCondition),
                        &rows, &error)) {
        throw CorvaneError(QStringLiteral("clsBack"), error);
    }
    Terms terms;
    // The fallback below runs only when the catalog query returns no row at all. Once there are
    // rows, their answer stands, even if defaults leave no term.
    if (!rows.isEmpty()) {
        for (const ServerRow& row : rows) {
            const QString name = row.value(QStringLiteral("name")).toString();
            if (!row.value(QStringLiteral("Primaria")).isNull() && !sync.hasDefault(name)) {
                terms.append({name, sync.webOf(name)});
            }
        }
        return terms;
    }
    // The server names no key for that table: the local copy's key stands in.
    for (const LocalCopyColumn& c : sync.keyColumns()) {
        // SyncStatus holds the copy's change mark, not data of the source row, so it must not
        // enter the join.
        if (c.name.toLower() == QLatin1String("syncstatus")) {
            continue;
        }
        // The copy gives the web name, so the lookup runs the other way here; the default test
        // still goes by the source name, as in the loop above.
        const QString source = sync.sourceOf(c.name);
        if (!sync.hasDefault(source)) {
            terms.append({source, c.name});
        }
    }
    return terms;
}

}  // namespace

QString RetrivePKeysCondition(const ServerSync& sync, ServerWriteBackState& state,
                              const QString& alias1, const QString& alias2,
                              const ServerSessionFactory& sessions) {
    try {
        // Works on a copy, so the state keeps its own connection string for the sessions opened
        // with it. The Jet test below looks for the provider text without blanks around the equals
        // sign.
        QString connection = state.mstrConnection;
        CompactEquals(connection);
        const platform::ado::ProviderFamily family =
            platform::ado::providerFamily(platform::ado::ConnectionString::parse(connection));
        if (connection.contains(QLatin1String("Provider=Microsoft.Jet.OLEDB.4"),
                                Qt::CaseInsensitive)) {
            return KeyCondition(jetKeyTerms(sync, state), alias1, alias2);
        }
        // Every provider that opens a server of this kind (SQLOLEDB, and its successors).
        if (family == platform::ado::ProviderFamily::SqlServer) {
            return KeyCondition(serverKeyTerms(sync, state, sessions), alias1, alias2);
        }
        return {};
    } catch (const CorvaneError& e) {
        ShowMessage(e.source + QStringLiteral(" - ") + e.description + QStringLiteral(" (") +
                    QString::number(e.number) + QLatin1Char(')'));
        WriteLog(ErrorLine(e.source, QStringLiteral("clsBack: RetrivePKeysCondition:"),
                           e.description, e.number));
        // An empty condition alone does not tell a failure from a key without usable columns; this
        // flag does.
        state.mblnWasAnError = true;
        return {};
    }
}

QString RetrivePKeysConditionAcces(const ServerSync& sync, const QString& alias1,
                                   const QString& alias2) {
    // Both sides carry the local copy's column names, so nothing is translated and neither the
    // source nor a session is needed.
    Terms terms;
    for (const LocalCopyColumn& c : sync.keyColumns()) {
        if (!sync.hasDefault(c.name)) {
            terms.append({c.name, c.name});
        }
    }
    return KeyCondition(terms, alias1, alias2);
}

namespace {

// A value of a rejected row as the local copy stores it: dates as their sortable text.
QVariant asStored(const QVariant& value) {
    // 5 March 2024, 14:07:09 becomes "2024-03-05 14:07:09". Bound as a date instead, the value
    // might not equal the stored text and the mark would miss its row. Fractions of a second are
    // dropped.
    if (value.metaType().id() == QMetaType::QDateTime) {
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return value;
}

}  // namespace

// Values are bound by position, so mark.values must follow the order of the question marks in
// mark.sql. An update that matches no row still counts as success.
bool MarkRejectedRow(const RejectedRowMark& mark, QString* error) {
    QSqlQuery query(gcnnLocale->Database());
    query.prepare(mark.sql);
    for (const QVariant& v : mark.values) {
        query.addBindValue(v);
    }
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool LogUnsynchronizedRowsSQL(const ServerSync& sync, ServerWriteBackState& state,
                              const QString& table, ServerSession& session,
                              const QList<ServerRow>& rejected) {
    // Set before anything can fail: the rows stay behind even if logging or marking them breaks
    // off.
    state.mblnRowsNotSynchronized = true;
    try {
        QList<ServerRow> keyRows;
        QString error;
        if (!session.query(ServerKeyQuery(table, KeyQueryForm::RejectedRows), &keyRows, &error)) {
            throw CorvaneError(QStringLiteral("clsBack"), error);
        }
        QStringList keys;
        for (const ServerRow& row : keyRows) {
            // A Null reads as 0 here, so such a column is not taken into the key.
            if (row.value(QStringLiteral("Primara")).toInt() > 0) {
                keys.append(row.value(QStringLiteral("name")).toString());
            }
        }
        if (keys.isEmpty()) {
            // Without a key on the server no row can be told from another: the local copy
            // would be marked wholesale. Nothing is marked; the failure is reported.
            throw CorvaneError(QStringLiteral("clsBack"),
                               QStringLiteral("The table ") + table +
                                   QStringLiteral(" has no primary key on the server."));
        }
        for (const ServerRow& row : rejected) {
            QString line;
            QStringList terms;
            QVariantList values;
            for (const QString& key : keys) {
                const QString web = sync.webOf(key);
                const QVariant value = row.value(web);
                line += web + QStringLiteral(" = ") + value.toString() + QLatin1Char('\t');
                // In SQL nothing equals Null, so a Null key value needs IS NULL and binds no
                // value; that keeps placeholders and values in step. Id 5 with a Null Zone gives
                // [Id] = ? AND [Zone] IS NULL with the single value 5.
                if (value.isNull()) {
                    terms.append(QLatin1Char('[') + web + QStringLiteral("] IS NULL"));
                } else {
                    terms.append(QLatin1Char('[') + web + QStringLiteral("] = ?"));
                    values.append(asStored(value));
                }
            }
            // Logged ahead of the update, so a row whose mark fails is still in the log.
            WriteLog(line, true);
            const RejectedRowMark mark{QStringLiteral("Update [") + sync.id +
                                           QStringLiteral("] Set SyncStatus = 'W' where ") +
                                           terms.join(QStringLiteral(" AND ")),
                                       values};
            QString error;
            if (!MarkRejectedRow(mark, &error)) {
                throw CorvaneError(QStringLiteral("clsBack"), error);
            }
            // Only marks that were carried out are kept. A failure further on leaves the earlier
            // ones in place and listed here.
            state.rejectedMarks.append(mark);
        }
        WriteLog(clsbackText("strmsg12", QStringLiteral("I record he non possono essere "
                                                        "sincronizzati indietro sul server sono "
                                                        "(solo campi che compongo la chiave "
                                                        "primaria):")),
                 true);
        return true;
    } catch (const CorvaneError& e) {
        ShowMessage(e.source + QStringLiteral(" - ") + e.description);
        WriteLog(ErrorLine(e.source, QStringLiteral("LogUnsynchronizedRowsSQL:"), e.description,
                           e.number));
        return false;
    }
}
