/*
 * Finds keys the local copy records as settled but the web no longer holds, and deletes those rows
 * locally so that the next run sends them again. SendAgainTheRowsTheWebLost reads the settled keys
 * in key order and cuts them into sets by length; KeysTheWebLacks has each set counted on the web
 * under WebKeysCondition, and halve narrows a short set to its missing keys. Positions in that one
 * key list tie the steps together. The web is only read, and the deletions share one local
 * transaction. The small functions beside it keep the table whose existence says a check is owed.
 */
#include "corvane/writeback/lost_web_rows.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "corvane/engine/final_states.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/web/remote_sql.h"
#include "corvane/writeback/writeback_settlement.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"
#include "platform/jet/write_transaction.h"

namespace {

// Characters of key conditions per count asked of the web.
constexpr qsizetype kCharactersPerCount = 60000;

// Whether the keys [from, to) of the web hold every one of them; false with the missing
// ones appended, each found alone.
bool halve(qsizetype from, qsizetype to,
           const std::function<std::optional<qint64>(qsizetype, qsizetype)>& count,
           QList<qsizetype>& missing) {
    // No value means the count could not be had, which is not the same as 0 rows: the false
    // travels up through every level and ends the search. With key 5 missing of [0, 8), the count
    // is 7, then [0, 4) is full, [4, 8) gives 3, [4, 6) gives 1, [4, 5) is full, [5, 6) gives 0
    // and [6, 8) is full: seven counts name one key.
    const std::optional<qint64> held = count(from, to);
    if (!held) {
        return false;
    }
    if (*held >= to - from) {
        return true;
    }
    // A count of 0 proves the whole set missing, so it is listed without asking for its keys one
    // by one.
    if (to - from == 1 || *held == 0) {
        for (qsizetype k = from; k < to; ++k) {
            missing.append(k);
        }
        return true;
    }
    const qsizetype middle = from + (to - from) / 2;
    // The left half goes first, so `missing` stays in ascending order, and a failed left half
    // spares the web the counts of the right one.
    return halve(from, middle, count, missing) && halve(middle, to, count, missing);
}

struct LocalKey {
    QVariantList values;   // the key columns' values, in the order of the key columns
    QStringList literals;  // the same as the web's statement spells them
    QString named;         // "k = value;" for the log
};

}  // namespace

bool TookAChangeOfAnUnknownKey(const QList<WebRow>& applied) {
    return std::any_of(applied.begin(), applied.end(), [](const WebRow& row) {
        // `localCopyHeld` is what KeyIdentity::matchToLocalCopy sets, so the rows must have been
        // through it before this test means anything.
        return row.status == QLatin1String("U") && !row.localCopyHeld && !row.deletionStands;
    });
}

QString LostWebRowsCheckTable(const QString& syncId) {
    return QStringLiteral("SyncVerificaWeb_") + syncId;
}

QString NoteLostWebRowsCheck(const QString& syncId) {
    // A note left by a stopped run may still be there: IF NOT EXISTS lets it stand instead of
    // failing the transaction that notes it again.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS main.[") + LostWebRowsCheckTable(syncId) +
           QStringLiteral("] (Owed INTEGER)");
}

bool LostWebRowsCheckOwed(const QSqlDatabase& store, const QString& syncId) {
    return platform::jet::tableExists(store, LostWebRowsCheckTable(syncId));
}

bool ForgetLostWebRowsCheck(const QSqlDatabase& store, const QString& syncId, QString* error) {
    QSqlQuery q(store);
    // Forgetting a note that was never made succeeds too.
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS main.[") + LostWebRowsCheckTable(syncId) +
                QLatin1Char(']'))) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

// Keys (1, 2), (1, 3), (2, 5) on columns A, B give "(A = 1 AND B IN (2, 3)) OR (A = 2 AND B IN
// (5))". Only neighbours are grouped, so keys out of order still give a right condition, but a
// longer one. `columns` and `keys` must not be empty; KeysTheWebLacks keeps to this by skipping
// empty sets.
QString WebKeysCondition(const QStringList& columns, const QList<QStringList>& keys) {
    const qsizetype last = columns.size() - 1;
    QStringList runs;
    for (qsizetype k = 0; k < keys.size();) {
        // On a one-column key this is empty for every key, so they all fall into a single run and
        // a single IN list.
        const QStringList leading = keys[k].mid(0, last);
        QStringList values;
        for (; k < keys.size() && keys[k].mid(0, last) == leading; ++k) {
            values.append(keys[k].value(last));
        }
        QStringList terms;
        for (qsizetype c = 0; c < last; ++c) {
            terms.append(columns[c] + QStringLiteral(" = ") + leading[c]);
        }
        terms.append(columns[last] + QStringLiteral(" IN (") + values.join(QStringLiteral(", ")) +
                     QLatin1Char(')'));
        runs.append(terms.join(QStringLiteral(" AND ")));
    }
    if (runs.size() == 1) {
        return runs.front();
    }
    return QLatin1Char('(') + runs.join(QStringLiteral(") OR (")) + QLatin1Char(')');
}

std::optional<QList<qsizetype>> KeysTheWebLacks(
    const QList<qsizetype>& limits,
    const std::function<std::optional<qint64>(qsizetype from, qsizetype to)>& count) {
    QList<qsizetype> missing;
    qsizetype from = 0;
    for (const qsizetype to : limits) {
        // An empty set is passed over: with no keys at all the limits are just 0, and when the
        // last of 3 keys fills a set they are 3 and 3.
        if (to > from && !halve(from, to, count, missing)) {
            return std::nullopt;
        }
        from = to;
    }
    return missing;
}

QString SendAgainTheRowsTheWebLost(const Specifica& sync, const QList<WriteBackColumn>& columns) {
    const QString local = QLatin1Char('[') + sync.ID_Specifica() + QLatin1Char(']');
    const QString webTable = sync.AliasSync().isEmpty() ? sync.ID_Specifica() : sync.AliasSync();
    if (sync.IsEBussines() || sync.IsZIDuru() > 0 || !gcnnLocale ||
        webTable.compare(QLatin1String("zk_contacts"), Qt::CaseInsensitive) == 0 ||
        webrows::reachesStore(QStringLiteral("SELECT * FROM ") + local)) {
        return {};
    }
    QStringList keyNames;
    QStringList webKeyNames;
    QList<const WriteBackColumn*> keyColumns;
    for (const WriteBackColumn& c : columns) {
        if (c.isKey) {
            keyNames.append(QLatin1Char('[') + c.webName + QLatin1Char(']'));
            webKeyNames.append(webName(c.webName));
            // These point into the caller's `columns`, which must stay unchanged until this
            // function returns.
            keyColumns.append(&c);
        }
    }
    if (keyColumns.isEmpty()) {
        return {};
    }
    QSqlDatabase store = gcnnLocale->Database();
    QList<LocalKey> keys;
    {
        // The query lives only in this block, so no read cursor stays open on the store during the
        // web's counts and the transaction that follows.
        QSqlQuery read(store);
        read.setForwardOnly(true);
        // In key order, so that the keys of a longer key that share their first columns
        // come together, in one IN list.
        if (!read.exec(QStringLiteral("SELECT ") + keyNames.join(QStringLiteral(", ")) +
                       QStringLiteral(" FROM ") + local +
                       QStringLiteral(" WHERE SyncStatus = 'S' ORDER BY ") +
                       keyNames.join(QStringLiteral(", ")))) {
            return read.lastError().text();
        }
        while (read.next()) {
            LocalKey key;
            for (int k = 0; k < keyColumns.size(); ++k) {
                const QVariant value = read.value(k);
                // The value is kept beside its literal because the two sides are asked
                // differently: the web gets the literal in its statement, the local DELETE binds
                // the value as it was read.
                key.values.append(value);
                key.literals.append(webKeyLiteral(value, keyColumns[k]->type));
                key.named += keyColumns[k]->webName + QStringLiteral(" = ") +
                             (value.isNull() ? QStringLiteral("Null") : value.toString()) +
                             QLatin1Char(';');
            }
            keys.append(key);
        }
    }
    QList<qsizetype> limits;
    qsizetype characters = 0;
    for (qsizetype k = 0; k < keys.size(); ++k) {
        for (const QString& literal : keys[k].literals) {
            // The 2 stands for the comma and blank that separate the values of an IN list; column
            // names are not counted.
            characters += literal.size() + 2;
        }
        // The key that reaches the bound still belongs to the set it closes, so a set may run over
        // by up to one key's length.
        if (characters >= kCharactersPerCount) {
            limits.append(k + 1);
            characters = 0;
        }
    }
    limits.append(keys.size());
    const QString head =
        QStringLiteral("SELECT 1 FROM ") + webName(webTable) + QStringLiteral(" WHERE ");
    QString failure;
    const auto count = [&](qsizetype from, qsizetype to) -> std::optional<qint64> {
        QList<QStringList> asked;
        for (qsizetype k = from; k < to; ++k) {
            asked.append(keys[k].literals);
        }
        std::optional<qint64> rows;
        QString err;
        if (corvane::web::RunRemoteSql(head + WebKeysCondition(webKeyNames, asked), err, -1,
                                       &rows) != corvane::web::RemoteSqlEnd::Succeeded) {
            // An empty text returned from here would read as success, so a failure that brings no
            // message is given one.
            failure = err.isEmpty() ? QStringLiteral("the request was stopped") : err;
            return std::nullopt;
        }
        return rows;  // a site that does not say how many rows it read tells nothing
    };
    const std::optional<QList<qsizetype>> missing = KeysTheWebLacks(limits, count);
    if (!missing) {
        return failure;
    }
    if (missing->isEmpty()) {
        return {};
    }
    // The rows leave the local copy with what the run kept of its rows before it: a run
    // stopped later must not put them back.
    QSqlError begun;
    if (!platform::jet::beginWriteTransaction(store, &begun)) {
        return begun.text();
    }
    QStringList terms;
    for (const QString& name : keyNames) {
        terms.append(name + QStringLiteral(" = ?"));
    }
    // The status is tested again at the deletion, so a row no longer settled since the keys were
    // read stays.
    const QString remove = QStringLiteral("DELETE FROM ") + local + QStringLiteral(" WHERE ") +
                           terms.join(QStringLiteral(" AND ")) +
                           QStringLiteral(" AND SyncStatus = 'S'");
    QStringList named;
    for (const qsizetype k : *missing) {
        QSqlQuery q(store);
        q.prepare(remove);
        for (const QVariant& value : keys[k].values) {
            q.addBindValue(value);
        }
        if (!q.exec()) {
            // The message is copied before the rollback, and the rollback also restores the rows
            // deleted earlier in this loop.
            const QString error = q.lastError().text();
            store.rollback();
            return error;
        }
        named.append(keys[k].named);
    }
    if (QString error; !ForgetRowsBeforeRun(store, sync.ID_Specifica(), &error)) {
        store.rollback();
        return error;
    }
    if (!store.commit()) {
        return store.lastError().text();
    }
    // Logged only after the commit, so a check that was rolled back names no row as gone.
    WriteLeftOutRows(TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                                     QStringLiteral("strpersialweb"),
                                     QStringLiteral("Record che il WEB non ha più (la chiave "
                                                    "modificata sul WEB?): la fonte li tiene e "
                                                    "la prossima sincronizzazione li invia di "
                                                    "nuovo al WEB:")),
                     named);
    return {};
}
