#include "corvane/engine/written_back_rows.h"

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/engine/delivered_web_rows.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/engine/list_builders.h"
#include "corvane/engine/rows_before_run.h"
#include "corvane/shared/translation.h"

namespace {

QString writtenBackIn(const QString& syncId) {
    return QStringLiteral("main.") + bracketName(WrittenBackRowsTable(syncId));
}

// The web's rows the local copy held of the noted keys, kept aside while the source's commit
// is to be told: the delivered web rows of a commit told made (DeliveredWebRowsTable).
QString heldWebRowsTable(const QString& syncId) {
    return WrittenBackRowsTable(syncId) + QStringLiteral("_web");
}

QString heldWebRowsIn(const QString& syncId) {
    return QStringLiteral("main.") + bracketName(heldWebRowsTable(syncId));
}

// Whether the table of the sync holds a row of `code` (no key: "C", "P").
bool notedCode(const QSqlDatabase& store, const QString& syncId, char code) {
    QSqlQuery q(store);
    return q.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + writtenBackIn(syncId) +
                  QStringLiteral(" WHERE SyncStatus = '") + QLatin1Char(code) +
                  QStringLiteral("')")) &&
           q.next() && q.value(0).toBool();
}

// Each key column of `a` equal to the same of `b`.
QString keysMatch(const QString& a, const QString& b, const QStringList& keyColumns) {
    QStringList same;
    for (const QString& k : keyColumns) {
        same.append(a + QLatin1Char('.') + k + QStringLiteral(" = ") + b + QLatin1Char('.') + k);
    }
    return same.join(QStringLiteral(" AND "));
}

// Every value of `a` just as `b` holds it, byte for byte, Null only where Null, as the
// exploration compares a source row with its local row.
QString sameValues(const QString& a, const QString& b, const QList<SyncColumn>& columns) {
    QStringList same;
    for (const SyncColumn& c : columns) {
        if (c.name != QLatin1String("SyncStatus")) {
            const QString name = QLatin1Char('.') + bracketName(c.name);
            same.append(a + name + QStringLiteral(" IS ") + b + name +
                        (isTextType(c.type) ? QStringLiteral(" COLLATE BINARY") : QString()));
        }
    }
    return same.join(QStringLiteral(" AND "));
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

// Each noted key takes its row or leaves the local copy; `heldRows`, when given, first puts
// back the local rows a key settled as held ("K") is to keep.
QStringList settleNotedKeys(const QString& syncId, const QStringList& keyColumns,
                            const QString& heldRows = {}) {
    const QString local = QStringLiteral("main.") + bracketName(syncId);
    QStringList statements{QStringLiteral("DELETE FROM ") + local +
                           QStringLiteral(" WHERE rowid IN (") +
                           notedKeysIn(syncId, local, QStringLiteral("l"), keyColumns,
                                       QStringLiteral("'S', 'D', 'X'")) +
                           QLatin1Char(')')};
    if (!heldRows.isEmpty()) {
        statements.append(heldRows);
    }
    return statements +
           QStringList{
               QStringLiteral("UPDATE ") + local +
                   QStringLiteral(" SET SyncStatus = 'S' WHERE rowid IN (") +
                   notedKeysIn(syncId, local, QStringLiteral("l"), keyColumns,
                               QStringLiteral("'K'")) +
                   QLatin1Char(')'),
               // The table has the local copy's columns in its order.
               QStringLiteral("INSERT OR REPLACE INTO ") + local +
                   QStringLiteral(" SELECT * FROM ") + writtenBackIn(syncId) +
                   QStringLiteral(" WHERE SyncStatus = 'S'")};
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
    statements += settleNotedKeys(syncId, keyColumns);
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

namespace {

QStringList keyColumnsOf(const SyncSettings& sync) {
    QStringList keyColumns;
    for (const QString& k : sync.primaryKeyColumns()) {
        keyColumns.append(bracketName(k));
    }
    return keyColumns;
}

// The table and the web's rows kept aside go: the commit is taken as not made, and the rows
// kept from before the run are put back.
QStringList forgetWrittenBackRows(const QString& syncId) {
    return {QStringLiteral("DROP TABLE IF EXISTS ") + heldWebRowsIn(syncId),
            QStringLiteral("DROP TABLE ") + writtenBackIn(syncId)};
}

// The web's rows the local copy holds of the noted keys kept aside, before the rows kept from
// before the run take their places, and the table marked as waiting for the source's rows.
QStringList holdWebRows(const QString& syncId, const QStringList& keyColumns) {
    const QString local = QStringLiteral("main.") + bracketName(syncId);
    return {QStringLiteral("DROP TABLE IF EXISTS ") + heldWebRowsIn(syncId),
            QStringLiteral("CREATE TABLE ") + heldWebRowsIn(syncId) +
                QStringLiteral(" AS SELECT * FROM ") + local + QStringLiteral(" WHERE rowid IN (") +
                notedKeysIn(syncId, local, QStringLiteral("l"), keyColumns,
                            QStringLiteral("'S', 'K', 'D', 'X'")) +
                QStringLiteral(") AND SyncStatus IN ('W', 'R')"),
            QStringLiteral("INSERT INTO ") + writtenBackIn(syncId) + QStringLiteral(" (SyncStatus) VALUES ('") +
                QLatin1Char(written_back::kCommitToTell) + QStringLiteral("')")};
}

// The local copy, holding its rows from before the stopped run again, settled as that run
// would have settled it (SettleFromWrittenBackRows), the web's rows kept aside becoming the
// delivered ones.
QStringList settleOverRowsBefore(const QString& syncId, const QStringList& keyColumns) {
    const QString held = heldWebRowsIn(syncId);
    // A row settled as the local copy held it keeps the web's row the local copy held.
    return settleNotedKeys(
               syncId, keyColumns,
               QStringLiteral("INSERT OR REPLACE INTO main.") + bracketName(syncId) +
                   QStringLiteral(" SELECT * FROM ") + held +
                   QStringLiteral(" h WHERE h.SyncStatus = 'W' AND EXISTS (SELECT 1 FROM ") +
                   writtenBackIn(syncId) + QStringLiteral(" p WHERE p.SyncStatus = '") +
                   QLatin1Char(written_back::kSettledAsHeld) + QStringLiteral("' AND ") +
                   keysMatch(QStringLiteral("p"), QStringLiteral("h"), keyColumns) +
                   QLatin1Char(')')) +
           QStringList{QStringLiteral("DROP TABLE IF EXISTS main.") +
                           bracketName(DeliveredWebRowsTable(syncId)),
                       QStringLiteral("ALTER TABLE ") + held + QStringLiteral(" RENAME TO ") +
                           bracketName(DeliveredWebRowsTable(syncId)),
                       QStringLiteral("DROP TABLE ") + writtenBackIn(syncId)};
}

// Names the rows the stopped write-back wrote into the source that the source lacks now:
// whether it took them and its user deleted them since cannot be told, and the web's changes,
// still marked, write them again.
void nameRowsWrittenAgain(const QSqlDatabase& store, const SyncSettings& sync,
                          const QString& workTable) {
    const QStringList keys = sync.primaryKeyColumns();
    const QStringList keyColumns = keyColumnsOf(sync);
    QSqlQuery q(store);
    if (!q.exec(QStringLiteral("SELECT ") + QStringLiteral("p.") +
                keyColumns.join(QStringLiteral(", p.")) + QStringLiteral(" FROM ") +
                writtenBackIn(sync.ID_Specifica) + QStringLiteral(" p WHERE p.SyncStatus = '") +
                QLatin1Char(written_back::kStored) + QStringLiteral("' AND NOT EXISTS (SELECT 1 FROM ") +
                workTable + QStringLiteral(" w WHERE ") +
                keysMatch(QStringLiteral("w"), QStringLiteral("p"), keyColumns) +
                QStringLiteral(")"))) {
        return;
    }
    QStringList rows;
    while (q.next()) {
        QString key;
        for (qsizetype k = 0; k < keys.size(); ++k) {
            key += keys[k] + QStringLiteral(" = ") + q.value(static_cast<int>(k)).toString() +
                   QLatin1Char(';');
        }
        rows.append(key);
    }
    if (!rows.isEmpty()) {
        WriteLeftOutRows(
            TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"),
                            QStringLiteral("strforsescritti"),
                            QStringLiteral("Record del WEB che un'esecuzione interrotta può aver "
                                           "già scritto nella fonte, che ora non li ha: non si sa "
                                           "se li ha ricevuti, sono scritti di nuovo (chiave):")),
            rows);
    }
}

}  // namespace

bool FinishStoppedSettlement(const QSqlDatabase& store, const SyncSettings& sync, QString* error,
                             bool* commitUnknown) {
    const QString& syncId = sync.ID_Specifica;
    const QStringList keyColumns = keyColumnsOf(sync);
    if (!sync.writesBack || keyColumns.isEmpty() ||
        !storeHoldsTable(store, WrittenBackRowsTable(syncId))) {
        return true;
    }
    if (notedCode(store, syncId, 'C')) {
        return RunStoreStatementsTogether(
            store, SettleFromWrittenBackRows(store, syncId, keyColumns), error);
    }
    if (commitUnknown == nullptr) {
        return RunStoreStatementsTogether(store, forgetWrittenBackRows(syncId), error);
    }
    *commitUnknown = true;
    // A run stopped after it kept the web's rows aside left them as they were then.
    if (notedCode(store, syncId, written_back::kCommitToTell)) {
        return true;
    }
    return RunStoreStatementsTogether(store, holdWebRows(syncId, keyColumns), error);
}

bool TellStoppedCommitFromSource(const QSqlDatabase& store, const SyncSettings& sync,
                                 const QString& workTable, QString* error) {
    const QString& syncId = sync.ID_Specifica;
    const QStringList keyColumns = keyColumnsOf(sync);
    if (keyColumns.isEmpty() || !storeHoldsTable(store, WrittenBackRowsTable(syncId))) {
        return true;
    }
    const QString local = QStringLiteral("main.") + bracketName(syncId);
    const QList<SyncColumn>& columns = sync.Tabella.columns;
    // The noted rows are few; each is looked up by its key in the work table and the local copy.
    const QString madeByTheStoppedRun =
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM ") + writtenBackIn(syncId) +
        QStringLiteral(" p CROSS JOIN ") + workTable + QStringLiteral(" w ON ") +
        keysMatch(QStringLiteral("w"), QStringLiteral("p"), keyColumns) +
        QStringLiteral(" WHERE p.SyncStatus = '") + QLatin1Char(written_back::kStored) +
        QStringLiteral("' AND ") + sameValues(QStringLiteral("w"), QStringLiteral("p"), columns) +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ") + local + QStringLiteral(" l WHERE ") +
        keysMatch(QStringLiteral("l"), QStringLiteral("p"), keyColumns) + QStringLiteral(" AND ") +
        sameValues(QStringLiteral("l"), QStringLiteral("p"), columns) + QStringLiteral("))");
    // Read before the write: no other run of the sync changes the table meanwhile.
    QSqlQuery told(store);
    if (!told.exec(madeByTheStoppedRun) || !told.next()) {
        *error = told.lastError().text() + QStringLiteral("\r\n") + madeByTheStoppedRun;
        return false;
    }
    const bool committed = told.value(0).toBool();
    told.finish();
    if (!committed) {
        nameRowsWrittenAgain(store, sync, workTable);
    }
    return RunStoreStatementsTogether(store,
                                      committed ? settleOverRowsBefore(syncId, keyColumns)
                                                : forgetWrittenBackRows(syncId),
                                      error);
}
