/*
 * Helpers for finding web rows by key and for running statements with bound values. They rely on
 * position: value i of a row belongs to column i, and bound values go in the order of the
 * statement's placeholders. Keys exist in two forms here, as values to bind and as written
 * literals, and both follow the order of the columns.
 */
#include "corvane/writeback/web_rows.h"

#include "corvane/model/linked_tables.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/type_converters.h"
#include "corvane/writeback/query_table.h"
#include "platform/ado/server_session.h"

namespace webrows {

QString localKeyPlaceholders(const QList<WriteBackColumn>& columns) {
    return keyPlaceholders(columns, [](const WriteBackColumn& c) {
        return QLatin1Char('[') + c.webName + QLatin1Char(']');
    });
}

// With columns A (key), B and C (key) and the values 7, x, 9 the result is 7, 9. A row that is too
// short gives an invalid value in the missing place, so the count still matches the key columns.
QVariantList keyValues(const QList<WriteBackColumn>& columns, const WebRow& row) {
    QVariantList out;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].isKey) {
            out.append(row.values.value(i));
        }
    }
    return out;
}

bool sameKey(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Compared as text, so the number 5 equals the text "5", while letter case and trailing
        // blanks count. The Null test is separate because a Null and an empty text both read as
        // "".
        if (a[i].isNull() != b[i].isNull() || a[i].toString() != b[i].toString()) {
            return false;
        }
    }
    return true;
}

QVariant bindable(const QVariant& value, platform::ado::DataType type, bool nativeDates) {
    if (!nativeDates || value.isNull() || typeGroup(type) != TypeGroup::Date) {
        return value;
    }
    const QDateTime when = dateTimeOf(value);
    // A date that cannot be read is bound as it came, leaving the source to accept or refuse it.
    return when.isValid() ? QVariant(when) : value;
}

// False means that preparing or executing failed; the reason stays in the caller's query, to be
// read before the query is used again.
bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values,
               const QList<platform::ado::DataType>& types, bool nativeDates) {
    if (!query.prepare(sql)) {
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        // A value beyond the end of the types list counts as adEmpty, which is no date type, and
        // so is bound unchanged.
        query.addBindValue(
            bindable(values[i], types.value(i, platform::ado::adEmpty), nativeDates));
    }
    return query.exec();
}

// A key of Id 7 and Code A gives [Id] = 7 AND [Code] = 'A'. QuerySyntax throws for a key value
// without literal, and that exception passes on to the caller.
QString keyLiterals(const QList<WriteBackColumn>& columns, const WebRow& row) {
    QStringList terms;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].isKey) {
            terms.append(
                QLatin1Char('[') + columns[i].webName + QStringLiteral("] = ") +
                QuerySyntax(row.values.value(i), columns[i].type, LiteralStyle::brackets()));
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

bool reachesStore(const QString& sql) {
    return corvane::model::PlaceOfStatement(sql) == corvane::model::StatementPlace::Store;
}

// The error text is written only on failure, so the pointer must be valid and an earlier message
// survives a success.
std::unique_ptr<ServerSession> openStore(QString* error) {
    std::unique_ptr<ServerSession> store = OpenStoreSession();
    if (!store) {
        *error = QStringLiteral("The SQL Server store is not open.");
    }
    return store;
}

}  // namespace webrows
