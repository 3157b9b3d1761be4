/*
 * Sets aside source rows whose keys are duplicates, then builds the SQL that brings one of a pair
 * back once the web has deleted the other. KeepTwinRowsAside fills a temporary table and notes the
 * sync in a set shared by the whole process; FreedTwinStatements takes that note and returns
 * statements for the caller to run; NameFreedTwins then reads their result, logs it and drops the
 * tables. The steps must use the same store connection, since temporary tables exist only there.
 * The local copy's name given to the first step must equal the syncId given to the others, because
 * it forms both the note and the table name.
 */
#include "corvane/engine/freed_twins.h"

#include <QMutex>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/unheld_texts.h"
#include "corvane/engine/web_key_sql.h"
#include "corvane/shared/run_tally.h"
#include "corvane/shared/translation.h"

namespace {

// The syncs whose run kept twins, until their exchange takes them.
struct Kept {
    // Guards syncs; every access goes through noteKept or takeKept, which hold it.
    QMutex lock;
    QSet<QString> syncs;
};

Kept& kept() {
    static Kept k;
    return k;
}

// The parameter hides the function of the same name, hence the :: in front of the call.
void noteKept(const QString& syncId, bool kept) {
    Kept& k = ::kept();
    const QMutexLocker locked(&k.lock);
    if (kept) {
        k.syncs.insert(syncId);
    } else {
        k.syncs.remove(syncId);
    }
}

// Tests and clears under one lock, so a note can be taken only once.
bool takeKept(const QString& syncId) {
    Kept& k = kept();
    const QMutexLocker locked(&k.lock);
    return k.syncs.remove(syncId);
}

// The connection's own table of the sync's twins: the exploration and the exchange of a run
// share the store's connection.
QString twinsTable(const QString& syncId) {
    return QStringLiteral("temp.") + bracketName(QStringLiteral("SyncGemelli_") + syncId);
}

QString pairsTable(const TwinExchange& x) {
    return bracketName(x.workName + QStringLiteral("_TWIN_PAIRS"));
}

QString freedTable(const TwinExchange& x) {
    return bracketName(x.workName + QStringLiteral("_FREED"));
}

// Named by position, not by key column, so the folded key stands beside the original columns that
// "*" brings into the same table.
QString foldColumn(qsizetype i) {
    return QStringLiteral("[__fold") + QString::number(i) + QLatin1Char(']');
}

}  // namespace

// Copies the rows into the twins table, removes those whose texts were noted as changed, and sets
// the note last. A failure on the way therefore leaves no note, and the exchange frees nothing
// from a half-made table.
std::optional<std::pair<QSqlError, QString>> KeepTwinRowsAside(
    const QSqlDatabase& store, const QString& table, const QStringList& keyColumns,
    const QStringList& textKeyColumns, const QString& duplicated, const QString& localCopy,
    const UnheldTextNotes* sourceTexts) {
    ForgetTwinRows(localCopy);
    if (textKeyColumns.isEmpty()) {
        return std::nullopt;  // only texts have spellings the web takes for one
    }
    const QString twins = twinsTable(localCopy);
    QStringList folds;
    for (qsizetype i = 0; i < keyColumns.size(); ++i) {
        const QString key = bracketName(keyColumns[i]);
        folds.append(
            (textKeyColumns.contains(keyColumns[i], Qt::CaseInsensitive) ? webKeyTerm(key) : key) +
            QStringLiteral(" as ") + foldColumn(i));
    }
    QSqlQuery query(store);
    query.setForwardOnly(true);
    // The new table numbers its rows afresh, so the work table's row id is saved as __wid: the
    // noted texts refer to that one, while the later statements use the new rowid.
    const QStringList statements = {
        QStringLiteral("drop table if exists ") + twins,
        QStringLiteral("create table ") + twins + QStringLiteral(" as select ") +
            folds.join(QStringLiteral(", ")) + QStringLiteral(", rowid as [__wid], * from ") +
            table + duplicated};
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            return std::make_pair(query.lastError(), statement);
        }
    }
    // The binary search needs the noted row ids in ascending order.
    if (sourceTexts != nullptr && !sourceTexts->isEmpty()) {
        // The few rows kept are looked up among the many noted, not the other way round.
        const std::vector<qint64> noted = sourceTexts->rows();
        const QString read = QStringLiteral("select rowid, [__wid] from ") + twins;
        if (!query.exec(read)) {
            return std::make_pair(query.lastError(), read);
        }
        // Collected first and deleted after the reading is finished, so the table is not changed
        // under an open select. If a pair loses a row here, it no longer has the two rows the
        // exchange asks for, and its other row is not freed either.
        QStringList changed;
        while (query.next()) {
            if (std::binary_search(noted.begin(), noted.end(), query.value(1).toLongLong())) {
                changed.append(QString::number(query.value(0).toLongLong()));
            }
        }
        query.finish();
        const QString drop = QStringLiteral("delete from ") + twins +
                             QStringLiteral(" where rowid in (") + changed.join(u',') +
                             QLatin1Char(')');
        if (!changed.isEmpty() && !query.exec(drop)) {
            return std::make_pair(query.lastError(), drop);
        }
    }
    noteKept(localCopy, true);
    return std::nullopt;
}

// Clears only the note. The table stays until the next KeepTwinRowsAside with a text key replaces
// it or the connection closes; without the note the exchange does not read it.
void ForgetTwinRows(const QString& syncId) {
    noteKept(syncId, false);
}

// The note is taken before the key types are looked at, so it is gone even when the answer is
// empty. The loop below collects conditions per key column, which are joined with AND, so that a
// key of several columns must match in all of them.
QStringList FreedTwinStatements(const TwinExchange& x) {
    if (!takeKept(x.syncId) || !x.textKey.contains(true)) {
        return {};
    }
    const QString twins = twinsTable(x.syncId);
    const QString t = x.localCopy;
    const QString pairs = pairsTable(x);
    const QString freed = freedTable(x);
    const QString and_ = QStringLiteral(" AND ");
    // Only text keys are trimmed: a text column gives rtrim(k.[c]), another one k.[c] as it is.
    auto trimmed = [&](const QString& alias, qsizetype i) {
        const QString term = alias + QLatin1Char('.') + x.keyNames[i];
        return x.textKey[i] ? QStringLiteral("rtrim(") + term + QLatin1Char(')') : term;
    };
    QStringList folds, fetchedMeets, sameTrimmed, goneLocal, keptLocal, keptRow;
    for (qsizetype i = 0; i < x.keyNames.size(); ++i) {
        const QString& k = x.keyNames[i];
        folds.append(foldColumn(i));
        // The web's deletion of the other spelling, found by its folded key.
        fetchedMeets.append(x.fetched + QLatin1Char('.') + k + QStringLiteral(" = p.") +
                            foldColumn(i));
        fetchedMeets.append(x.fetched + QStringLiteral(".__key") + QString::number(i) +
                            QStringLiteral(" = ") + trimmed(QStringLiteral("g"), i));
        // Used negated: twins that differ only by trailing blanks, such as 'AB' and 'AB ', are
        // left alone, because the web's key comes without those blanks and would match both.
        sameTrimmed.append(trimmed(QStringLiteral("k"), i) + QStringLiteral(" = ") +
                           trimmed(QStringLiteral("g"), i));
        // The local row of the deleted spelling: met by the local copy's index, then byte
        // for byte.
        const QString local = t + QLatin1Char('.') + k;
        goneLocal.append(local + QStringLiteral(" = g.") + k);
        keptRow.append(local + QStringLiteral(" = k.") + k);
        if (x.textKey[i]) {
            goneLocal.append(local + QStringLiteral(" = g.") + k +
                             QStringLiteral(" collate binary"));
            keptRow.append(local + QStringLiteral(" = k.") + k + QStringLiteral(" collate binary"));
            // Any local row of the freed spelling, trailing blanks aside, through the index: a
            // text without them sorts first among those that differ from it only by them, and
            // all of them sort before it followed by "!".
            keptLocal.append(local + QStringLiteral(" >= ") + trimmed(QStringLiteral("k"), i));
            keptLocal.append(local + QStringLiteral(" < ") + trimmed(QStringLiteral("k"), i) +
                             QStringLiteral(" || '!'"));
        }
        // Decides for every key column. For texts the range above only narrows the search: with
        // 'AB' it admits 'AB ' but also 'AB x', which this comparison rejects.
        keptLocal.append(trimmed(t, i) + QStringLiteral(" = ") + trimmed(QStringLiteral("k"), i));
    }
    QStringList overlong;
    // A Null text counts as length 0. Without ifnull the comparison would give Null, the NOT
    // around it Null as well, and the row would be dropped as if it were too long.
    for (const auto& [column, characters] : x.webTextLengths) {
        overlong.append(QStringLiteral("ifnull(length(k.") + bracketName(column) +
                        QStringLiteral("), 0) > ") + QString::number(characters));
    }
    const QString fits = overlong.isEmpty()
                             ? QString()
                             : QStringLiteral(" AND NOT (") +
                                   overlong.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    // The order matters, as each statement reads what the ones before it made. MIN and MAX give
    // both row ids of a pair, and a + b - g finds the other one: for rows 4 and 9, g = 4 gives k =
    // 9 and g = 9 gives k = 4. SQLite keeps the written order of a CROSS JOIN, so the search
    // starts from the pairs. GROUP BY k.rowid stops a row from being inserted twice. The last
    // statement looks up row ids that exist only after the insert into the local copy.
    return {QStringLiteral("DROP TABLE IF EXISTS ") + pairs,
            // The keys the source holds in exactly two spellings, both kept.
            QStringLiteral("CREATE TEMP TABLE ") + pairs + QStringLiteral(" AS SELECT ") +
                folds.join(QStringLiteral(", ")) +
                QStringLiteral(", MIN(rowid) AS a, MAX(rowid) AS b FROM ") + twins +
                QStringLiteral(" GROUP BY ") + folds.join(QStringLiteral(", ")) +
                QStringLiteral(" HAVING COUNT(*) = 2"),
            QStringLiteral("DROP TABLE IF EXISTS ") + freed,
            // g: the spelling the web deleted, its local row now marked so; k: the other one,
            // which the local copy does not hold.
            QStringLiteral("CREATE TEMP TABLE ") + freed +
                QStringLiteral(" AS SELECT k.rowid AS twid FROM ") + pairs +
                QStringLiteral(" p CROSS JOIN ") + twins +
                QStringLiteral(" g ON g.rowid IN (p.a, p.b) CROSS JOIN ") + twins +
                QStringLiteral(" k ON k.rowid = p.a + p.b - g.rowid CROSS JOIN ") + x.fetched +
                QStringLiteral(" ON ") + fetchedMeets.join(and_) + QStringLiteral(" WHERE ") +
                x.fetched + QStringLiteral(".gone = 1 AND NOT (") + sameTrimmed.join(and_) +
                QStringLiteral(") AND EXISTS (SELECT 1 FROM ") + t + QStringLiteral(" WHERE ") +
                goneLocal.join(and_) + and_ + t +
                QStringLiteral(".SyncStatus = 'R') AND NOT EXISTS (SELECT 1 FROM ") + t +
                QStringLiteral(" WHERE ") + keptLocal.join(and_) + QLatin1Char(')') + fits +
                QStringLiteral(" GROUP BY k.rowid"),
            QStringLiteral("INSERT INTO ") + t + QStringLiteral(" (SyncStatus, ") + x.fieldList +
                QStringLiteral(") SELECT 'A', ") + x.fieldList + QStringLiteral(" FROM ") + twins +
                QStringLiteral(" WHERE rowid IN (SELECT twid FROM ") + freed +
                QStringLiteral(") ORDER BY rowid"),
            QStringLiteral("INSERT INTO ") + x.unsent + QStringLiteral(" (tid) SELECT ") + t +
                QStringLiteral(".rowid FROM ") + freed + QStringLiteral(" CROSS JOIN ") + twins +
                QStringLiteral(" k ON k.rowid = ") + freed + QStringLiteral(".twid CROSS JOIN ") +
                t + QStringLiteral(" ON ") + keptRow.join(and_) + QStringLiteral(" ORDER BY ") + t +
                QStringLiteral(".rowid")};
}

// Call it only after a non-empty list from FreedTwinStatements has been run, since the select
// fails if the freed table is not there. On that error the tables are not dropped here.
QString NameFreedTwins(const QSqlDatabase& store, const TwinExchange& x) {
    const QString twins = twinsTable(x.syncId);
    const QString freed = freedTable(x);
    QSqlQuery query(store);
    query.setForwardOnly(true);
    QStringList keys;
    for (const QString& k : x.keyNames) {
        keys.append(QStringLiteral("k.") + k);
    }
    const QString named = QStringLiteral("SELECT ") + keys.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM ") + freed + QStringLiteral(" CROSS JOIN ") +
                          twins + QStringLiteral(" k ON k.rowid = ") + freed +
                          QStringLiteral(".twid ORDER BY ") + keys.join(QStringLiteral(", "));
    if (!query.exec(named)) {
        return query.lastError().text() + QStringLiteral("\r\n") + named;
    }
    // The select lists the columns in the order of keyNames, so keyColumns must have the same
    // order for the names to fit the values.
    const QStringList rows = readKeyRows(query, x.keyColumns);
    if (!rows.isEmpty()) {
        WriteLeftOutRows(
            TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                            QStringLiteral("strgemelloliberato"),
                            QStringLiteral("Chiavi doppie risolte: il WEB ha cancellato l'altra "
                                           "grafia della chiave, che la scrittura indietro toglie "
                                           "dalla fonte; questi record della fonte sono inviati "
                                           "ora:")),
            rows);
        // Left out by the exploration, they travel after all.
        TallyRowsLeftOut(-rows.size());
    }
    // Failures are ignored: the next run drops each of these tables, if it exists, before making
    // it again.
    for (const QString& table : {pairsTable(x), freed, twins}) {
        query.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    }
    return {};
}
