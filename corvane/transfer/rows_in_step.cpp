#include "corvane/transfer/rows_in_step.h"

#include <QSqlQuery>

#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/connection.h"

namespace {

// One row per side whose send a run began and did not settle: "source" or "destination".
constexpr char kSendsBegun[] = "tbl_sends_begun";

const QString kSource = QString::fromLatin1(kTblSource);
const QString kDestination = QString::fromLatin1(kTblDestination);

QString SideWord(bool destination) {
    return destination ? QStringLiteral("destination") : QStringLiteral("source");
}

QString Quoted(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString Names(const QStringList& columns) {
    QStringList quoted;
    for (const QString& c : columns) {
        quoted << Quoted(c);
    }
    return quoted.join(QStringLiteral(", "));
}

// "[a].[k1] = [b].[k1] AND ...", or with `op` "IS NOT" and " OR " every column's difference.
QString Pairs(const QString& a, const QString& b, const QStringList& columns, const char* op,
              const char* glue) {
    QStringList terms;
    for (const QString& c : columns) {
        terms << Quoted(a) + QLatin1Char('.') + Quoted(c) + QLatin1Char(' ') + QLatin1String(op) +
                     QLatin1Char(' ') + Quoted(b) + QLatin1Char('.') + Quoted(c);
    }
    return terms.join(QLatin1String(glue));
}

QString SameKey(const QString& a, const QString& b, const QStringList& keys) {
    return Pairs(a, b, keys, "=", " AND ");
}

bool Ensure(platform::ado::Connection& local) {
    return local.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Side text PRIMARY KEY)")
                             .arg(QLatin1String(kSendsBegun)));
}

// The statements in one transaction of the work database: all of them or none.
bool Apply(platform::ado::Connection& local, const QStringList& statements, QString* error) {
    if (!local.BeginTrans()) {
        *error = local.LastError();
        return false;
    }
    for (const QString& statement : statements) {
        if (!local.Execute(statement)) {
            *error = local.LastError() + QStringLiteral("\r\n") + statement;
            local.RollbackTrans();
            return false;
        }
    }
    if (local.CommitTrans()) {
        return true;
    }
    *error = local.LastError();
    return false;
}

}  // namespace

QStringList DeliveredRowStatements(const QString& to, const QString& toFresh, const QString& from,
                                   const QStringList& columns, const QStringList& keys) {
    QStringList taken;
    for (const QString& c : columns) {
        taken << Quoted(toFresh) + QLatin1Char('.') + Quoted(c);
    }
    // Marked "T" for the length of the transaction, so that only the rows taken here are
    // settled, whatever else the other side's table holds. Each statement is led by the few
    // rows in a state (the state index), the others looked up by key.
    return {
        QStringLiteral("UPDATE %1 SET SyncStatus = 'T' WHERE SyncStatus = 'A' AND EXISTS (SELECT 1 "
                       "FROM %2 WHERE %3) AND NOT EXISTS (SELECT 1 FROM %4 WHERE %5)")
            .arg(Quoted(from), Quoted(toFresh), SameKey(toFresh, from, keys), Quoted(to),
                 SameKey(to, from, keys)),
        QStringLiteral("INSERT INTO %1 (SyncStatus, %2) SELECT 'S', %3 FROM %4 JOIN %5 ON %6 "
                       "WHERE %4.SyncStatus = 'T'")
            .arg(Quoted(to), Names(columns), taken.join(QStringLiteral(", ")), Quoted(from),
                 Quoted(toFresh), SameKey(from, toFresh, keys)),
        QStringLiteral("UPDATE %1 SET SyncStatus = 'S' WHERE SyncStatus = 'T'").arg(Quoted(from)),
    };
}

QStringList NewRowsAlikeStatements(const QStringList& columns, const QStringList& keys) {
    const QString alike =
        QStringLiteral("NOT (%1)").arg(Pairs(kSource, kDestination, columns, "IS NOT", " OR "));
    return {
        QStringLiteral("UPDATE %1 SET SyncStatus = 'S' WHERE SyncStatus = 'A' AND EXISTS (SELECT 1 "
                       "FROM %2 WHERE %3 AND %2.SyncStatus = 'A' AND %4)")
            .arg(Quoted(kSource), Quoted(kDestination), SameKey(kSource, kDestination, keys),
                 alike),
        QStringLiteral("UPDATE %1 SET SyncStatus = 'S' WHERE SyncStatus = 'A' AND EXISTS (SELECT 1 "
                       "FROM %2 WHERE %3 AND %2.SyncStatus = 'S' AND %4)")
            .arg(Quoted(kDestination), Quoted(kSource), SameKey(kSource, kDestination, keys),
                 alike),
    };
}

bool NoteSendBegun(clsGeneralData& profile, bool toDestination) {
    platform::ado::Connection* local = profile.cnnLocal();
    return local != nullptr && Ensure(*local) &&
           local->Execute(QStringLiteral("INSERT OR IGNORE INTO %1 VALUES ('%2')")
                              .arg(QLatin1String(kSendsBegun), SideWord(toDestination)));
}

bool ForgetSendsBegun(clsGeneralData& profile) {
    platform::ado::Connection* local = profile.cnnLocal();
    return local != nullptr && Ensure(*local) &&
           local->Execute(QStringLiteral("DELETE FROM ") + QLatin1String(kSendsBegun));
}

bool TakeRowsAStoppedRunDelivered(clsGeneralData& profile, QString* error) {
    platform::ado::Connection* local = profile.cnnLocal(error);
    if (local == nullptr) {
        return false;
    }
    if (!Ensure(*local)) {
        *error = local->LastError();
        return false;
    }
    QStringList begun;
    QSqlQuery query(local->Database());
    if (!query.exec(QStringLiteral("SELECT Side FROM ") + QLatin1String(kSendsBegun))) {
        *error = local->LastError();
        return false;
    }
    while (query.next()) {
        begun << query.value(0).toString();
    }
    query.finish();
    if (begun.isEmpty()) {
        return true;
    }
    const QStringList columns = WorkColumns(profile, kDestination);
    const QStringList keys = WorkColumns(profile, QString::fromLatin1(kTblConflict));
    QStringList statements;
    if (!keys.isEmpty()) {
        for (const bool destination : {true, false}) {
            if (begun.contains(SideWord(destination))) {
                statements << DeliveredRowStatements(
                    destination ? kDestination : kSource,
                    QString::fromLatin1(destination ? kTblDestTmp : kTblSourceTmp),
                    destination ? kSource : kDestination, columns, keys);
            }
        }
    }
    statements << QStringLiteral("DELETE FROM ") + QLatin1String(kSendsBegun);
    return Apply(*local, statements, error);
}

bool SettleNewRowsAlike(clsGeneralData& profile, QString* error) {
    platform::ado::Connection* local = profile.cnnLocal(error);
    if (local == nullptr) {
        return false;
    }
    const QStringList keys = WorkColumns(profile, QString::fromLatin1(kTblConflict));
    if (keys.isEmpty()) {
        return true;
    }
    return Apply(*local, NewRowsAlikeStatements(WorkColumns(profile, kDestination), keys), error);
}
