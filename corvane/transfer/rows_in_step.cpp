#include "corvane/transfer/rows_in_step.h"

#include <QSqlQuery>

#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/connection.h"

namespace {

// One row per side whose send a run began and did not settle: "source" or "destination";
// and one more, the side's word followed by kSent, once the send is committed.
constexpr char kSendsBegun[] = "tbl_sends_begun";
constexpr char kSent[] = " sent";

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

// Whether the value `held` (what a side holds) is the value `sent` as the side stores it: the
// same, or a number with the digits of the side's type (a float's), or a text without the
// trailing blanks a char column adds. Anything else is a change made there since.
QString StoredAsSent(const QString& held, const QString& sent) {
    return QStringLiteral(
               "(%1 IS %2 OR (typeof(%1) IN ('integer', 'real') AND typeof(%2) IN ('integer', "
               "'real') AND abs(%1 - %2) <= 1e-6 * max(abs(%1), abs(%2))) OR (typeof(%1) = "
               "'text' AND typeof(%2) = 'text' AND rtrim(%1) = rtrim(%2)))")
        .arg(held, sent);
}

// Whether the stopped run's send to `to` is known to have been committed: noted after it,
// or shown by a row new on the other side that `to` now holds.
bool DeliveryCommitted(platform::ado::Connection& local, const QString& to, const QString& toFresh,
                       const QString& from, const QStringList& keys, bool noted) {
    if (noted) {
        return true;
    }
    QSqlQuery query(local.Database());
    return query.exec(QStringLiteral("SELECT 1 FROM %1 WHERE SyncStatus = 'A' AND EXISTS (SELECT 1 "
                                     "FROM %2 WHERE %3) AND NOT EXISTS (SELECT 1 FROM %4 WHERE "
                                     "%5) LIMIT 1")
                          .arg(Quoted(from), Quoted(toFresh), SameKey(toFresh, from, keys),
                               Quoted(to), SameKey(to, from, keys))) &&
           query.next();
}

// The rows new on the other side that a committed send of the stopped run inserted into `to`
// and that `to` no longer holds: its user may have deleted them since, or it refused them. The
// run sends them again, as it would any new row, and names them: a deletion made there does
// not stand unsaid.
void NameRowsMissingAfterDelivery(platform::ado::Connection& local, const QString& to,
                                  const QString& toFresh, const QString& from,
                                  const QStringList& keys, bool noted) {
    if (!DeliveryCommitted(local, to, toFresh, from, keys, noted)) {
        return;
    }
    QSqlQuery query(local.Database());
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT %1 FROM %2 WHERE SyncStatus = 'A' AND NOT EXISTS "
                           "(SELECT 1 FROM %3 WHERE %4) ORDER BY %1")
                .arg(Names(keys), Quoted(from), Quoted(toFresh), SameKey(toFresh, from, keys)))) {
        return;
    }
    QStringList lines;
    while (query.next()) {
        QStringList terms;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QVariant value = query.value(static_cast<int>(i));
            terms << keys[i] + QStringLiteral(" = ") +
                         (value.isNull() ? QStringLiteral("Null") : value.toString());
        }
        lines << terms.join(QStringLiteral(", "));
    }
    if (!lines.isEmpty()) {
        WriteLog(TranslateString(QStringLiteral("modnewsync"), QStringLiteral("vars"),
                                 QStringLiteral("strconsegnatiassenti"),
                                 QStringLiteral("Record inviati al lato %1 da un'esecuzione "
                                                "interrotta e ora assenti là: sono inviati di "
                                                "nuovo (chiave):"))
                     .arg(ConflictSideWord(to)) +
                 QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n")));
    }
}

}  // namespace

QStringList DeliveredRowStatements(const QString& to, const QString& toFresh, const QString& from,
                                   const QStringList& columns, const QStringList& keys,
                                   const QStringList& plain) {
    // A column the side holds as it was sent is taken as the side holds it; one copied as it
    // is both ways that its user changed since keeps the value sent, so that the change is
    // found and sent back. A column a script writes on either way holds what the script
    // made of the value: taken as the side holds it.
    QStringList taken;
    for (const QString& c : columns) {
        const QString held = Quoted(toFresh) + QLatin1Char('.') + Quoted(c);
        const QString sent = Quoted(from) + QLatin1Char('.') + Quoted(c);
        taken << (keys.contains(c) || !plain.contains(c, Qt::CaseInsensitive)
                      ? held
                      : QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END")
                            .arg(StoredAsSent(held, sent), held, sent));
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

bool NoteSendDone(clsGeneralData& profile, bool toDestination) {
    platform::ado::Connection* local = profile.cnnLocal();
    return local != nullptr && Ensure(*local) &&
           local->Execute(QStringLiteral("INSERT OR IGNORE INTO %1 VALUES ('%2')")
                              .arg(QLatin1String(kSendsBegun),
                                   SideWord(toDestination) + QLatin1String(kSent)));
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
    QStringList plain;
    for (const TransferField& field : profile.obFields) {
        if (!field.strFieldSource.isEmpty() && !field.strFieldDest.isEmpty() &&
            field.intIdTransf <= 0 && field.intIdTransfDest <= 0) {
            plain << field.strFieldDest;
        }
    }
    QStringList statements;
    if (!keys.isEmpty()) {
        for (const bool destination : {true, false}) {
            if (begun.contains(SideWord(destination))) {
                const QString to = destination ? kDestination : kSource;
                const QString toFresh =
                    QString::fromLatin1(destination ? kTblDestTmp : kTblSourceTmp);
                const QString from = destination ? kSource : kDestination;
                NameRowsMissingAfterDelivery(
                    *local, to, toFresh, from, keys,
                    begun.contains(SideWord(destination) + QLatin1String(kSent)));
                statements << DeliveredRowStatements(to, toFresh, from, columns, keys, plain);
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
