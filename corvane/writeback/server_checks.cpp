/*
 * Tests the added and changed web rows in the work table against the rules of the source table and
 * takes out those that break one. Both checks follow the same path: read the rules from the
 * catalog, turn each into a condition over the work table's web column names, select the offending
 * rows, report and mark them, then delete them with the same condition. A row deleted for one rule
 * is no longer there for the next, so it is reported once, under the first rule it breaks.
 * Failures inside the helpers become exceptions, which each check catches at its end.
 */
#include "corvane/writeback/server_checks.h"

#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/writeback/server_catalog_queries.h"
#include "corvane/writeback/server_key_condition.h"
#include "corvane/writeback/server_messages.h"

namespace {

// The caller owns the session it gets. A failed opening is thrown with the session's own error
// text, so the checks need no test of their own.
std::unique_ptr<ServerSession> openCheckSession(const ServerWriteBackState& state,
                                                const ServerSessionFactory& sessions) {
    std::unique_ptr<ServerSession> session = sessions();
    QString error;
    if (!session->open(state.mstrConnection, state.mstrUser, state.mstrPassword, &error)) {
        throw CorvaneError(QStringLiteral("clsBack"), error);
    }
    return session;
}

// A refused query is thrown, not returned as an empty list, because the checks read an empty list
// as "nothing found".
QList<ServerRow> rowsOf(ServerSession& session, const QString& sql) {
    QList<ServerRow> rows;
    QString error;
    if (!session.query(sql, &rows, &error)) {
        throw CorvaneError(QStringLiteral("clsBack"), error);
    }
    return rows;
}

qint64 executeCounting(ServerSession& session, const QString& sql) {
    qint64 affected = 0;
    QString error;
    if (!session.execute(sql, &affected, &error)) {
        throw CorvaneError(QStringLiteral("clsBack"), error);
    }
    return affected;
}

}  // namespace

QString CheckForConstraints(const ServerSync& sync, ServerWriteBackState& state,
                            const ServerSessionFactory& sessions) {
    QString report;
    try {
        const std::unique_ptr<ServerSession> session = openCheckSession(state, sessions);
        const QList<ServerRow> constraints =
            rowsOf(*session, CheckConstraintQuery(state.strTableName));
        int number = 0;
        for (const ServerRow& constraint : constraints) {
            const QString text = constraint.value(QStringLiteral("text")).toString();
            // The constraint's text names source columns in brackets, while the work table has web
            // names, so each name is translated. With Qty mapped to F3, ([Qty]>(0)) becomes
            // ([F3]>(0)). Columns filled with a default are left as they are. The original text is
            // kept for the report and for the search, so a web name just put in is not taken for a
            // column of the constraint.
            QString condition = text;
            bool found = false;
            for (const auto& pair : sync.webToSource) {
                const QString& source = pair.second;
                const QString bracketed = QLatin1Char('[') + source + QLatin1Char(']');
                if (sync.hasDefault(source) || !text.contains(bracketed, Qt::CaseInsensitive)) {
                    continue;
                }
                found = true;
                condition.replace(bracketed,
                                  QLatin1Char('[') + sync.webOf(source) + QLatin1Char(']'));
            }
            // NOT binds tighter than And, so the status test added below stays outside the
            // negation as long as the constraint's text has its own outer parentheses, as SQL
            // Server stores it. A row whose condition comes out unknown because of a Null is not
            // selected, which agrees with the server: a check constraint accepts it.
            const QString where = found ? QStringLiteral(" Select * from ") + state.TMP_TMP +
                                              QStringLiteral(" where  NOT ") + condition
                                        : QStringLiteral(" Select * from [") + state.TMP_TMP +
                                              QStringLiteral("] where  NOT ") + text;
            const QString onlyWritten = QStringLiteral(" And SyncStatus In ('A','U')");
            QList<ServerRow> broken;
            QString refused;
            // The session is called directly because rowsOf would throw and end the whole check;
            // here a refusal passes over this one constraint.
            if (!session->query(where + onlyWritten, &broken, &refused)) {
                continue;  // a constraint over columns the work table lacks is no finding
            }
            if (broken.isEmpty()) {
                continue;
            }
            // The number grows only when there is a finding, so the items run 1, 2, 3 whatever
            // constraints were passed over.
            AddReportItem(report, ++number,
                          QString::number(broken.size()) +
                              clsbackText("strmsg2", QStringLiteral(" record non hanno ")) +
                              QLatin1Char(' ') + text);
            // Marking comes before the delete: an error thrown while marking leaves these rows in
            // the work table.
            LogUnsynchronizedRowsSQL(sync, state, state.strTableName, *session, broken);
            // Only the rows reported and marked leave the work table: a web deletion goes
            // on whatever its values.
            const QString table =
                found ? state.TMP_TMP : QLatin1Char('[') + state.TMP_TMP + QLatin1Char(']');
            executeCounting(*session, QStringLiteral("Delete  from ") + table +
                                          QStringLiteral(" where  NOT ") +
                                          (found ? condition : text) + onlyWritten);
        }
        return report;
    } catch (const CorvaneError& e) {
        ShowMessage(e.source + QStringLiteral(" - CheckForConstraints\r\n") + e.description);
        WriteLog(e.source + QStringLiteral(" - CheckForConstraints\r\n") + e.description +
                     QStringLiteral(" (") + QString::number(e.number) + QLatin1Char(')'),
                 true);
        // The flag tells the empty report of a failure from that of a check that found nothing.
        state.mblnWasAnError = true;
        return {};
    }
}

QString CheckSQLForeignKeys(const ServerSync& sync, ServerWriteBackState& state,
                            const ServerSessionFactory& sessions) {
    QString report;
    try {
        const std::unique_ptr<ServerSession> session = openCheckSession(state, sessions);
        const QList<ServerRow> pairs = rowsOf(*session, ForeignKeyQuery(state.strTableName));
        int number = 0;
        for (const ServerRow& pair : pairs) {
            const QString column = pair.value(QStringLiteral("colPadre")).toString();
            // A column the sync fills with a default is not compared.
            if (sync.hasDefault(column)) {
                continue;
            }
            const QString web = sync.webOf(column);
            const QString parent = pair.value(QStringLiteral("oFigli")).toString();
            const QString parentColumn = pair.value(QStringLiteral("colFigli")).toString();
            // For web column F2 and parent Clienti with column Id this gives "[F2] not in ( Select
            // [Id] from [Clienti])". The selection and the delete share it, so both work on the
            // same rows.
            const QString missing = QLatin1Char('[') + web + QStringLiteral("] not in (") +
                                    QStringLiteral(" Select [") + parentColumn +
                                    QStringLiteral("] from [") + parent + QStringLiteral("])");
            // A foreign key accepts Null, and the test for it must be explicit: with an empty
            // parent table "not in" is true even for a Null.
            const QString selection = QStringLiteral("Select * ") + QStringLiteral(" from [") +
                                      state.TMP_TMP +
                                      QStringLiteral("] where SyncStatus In ('A','U') AND [") +
                                      web + QStringLiteral("] Is Not Null AND ") + missing;
            const QList<ServerRow> orphans = rowsOf(*session, selection);
            if (orphans.isEmpty()) {
                continue;
            }
            AddReportItem(report, ++number,
                          QString::number(orphans.size()) +
                              clsbackText("strmsg8", QStringLiteral(" record non si trovano "
                                                                    "nella tabella relazionale")) +
                              QLatin1Char(' ') + column + QLatin1Char(' '));
            LogUnsynchronizedRowsSQL(sync, state, state.strTableName, *session, orphans);
            // The rows selected, and no other: Nulls and deletions stay.
            const qint64 removed = executeCounting(
                *session, QStringLiteral("Delete  from [") + state.TMP_TMP +
                              QStringLiteral("] where SyncStatus In ('A','U') AND [") + web +
                              QStringLiteral("] Is Not Null AND ") + missing);
            // Rows were selected a moment ago, so a delete that removes none is told to the user
            // and logged. It is not treated as a failure: the error flag stays as it was and the
            // loop goes on to the next pair.
            if (removed == 0) {
                const QString text = clsbackText(
                    "strmsg9", QStringLiteral("Impossibile cancellare i record dalla tabella "
                                              "temporanea che non vengono aggiornati/aggiunti"));
                ShowMessage(QStringLiteral("CheckSQLForeignKeys:") + text);
                WriteLog(text);
            }
        }
        return report;
    } catch (const CorvaneError& e) {
        ShowMessage(e.source + QStringLiteral(" - CheckSQLForeignKeys:") + e.description);
        WriteLog(
            ErrorLine(e.source, QStringLiteral("CheckSQLForeignKeys:"), e.description, e.number),
            true);
        state.mblnWasAnError = true;
        return {};
    }
}
