/*
 * Takes out of the list of rows to send the source changes whose key is that of a web row with an
 * unread mark. LetSourceChangesWait() leads: UnreadKeyValuesOf() reads typed keys from the noted
 * lines, fillUnreadKeys() stores them in a temporary table under their line's index, and the
 * statements of unreadKeyStatements() join that table with the list, first to learn which lines
 * are met, then to delete the list's rows. Statements and values must have the key columns in the
 * same order. Failures travel as exceptions and leave as the returned text, which is empty on
 * success.
 */
#include "corvane/engine/waiting_source_changes.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/engine/list_builders.h"
#include "corvane/engine/remote_download.h"
#include "corvane/engine/text_layout.h"
#include "corvane/engine/unread_web_marks.h"
#include "corvane/engine/web_key_sql.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/web_key_collation.h"
#include "platform/jet/write_transaction.h"

namespace {

// Lets the helpers stop at the first failed statement; LetSourceChangesWait() catches it and
// returns its text.
struct WaitFailure {
    QString text;
};

void waitExec(QSqlQuery& query, const QString& statement) {
    if (!query.exec(statement)) {
        throw WaitFailure{query.lastError().text() + QStringLiteral("\r\n") + statement};
    }
}

// U's rows, one for each of `unread`'s rows, in one transaction.
void fillUnreadKeys(const QSqlDatabase& store, const UnreadKeyStatements& s,
                    const UnreadKeyValues& keys) {
    // The copy is a handle on the same connection; it is needed because the transaction calls are
    // not const.
    QSqlDatabase db = store;
    if (QSqlError error; !platform::jet::beginWriteTransaction(db, &error)) {
        throw WaitFailure{error.text()};
    }
    try {
        QSqlQuery query(db);
        // The first of these statements drops the table, so one left behind by a call that failed
        // midway does not make the CREATE fail.
        for (const QString& statement : s.create) {
            waitExec(query, statement);
        }
        if (!query.prepare(s.insert)) {
            throw WaitFailure{query.lastError().text() + QStringLiteral("\r\n") + s.insert};
        }
        for (qsizetype n = 0; n < keys.rows.size(); ++n) {
            // n is the line's index in the noted rows, counted from 0; the waiting query gives it
            // back and it then indexes the flags. Key k follows at position k + 1.
            query.bindValue(0, n);
            for (qsizetype k = 0; k < keys.columns.size(); ++k) {
                const QVariant& value = keys.rows[n][k];
                // Text keys are stored folded because the join compares them with the web key term
                // of the local column and not with the plain column. Keys of other types are bound
                // as read.
                query.bindValue(static_cast<int>(k + 1),
                                isTextType(keys.columns[k].type)
                                    ? QVariant(WebKeyFold(value.toString()))
                                    : value);
            }
            if (!query.exec()) {
                throw WaitFailure{query.lastError().text() + QStringLiteral("\r\n") + s.insert};
            }
        }
    } catch (...) {
        // Without the rollback a failure would leave the transaction open on the run's own
        // connection.
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        throw WaitFailure{db.lastError().text()};
    }
}

}  // namespace

UnreadKeyValues UnreadKeyValuesOf(const SyncSettings& local, const QString& pattern,
                                  const UnreadWebMarks& unread) {
    const QList<SyncColumn> columns = columnsWithoutStatus(local.Tabella);
    const QStringList keys = local.primaryKeyColumns();
    QList<bool> isKey;
    for (const SyncColumn& c : columns) {
        isKey.append(keys.contains(c.name, Qt::CaseInsensitive));
    }
    // Each key's field in the download's line, in key order.
    UnreadKeyValues values;
    QList<qsizetype> keyField;
    // The outer loop goes over the key names, not the columns: keys (B, A) with columns (A, B)
    // give keyField 1, 0. Value i of each row then belongs to column ki of the temporary table.
    for (const QString& k : keys) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].name.compare(k, Qt::CaseInsensitive) == 0) {
                keyField.append(i);
                values.columns.append(columns[i]);
            }
        }
    }
    FetchedRow row;
    for (const QList<std::optional<QString>>& line : unread.keyLines()) {
        // Lines are numbered from 1 here, unlike the index n stored with the keys.
        readFetchedRow(columns, isKey, line, pattern, values.rows.size() + 1, row);
        QVariantList key;
        for (const qsizetype field : keyField) {
            // row.values has a place before the first column, so column i stands at i + 1.
            key.append(row.values[field + 1]);
        }
        values.rows.append(key);
    }
    return values;
}

UnreadKeyStatements unreadKeyStatements(const QString& t, const QString& unsent,
                                        const QString& workName, const QStringList& keyNames,
                                        const QList<bool>& textKey) {
    const QString u = bracketName(workName + QStringLiteral("_UNREAD"));
    QStringList columns{QStringLiteral("n")};
    QStringList marks{QStringLiteral("?")};
    QStringList same;
    // The table's own columns are called k0, k1 and so on, which need no quoting whatever the keys
    // are called. The names in keyNames go into the SQL as given, so they must arrive ready for
    // use there. For a text key the condition compares k0 with the web key term of the local
    // column, else with the column itself.
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        const QString k = QStringLiteral("k") + QString::number(i);
        columns.append(k);
        marks.append(QStringLiteral("?"));
        const QString local = t + QLatin1Char('.') + keyNames[i];
        same.append(u + QLatin1Char('.') + k + QStringLiteral(" = ") +
                    (textKey.value(i) ? webKeyTerm(local) : local));
    }
    UnreadKeyStatements s;
    s.drop = QStringLiteral("DROP TABLE IF EXISTS ") + u;
    s.create = {s.drop, QStringLiteral("CREATE TEMP TABLE ") + u + QStringLiteral(" (") +
                            columns.join(QStringLiteral(", ")) + QLatin1Char(')')};
    s.insert = QStringLiteral("INSERT INTO ") + u + QStringLiteral(" VALUES (") +
               marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    // The list of rows to send is usually short, U always is: each listed row is met with U
    // through the index the store makes for the join.
    const QString met = QStringLiteral(" FROM ") + unsent + QStringLiteral(" CROSS JOIN ") + t +
                        QStringLiteral(" ON ") + t + QStringLiteral(".rowid = ") + unsent +
                        QStringLiteral(".tid CROSS JOIN ") + u + QStringLiteral(" ON ") +
                        same.join(QStringLiteral(" AND "));
    // DISTINCT gives each noted line once, even when several listed rows have its key.
    s.waiting = QStringLiteral("SELECT DISTINCT ") + u + QStringLiteral(".n") + met;
    // Uses the same join as the waiting query, so it deletes exactly the listed rows behind the
    // numbers that query returns, as long as nothing changes in between.
    s.letWait = QStringLiteral("DELETE FROM ") + unsent + QStringLiteral(" WHERE tid IN (SELECT ") +
                t + QStringLiteral(".rowid") + met + QLatin1Char(')');
    return s;
}

QString LetSourceChangesWait(const QSqlDatabase& store, const SyncSettings& local,
                             const QString& pattern, const UnreadKeyStatements& s,
                             const UnreadWebMarks& unread) {
    // With nothing noted, no table is made, the list stays whole and nothing is tallied.
    if (unread.keyLines().isEmpty()) {
        return {};
    }
    try {
        if (QString error; !ensureWebKeyFunction(store, &error)) {
            throw WaitFailure{error};
        }
        fillUnreadKeys(store, s, UnreadKeyValuesOf(local, pattern, unread));
        QSqlQuery query(store);
        query.setForwardOnly(true);
        // Must run before the delete: once the matching rows have left the list, the same join
        // finds nothing and no line would be flagged as waited for.
        waitExec(query, s.waiting);
        QList<bool> waits(unread.keyLines().size(), false);
        qint64 waiting = 0;
        while (query.next()) {
            const qsizetype n = query.value(0).toLongLong();
            if (n >= 0 && n < waits.size()) {
                waits[n] = true;
            }
            // Counts noted web rows, not source rows: two listed changes that meet the same line
            // add 1.
            ++waiting;
        }
        // Ends the read, so that the SELECT no longer holds the tables that the next statements
        // change and drop.
        query.finish();
        // The list is a table of the connection's own: a run stopped from here on has settled
        // none of these rows, and the local copy keeps each change for the next run.
        waitExec(query, s.letWait);
        waitExec(query, s.drop);
        // Log and tally come after the delete and the drop, so a failure in either does not report
        // changes as waiting.
        unread.writeLog(waits);
        TallySourceChangesWaiting(waiting);
        return {};
    } catch (const WaitFailure& failure) {
        return QStringLiteral("Corvane - SyncStepB_optimized:") + failure.text;
    } catch (const DownloadFailure& failure) {
        return QStringLiteral("Corvane - SyncStepB_optimized:") + failure.text;
    }
}
