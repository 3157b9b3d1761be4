/*
 * Builds the SQL that finds and settles new rows which both sides added under two spellings of one
 * key. newRowsInTwoSpellingsStatements only assembles text and touches no database;
 * pairsOfOtherFormsLeave then reads the pairs and returns one more statement that thins them out.
 * The statements share the temporary pairs table, so `pair` has to run first and `drop` last. The
 * thinning has to come before a winner is applied, and `names` has to be read before
 * sourceRowWins, which deletes shadow rows that `names` joins.
 */
#include "corvane/engine/new_rows_in_two_spellings.h"

#include <QSqlQuery>

#include "corvane/engine/list_builders.h"
#include "corvane/engine/web_key_sql.h"

// The `pair` statements drop a pairs table left on the connection, then join held rows to fetched
// rows by folded key. Grouping by the fetched row with COUNT(*) = 1 refuses a fetched row that
// several held rows match: with new1 and New1 both held against NEW1 the count is 2 and no pair is
// made. The held row's state is tested in HAVING, not in WHERE, so that a held row of another
// state still counts and prevents the pair.
NewRowsInTwoSpellings newRowsInTwoSpellingsStatements(const QString& t, const QString& s,
                                                      const QString& unsent, const QString& fetched,
                                                      const QString& held, const QString& workName,
                                                      const QStringList& keyNames,
                                                      const QList<bool>& textKey,
                                                      const QList<SyncColumn>& columns,
                                                      const QString& fields, bool webWins) {
    NewRowsInTwoSpellings r;
    const QString p = bracketName(workName + QStringLiteral("_TWINS"));
    const QString other = QStringLiteral("f2");
    const QString and_ = QStringLiteral(" AND ");
    QStringList sameFold, sameKey, otherRowOfFold, localKeys, fetchedKeys;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        const QString n = QString::number(i);
        // The held table names its key columns by position (k0, k1), the fetched one by the
        // column's own name, so both must follow the order of keyNames.
        const QString heldKey = held + QStringLiteral(".k") + n;
        // The fetched rows hold their key as the web folds it under the key column's name,
        // and as it is without trailing blanks as "__key<i>".
        sameFold.append(fetched + QLatin1Char('.') + keyNames[i] + QStringLiteral(" = ") +
                        (textKey[i] ? webKeyTerm(heldKey) : heldKey));
        // Used negated in `pair`: rows whose keys are equal apart from trailing blanks are one key
        // already and make no pair.
        sameKey.append(
            fetched + QStringLiteral(".__key") + n + QStringLiteral(" = ") +
            (textKey[i] ? QStringLiteral("rtrim(") + heldKey + QLatin1Char(')') : heldKey));
        // Joins the fetched table to itself as f2, to find a second fetched row with the same
        // folded key.
        otherRowOfFold.append(other + QLatin1Char('.') + keyNames[i] + QStringLiteral(" = ") +
                              fetched + QLatin1Char('.') + keyNames[i]);
        localKeys.append(t + QLatin1Char('.') + keyNames[i]);
        // Trailing blanks are cut here in SQL, which is why pairsOfOtherFormsLeave trims the local
        // key alone.
        fetchedKeys.append(textKey[i] ? QStringLiteral("rtrim(") + s + QLatin1Char('.') +
                                            keyNames[i] + QLatin1Char(')')
                                      : s + QLatin1Char('.') + keyNames[i]);
    }
    // When the web wins, the source's row is the loser, so its values are named under the local
    // key.
    const QStringList& loserKeys = webWins ? localKeys : fetchedKeys;
    // SQLite keeps the table order of a CROSS JOIN, so the small pairs table is read first and the
    // shadow and local rows are looked up by rowid.
    const QString bothRows = QStringLiteral(" FROM ") + p + QStringLiteral(" CROSS JOIN ") + s +
                             QStringLiteral(" ON ") + s + QStringLiteral(".rowid = ") + p +
                             QStringLiteral(".sid CROSS JOIN ") + t + QStringLiteral(" ON ") + t +
                             QStringLiteral(".rowid = ") + p + QStringLiteral(".tid");
    // A held row is a local row to send whose key the web takes for a fetched row's of another
    // key; the fetched row is new on the web, the local one new in the source, and neither side
    // holds another row of their fold in this run.
    r.pair = {QStringLiteral("DROP TABLE IF EXISTS ") + p,
              QStringLiteral("CREATE TEMP TABLE ") + p + QStringLiteral(" AS SELECT ") + fetched +
                  QStringLiteral(".sid AS sid, MIN(") + held +
                  QStringLiteral(".tid) AS tid FROM ") + held + QStringLiteral(" CROSS JOIN ") +
                  fetched + QStringLiteral(" ON ") + sameFold.join(and_) +
                  QStringLiteral(" WHERE ") + fetched + QStringLiteral(".gone = 0 AND ") + fetched +
                  QStringLiteral(".state = 'A' AND NOT (") + sameKey.join(and_) +
                  QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM ") + fetched + QLatin1Char(' ') +
                  other + QStringLiteral(" WHERE ") + otherRowOfFold.join(and_) + and_ + other +
                  QStringLiteral(".sid <> ") + fetched + QStringLiteral(".sid) GROUP BY ") +
                  fetched + QStringLiteral(".sid HAVING COUNT(*) = 1 AND MIN(") + held +
                  QStringLiteral(".state) = 'A'")};
    r.pairsTable = p;
    // pairsOfOtherFormsLeave reads this by position. With two key columns, value 0 is sid, 1 and 2
    // are the local key, 3 and 4 the fetched key.
    r.pairKeys = QStringLiteral("SELECT ") + p + QStringLiteral(".sid, ") +
                 localKeys.join(QStringLiteral(", ")) + QStringLiteral(", ") +
                 fetchedKeys.join(QStringLiteral(", ")) + bothRows;
    r.anyPair = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + p + QLatin1Char(')');
    // As RemoteExchangeStatements::conflictRows gives them, without rows kept from before the
    // run: both rows are new, so every value of the loser that differs is its own.
    QStringList sideBySide{s + QStringLiteral(".SyncStatus"), t + QStringLiteral(".SyncStatus"),
                           QStringLiteral("NULL")};
    // Three status values come first, then the loser's key, then three values per column. One key
    // column and two other columns make 3 + 1 + 6 = 10 values.
    sideBySide += loserKeys;
    for (const SyncColumn& c : columns) {
        const QString name = bracketName(c.name);
        sideBySide.append(s + QLatin1Char('.') + name);
        sideBySide.append(t + QLatin1Char('.') + name);
        sideBySide.append(QStringLiteral("NULL"));
    }
    r.names = QStringLiteral("SELECT ") + sideBySide.join(QStringLiteral(", ")) + bothRows +
              QStringLiteral(" ORDER BY ") + loserKeys.join(QStringLiteral(", "));
    // Needed whichever side wins: once the pair is settled, its local row must no longer count as
    // held back.
    const QString leaveHeld = QStringLiteral("DELETE FROM ") + held +
                              QStringLiteral(" WHERE tid IN (SELECT tid FROM ") + p +
                              QLatin1Char(')');
    // The list of rows to send is not touched, so the local row stays in it and goes to the web.
    r.sourceRowWins = {QStringLiteral("DELETE FROM ") + s +
                           QStringLiteral(" WHERE rowid IN (SELECT sid FROM ") + p +
                           QLatin1Char(')'),
                       leaveHeld};
    // The local row's values are copied into the shadow as a deletion coming from the web.
    // `fields` serves as both the target and the source list, which keeps the two in the same
    // order; it must leave out SyncStatus, which the statement sets itself.
    r.webRowWins = {
        QStringLiteral("DELETE FROM ") + unsent +
            QStringLiteral(" WHERE tid IN (SELECT tid FROM ") + p + QLatin1Char(')'),
        QStringLiteral("INSERT INTO ") + s + QStringLiteral(" (SyncDove, SyncStatus, ") + fields +
            QStringLiteral(") SELECT 'Rem', 'D', ") + fields + QStringLiteral(" FROM ") + t +
            QStringLiteral(" WHERE rowid IN (SELECT tid FROM ") + p + QLatin1Char(')'),
        leaveHeld};
    r.drop = QStringLiteral("DROP TABLE IF EXISTS ") + p;
    r.textKey = textKey;
    r.webWins = webWins;
    return r;
}

// Collects the sid of each pair in which at least one text key column still differs once letter
// case is folded, and names them in a single DELETE. The statement is returned for the caller to
// run.
QString pairsOfOtherFormsLeave(const QSqlDatabase& store, const NewRowsInTwoSpellings& statements) {
    const QList<bool>& textKey = statements.textKey;
    QSqlQuery pairs(store);
    pairs.setForwardOnly(true);
    if (!pairs.exec(statements.pairKeys)) {
        return {};
    }
    const int keys = static_cast<int>(textKey.size());
    QStringList leaving;
    while (pairs.next()) {
        for (int i = 0; i < keys; ++i) {
            // The web key columns start after the local ones: with two keys, i = 1 compares value
            // 2 with value 4.
            const QString local = pairs.value(1 + i).toString();
            const QString web = pairs.value(1 + keys + i).toString();
            // The fold matched already; a text key differs from its twin in letter case
            // alone when the two are equal once letter case is folded (trailing blanks the
            // web drops aside).
            QString trimmed = local;
            while (trimmed.endsWith(u' ')) {
                trimmed.chop(1);
            }
            // "new1 " against "NEW1" is equal here, so the pair stays; "Àbc" against "abc" is not,
            // so it leaves. Keys that are not text were matched by plain equality in the join and
            // need no second test.
            if (textKey[i] && trimmed.compare(web, Qt::CaseInsensitive) != 0) {
                // One differing column settles it, and the break keeps the sid from being listed
                // twice.
                leaving.append(QString::number(pairs.value(0).toLongLong()));
                break;
            }
        }
    }
    if (leaving.isEmpty()) {
        return {};
    }
    return QStringLiteral("DELETE FROM ") + statements.pairsTable +
           QStringLiteral(" WHERE sid IN (") + leaving.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}
