#include "corvane/transfer_ui/create_table_statement.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include "corvane/model/stored_connection.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/type_converters.h"
#include "platform/ado/connection.h"

using namespace platform::ado;

namespace {

QString quoted(const clsConnections& destination, const QString& name) {
    return destination.strLsep + name + destination.strRSep;
}

// A text of `size` characters: varchar(n), or text when long or unlimited.
QString postgresText(int size) {
    return size > 0 && size <= 10485760 ? QStringLiteral("varchar(%1)").arg(size)
                                        : QStringLiteral("text");
}

QString columnItem(const ColumnDescription& column, const clsConnections& destination,
                   TableDialect dialect, bool booleansReadBack) {
    const AdoColumn field{column.name, static_cast<int>(column.type.type), column.type.definedSize};
    QString name;
    QString size;
    switch (dialect) {
        case TableDialect::JetFile:
            return QLatin1Char(' ') + quoted(destination, column.name) + QLatin1Char(' ') +
                   ConvertADOFieldToAccess(field, name, size);
        case TableDialect::SqlServer:
            return quoted(destination, column.name) + QLatin1Char(' ') +
                   ConvertAdoFieldToSQLOLEDB(field, name, size);
        case TableDialect::MySql: {
            const QString typed = PreparaCampoPerMySql(field);
            // " `name` TYPE": the type follows the quoted name.
            const QString type = typed.mid(column.name.size() + 4).trimmed();
            return quoted(destination, column.name) + QLatin1Char(' ') + type +
                   QStringLiteral(" null");
        }
        case TableDialect::PostgreSql:
            return quoted(destination, column.name) + QLatin1Char(' ') +
                   PostgreSqlColumnType(column.type, booleansReadBack) + QStringLiteral(" null");
        case TableDialect::None:
            break;
    }
    return {};
}

}  // namespace

TableDialect TableDialectOf(const clsConnections& destination, const Connection* connection) {
    const QString provider = destination.strType.toLower();
    if (provider == QLatin1String("microsoft.jet.oledb.4.0") ||
        provider == QLatin1String("microsoft.jet.oledb.3.51")) {
        return TableDialect::JetFile;
    }
    if (provider == QLatin1String("sqloledb")) {
        return TableDialect::SqlServer;
    }
    if (provider != QLatin1String("msdasql")) {
        return TableDialect::None;
    }
    if (connection != nullptr && connection->IsOpen() &&
        connection->Database().driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        return TableDialect::PostgreSql;
    }
    return TableDialect::MySql;
}

bool ReadsBooleansBack(const Connection& connection) {
    QSqlQuery probe(connection.Database());
    if (!probe.exec(QStringLiteral("SELECT CAST(1 AS boolean)"))) {
        return true;
    }
    probe.next();
    const std::vector<ColumnDescription> columns = describeColumns(probe, connection.DriverName());
    return !columns.empty() && columns.front().type.type == adBoolean;
}

QString PostgreSqlColumnType(const FieldType& type, bool booleansReadBack) {
    switch (type.type) {
        case adTinyInt:
        case adUnsignedTinyInt:
        case adSmallInt:
            return QStringLiteral("smallint");
        case adInteger:
        case adUnsignedSmallInt:
            return QStringLiteral("integer");
        case adBigInt:
        case adUnsignedInt:
            return QStringLiteral("bigint");
        case adUnsignedBigInt:
            return QStringLiteral("numeric(20,0)");
        case adSingle:
            return QStringLiteral("real");
        case adDouble:
            return QStringLiteral("double precision");
        case adCurrency:
            return QStringLiteral("numeric(19,4)");
        case adDecimal:
        case adNumeric:
        case adVarNumeric:
            return type.precision > 0
                       ? QStringLiteral("numeric(%1,%2)").arg(type.precision).arg(type.numericScale)
                       : QStringLiteral("numeric");
        case adBoolean:
            return booleansReadBack ? QStringLiteral("boolean") : QStringLiteral("smallint");
        case adDate:
        case adDBTimeStamp:
        case adFileTime:
            return QStringLiteral("timestamp");
        case adDBDate:
            return QStringLiteral("date");
        case adDBTime:
            return QStringLiteral("time");
        case adGUID:
            return QStringLiteral("uuid");
        case adBSTR:
        case adChar:
        case adWChar:
        case adVarChar:
        case adVarWChar:
            return postgresText(type.definedSize);
        case adLongVarChar:
        case adLongVarWChar:
            return QStringLiteral("text");
        case adBinary:
        case adVarBinary:
        case adLongVarBinary:
            return QStringLiteral("bytea");
        default:
            break;
    }
    throw CorvaneError(QStringLiteral("PostgreSqlColumnType"),
                       QStringLiteral("PostgreSqlColumnType:\r\nTipo dati ADODB sconosciuto : ") +
                           QString::number(type.type));
}

QString CreateTableStatement(const std::vector<ColumnDescription>& sourceColumns,
                             const clsConnections& destination, TableDialect dialect,
                             const QString& table, const QStringList& key, bool booleansReadBack) {
    QStringList items;
    QStringList keyColumns;
    for (const auto& column : sourceColumns) {
        QString item = columnItem(column, destination, dialect, booleansReadBack);
        if (item.isEmpty()) {
            continue;
        }
        const bool inKey = key.contains(column.name, Qt::CaseInsensitive);
        if (inKey) {
            keyColumns.append(quoted(destination, column.name));
        }
        // A column the source declares NOT NULL stays so; MariaDB and SQL Server refuse a
        // key column declared nullable.
        if ((inKey || column.notNull) &&
            item.endsWith(QLatin1String(" null"), Qt::CaseInsensitive)) {
            item.insert(item.size() - 4, QStringLiteral("not "));
        }
        items.append(item);
    }
    // The key only when every one of its columns is among the table's.
    if (!keyColumns.isEmpty() && keyColumns.size() == key.size()) {
        items.append(QStringLiteral("PRIMARY KEY (") + keyColumns.join(QStringLiteral(", ")) +
                     QLatin1Char(')'));
    }
    return QStringLiteral("Create table ") + quoted(destination, table) +
           QStringLiteral(" \r\n (") + items.join(QStringLiteral(", ")) + QStringLiteral(" )");
}
