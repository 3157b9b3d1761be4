#include "corvane/engine/delivered_web_rows.h"

#include <QSqlQuery>

#include "corvane/engine/list_builders.h"
#include "corvane/engine/rows_before_run.h"
#include "platform/ado/ado_types.h"

namespace {

QString mainTable(const QString& syncId) {
    return QStringLiteral("main.") + bracketName(DeliveredWebRowsTable(syncId));
}

}  // namespace

QString DeliveredWebRowsTable(const QString& syncId) {
    return QStringLiteral("SyncConsegnati_") + syncId;
}

QStringList NoteWebRowsDelivered(const QString& syncId, const QString& settled) {
    const QString local = QStringLiteral("main.") + bracketName(syncId);
    // Made afresh, so that it follows the local copy's columns and holds this run's alone.
    // The settled rows are found by their rowids, not by a search of the whole local copy for
    // the web's marks, which read every row of a large table for a few written back.
    return {QStringLiteral("DROP TABLE IF EXISTS ") + mainTable(syncId),
            QStringLiteral("CREATE TABLE ") + mainTable(syncId) +
                QStringLiteral(" AS SELECT * FROM ") + local + QStringLiteral(" WHERE rowid IN (") +
                settled + QStringLiteral(") AND SyncStatus IN ('W', 'R')")};
}

bool WebRowsDeliveredBefore(const QSqlDatabase& store, const QString& syncId) {
    QSqlQuery q(store);
    q.prepare(QStringLiteral(
        "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    q.addBindValue(DeliveredWebRowsTable(syncId));
    return q.exec() && q.next();
}

bool ForgetWebRowsDelivered(const QSqlDatabase& store, const QString& syncId, QString* error) {
    return RunStoreStatements(store, {QStringLiteral("DROP TABLE IF EXISTS ") + mainTable(syncId)},
                              error);
}

QStringList MeetWebRowsDelivered(const QString& syncId, const QList<SyncColumn>& columns,
                                 const QString& local, const QString& shadow, const QString& unsent,
                                 const QString& workName, const QStringList& keyNames,
                                 const QList<bool>& textKey) {
    const QString d = QStringLiteral("main.") + bracketName(DeliveredWebRowsTable(syncId));
    const QString met = bracketName(workName + QStringLiteral("_DELIVERED"));
    const QString index = bracketName(DeliveredWebRowsTable(syncId) + QStringLiteral("_chiavi"));
    auto trimmed = [&](const QString& alias, qsizetype i) {
        const QString term = alias + QLatin1Char('.') + keyNames[i];
        return textKey[i] ? QStringLiteral("rtrim(") + term + QLatin1Char(')') : term;
    };
    QStringList indexed, fetchedKey, localKey;
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        indexed.append(textKey[i] ? QStringLiteral("rtrim(") + keyNames[i] + QLatin1Char(')')
                                  : keyNames[i]);
        fetchedKey.append(trimmed(QStringLiteral("d"), i) + QStringLiteral(" = ") +
                          trimmed(shadow, i));
        // The delivered row holds the local row's own spelling of the key.
        localKey.append(local + QLatin1Char('.') + keyNames[i] + QStringLiteral(" = d.") +
                        keyNames[i]);
    }
    // Every value as the local copy held it from the web, exactly: Null only where Null.
    QStringList sameValues;
    // The local row holds the web's values, a Boolean's truth in the source's form of it: the
    // source made nothing else of the row.
    QStringList sourceKeptValues;
    for (const SyncColumn& c : columns) {
        const QString name = bracketName(c.name);
        if (c.name != QLatin1String("SyncStatus") &&
            !keyNames.contains(name, Qt::CaseInsensitive)) {
            sameValues.append(shadow + QLatin1Char('.') + name + QStringLiteral(" IS d.") + name);
            const QString held = local + QLatin1Char('.') + name;
            sourceKeptValues.append(c.type == platform::ado::adBoolean
                                        ? QStringLiteral("(") + held +
                                              QStringLiteral(" <> 0) IS (d.") + name +
                                              QStringLiteral(" <> 0)")
                                        : held + QStringLiteral(" IS d.") + name);
        }
    }
    const QString sourceKept = sourceKeptValues.isEmpty()
                                   ? QStringLiteral("1")
                                   : sourceKeptValues.join(QStringLiteral(" AND "));
    const QString and_ = QStringLiteral(" AND ");
    // A deletion the source took whose key the source holds again: the source's row came
    // after it and goes to the web, as it would after a run that settled it.
    const QString deletionFollowed =
        QStringLiteral("DELETE FROM ") + shadow + QStringLiteral(" WHERE rowid IN (SELECT ") +
        shadow + QStringLiteral(".rowid FROM ") + shadow + QStringLiteral(" CROSS JOIN ") + d +
        QStringLiteral(" d ON ") + fetchedKey.join(and_) + QStringLiteral(" CROSS JOIN ") + local +
        QStringLiteral(" ON ") + localKey.join(and_) + QStringLiteral(" WHERE ") + shadow +
        QStringLiteral(".SyncDove = 'Rem' AND ") + shadow +
        QStringLiteral(".SyncStatus = 'D' AND d.SyncStatus = 'R')");
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS main.") + index + QStringLiteral(" ON ") +
                bracketName(DeliveredWebRowsTable(syncId)) + QStringLiteral(" (") +
                indexed.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QStringLiteral("DROP TABLE IF EXISTS ") + met,
            QStringLiteral("CREATE TEMP TABLE ") + met + QStringLiteral(" AS SELECT ") + shadow +
                QStringLiteral(".rowid AS sid, ") + local + QStringLiteral(".rowid AS tid, ") +
                local + QStringLiteral(".SyncStatus AS state, ") + local +
                QStringLiteral(".SyncStatus = 'S' AND ") + sourceKept +
                QStringLiteral(" AS kept FROM ") + shadow + QStringLiteral(" CROSS JOIN ") + d +
                QStringLiteral(" d ON ") + fetchedKey.join(and_) + QStringLiteral(" CROSS JOIN ") +
                local + QStringLiteral(" ON ") + localKey.join(and_) + QStringLiteral(" WHERE ") +
                shadow + QStringLiteral(".SyncDove = 'Rem' AND d.SyncStatus = 'W' AND ") + shadow +
                QStringLiteral(".SyncStatus IN ('U', 'W', 'A')") +
                (sameValues.isEmpty() ? QString() : and_ + sameValues.join(and_)),
            // The web's own row is no change of the web's: the local row goes in its place, as
            // the stopped run would have settled it, with the source's changes since. A row the
            // source holds as the web gave it, untouched since, stays the web's change instead:
            // taken again, it changes nothing in the source and is settled on the web as the
            // unstopped run settles it, every value in the web's own form (a yes/no `1` the
            // upload would write as the source's `-1`).
            QStringLiteral("DELETE FROM ") + shadow +
                QStringLiteral(" WHERE rowid IN (SELECT sid FROM ") + met +
                QStringLiteral(" WHERE NOT kept)"),
            QStringLiteral("UPDATE ") + local +
                QStringLiteral(" SET SyncStatus = 'U' WHERE rowid IN (SELECT tid FROM ") + met +
                QStringLiteral(" WHERE state = 'S' AND NOT kept)"),
            QStringLiteral("INSERT INTO ") + unsent + QStringLiteral(" (tid) SELECT tid FROM ") +
                met + QStringLiteral(" WHERE state = 'S' AND NOT kept ORDER BY tid"),
            QStringLiteral("DROP TABLE ") + met, deletionFollowed};
}
