/*
 * Narrows a send's list of decimal columns to those that the PostgreSQL table declares with
 * digits; for other databases the list stays as it is.
 */
#include "corvane/transfer/decimal_columns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "corvane/shared/log.h"
#include "corvane/writeback/declared_columns.h"
#include "corvane/writeback/row_savepoint.h"

namespace {

// The columns of `quotedTable` whose type carries declared digits (numeric(10,2), not
// numeric). Inside the send's transaction: a failed query is undone alone.
QStringList PostgresColumnsWithDigits(const QSqlDatabase& target, const QString& quotedTable) {
    QStringList names;
    // After an error PostgreSQL refuses further statements of the transaction until it is rolled
    // back to a savepoint.
    RowSavepoint savepoint(target, true);
    QSqlQuery query(target);
    query.setForwardOnly(true);
    // atttypmod is -1 for a type without a modifier. An unknown table makes to_regclass Null,
    // which gives no rows instead of an error.
    query.prepare(QStringLiteral(
        "SELECT attname FROM pg_attribute WHERE attrelid = to_regclass(CAST(? AS text)) AND "
        "attnum > 0 AND NOT attisdropped AND atttypmod >= 0"));
    query.addBindValue(quotedTable);
    if (!query.exec()) {
        WriteLog(QStringLiteral("PostgresColumnsWithDigits: ") + query.lastError().text());
        savepoint.undo();
        return names;
    }
    while (query.next()) {
        names << query.value(0).toString();
    }
    savepoint.keep();
    return names;
}

}  // namespace

void KeepDecimalsDeclaredWithDigits(const QSqlDatabase& target, const QString& quotedTable,
                                    const QStringList& columns,
                                    std::vector<DecimalColumn>& decimals) {
    if (decimals.empty() || !IsPostgresSource(target)) {
        return;
    }
    const QStringList declared = PostgresColumnsWithDigits(target, quotedTable);
    // A failed query gives an empty list, so every decimal goes. An index outside `columns` yields
    // an empty name, which matches no column.
    std::erase_if(decimals, [&](const DecimalColumn& c) {
        return !declared.contains(columns.value(c.at), Qt::CaseInsensitive);
    });
}
