/*
 * Builds, as text, the statements that give a fetched web row the local copy's spelling of its
 * key; nothing is run here. They depend on one another in the order gather, respell, drop: gather
 * notes the fetched rows without a local key, respell pairs them with local rows by fold and
 * rewrites the shadow's keys. The pairs are held as rowids, so the rows of the shadow and of the
 * local copy must keep theirs until respell is done.
 */
#include "corvane/engine/web_key_spellings.h"

#include "corvane/engine/list_builders.h"
#include "corvane/engine/web_key_sql.h"

// EXISTS stops at the first such row and yields one row either way, so the answer is 0 or 1, never
// an empty result.
QString anyWebChangeFetched(const QString& s) {
    return QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + s +
           QStringLiteral(" WHERE SyncDove = 'Rem' AND SyncStatus IN ('U', 'W', 'D'))");
}

// Say the local copy holds DEF at rowid 7 and the web sent Def as shadow row 3, which
// localHoldsWebKey does not match. Both fold alike, so the pair (3, 7) is kept and row 3's key
// becomes DEF. The pair is not kept when a second local row folds the same (the count is 2) or
// when row 7 has state 'A'; if shadow row 4 also pairs with 7, both pairs are deleted.
WebKeySpellings webKeySpellingStatements(const QString& t, const QString& s,
                                         const QString& workName, const QStringList& keyNames,
                                         const QList<bool>& textKey,
                                         const QString& localHoldsWebKey) {
    const QString unmatched = bracketName(workName + QStringLiteral("_UNSPELT"));
    const QString local = bracketName(workName + QStringLiteral("_SPELLINGS"));
    const QString single = bracketName(workName + QStringLiteral("_SPELT"));
    const QString and_ = QStringLiteral(" AND ");
    // A text key is compared through WebKey, so ensureWebKeyFunction must have succeeded on the
    // connection before these statements run; other keys are compared as they are.
    auto folded = [&](const QString& alias, qsizetype i) {
        const QString term = alias + QLatin1Char('.') + keyNames[i];
        return textKey[i] ? webKeyTerm(term) : term;
    };
    QStringList unmatchedColumns, localFolds, localColumns, foldNames, sameFold, assignments;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        const QString f = QStringLiteral("f") + QString::number(i);
        unmatchedColumns.append(folded(s, i) + QStringLiteral(" AS ") + f);
        localFolds.append(folded(t, i));
        localColumns.append(localFolds.last() + QStringLiteral(" AS ") + f);
        foldNames.append(f);
        // A plain "=" is never true for Null, so a fetched row with Null in a key column finds no
        // partner and keeps its key.
        sameFold.append(unmatched + QLatin1Char('.') + f + QStringLiteral(" = ") + local +
                        QLatin1Char('.') + f);
        // CROSS JOIN makes SQLite read the pair first and then fetch the local row by its rowid.
        // The subquery gives Null for a shadow row without a pair, which is why the UPDATE is
        // limited to the paired rows.
        assignments.append(keyNames[i] + QStringLiteral(" = (SELECT ") + t + QLatin1Char('.') +
                           keyNames[i] + QStringLiteral(" FROM ") + single +
                           QStringLiteral(" CROSS JOIN ") + t + QStringLiteral(" ON ") + t +
                           QStringLiteral(".rowid = ") + single + QStringLiteral(".tid WHERE ") +
                           single + QStringLiteral(".sid = ") + s + QStringLiteral(".rowid)"));
    }
    const QString folds = foldNames.join(QStringLiteral(", "));
    WebKeySpellings w;
    // Through the local copy's key index, one look-up per fetched row: most runs end there,
    // with no work table made.
    const QString unmatchedRows = QStringLiteral(" FROM ") + s + QStringLiteral(" WHERE ") + s +
                                  QStringLiteral(".SyncDove = 'Rem' AND ") + s +
                                  QStringLiteral(
                                      ".SyncStatus IN ('U', 'W', 'D') AND NOT EXISTS "
                                      "(SELECT 1 FROM ") +
                                  t + QStringLiteral(" WHERE ") + localHoldsWebKey +
                                  QLatin1Char(')');
    w.any = QStringLiteral("SELECT EXISTS (SELECT 1") + unmatchedRows + QLatin1Char(')');
    // The rows are chosen by the same condition as in `any`, so when that gives 0 this table would
    // be empty.
    w.gather = {QStringLiteral("DROP TABLE IF EXISTS ") + unmatched,
                QStringLiteral("CREATE TEMP TABLE ") + unmatched + QStringLiteral(" AS SELECT ") +
                    s + QStringLiteral(".rowid AS sid, ") +
                    unmatchedColumns.join(QStringLiteral(", ")) + unmatchedRows};
    // The local keys the web takes for theirs, in one pass over the local copy; a fetched row
    // that meets exactly one of them takes its spelling, unless it is a row the source has
    // just added (in place of one it deleted, say), which the web never had.
    w.respell = {
        QStringLiteral("DROP TABLE IF EXISTS ") + local,
        QStringLiteral("CREATE TEMP TABLE ") + local + QStringLiteral(" AS SELECT ") + t +
            QStringLiteral(".rowid AS tid, ") + t + QStringLiteral(".SyncStatus AS state, ") +
            localColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t +
            QStringLiteral(" WHERE (") + localFolds.join(QStringLiteral(", ")) +
            QStringLiteral(") IN (SELECT ") + folds + QStringLiteral(" FROM ") + unmatched +
            QLatin1Char(')'),
        QStringLiteral("CREATE INDEX ") +
            bracketName(workName + QStringLiteral("_SPELLINGS_FOLDS")) + QStringLiteral(" ON ") +
            local + QStringLiteral(" (") + folds + QLatin1Char(')'),
        QStringLiteral("DROP TABLE IF EXISTS ") + single,
        QStringLiteral("CREATE TEMP TABLE ") + single + QStringLiteral(" AS SELECT ") + unmatched +
            QStringLiteral(".sid AS sid, MIN(") + local + QStringLiteral(".tid) AS tid FROM ") +
            unmatched + QStringLiteral(" CROSS JOIN ") + local + QStringLiteral(" ON ") +
            sameFold.join(and_) + QStringLiteral(" GROUP BY ") + unmatched +
            QStringLiteral(".sid HAVING COUNT(*) = 1 AND SUM(") + local +
            QStringLiteral(".state = 'A') = 0"),
        // A web whose collation keeps two such keys apart may have sent both: neither is
        // taken for the local row then.
        QStringLiteral("DELETE FROM ") + single +
            QStringLiteral(" WHERE tid IN (SELECT tid FROM ") + single +
            QStringLiteral(" GROUP BY tid HAVING COUNT(*) > 1)"),
        QStringLiteral("CREATE INDEX ") + bracketName(workName + QStringLiteral("_SPELT_ROWS")) +
            QStringLiteral(" ON ") + single + QStringLiteral(" (sid)"),
        QStringLiteral("UPDATE ") + s + QStringLiteral(" SET ") +
            assignments.join(QStringLiteral(", ")) +
            QStringLiteral(" WHERE rowid IN (SELECT sid FROM ") + single + QLatin1Char(')')};
    // IF EXISTS lets this run even when only gather was run, or neither list.
    w.drop = {QStringLiteral("DROP TABLE IF EXISTS ") + unmatched,
              QStringLiteral("DROP TABLE IF EXISTS ") + local,
              QStringLiteral("DROP TABLE IF EXISTS ") + single};
    return w;
}
