#include "corvane/engine/remote_exchange_sql.h"

#include "corvane/engine/delivered_web_rows.h"
#include "corvane/engine/exploration_sql.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/engine/web_key_sql.h"

namespace {

// The work tables F and H of keys the web's collation takes for one (see
// RemoteExchangeStatements::fetchedFolded and ::heldBack).
QString fetchedFoldedTable(const QString& workName) {
    return bracketName(workName + QStringLiteral("_FOLDED"));
}
QString heldTable(const QString& workName) {
    return bracketName(workName + QStringLiteral("_HELD"));
}

// The statements of the exchange for keys that the web's collation takes for one (see
// RemoteExchangeStatements): the local copy t, its shadow s, the list of rows to send
// `unsent`, and `waiting`, the condition on t of a row still to be sent.
void addFoldedKeyStatements(RemoteExchangeStatements& r, const QString& t, const QString& s,
                            const QString& unsent, const QString& workName,
                            const QStringList& keyNames, const QList<bool>& textKey,
                            const QString& waiting) {
    const QString fetched = fetchedFoldedTable(workName);
    const QString held = heldTable(workName);
    const QString again = bracketName(workName + QStringLiteral("_AGAIN"));
    const QString replaced = bracketName(workName + QStringLiteral("_REPLACED"));
    // Key i of `alias` as the web compares it, and as it is without trailing blanks.
    auto folded = [&](const QString& alias, qsizetype i) {
        const QString term = alias + QLatin1Char('.') + keyNames[i];
        return textKey[i] ? webKeyTerm(term) : term;
    };
    auto trimmed = [&](const QString& alias, qsizetype i) {
        const QString term = alias + QLatin1Char('.') + keyNames[i];
        return textKey[i] ? QStringLiteral("rtrim(") + term + QLatin1Char(')') : term;
    };
    // Key i of a held row (H's column "k<i>"), likewise.
    auto heldFolded = [&](qsizetype i) {
        const QString term = held + QStringLiteral(".k") + QString::number(i);
        return textKey[i] ? webKeyTerm(term) : term;
    };
    auto heldTrimmed = [&](qsizetype i) {
        const QString term = held + QStringLiteral(".k") + QString::number(i);
        return textKey[i] ? QStringLiteral("rtrim(") + term + QLatin1Char(')') : term;
    };
    QStringList fetchedColumns, foldedColumns, heldColumns, heldNames;
    QStringList sameFold, sameKey;
    QStringList replacedColumns, replacedNames, metByHeld, heldKeyOfFetched, localHoldsFetched,
        replacedMetByHeld;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        const QString n = QString::number(i);
        // The folded key takes the key column's name: it is the key as the web knows it.
        fetchedColumns.append(folded(s, i) + QStringLiteral(" AS ") + keyNames[i]);
        fetchedColumns.append(trimmed(s, i) + QStringLiteral(" AS __key") + n);
        foldedColumns.append(keyNames[i]);
        heldColumns.append(t + QLatin1Char('.') + keyNames[i] + QStringLiteral(" AS k") + n);
        heldNames.append(QStringLiteral("k") + n);
        sameFold.append(fetched + QLatin1Char('.') + keyNames[i] + QStringLiteral(" = ") +
                        folded(t, i));
        sameKey.append(fetched + QStringLiteral(".__key") + n + QStringLiteral(" = ") +
                       trimmed(t, i));
        const QString fetchedKey = fetched + QStringLiteral(".__key") + n;
        replacedColumns.append(fetched + QLatin1Char('.') + keyNames[i] + QStringLiteral(" AS ") +
                               keyNames[i]);
        replacedColumns.append(fetchedKey + QStringLiteral(" AS __key") + n);
        replacedNames.append(QStringLiteral("__key") + n);
        metByHeld.append(fetched + QLatin1Char('.') + keyNames[i] + QStringLiteral(" = ") +
                         heldFolded(i));
        heldKeyOfFetched.append(fetchedKey + QStringLiteral(" = ") + heldTrimmed(i));
        replacedMetByHeld.append(replaced + QLatin1Char('.') + keyNames[i] + QStringLiteral(" = ") +
                                 heldFolded(i));
        // The local copy's row of the fetched key, found through its key index as the
        // exchange's other matches find it (see indexedJoin).
        const QString local = t + QLatin1Char('.') + keyNames[i];
        if (textKey[i]) {
            localHoldsFetched.append(local + QStringLiteral(" >= ") + fetchedKey);
            localHoldsFetched.append(local + QStringLiteral(" < ") + fetchedKey +
                                     QStringLiteral(" || '!'"));
        }
        localHoldsFetched.append(trimmed(t, i) + QStringLiteral(" = ") + fetchedKey);
    }
    const QString and_ = QStringLiteral(" AND ");
    // A fetched row of another key that the web takes for the local row's.
    auto otherKeyFetched = [&](const char* gone) {
        return QStringLiteral("EXISTS (SELECT 1 FROM ") + fetched + QStringLiteral(" WHERE ") +
               fetched + QStringLiteral(".gone = ") + QLatin1String(gone) + and_ +
               sameFold.join(and_) + QStringLiteral(" AND NOT (") + sameKey.join(and_) +
               QStringLiteral("))");
    };
    r.fetchedFolded = {
        QStringLiteral("DROP TABLE IF EXISTS ") + fetched,
        QStringLiteral("CREATE TEMP TABLE ") + fetched + QStringLiteral(" AS SELECT ") +
            fetchedColumns.join(QStringLiteral(", ")) + QStringLiteral(", ") + s +
            QStringLiteral(".SyncStatus = 'D' AS gone, ") + s +
            QStringLiteral(".SyncStatus AS state, ") + s + QStringLiteral(".rowid AS sid FROM ") +
            s + QStringLiteral(" WHERE ") + s + QStringLiteral(".SyncDove = 'Rem'"),
        QStringLiteral("CREATE INDEX ") + bracketName(workName + QStringLiteral("_FOLDED_KEYS")) +
            QStringLiteral(" ON ") + fetched + QStringLiteral(" (") +
            foldedColumns.join(QStringLiteral(", ")) + QStringLiteral(")")};
    r.anyFetched = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + fetched + QLatin1Char(')');
    r.anyFetchedGone = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + fetched +
                       QStringLiteral(" WHERE gone = 1)");
    r.heldBack = {QStringLiteral("DROP TABLE IF EXISTS ") + held,
                  QStringLiteral("CREATE TEMP TABLE ") + held + QStringLiteral(" AS SELECT ") + t +
                      QStringLiteral(".rowid AS tid, ") + t +
                      QStringLiteral(".SyncStatus AS state, ") +
                      heldColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + unsent +
                      QStringLiteral(" CROSS JOIN ") + t + QStringLiteral(" ON ") + t +
                      QStringLiteral(".rowid = ") + unsent + QStringLiteral(".tid WHERE ") +
                      waiting + and_ + otherKeyFetched("0")};
    r.anyHeld = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + held + QLatin1Char(')');
    // The web changed a row (not one it added) that the local copy no longer holds, so the
    // source deleted it, and the one row the source has added since under a key the web takes
    // for the same (a rename in letter case or accents, or a new article in place of the old
    // one) would land on its web row: the source's row wins at either priority, since the
    // source holds that key. It is sent, and its upload replaces the web's row; the web's
    // change is discarded here, named, and leaves the fetched rows, so that the write-back
    // never writes it into the source's row of the other spelling.
    r.replacedWebChanges = {
        QStringLiteral("DROP TABLE IF EXISTS ") + replaced,
        QStringLiteral("CREATE TEMP TABLE ") + replaced + QStringLiteral(" AS SELECT ") + fetched +
            QStringLiteral(".sid AS sid, ") + replacedColumns.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM ") + held + QStringLiteral(" CROSS JOIN ") + fetched +
            QStringLiteral(" ON ") + metByHeld.join(and_) + QStringLiteral(" WHERE ") + fetched +
            QStringLiteral(".gone = 0 AND ") + fetched +
            QStringLiteral(".state IN ('U', 'W') AND NOT (") + heldKeyOfFetched.join(and_) +
            QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM ") + t + QStringLiteral(" WHERE ") +
            localHoldsFetched.join(and_) + QStringLiteral(") GROUP BY ") + fetched +
            QStringLiteral(".sid HAVING COUNT(*) = 1 AND SUM(") + held +
            QStringLiteral(".state <> 'A') = 0"),
        // The held rows are dropped by their folded key: found through an index, not a scan
        // of this table for each held row.
        QStringLiteral("CREATE INDEX ") + bracketName(workName + QStringLiteral("_REPLACED_KEYS")) +
            QStringLiteral(" ON ") + replaced + QStringLiteral(" (") +
            foldedColumns.join(QStringLiteral(", ")) + QStringLiteral(")")};
    r.replacedNames = QStringLiteral("SELECT ") + replacedNames.join(QStringLiteral(", ")) +
                      QStringLiteral(" FROM ") + replaced + QStringLiteral(" ORDER BY ") +
                      replacedNames.join(QStringLiteral(", "));
    r.dropReplaced = {
        QStringLiteral("DELETE FROM ") + s + QStringLiteral(" WHERE rowid IN (SELECT sid FROM ") +
            replaced + QLatin1Char(')'),
        QStringLiteral("DELETE FROM ") + held + QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ") +
            replaced + QStringLiteral(" WHERE ") + replacedMetByHeld.join(and_) + QLatin1Char(')')};
    r.heldBackNames = QStringLiteral("SELECT ") + heldNames.join(QStringLiteral(", ")) +
                      QStringLiteral(" FROM ") + held +
                      QStringLiteral(" WHERE state <> 'D' ORDER BY ") +
                      heldNames.join(QStringLiteral(", "));
    // A held-back deletion keeps its row in the local copy, as settled: the row is the
    // record that the source had the key, which the write-back sets against the web's change
    // by the priority (a later run finds the deletion again if nothing settles it).
    r.dropHeldBack = {
        QStringLiteral("DELETE FROM ") + unsent +
            QStringLiteral(" WHERE tid IN (SELECT tid FROM ") + held + QLatin1Char(')'),
        QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE rowid IN (SELECT tid FROM ") +
            held + QStringLiteral(" WHERE state <> 'D')"),
        QStringLiteral("UPDATE ") + t +
            QStringLiteral(" SET SyncStatus = 'S' WHERE rowid IN (SELECT tid FROM ") + held +
            QStringLiteral(" WHERE state = 'D')")};
    // A row the web sent itself has its web row.
    const QString fetchedItself = QStringLiteral("NOT EXISTS (SELECT 1 FROM ") + fetched +
                                  QStringLiteral(" WHERE ") + sameFold.join(and_) + and_ +
                                  sameKey.join(and_) + QLatin1Char(')');
    r.sendAgain = {
        QStringLiteral("DROP TABLE IF EXISTS ") + again,
        QStringLiteral("CREATE TEMP TABLE ") + again +
            QStringLiteral(" AS SELECT rowid AS tid FROM ") + t +
            QStringLiteral(" WHERE SyncStatus IN ('S', 'W') AND ") + otherKeyFetched("1") + and_ +
            fetchedItself + QStringLiteral(" ORDER BY rowid"),
        QStringLiteral("UPDATE ") + t +
            QStringLiteral(" SET SyncStatus = 'U' WHERE rowid IN "
                           "(SELECT tid FROM ") +
            again + QLatin1Char(')'),
        QStringLiteral("INSERT INTO ") + unsent + QStringLiteral(" (tid) SELECT tid FROM ") +
            again + QStringLiteral(" ORDER BY rowid")};
    r.dropFolded = {QStringLiteral("DROP TABLE IF EXISTS ") + fetched,
                    QStringLiteral("DROP TABLE IF EXISTS ") + held,
                    QStringLiteral("DROP TABLE IF EXISTS ") + replaced,
                    QStringLiteral("DROP TABLE IF EXISTS ") + again};
}

// The statements that set aside a web change of a key the source has just added where the
// web row was the row of another spelling the source deleted in this run (see
// RespeltWebChanges): `localOfFetched` is the match of a fetched row in s with its local row
// in t through t's key index, `kept` the run's kept rows. The deletions are found by the web's
// fold of their keys through an index of a table built with one pass over the kept rows, and
// only where a web change met a new row at all.
RespeltWebChanges respeltStatements(const QString& t, const QString& s, const QString& workName,
                                    const QStringList& keyNames, const QList<bool>& textKey,
                                    const QString& localOfFetched, const QString& kept) {
    RespeltWebChanges r;
    const QString met = bracketName(workName + QStringLiteral("_NEWMET"));
    const QString gone = bracketName(workName + QStringLiteral("_GONE"));
    const QString respelt = bracketName(workName + QStringLiteral("_RESPELT"));
    // Key i of `alias` as the web compares it (under the key column's name: it is the key as
    // the web knows it) and without trailing blanks (__key<i>).
    auto keyColumns = [&](const QString& alias, qsizetype i) {
        const QString term = alias + QLatin1Char('.') + keyNames[i];
        const QString n = QString::number(i);
        if (!textKey[i]) {
            return term + QStringLiteral(" AS ") + keyNames[i] + QStringLiteral(", ") + term +
                   QStringLiteral(" AS __key") + n;
        }
        return webKeyTerm(term) + QStringLiteral(" AS ") + keyNames[i] +
               QStringLiteral(", rtrim(") + term + QStringLiteral(") AS __key") + n;
    };
    QStringList metColumns, goneColumns, folded, sameFold, sameKey, goneKeys, names;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        const QString n = QString::number(i);
        metColumns.append(keyColumns(t, i));
        goneColumns.append(keyColumns(kept, i));
        folded.append(keyNames[i]);
        sameFold.append(gone + QLatin1Char('.') + keyNames[i] + QStringLiteral(" = ") + met +
                        QLatin1Char('.') + keyNames[i]);
        sameKey.append(gone + QStringLiteral(".__key") + n + QStringLiteral(" = ") + met +
                       QStringLiteral(".__key") + n);
        goneKeys.append(gone + QStringLiteral(".__key") + n + QStringLiteral(" AS __key") + n);
        names.append(QStringLiteral("__key") + n);
    }
    const QString and_ = QStringLiteral(" AND ");
    // Asked first, so that the common run, where no web change meets a new row, makes no table.
    r.found = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + s + QStringLiteral(" CROSS JOIN ") +
              t + QStringLiteral(" ON ") + localOfFetched + QStringLiteral(" WHERE ") + s +
              QStringLiteral(".SyncDove = 'Rem' AND ") + s +
              QStringLiteral(".SyncStatus IN ('U', 'W') AND ") + t +
              QStringLiteral(".SyncStatus = 'A')");
    r.gather = {QStringLiteral("DROP TABLE IF EXISTS ") + met,
                QStringLiteral("CREATE TEMP TABLE ") + met + QStringLiteral(" AS SELECT ") + s +
                    QStringLiteral(".rowid AS sid, ") + metColumns.join(QStringLiteral(", ")) +
                    QStringLiteral(" FROM ") + s + QStringLiteral(" CROSS JOIN ") + t +
                    QStringLiteral(" ON ") + localOfFetched + QStringLiteral(" WHERE ") + s +
                    QStringLiteral(".SyncDove = 'Rem' AND ") + s +
                    QStringLiteral(".SyncStatus IN ('U', 'W') AND ") + t +
                    QStringLiteral(".SyncStatus = 'A'")};
    r.any = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + met + QLatin1Char(')');
    r.respelt = {
        QStringLiteral("DROP TABLE IF EXISTS ") + gone,
        QStringLiteral("CREATE TEMP TABLE ") + gone + QStringLiteral(" AS SELECT ") +
            goneColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + kept +
            QStringLiteral(" WHERE ") + kept + QStringLiteral(".SyncStatus = 'D'"),
        QStringLiteral("CREATE INDEX ") + bracketName(workName + QStringLiteral("_GONE_KEYS")) +
            QStringLiteral(" ON ") + gone + QStringLiteral(" (") +
            folded.join(QStringLiteral(", ")) + QLatin1Char(')'),
        QStringLiteral("DROP TABLE IF EXISTS ") + respelt,
        QStringLiteral("CREATE TEMP TABLE ") + respelt + QStringLiteral(" AS SELECT ") + met +
            QStringLiteral(".sid AS sid, ") + goneKeys.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM ") + met + QStringLiteral(" CROSS JOIN ") + gone +
            QStringLiteral(" ON ") + sameFold.join(and_) + QStringLiteral(" WHERE NOT (") +
            sameKey.join(and_) + QStringLiteral(") GROUP BY ") + met + QStringLiteral(".sid")};
    r.names = QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
              QStringLiteral(" FROM ") + respelt + QStringLiteral(" ORDER BY ") +
              names.join(QStringLiteral(", "));
    r.setAside = {QStringLiteral("DELETE FROM ") + s +
                  QStringLiteral(" WHERE rowid IN (SELECT sid FROM ") + respelt + QLatin1Char(')')};
    for (const QString& table : {met, gone, respelt}) {
        r.drop.append(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    }
    return r;
}

}  // namespace

RemoteExchangeStatements remoteExchangeStatements(const SyncSettings& sync,
                                                  const QString& workTable, bool remoteWins,
                                                  int batchSize) {
    const SyncTableDefinition& table = sync.Tabella;
    const QString t = bracketName(sync.ID_Specifica);
    const QString s = bracketName(QStringLiteral("Sync_") + sync.ID_Specifica);
    const QString w = workTable;
    const QString f0 = GetTableFieldsList(table, false);
    const QStringList keyColumns = sync.primaryKeyColumns();
    QStringList keyNames;
    QList<bool> textKey;
    for (const QString& k : keyColumns) {
        keyNames.append(bracketName(k));
        const SyncColumn* column = table.column(k);
        textKey.append(column && isTextType(column->type));
    }
    const QString k = keyNames.join(QStringLiteral(", "));
    // The web keeps text keys in CHAR columns, which drop trailing blanks: a fetched row's
    // key meets its local row only when text keys are compared without them.
    auto keyTerm = [&](const QString& alias, qsizetype i, bool trimmed) {
        const QString term = alias.isEmpty() ? keyNames[i] : alias + QLatin1Char('.') + keyNames[i];
        return trimmed && textKey[i] ? QStringLiteral("rtrim(") + term + QLatin1Char(')') : term;
    };
    // The same match of a fetched row's key (alias a) with a local row's (alias b), in a
    // form the local copy's key index serves: a text key without trailing blanks sorts
    // first among the keys that differ from it only by them, and all of those sort before
    // it followed by "!", the character after the blank; the range narrows the search to
    // them, the trimmed comparison keeps exactly the matching ones.
    auto indexedJoin = [&](const QString& a, const QString& b) {
        QStringList terms;
        for (qsizetype i = 0; i < keyNames.size(); ++i) {
            const QString local = keyTerm(b, i, false);
            const QString fetched = keyTerm(a, i, true);
            if (textKey[i]) {
                terms.append(local + QStringLiteral(" >= ") + fetched);
                terms.append(local + QStringLiteral(" < ") + fetched + QStringLiteral(" || '!'"));
            }
            terms.append(keyTerm(b, i, true) + QStringLiteral(" = ") + fetched);
        }
        return terms.join(QStringLiteral(" AND "));
    };
    // The keys of `alias`, trimmed or not: as a select list, and as one value for an IN test
    // against a list that is built once rather than searched once per row.
    auto keyList = [&](const QString& alias, bool trimmed) {
        QStringList terms;
        for (qsizetype i = 0; i < keyNames.size(); ++i) {
            terms.append(keyTerm(alias, i, trimmed));
        }
        return terms.join(QStringLiteral(", "));
    };
    auto keyTuple = [&](const QString& alias, bool trimmed) {
        return QLatin1Char('(') + keyList(alias, trimmed) + QLatin1Char(')');
    };
    // Fetched rows meet local rows (the conflicts and the web's rows into the local copy)
    // without trailing blanks.
    const QString j2 = indexedJoin(s, t);
    const QString limit = QStringLiteral(" LIMIT ") + QString::number(batchSize);
    // The local rows still to be sent stay where they are, in the local copy; a work table
    // of the connection lists them (their row ids, "tid") in key order, each one's place in
    // the list ("rowid") marking how far the sending got. A row id finds its row without a
    // search: the local copy keeps its row ids through the run.
    const QString workName = QString(w).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QString unsent = bracketName(workName + QStringLiteral("_UNSENT"));
    const QString sentSoFar = bracketName(workName + QStringLiteral("_SENT"));
    const QString following = bracketName(workName + QStringLiteral("_NEXT"));
    auto waiting = [&](const QString& alias) {
        const QString status = alias + QStringLiteral(".SyncStatus");
        return status + QStringLiteral(" <> 'S' AND ") + status + QStringLiteral(" <> 'W' AND ") +
               status + QStringLiteral(" <> 'R'");
    };
    QStringList batchColumns{t + QStringLiteral(".SyncStatus AS SyncStatus"),
                             unsent + QStringLiteral(".rowid AS pos"),
                             t + QStringLiteral(".rowid AS tid")};
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        batchColumns.append(keyTerm(t, i, false) + QStringLiteral(" AS ") + keyNames[i]);
    }
    auto batchKeys = [&](const QString& after) {
        return QStringLiteral("SELECT ") + batchColumns.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM ") + unsent + QStringLiteral(" CROSS JOIN ") + t +
               QStringLiteral(" ON ") + t + QStringLiteral(".rowid = ") + unsent +
               QStringLiteral(".tid WHERE ") + waiting(t) + after + QStringLiteral(" ORDER BY ") +
               unsent + QStringLiteral(".rowid") + limit;
    };
    auto batchRowIds = [&](const QString& condition) {
        return QStringLiteral(" WHERE rowid IN (SELECT tid FROM ") + w + QStringLiteral(" WHERE ") +
               w + QStringLiteral(".SyncStatus ") + condition + QLatin1Char(')');
    };

    RemoteExchangeStatements r;
    r.emptyShadow = QStringLiteral("DELETE FROM ") + s;
    r.gatherLocal = {QStringLiteral("DROP TABLE IF EXISTS ") + unsent,
                     QStringLiteral("CREATE TEMP TABLE ") + unsent +
                         QStringLiteral(" AS SELECT rowid AS tid FROM ") + t +
                         QStringLiteral(" WHERE ") + waiting(t) + QStringLiteral(" ORDER BY ") + k};
    r.unreadKeys = [t, unsent, workName, keyNames, textKey] {
        return unreadKeyStatements(t, unsent, workName, keyNames, textKey);
    };
    r.dropWork = QStringLiteral("DROP TABLE IF EXISTS ") + w;
    // The work table W is the connection's own temporary table, as the exploration's is:
    // the keys of the web's rows that meet a local row still to be sent.
    QStringList webKeys;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        webKeys.append(keyTerm(s, i, true) + QStringLiteral(" AS ") + keyNames[i]);
    }
    r.conflictKeys = QStringLiteral("CREATE TEMP TABLE ") + w +
                     QStringLiteral(" AS SELECT DISTINCT ") + webKeys.join(QStringLiteral(", ")) +
                     QStringLiteral(" FROM ") + s + QStringLiteral(" CROSS JOIN ") + t +
                     QStringLiteral(" ON ") + indexedJoin(s, t) + QStringLiteral(" WHERE ") + s +
                     QStringLiteral(".SyncDove = 'Rem' AND ") + waiting(t);
    r.anyConflict = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + w + QLatin1Char(')');
    r.meetDelivered = [syncId = sync.ID_Specifica, columns = table.columns, t, s, unsent, workName,
                       keyNames, textKey] {
        return MeetWebRowsDelivered(syncId, columns, t, s, unsent, workName, keyNames, textKey);
    };
    for (const SyncColumn& c : table.columns) {
        if (c.name != QLatin1String("SyncStatus") &&
            !keyColumns.contains(c.name, Qt::CaseInsensitive)) {
            r.conflictColumns.append(c);
        }
    }
    // With the rows the run kept from before it (b), or Nulls in their place. What the
    // statement takes of the helpers above is made here; the rest when it is asked for.
    QStringList localKeys;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        localKeys.append(keyTerm(t, i, false));
    }
    const QString conflictWhere =
        QStringLiteral(" WHERE ") + s + QStringLiteral(".SyncDove = 'Rem' AND ") + waiting(t) +
        QStringLiteral(" AND ") + keyTuple(s, true) + QStringLiteral(" IN (SELECT ") +
        keyList(w, true) + QStringLiteral(" FROM ") + w + QStringLiteral(") ORDER BY ") +
        keyList(t, false);
    r.conflictRows = [syncId = sync.ID_Specifica, columns = r.conflictColumns, keyNames, localKeys,
                      s, t, join = indexedJoin(s, t), conflictWhere](bool since) {
        const QString b = QStringLiteral("b");
        auto before = [&](const QString& column) {
            return since ? b + QLatin1Char('.') + column : QStringLiteral("NULL");
        };
        QStringList sideBySide{s + QStringLiteral(".SyncStatus"), t + QStringLiteral(".SyncStatus"),
                               before(QStringLiteral("SyncStatus"))};
        QStringList sameKey;
        for (qsizetype i = 0; i < keyNames.size(); ++i) {
            sideBySide.append(localKeys[i]);
            sameKey.append(b + QLatin1Char('.') + keyNames[i] + QStringLiteral(" = ") +
                           localKeys[i]);
        }
        for (const SyncColumn& c : columns) {
            const QString name = bracketName(c.name);
            sideBySide.append(s + QLatin1Char('.') + name);
            sideBySide.append(t + QLatin1Char('.') + name);
            sideBySide.append(before(name));
        }
        const QString kept =
            since ? QStringLiteral(" LEFT JOIN ") + bracketName(RowsBeforeRunTable(syncId)) +
                        QLatin1Char(' ') + b + QStringLiteral(" ON ") +
                        sameKey.join(QStringLiteral(" AND ")) + QStringLiteral(" AND ") + b +
                        QStringLiteral(".SyncStatus <> 'N'")
                  : QString();
        return QStringLiteral("SELECT ") + sideBySide.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM ") + s + QStringLiteral(" CROSS JOIN ") + t +
               QStringLiteral(" ON ") + join + kept + conflictWhere;
    };
    // A local row that loses is not sent: the web's row then takes its place locally.
    r.dropLosers =
        remoteWins
            ? QStringLiteral("DELETE FROM ") + unsent + QStringLiteral(" WHERE tid IN (SELECT ") +
                  t + QStringLiteral(".rowid FROM ") + w + QStringLiteral(" CROSS JOIN ") + t +
                  QStringLiteral(" ON ") + indexedJoin(w, t) + QLatin1Char(')')
            : QStringLiteral("DELETE FROM ") + s + QStringLiteral(" WHERE SyncDove = 'Rem' AND ") +
                  keyTuple(s, true) + QStringLiteral(" IN (SELECT ") + keyList(w, true) +
                  QStringLiteral(" FROM ") + w + QLatin1Char(')');
    const QString webRow = QStringLiteral(" AND ") + s + QStringLiteral(".SyncDove = 'Rem'");
    r.webDeletions = QStringLiteral("UPDATE ") + t + QStringLiteral(" SET SyncStatus = 'R' FROM ") +
                     s + QStringLiteral(" WHERE ") + j2 + QStringLiteral(" AND ") + s +
                     QStringLiteral(".SyncStatus = 'D'") + webRow;
    QList<SyncColumn> all = table.columns;
    for (const QList<SyncColumn>& group : columnGroups(all)) {
        QStringList set;
        for (const SyncColumn& c : group) {
            // Keys stay as they are: equal to the web's by the join, they keep the local
            // copy's trailing blanks, as the source has them.
            if (c.name != QLatin1String("SyncStatus") &&
                !keyColumns.contains(c.name, Qt::CaseInsensitive)) {
                set.append(bracketName(c.name) + QStringLiteral(" = ") + s + QLatin1Char('.') +
                           bracketName(c.name));
            }
        }
        if (!set.isEmpty()) {
            r.webChanges.append(QStringLiteral("UPDATE ") + t +
                                QStringLiteral(" SET SyncStatus = 'W', ") +
                                set.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + s +
                                QStringLiteral(" WHERE ") + j2 + QStringLiteral(" AND ") + s +
                                QStringLiteral(".SyncStatus IN ('U', 'W')") + webRow);
        }
    }
    r.removeReplaced = QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE ") +
                       keyTuple(t, true) + QStringLiteral(" IN (SELECT ") + keyList(s, true) +
                       QStringLiteral(" FROM ") + s + QStringLiteral(" WHERE ") + s +
                       QStringLiteral(".SyncStatus = 'A'") + webRow + QLatin1Char(')');
    r.webInsertions = QStringLiteral("INSERT INTO ") + t + QStringLiteral(" (SyncStatus, ") + f0 +
                      QStringLiteral(") SELECT 'W', ") + f0 + QStringLiteral(" FROM ") + s +
                      QStringLiteral(" WHERE SyncStatus = 'A' AND SyncDove = 'Rem'");
    r.pendingWebDeletions =
        QStringLiteral("INSERT INTO ") + s + QStringLiteral(" (SyncDove, SyncStatus, ") + f0 +
        QStringLiteral(") SELECT 'Rem', 'D', ") + f0 + QStringLiteral(" FROM ") + t +
        QStringLiteral(" WHERE SyncStatus = 'R' AND ") + keyTuple(t, true) +
        QStringLiteral(" NOT IN (SELECT ") + keyList(s, true) + QStringLiteral(" FROM ") + s +
        QStringLiteral(" WHERE SyncDove = 'Rem')");
    r.countLocal = QStringLiteral("SELECT COUNT(*) FROM ") + unsent;
    // A batch: the next keys of the list whose local row still waits, with their place.
    r.firstBatch = {r.dropWork, QStringLiteral("CREATE TEMP TABLE ") + w + QStringLiteral(" AS ") +
                                    batchKeys({})};
    r.nextBatch = {
        QStringLiteral("DROP TABLE IF EXISTS ") + sentSoFar,
        QStringLiteral("CREATE TEMP TABLE ") + sentSoFar +
            QStringLiteral(" AS SELECT MAX(pos) AS pos FROM ") + w,
        QStringLiteral("DELETE FROM ") + w,
        QStringLiteral("INSERT INTO ") + w + QStringLiteral(" (SyncStatus, pos, tid, ") + k +
            QStringLiteral(") ") +
            batchKeys(QStringLiteral(" AND ") + unsent +
                      QStringLiteral(".rowid > (SELECT pos FROM ") + sentSoFar + QLatin1Char(')'))};
    // The batch leads: each of its rows is found by its row id, so a batch costs its own
    // rows, not every row still waiting. They are in key order.
    QStringList localColumns;
    for (const SyncColumn& c : table.columns) {
        localColumns.append(t + QLatin1Char('.') + bracketName(c.name) + QStringLiteral(" as ") +
                            bracketName(c.name));
    }
    r.batchRows = QStringLiteral("SELECT ") + t + QStringLiteral(".SyncStatus, ") +
                  localColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + w +
                  QStringLiteral(" CROSS JOIN ") + t + QStringLiteral(" ON ") + t +
                  QStringLiteral(".rowid = ") + w + QStringLiteral(".tid");
    r.settleBatch = {QStringLiteral("UPDATE ") + t + QStringLiteral(" SET SyncStatus = 'S'") +
                         batchRowIds(QStringLiteral("<> 'D'")),
                     QStringLiteral("DELETE FROM ") + t + batchRowIds(QStringLiteral("= 'D'"))};
    r.localTable = t;
    r.settleListing =
        QStringLiteral("SELECT tid, SyncStatus FROM ") + w + QStringLiteral(" ORDER BY tid");
    // Before W's batch is settled its rows still wait: the following batch starts after
    // W's last place instead, which is where the next batch starts once W's is settled.
    r.followingBatch = {
        QStringLiteral("DROP TABLE IF EXISTS ") + following,
        QStringLiteral("CREATE TEMP TABLE ") + following + QStringLiteral(" AS ") +
            batchKeys(QStringLiteral(" AND ") + unsent +
                      QStringLiteral(".rowid > (SELECT MAX(pos) FROM ") + w + QLatin1Char(')'))};
    r.followingRowIds =
        QStringLiteral("SELECT tid FROM ") + following + QStringLiteral(" ORDER BY pos");
    r.rowById = QStringLiteral("SELECT ") + t + QStringLiteral(".SyncStatus, ") +
                localColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t +
                QStringLiteral(" WHERE ") + t +
                QStringLiteral(".rowid BETWEEN ?1 AND ?2 ORDER BY ") + t + QStringLiteral(".rowid");
    r.takeFollowingBatch = {
        r.dropWork, QStringLiteral("ALTER TABLE ") + following + QStringLiteral(" RENAME TO ") + w};
    if (textKey.contains(true)) {
        addFoldedKeyStatements(r, t, s, unsent, workName, keyNames, textKey, waiting(t));
        r.newRowsInTwoSpellings = [t, s, unsent, workName, keyNames, textKey,
                                   columns = r.conflictColumns, f0, remoteWins] {
            return newRowsInTwoSpellingsStatements(t, s, unsent, fetchedFoldedTable(workName),
                                                   heldTable(workName), workName, keyNames, textKey,
                                                   columns, f0, remoteWins);
        };
        const QString kept = bracketName(RowsBeforeRunTable(sync.ID_Specifica));
        r.anyKeptDeletion = QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + kept +
                            QStringLiteral(" WHERE SyncStatus = 'D')");
        r.respeltWebChanges = [t, s, workName, keyNames, textKey, j2, kept] {
            return respeltStatements(t, s, workName, keyNames, textKey, j2, kept);
        };
        r.twins = {sync.ID_Specifica,
                   t,
                   s,
                   unsent,
                   fetchedFoldedTable(workName),
                   workName,
                   keyColumns,
                   keyNames,
                   textKey,
                   f0,
                   sync.webTextLengths};
        r.anyFetchedChange = anyWebChangeFetched(s);
        r.localSpellings = [t, s, workName, keyNames, textKey, j2] {
            return webKeySpellingStatements(t, s, workName, keyNames, textKey, j2);
        };
    }
    return r;
}
