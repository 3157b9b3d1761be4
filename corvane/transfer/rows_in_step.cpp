/*
 * Settles, in the local work tables, rows marked 'A' on both sides whose values are equal.
 * SettleNewRowsAlike takes the key columns from the conflict table and the compared columns from
 * the destination table, and has two UPDATE statements applied in one transaction. The order of
 * the statements matters, since the second recognises its rows by the mark the first has just
 * written.
 */
#include "corvane/transfer/rows_in_step.h"

#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/ado/connection.h"

namespace {

const QString kSource = QString::fromLatin1(kTblSource);
const QString kDestination = QString::fromLatin1(kTblDestination);

QString StepBracketed(const QString& name) {
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// "[a].[k1] = [b].[k1] AND ...", or with `op` "IS NOT" and " OR " every column's difference.
QString Pairs(const QString& a, const QString& b, const QStringList& columns, const char* op,
              const char* glue) {
    QStringList terms;
    for (const QString& c : columns) {
        terms << StepBracketed(a) + QLatin1Char('.') + StepBracketed(c) + QLatin1Char(' ') +
                     QLatin1String(op) + QLatin1Char(' ') + StepBracketed(b) + QLatin1Char('.') +
                     StepBracketed(c);
    }
    return terms.join(QLatin1String(glue));
}

QString SameKey(const QString& a, const QString& b, const QStringList& keys) {
    return Pairs(a, b, keys, "=", " AND ");
}

}  // namespace

QStringList NewRowsAlikeStatements(const QStringList& columns, const QStringList& keys) {
    // IS NOT compares nulls as values: null against null is no difference, null against 5 is one.
    // With <> a null on either side would make the test null, and such rows would not be found
    // alike.
    const QString alike =
        QStringLiteral("NOT (%1)").arg(Pairs(kSource, kDestination, columns, "IS NOT", " OR "));
    // The source goes first, while both rows still carry 'A'; the destination then looks for its
    // partner under 'S'. Swapped, neither statement would find the marks it asks for.
    return {
        QStringLiteral("UPDATE %1 SET SyncStatus = 'S' WHERE SyncStatus = 'A' AND EXISTS (SELECT 1 "
                       "FROM %2 WHERE %3 AND %2.SyncStatus = 'A' AND %4)")
            .arg(StepBracketed(kSource), StepBracketed(kDestination),
                 SameKey(kSource, kDestination, keys), alike),
        QStringLiteral("UPDATE %1 SET SyncStatus = 'S' WHERE SyncStatus = 'A' AND EXISTS (SELECT 1 "
                       "FROM %2 WHERE %3 AND %2.SyncStatus = 'S' AND %4)")
            .arg(StepBracketed(kDestination), StepBracketed(kSource),
                 SameKey(kSource, kDestination, keys), alike),
    };
}

bool SettleNewRowsAlike(clsGeneralData& profile, QString* error) {
    platform::ado::Connection* local = profile.cnnLocal(error);
    if (local == nullptr) {
        return false;
    }
    const QStringList keys = WorkColumns(profile, QString::fromLatin1(kTblConflict));
    // Without key columns there is nothing to pair rows by, so the step succeeds and leaves the
    // marks as they are.
    if (keys.isEmpty()) {
        return true;
    }
    return ApplyInOneTransaction(
        *local, NewRowsAlikeStatements(WorkColumns(profile, kDestination), keys), error);
}
