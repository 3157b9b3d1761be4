/*
 * Prepares and runs a bound statement on the configuration connection and hands back the executed
 * query.
 */
#include "corvane/zktext/locale_statements.h"

#include <QSqlError>

#include "corvane/model/config_sql.h"
#include "corvane/shared/errors.h"
#include "platform/ado/connection.h"

QSqlQuery RunOnLocale(const QString& source, const QString& sql, const QVariantList& values) {
    QSqlQuery query(corvane::model::Locale().Database());
    query.prepare(sql);
    // Binding goes by position: the first value fills the first question mark, so the list must
    // follow the SQL text.
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw CorvaneError(corvane::model::kDatabaseErrorNumber, source, query.lastError().text());
    }
    return query;
}
