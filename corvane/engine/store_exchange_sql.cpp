/*
 * Builds the T-SQL of the remote exchange as text and runs none of it. Column lists, the key list
 * and a join template come from the list builders; the template is turned into three joins, one
 * for each pair of local copy, shadow table and work table, and the statements are put together
 * around them. They depend on each other through their data: a batch is a set of keys in the work
 * table, read through a join and removed from the shadow table when settled. SyncDove tells local
 * rows ('Loc') from web rows ('Rem').
 */
#include "corvane/engine/store_exchange_sql.h"

#include "corvane/engine/exploration_sql.h"
#include "corvane/engine/list_builders.h"

namespace {

const QString kStoreSqlCrLf = QStringLiteral("\r\n");

// The join template with its placeholders put in, letter case aside.
QString joined(QString clause, const QString& first, const QString& second) {
    // Replaces every occurrence, so a key of several columns is filled in throughout the join.
    return clause.replace(first, second, Qt::CaseInsensitive);
}

}  // namespace

StoreExchangeStatements storeExchangeStatements(const SyncSettings& sync, const QString& workTable,
                                                bool remoteWins, int batchSize) {
    const SyncTableDefinition& table = sync.Tabella;
    const QString T = sync.ID_Specifica;
    const QString t = bracketName(T);
    const QString s = bracketName(QStringLiteral("Sync_") + T);
    const QString w = workTable;
    // The constraint's name is glued from parts and cannot have brackets in its middle:
    // [__tmp_tmp_tmp__SYNC] gives PRIMARIA___tmp_tmp_tmp__SYNC.
    const QString bareW = QString(w).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    // f1 includes the status column and f0 does not, so the statements that use f0 write
    // SyncStatus in front of it.
    const QString f1 = GetTableFieldsList(table, true);
    const QString f0 = GetTableFieldsList(table, false);
    const QString a = GetSyncFieldsAliasList(table);
    const QString k = GetTablePrimaryKeyFieldsList(table);
    const QString j = GetTableJoinClauseTemplate(table, sync.primaryKeyName);
    // Joins the shadow table to W. For a table Orders, [@#Orders] becomes [Sync_Orders] and
    // [#@Orders] becomes W.
    const QString j1 = joined(joined(j, QStringLiteral("@#") + T, QStringLiteral("Sync_") + T),
                              QStringLiteral("[#@") + T + QLatin1Char(']'), w);
    // Joins the shadow table to the local copy: W's name in j1 is exchanged for [Orders].
    const QString j2 = joined(j1, w, t);
    // Joins the local copy to W: dropping the prefix turns [Sync_Orders] in j1 into [Orders].
    const QString j3 = joined(j1, QStringLiteral("[Sync_"), QStringLiteral("["));
    const QString loser = remoteWins ? QStringLiteral("Loc") : QStringLiteral("Rem");
    // There is no ORDER BY, so the server decides which rows form a batch. All of them get their
    // turn because settleBatch removes the ones already sent.
    const QString top = QStringLiteral(" SELECT TOP ") + QString::number(batchSize) +
                        QStringLiteral(" SyncStatus, ") + k;
    // Begins with AND, so it can only follow a condition in a WHERE clause.
    const QString webRow = QStringLiteral(" AND ") + s + QStringLiteral(".SyncDove = 'Rem' ");

    StoreExchangeStatements r;
    r.emptyShadow = QStringLiteral("DELETE  FROM ") + s;
    // 'S' marks rows already sent, 'W' and 'R' rows that the web changed or deleted. Leaving them
    // out keeps the web's own changes from being sent back to it.
    r.gatherLocal = QStringLiteral("INSERT INTO ") + s + QLatin1Char('(') + f1 +
                    QStringLiteral(", SyncDove) ") + kStoreSqlCrLf + QStringLiteral("SELECT ") +
                    f1 + QStringLiteral(", 'Loc' FROM ") + t +
                    QStringLiteral(
                        " WHERE SyncStatus <> 'S' AND SyncStatus <> 'W' AND "
                        "SyncStatus <> 'R' ");
    // Two rows for one key mean a conflict, provided that each side brings a key at most once.
    r.conflictKeys = QStringLiteral(" SELECT   ") + k + QStringLiteral(" INTO ") + w +
                     QStringLiteral(" ") + QStringLiteral(" FROM     ") + s +
                     QStringLiteral(" GROUP BY ") + k + QStringLiteral(" HAVING COUNT(*) > 1");
    // A separate step, because SELECT INTO copies columns but no constraints.
    r.conflictKey =
        QStringLiteral("Alter table ") + w + QStringLiteral(" ADD CONSTRAINT PRIMARIA_") + bareW +
        QStringLiteral(" PRIMARY KEY NONCLUSTERED (") + k + QStringLiteral(") ON [PRIMARY]");
    r.dropLosers = QStringLiteral(" DELETE ") + s + QStringLiteral(" ") + QStringLiteral(" FROM ") +
                   s + QLatin1Char(',') + w + QStringLiteral(" where ") + j1 + QStringLiteral(" ") +
                   QStringLiteral(" AND (") + s + QStringLiteral(".SyncDove = '") + loser +
                   QStringLiteral("')");
    // The local row is only marked here, not deleted; with status 'R' it is also left out of later
    // uploads.
    r.webDeletions = QStringLiteral(" UPDATE ") + t + QStringLiteral(" ") +
                     QStringLiteral(" SET ") + t + QStringLiteral(".SyncStatus = 'R' ") +
                     kStoreSqlCrLf + QStringLiteral(" FROM ") + t + QStringLiteral(", ") + s +
                     QStringLiteral(" ") + kStoreSqlCrLf + QStringLiteral(" WHERE (") + j2 +
                     QStringLiteral(") ") + kStoreSqlCrLf + QStringLiteral(" AND ") + s +
                     QStringLiteral(".SyncStatus  = 'D'") + webRow + kStoreSqlCrLf;
    // Each group becomes an UPDATE of its own, so 70 columns in groups of 30 take three. The
    // filter reads the shadow row's status, so the 'W' that the first one sets in the local copy
    // does not hide the row from the next.
    for (const QList<SyncColumn>& group : columnGroups(table.columns)) {
        QStringList set;
        for (const SyncColumn& c : group) {
            // The status is set to 'W' in the statement itself, and SQL Server refuses an UPDATE
            // that assigns a column twice.
            if (c.name != QLatin1String("SyncStatus")) {
                set.append(t + QLatin1Char('.') + bracketName(c.name) + QStringLiteral(" = ") + s +
                           QLatin1Char('.') + bracketName(c.name));
            }
        }
        // A group with nothing but the status would leave a comma before FROM.
        if (set.isEmpty()) {
            continue;
        }
        r.webChanges.append(QStringLiteral(" UPDATE ") + t + QStringLiteral(" ") + kStoreSqlCrLf +
                            QStringLiteral(" SET ") + t + QStringLiteral(".SyncStatus = 'W', ") +
                            set.join(QStringLiteral(", ")) + kStoreSqlCrLf +
                            QStringLiteral(" FROM ") + s + QLatin1Char(',') + t + kStoreSqlCrLf +
                            QStringLiteral(" WHERE (") + j2 + QStringLiteral(") ") + kStoreSqlCrLf +
                            QStringLiteral(" AND ") + s +
                            QStringLiteral(".SyncStatus  IN ('U', 'W')") + webRow + kStoreSqlCrLf);
    }
    r.removeReplaced = QStringLiteral(" DELETE ") + t + QStringLiteral(" ") + kStoreSqlCrLf +
                       QStringLiteral(" FROM ") + t + QStringLiteral(" , ") + s +
                       QStringLiteral(" WHERE (") + j2 + QStringLiteral(") AND ") + s +
                       QStringLiteral(".SyncStatus = 'A' ") + webRow;
    // The rows arrive with 'W' in place of the web's 'A', so gatherLocal does not take them for
    // local insertions in a later run.
    r.webInsertions = QStringLiteral(" INSERT INTO ") + t + QStringLiteral(" (SyncStatus, ") + f0 +
                      QStringLiteral(") ") + QStringLiteral(" SELECT 'W', ") + f0 +
                      QStringLiteral(" FROM ") + s + QStringLiteral(" ") +
                      QStringLiteral(" WHERE ") + s + QStringLiteral(".SyncStatus = 'A' ") + webRow;
    r.countLocal =
        QStringLiteral("SELECT COUNT(*) FROM ") + s + QStringLiteral(" WHERE SyncDove = 'Loc'");
    r.firstBatch = {top + QStringLiteral(" INTO ") + w + QStringLiteral(" FROM ") + s +
                        QStringLiteral(" ") + QStringLiteral(" WHERE SyncDove = 'Loc'"),
                    QStringLiteral("Alter table ") + w +
                        QStringLiteral(" ADD CONSTRAINT PRIMARIA_") + bareW +
                        QStringLiteral(" PRIMARY KEY NONCLUSTERED (") +
                        QStringLiteral(" SyncStatus, ") + k + QStringLiteral(") ON [PRIMARY]")};
    // Keeps the table with its constraint and exchanges only the rows, in the column order of
    // firstBatch.
    r.nextBatch = {QStringLiteral("DELETE FROM ") + w,
                   QStringLiteral(" INSERT INTO ") + w + QStringLiteral("(SyncStatus, ") + k +
                       QStringLiteral(")") + top + QStringLiteral(" FROM ") + s +
                       QStringLiteral(" ") + QStringLiteral(" WHERE SyncDove = 'Loc'")};
    // W has a status column too, so the status is named with its table. SyncDove needs no test:
    // once conflicts are settled, a key in W matches just its 'Loc' row.
    r.batchRows = QStringLiteral(" SELECT ") + s + QStringLiteral(".SyncStatus, ") + a +
                  QStringLiteral(" FROM ") + s + QStringLiteral(" INNER JOIN ") + w +
                  QStringLiteral(" ON ") + j1;
    // W's copy of the status decides each row's end: a sent deletion is now deleted locally, any
    // other row becomes 'S'. The last statement takes the batch out of the shadow table. All three
    // read W, so it must still hold the batch that was uploaded.
    r.settleBatch = {
        QStringLiteral(" UPDATE ") + t + QStringLiteral(" ") + kStoreSqlCrLf +
            QStringLiteral(" SET ") + t + QStringLiteral(".SyncStatus = 'S' ") + kStoreSqlCrLf +
            QStringLiteral(" FROM ") + w + QLatin1Char(',') + t + QStringLiteral(" WHERE (") + j3 +
            QLatin1Char(')') + kStoreSqlCrLf + QStringLiteral(" AND ") + w +
            QStringLiteral(".SyncStatus  <> 'D'") + kStoreSqlCrLf,
        QStringLiteral(" DELETE ") + t + QStringLiteral("  ") + QStringLiteral(" FROM ") + t +
            QLatin1Char(',') + w + QStringLiteral(" WHERE (") + j3 + QLatin1Char(')') +
            QStringLiteral(" AND ") + w + QStringLiteral(".SyncStatus  = 'D'"),
        QStringLiteral(" DELETE ") + s + QStringLiteral(" ") + QStringLiteral(" FROM ") + s +
            QStringLiteral(" ,") + w + QStringLiteral(" WHERE ") + j1};
    return r;
}

QString storeFetchedRowsInsert(const SyncSettings& sync, const QString& workTable) {
    // Used for both the target and the SELECT, so the columns match by position whatever their
    // order.
    const QString c = QStringLiteral("SyncStatus, ") + GetTableFieldsList(sync.Tabella, false);
    return QStringLiteral("INSERT INTO ") +
           bracketName(QStringLiteral("Sync_") + sync.ID_Specifica) +
           QStringLiteral(" (SyncDove, ") + c + QStringLiteral(") ") + kStoreSqlCrLf +
           QStringLiteral("SELECT 'Rem', ") + c + QStringLiteral(" FROM  ") + workTable;
}
