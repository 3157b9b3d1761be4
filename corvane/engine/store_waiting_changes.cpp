/*
 * Takes out of the store's shadow table the "Loc" rows whose keys are among the unread web rows.
 * Each key row becomes one condition; the same conditions serve first in a query that tells which
 * keys have a waiting change, then in the deletion. The query has to come first, since the
 * deletion removes the very rows it reads. Failures inside travel as exceptions and leave as the
 * returned text.
 */
#include "corvane/engine/store_waiting_changes.h"

#include "corvane/engine/list_builders.h"
#include "corvane/engine/remote_download.h"
#include "corvane/engine/store_key_cleanup.h"
#include "corvane/engine/unread_web_marks.h"
#include "corvane/engine/waiting_source_changes.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/run_tally.h"
#include "platform/ado/server_session.h"

namespace {

// Carries a failure of a key value or of a store call to the one handler that builds the error
// text.
struct StoreWaitFailure {
    QString text;
};

// One condition for each of `keys`' rows: its key columns each holding the row's value.
QStringList rowConditions(const UnreadKeyValues& keys) {
    QStringList conditions;
    for (const QVariantList& row : keys.rows) {
        QStringList terms;
        for (qsizetype k = 0; k < keys.columns.size(); ++k) {
            QString why;
            const std::optional<QString> term = StoreKeyCondition(keys.columns[k], row[k], &why);
            // One value without a condition stops the whole step: leaving its term out would widen
            // the condition to rows of other keys, and the deletion would take those too.
            if (!term) {
                throw StoreWaitFailure{why};
            }
            terms.append(*term);
        }
        conditions.append(QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) +
                          QLatin1Char(')'));
    }
    return conditions;
}

}  // namespace

QString LetSourceChangesWaitOnStore(ServerSession& store, const SyncSettings& local,
                                    const QString& pattern, const UnreadWebMarks& unread) {
    if (unread.keyLines().isEmpty()) {
        return {};
    }
    // Declared outside the try so that the handler can show the statement that was running; it is
    // still empty when building the conditions fails.
    QString statement;
    try {
        const QStringList conditions = rowConditions(UnreadKeyValuesOf(local, pattern, unread));
        QStringList cases;
        // Each condition yields its own index. With two keys the query reads CASE WHEN (first)
        // THEN 0 WHEN (second) THEN 1 END, so a row of the second key comes back with n = 1 and
        // sets waits[1].
        for (qsizetype n = 0; n < conditions.size(); ++n) {
            cases.append(QStringLiteral("WHEN ") + conditions[n] + QStringLiteral(" THEN ") +
                         QString::number(n));
        }
        const QString where = QStringLiteral(" FROM ") +
                              bracketName(QStringLiteral("Sync_") + local.ID_Specifica) +
                              QStringLiteral(" WHERE SyncDove = 'Loc' AND (") +
                              conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        statement = QStringLiteral("SELECT CASE ") + cases.join(QLatin1Char(' ')) +
                    QStringLiteral(" END AS n") + where;
        QList<ServerRow> rows;
        QString error;
        if (!store.query(statement, &rows, &error)) {
            throw StoreWaitFailure{error};
        }
        QList<bool> waits(conditions.size(), false);
        qint64 waiting = 0;
        for (const ServerRow& row : rows) {
            const qsizetype n = row.value(QStringLiteral("n")).toLongLong();
            // A key counts once however many rows match it: n values 0, 1, 1 make waiting 2. The
            // range check keeps an unexpected n from indexing outside the list.
            if (n >= 0 && n < waits.size() && !waits[n]) {
                waits[n] = true;
                ++waiting;
            }
        }
        statement = QStringLiteral("DELETE") + where;
        if (!store.execute(statement, nullptr, &error)) {
            throw StoreWaitFailure{error};
        }
        // Log and tally follow the deletion, so a failed deletion reports no change as waiting.
        unread.writeLog(waits);
        TallySourceChangesWaiting(waiting);
        return {};
    } catch (const StoreWaitFailure& failure) {
        return QStringLiteral("Corvane - SyncStepB_optimized: - ") + failure.text +
               QStringLiteral(" (") + QString::number(kDefaultErrorNumber) +
               QStringLiteral(")\r\n") + statement;
    } catch (const DownloadFailure& failure) {
        return QStringLiteral("Corvane - SyncStepB_optimized: - ") + failure.text +
               QStringLiteral(" (") + QString::number(kDefaultErrorNumber) + QLatin1Char(')');
    }
}
