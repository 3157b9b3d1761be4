#include "corvane/engine/written_back_rows.h"

#include <QSqlQuery>

#include "corvane/engine/delivered_web_rows.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/rows_before_run.h"

namespace {

QString writtenBackIn(const QString& syncId) {
    return QStringLiteral("main.") + bracketName(WrittenBackRowsTable(syncId));
}

bool storeHoldsTable(const QSqlDatabase& store, const QString& table) {
    QSqlQuery q(store);
    q.prepare(QStringLiteral(
        "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

// The rowids of `table` (aliased `alias`) whose key a noted row of one of `codes` holds,
// found from the noted rows through the table's key index.
QString notedKeysIn(const QString& syncId, const QString& table, const QString& alias,
                    const QStringList& keyColumns, const QString& codes) {
    QStringList same;
    for (const QString& k : keyColumns) {
        same.append(alias + QLatin1Char('.') + k + QStringLiteral(" = p.") + k);
    }
    return QStringLiteral("SELECT ") + alias + QStringLiteral(".rowid FROM ") +
           writtenBackIn(syncId) + QStringLiteral(" p CROSS JOIN ") + table + QLatin1Char(' ') +
           alias + QStringLiteral(" ON ") + same.join(QStringLiteral(" AND ")) +
           QStringLiteral(" WHERE p.SyncStatus IN (") + codes + QLatin1Char(')');
}

}  // namespace

QString WrittenBackRowsTable(const QString& syncId) {
    return QStringLiteral("SyncScritti_") + syncId;
}

QStringList NoteWrittenBackRows(const QString& syncId) {
    return {QStringLiteral("DROP TABLE IF EXISTS ") + writtenBackIn(syncId),
            QStringLiteral("CREATE TABLE ") + writtenBackIn(syncId) +
                QStringLiteral(" AS SELECT * FROM main.") + bracketName(syncId) +
                QStringLiteral(" WHERE 0")};
}

QString SourceCommittedRow(const QString& syncId) {
    return QStringLiteral("INSERT INTO ") + writtenBackIn(syncId) +
           QStringLiteral(" (SyncStatus) VALUES ('C')");
}

QStringList SettleFromWrittenBackRows(const QSqlDatabase& store, const QString& syncId,
                                      const QStringList& keyColumns) {
    const QString local = QStringLiteral("main.") + bracketName(syncId);
    // The web's rows as the local copy holds them, before they take the source's: every noted
    // key's row leaves that state below, so none of them stays the web's.
    QStringList statements =
        NoteWebRowsDelivered(syncId, notedKeysIn(syncId, local, QStringLiteral("l"), keyColumns,
                                                 QStringLiteral("'S', 'K', 'D', 'X'")));
    statements +=
        {QStringLiteral("DELETE FROM ") + local + QStringLiteral(" WHERE rowid IN (") +
             notedKeysIn(syncId, local, QStringLiteral("l"), keyColumns,
                         QStringLiteral("'S', 'D', 'X'")) +
             QLatin1Char(')'),
         QStringLiteral("UPDATE ") + local +
             QStringLiteral(" SET SyncStatus = 'S' WHERE rowid IN (") +
             notedKeysIn(syncId, local, QStringLiteral("l"), keyColumns, QStringLiteral("'K'")) +
             QLatin1Char(')'),
         // The table has the local copy's columns in its order.
         QStringLiteral("INSERT OR REPLACE INTO ") + local + QStringLiteral(" SELECT * FROM ") +
             writtenBackIn(syncId) + QStringLiteral(" WHERE SyncStatus = 'S'")};
    // The rows kept from before the run of the settled keys must not come back over what
    // the source now holds; the others' are put back, should the run stop before the
    // write-back sets them right.
    const QString kept = RowsBeforeRunTable(syncId);
    if (storeHoldsTable(store, kept)) {
        statements.append(QStringLiteral("DELETE FROM main.") + bracketName(kept) +
                          QStringLiteral(" WHERE rowid IN (") +
                          notedKeysIn(syncId, QStringLiteral("main.") + bracketName(kept),
                                      QStringLiteral("b"), keyColumns,
                                      QStringLiteral("'S', 'K', 'D', 'X'")) +
                          QLatin1Char(')'));
    }
    statements.append(QStringLiteral("DROP TABLE ") + writtenBackIn(syncId));
    return statements;
}

bool FinishStoppedSettlement(const QSqlDatabase& store, const SyncSettings& sync, QString* error) {
    const QString& syncId = sync.ID_Specifica;
    QStringList keyColumns;
    for (const QString& k : sync.primaryKeyColumns()) {
        keyColumns.append(bracketName(k));
    }
    if (!sync.writesBack || keyColumns.isEmpty() ||
        !storeHoldsTable(store, WrittenBackRowsTable(syncId))) {
        return true;
    }
    bool committed = false;
    {
        QSqlQuery q(store);
        committed = q.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + writtenBackIn(syncId) +
                           QStringLiteral(" WHERE SyncStatus = 'C')")) &&
                    q.next() && q.value(0).toBool();
    }
    // Where the source's commit is not known, the rows kept from before the run are put
    // back, as after a run stopped before it.
    const QStringList statements =
        committed ? SettleFromWrittenBackRows(store, syncId, keyColumns)
                  : QStringList{QStringLiteral("DROP TABLE ") + writtenBackIn(syncId)};
    return RunStoreStatementsTogether(store, statements, error);
}
