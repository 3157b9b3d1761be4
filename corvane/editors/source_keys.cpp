/*
 * Finds the table a query reads, connects to its source and collects the table's primary, foreign
 * and unique keys. ReadSourceKeys takes the table name from the query text, opens the connection
 * and picks a reader by the provider's family. The SQL Server and Oracle readers run the catalogue
 * statements through recordsets, while other providers go straight to readTableKeys. Failures
 * travel back as false with a text in `error`.
 */
#include "corvane/editors/source_keys.h"

#include <QRegularExpression>

#include "corvane/editors/source_key_statements.h"
#include "corvane/writeback/query_analysis.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

using platform::ado::Connection;
using platform::ado::Recordset;

// Returns false in every case, so a caller can record the text and leave in one statement; a null
// `error` just drops the text.
bool Fail(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// Every row's value of `column`, or false with the driver's words.
bool ColumnValues(const Connection& connection, const QString& sql, const QString& column,
                  QStringList& values, QString* error) {
    Recordset rows;
    if (!rows.Open(sql, connection)) {
        return Fail(error, rows.LastError());
    }
    for (; !rows.Eof(); rows.MoveNext()) {
        // Values are added after whatever the list already holds, in row order.
        values.append(rows.Value(column).toString());
    }
    return true;
}

bool ReadSqlServerKeys(const Connection& connection, const QString& table, SourceKeys& source,
                       QString* error) {
    Recordset columns;
    if (!columns.Open(SqlServerPrimaryKeyQuery(table, false), connection)) {
        return Fail(error, columns.LastError());
    }
    for (; !columns.Eof(); columns.MoveNext()) {
        // The query was asked for all columns, so the null test is what separates the key's
        // columns from the rest.
        if (!columns.Value(QStringLiteral("Primaria")).isNull()) {
            source.keys.primaryKey.append(columns.Value(QStringLiteral("name")).toString());
        }
    }
    QStringList referencing;
    if (!ColumnValues(connection, SqlServerForeignKeyQuery(table), QStringLiteral("col1"),
                      referencing, error)) {
        return false;
    }
    // Each row becomes a list of its own, so two referencing columns give two one-column entries.
    for (const QString& column : referencing) {
        source.keys.foreignKeys.append(QStringList{column});
    }
    // The driver's catalogue is read into a local, so that its primary and foreign keys do not
    // replace the ones queried above; only the unique indexes are taken from it.
    platform::ado::TableKeys catalogue;
    if (!platform::ado::readTableKeys(connection, table, catalogue, error)) {
        return false;
    }
    source.keys.uniqueIndexes = catalogue.uniqueIndexes;
    return true;
}

// The columns of each constraint of one type, every constraint of it (not the first alone).
bool ReadOracleConstraints(const Connection& connection, const QString& table, const QString& type,
                           QList<QStringList>& lists, QString* error) {
    // The names are all gathered before any column query runs, so the first recordset is already
    // gone when the next one opens.
    QStringList names;
    if (!ColumnValues(connection, OracleConstraintQuery(table, type),
                      QStringLiteral("constraint_name"), names, error)) {
        return false;
    }
    for (const QString& name : names) {
        QStringList columns;
        // A foreign key has no index of its own, so its columns come from the constraint view. For
        // the other types the constraint's name is passed as the index name.
        const QString sql = type == QLatin1String("R") ? OracleConstraintColumnsQuery(table, name)
                                                       : OracleIndexColumnsQuery(table, name);
        if (!ColumnValues(connection, sql, QStringLiteral("column_name"), columns, error)) {
            return false;
        }
        lists.append(columns);
    }
    return true;
}

bool ReadOracleKeys(const Connection& connection, const QString& table, SourceKeys& source,
                    QString* error) {
    QList<QStringList> primary;
    // The first failing read stops the chain and leaves its text in `error`. Foreign and unique
    // keys go directly into `source`, so it may be partly filled when this returns false.
    if (!ReadOracleConstraints(connection, table, QStringLiteral("P"), primary, error) ||
        !ReadOracleConstraints(connection, table, QStringLiteral("R"), source.keys.foreignKeys,
                               error) ||
        !ReadOracleConstraints(connection, table, QStringLiteral("U"), source.keys.uniqueIndexes,
                               error)) {
        return false;
    }
    // A table has at most one primary key, so the first list is the whole answer. Having none is
    // not an error: primaryKey just stays empty.
    if (!primary.isEmpty()) {
        source.keys.primaryKey = primary.first();
    }
    return true;
}

// The table the query reads. A name between marks is taken whole, blanks and doubled marks
// included, since the editor's own queries quote names that way with the source's marks.
QString TableOfQuery(const QString& query) {
    static const QRegularExpression from(QStringLiteral("\\sFROM\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = from.match(query);
    // The match includes the blanks after FROM, so `start` falls on the first character of the
    // table name, or past the end when there is no FROM.
    const qsizetype start = found.hasMatch() ? found.capturedEnd() : query.size();
    // The length test must come first, since it keeps query[start] in range. Names without marks
    // are left to GetFieldsFromQuery.
    if (start >= query.size() || !QStringLiteral("[\"`").contains(query[start])) {
        return GetFieldsFromQuery(query, false);
    }
    const QChar close = query[start] == u'[' ? u']' : query[start];
    QString name;
    // A doubled closing mark stands for one such character, and a single one ends the name. For
    // [a]]b] the loop adds a, then one ] while skipping its twin, then b, and stops at the last ],
    // giving a]b. If the closing mark never comes, the rest of the query is taken.
    for (qsizetype i = start + 1; i < query.size(); ++i) {
        if (query[i] != close) {
            name += query[i];
        } else if (i + 1 < query.size() && query[i + 1] == close) {
            name += close;
            ++i;
        } else {
            break;
        }
    }
    return name;
}

}  // namespace

bool ReadSourceKeys(const QString& connectionString, const QString& user, const QString& password,
                    const QString& query, SourceKeys& source, QString* error) {
    // Cleared before anything can fail, so keys from an earlier call never survive into this
    // result.
    source = SourceKeys{};
    const QString table = TableOfQuery(query);
    if (table.isEmpty()) {
        return Fail(error, QStringLiteral("The query names no table."));
    }
    Connection connection;
    if (!connection.Open(connectionString, user, password)) {
        return Fail(error, connection.LastError());
    }
    try {
        // The kind is set before the keys are read, so it is already known even when the read then
        // fails.
        switch (connection.Provider()) {
            case platform::ado::ProviderFamily::SqlServer:
                source.kind = KeySourceKind::SqlServer;
                return ReadSqlServerKeys(connection, table, source, error);
            case platform::ado::ProviderFamily::Oracle:
                source.kind = KeySourceKind::Oracle;
                return ReadOracleKeys(connection, table, source, error);
            default:
                source.kind = KeySourceKind::Catalogue;
                return platform::ado::readTableKeys(connection, table, source.keys, error);
        }
    } catch (const std::exception& failure) {
        // A catalogue row without the column asked for.
        return Fail(error, QString::fromUtf8(failure.what()));
    }
}
