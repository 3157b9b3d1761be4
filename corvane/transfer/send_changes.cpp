#include "corvane/transfer/send_changes.h"

#include <QSqlQuery>

#include "corvane/shared/log.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/bound_command.h"
#include "platform/ado/connection.h"
#include "platform/ado/connection_string.h"

namespace {

// The statements of one target table, with "?" for the values in the order of the
// work-table columns (values) and of the keys (conditions).
struct TargetStatements {
    QString insert;
    QString update;
    QString remove;
    std::vector<int> updateOrder;  // work-column positions bound by the update
    std::vector<int> keyOrder;     // work-column positions of the key
};

TargetStatements BuildStatements(const clsConnections& target, const QString& table,
                                 const QStringList& workColumns, const QStringList& targetColumns,
                                 const QStringList& keys) {
    TargetStatements s;
    QStringList names;
    QStringList marks;
    QStringList assignments;
    QStringList conditions;
    for (int i = 0; i < workColumns.size(); ++i) {
        const QString name = QuotedName(target, targetColumns[i]);
        names << name;
        marks << QStringLiteral("?");
        if (keys.contains(workColumns[i], Qt::CaseInsensitive)) {
            conditions << name + QStringLiteral(" = ?");
            s.keyOrder.push_back(i);
        } else {
            assignments << name + QStringLiteral(" = ?");
            s.updateOrder.push_back(i);
        }
    }
    const QString quotedTable = QuotedName(target, table);
    const QString where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    s.insert = QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (") +
               names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
               marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (!assignments.isEmpty()) {
        s.update = QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" SET ") +
                   assignments.join(QStringLiteral(", ")) + where;
    }
    s.remove = QStringLiteral("DELETE FROM ") + quotedTable + where;
    return s;
}

QVariantList Pick(const QVariantList& row, const std::vector<int>& order) {
    QVariantList values;
    for (int i : order) {
        values << row[i];
    }
    return values;
}

}  // namespace

bool clsSendData::SynchronizeToDestination() {
    return send(true);
}

bool clsSendData::SynchronizeToSource() {
    return send(false);
}

bool clsSendData::send(bool toDestination) {
    Inserted = Updated = Deleted = 0;
    const QString caller = toDestination ? QStringLiteral("SynchronizeToDestination:")
                                         : QStringLiteral("SynchronizeToSource:");
    const auto fail = [&](const QString& why) {
        WriteLog(caller + QStringLiteral("\r\n") + why);
        return false;
    };
    QString error;
    platform::ado::Connection* local = Profile->cnnLocal(&error);
    if (local == nullptr) {
        return fail(error);
    }
    const QString workTable = QString::fromLatin1(toDestination ? kTblSource : kTblDestination);
    // Going back to the source, a field that only a script writes has no source column.
    QStringList workColumns;
    QStringList targetColumns;
    for (const QString& column : WorkColumns(*Profile, workTable)) {
        QString name = column;
        if (!toDestination) {
            for (const TransferField& field : Profile->obFields) {
                if (field.strFieldDest.compare(column, Qt::CaseInsensitive) == 0) {
                    name = field.strFieldSource;
                }
            }
        }
        if (!name.isEmpty()) {
            workColumns << column;
            targetColumns << name;
        }
    }
    const QStringList keys = WorkColumns(*Profile, QString::fromLatin1(kTblConflict));
    const clsConnections& target = toDestination ? Profile->conD : Profile->conS;
    const TargetStatements statements =
        BuildStatements(target, toDestination ? Profile->strTableDest : Profile->strTableSource,
                        workColumns, targetColumns, keys);

    platform::ado::Connection connection;
    if (!connection.Open(target.strConnect, target.strUser, target.strPass)) {
        return fail(platform::ado::maskPasswords(target.strConnect) + QStringLiteral(": ") +
                    connection.LastError());
    }
    QSqlQuery changed(local->Database());
    changed.setForwardOnly(true);
    QStringList selected;
    for (const QString& column : workColumns) {
        selected << QLatin1Char('[') + column + QLatin1Char(']');
    }
    if (!changed.exec(QStringLiteral("SELECT SyncStatus, ") + selected.join(QStringLiteral(", ")) +
                      QStringLiteral(" FROM [") + workTable +
                      QStringLiteral("] WHERE SyncStatus IN ('A', 'U', 'D')"))) {
        return fail(platform::ado::errorText(changed.lastError()));
    }
    if (!connection.BeginTrans()) {
        return fail(connection.LastError());
    }
    platform::ado::BoundCommand command(connection.Database());
    while (changed.next()) {
        const QString state = changed.value(0).toString();
        QVariantList row;
        for (int i = 0; i < workColumns.size(); ++i) {
            row << changed.value(i + 1);
        }
        bool ok = true;
        if (state == QLatin1String("A")) {
            // A run stopped after this commit but before its rows were settled sends them
            // again as new: the row of that key already there gives way, so that the next
            // run makes good instead of failing on the key for ever.
            ok = command.Execute(statements.remove, Pick(row, statements.keyOrder)) &&
                 command.Execute(statements.insert, row);
            ++Inserted;
        } else if (state == QLatin1String("U")) {
            if (!statements.update.isEmpty()) {
                ok = command.Execute(statements.update, Pick(row, statements.updateOrder) +
                                                            Pick(row, statements.keyOrder));
            }
            ++Updated;
        } else {
            ok = command.Execute(statements.remove, Pick(row, statements.keyOrder));
            ++Deleted;
        }
        if (!ok) {
            connection.RollbackTrans();
            return fail(command.LastError());
        }
    }
    if (!connection.CommitTrans()) {
        return fail(connection.LastError());
    }
    return true;
}
