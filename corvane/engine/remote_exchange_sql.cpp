#include "corvane/engine/remote_exchange_sql.h"

#include "corvane/engine/exploration_sql.h"
#include "corvane/engine/list_builders.h"

RemoteExchangeStatements remoteExchangeStatements(const SyncSettings& sync,
                                                  const QString& workTable, bool remoteWins,
                                                  int batchSize) {
    const SyncTableDefinition& table = sync.Tabella;
    const QString t = bracketName(sync.ID_Specifica);
    const QString s = bracketName(QStringLiteral("Sync_") + sync.ID_Specifica);
    const QString w = workTable;
    const QString f1 = GetTableFieldsList(table, true);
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
    auto join = [&](const QString& a, const QString& b, bool trimmed) {
        QStringList terms;
        for (qsizetype i = 0; i < keyNames.size(); ++i) {
            terms.append(keyTerm(a, i, trimmed) + QStringLiteral(" = ") + keyTerm(b, i, trimmed));
        }
        return terms.join(QStringLiteral(" AND "));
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
    QStringList trimmedKeys;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        trimmedKeys.append(keyTerm({}, i, true) + QStringLiteral(" AS ") + keyNames[i]);
    }
    QStringList trimmedGroup;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        trimmedGroup.append(keyTerm({}, i, true));
    }
    // Local rows among themselves compare exactly; fetched rows against local rows
    // (the conflicts and the web's rows into the local copy) without trailing blanks.
    const QString j1 = join(s, w, false);
    const QString j2 = indexedJoin(s, t);
    const QString j3 = join(t, w, false);
    const QString loser = remoteWins ? QStringLiteral("Loc") : QStringLiteral("Rem");
    const QString limit = QStringLiteral(" LIMIT ") + QString::number(batchSize);

    RemoteExchangeStatements r;
    r.emptyShadow = QStringLiteral("DELETE FROM ") + s;
    r.gatherLocal =
        QStringLiteral("INSERT INTO ") + s + QStringLiteral(" (") + f1 +
        QStringLiteral(", SyncDove) SELECT ") + f1 + QStringLiteral(", 'Loc' FROM ") + t +
        QStringLiteral(" WHERE SyncStatus <> 'S' AND SyncStatus <> 'W' AND SyncStatus <> 'R'");
    r.dropWork = QStringLiteral("DROP TABLE IF EXISTS ") + w;
    // The work table W is the connection's own temporary table, as the exploration's is.
    r.conflictKeys = QStringLiteral("CREATE TEMP TABLE ") + w + QStringLiteral(" AS SELECT ") +
                     trimmedKeys.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + s +
                     QStringLiteral(" GROUP BY ") + trimmedGroup.join(QStringLiteral(", ")) +
                     QStringLiteral(" HAVING COUNT(*) > 1");
    r.dropLosers = QStringLiteral("DELETE FROM ") + s + QStringLiteral(" WHERE SyncDove = '") +
                   loser + QStringLiteral("' AND ") + keyTuple(s, true) +
                   QStringLiteral(" IN (SELECT ") + keyList(w, true) + QStringLiteral(" FROM ") +
                   w + QLatin1Char(')');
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
    r.countLocal =
        QStringLiteral("SELECT COUNT(*) FROM ") + s + QStringLiteral(" WHERE SyncDove = 'Loc'");
    const QString batchKeys = QStringLiteral("SELECT SyncStatus, ") + k + QStringLiteral(" FROM ") +
                              s + QStringLiteral(" WHERE SyncDove = 'Loc' ORDER BY ") + k + limit;
    r.firstBatch = {r.dropWork,
                    QStringLiteral("CREATE TEMP TABLE ") + w + QStringLiteral(" AS ") + batchKeys,
                    QStringLiteral("CREATE UNIQUE INDEX ") +
                        bracketName(QString(w).remove(QLatin1Char('[')).remove(QLatin1Char(']')) +
                                    QStringLiteral("_PRIMARIA")) +
                        QStringLiteral(" ON ") + w + QStringLiteral(" (") + k + QLatin1Char(')')};
    r.nextBatch = {QStringLiteral("DELETE FROM ") + w, QStringLiteral("INSERT INTO ") + w +
                                                           QStringLiteral(" (SyncStatus, ") + k +
                                                           QStringLiteral(") ") + batchKeys};
    // The batch's keys lead: each finds its one local row by the shadow table's key, so a
    // batch costs its own rows, not every row still waiting. They are in key order, as
    // the shadow table's key would give them.
    r.batchRows = QStringLiteral("SELECT ") + s + QStringLiteral(".SyncStatus, ") +
                  GetSyncFieldsAliasList(table) + QStringLiteral(" FROM ") + w +
                  QStringLiteral(" CROSS JOIN ") + s + QStringLiteral(" ON ") + j1 +
                  QStringLiteral(" WHERE ") + s + QStringLiteral(".SyncDove = 'Loc'");
    r.settleBatch = {
        QStringLiteral("UPDATE ") + t + QStringLiteral(" SET SyncStatus = 'S' FROM ") + w +
            QStringLiteral(" WHERE ") + j3 + QStringLiteral(" AND ") + w +
            QStringLiteral(".SyncStatus <> 'D'"),
        QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE ") + keyTuple(t, false) +
            QStringLiteral(" IN (SELECT ") + k + QStringLiteral(" FROM ") + w +
            QStringLiteral(" WHERE ") + w + QStringLiteral(".SyncStatus = 'D')"),
        QStringLiteral("DELETE FROM ") + s + QStringLiteral(" WHERE SyncDove = 'Loc' AND ") +
            keyTuple(s, false) + QStringLiteral(" IN (SELECT ") + k + QStringLiteral(" FROM ") + w +
            QLatin1Char(')')};
    return r;
}
