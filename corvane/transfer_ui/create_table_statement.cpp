#include "corvane/transfer_ui/create_table_statement.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>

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

// The largest fraction of a second the servers keep: MariaDB's datetime(6), PostgreSQL's
// timestamp(6).
constexpr int kFinestFraction = 6;

// A text of `size` characters for MariaDB: VARCHAR(n) keeps trailing blanks, which CHAR(n)
// cuts, so CHAR only for a fixed-size source column; LONGTEXT when long or unlimited.
QString mySqlText(int size, bool fixedSize) {
    if (size <= 0 || size > 255) {
        return QStringLiteral("LONGTEXT");
    }
    return (fixedSize ? QStringLiteral("CHAR(%1)") : QStringLiteral("VARCHAR(%1)")).arg(size);
}

// " (n)" of a time or time stamp with a fraction of a second; empty without one.
QString fractionDigits(const FieldType& type) {
    const int digits = std::min(type.numericScale, kFinestFraction);
    return digits > 0 ? QStringLiteral("(%1)").arg(digits) : QString();
}

QString columnItem(const ColumnDescription& column, const clsConnections& destination,
                   TableDialect dialect, bool booleansReadBack) {
    // A database file's 64-bit whole number stays a Long in a Jet file, which keeps an
    // integer in up to eight bytes: a double would round it.
    const bool fileWholeNumber = column.type.type == adBigInt && !column.declaredType.isEmpty();
    const AdoColumn field{column.name,
                          static_cast<int>(fileWholeNumber ? adInteger : column.type.type),
                          column.type.definedSize};
    QString name;
    QString size;
    switch (dialect) {
        case TableDialect::JetFile:
            return QLatin1Char(' ') + quoted(destination, column.name) + QLatin1Char(' ') +
                   ConvertADOFieldToAccess(field, name, size);
        case TableDialect::SqlServer:
            return quoted(destination, column.name) + QLatin1Char(' ') +
                   ConvertAdoFieldToSQLOLEDB(field, name, size);
        case TableDialect::MySql:
            return quoted(destination, column.name) + QLatin1Char(' ') +
                   MySqlColumnType(HeldType(column)) + QStringLiteral(" null");
        case TableDialect::PostgreSql:
            return quoted(destination, column.name) + QLatin1Char(' ') +
                   PostgreSqlColumnType(HeldType(column), booleansReadBack) +
                   QStringLiteral(" null");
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

FieldType HeldType(const ColumnDescription& column) {
    FieldType type = column.type;
    // SQLite keeps any 64-bit whole number in an `integer` or `int` column (in one of a
    // database file or through its ODBC driver), and in a whole-number expression.
    if (type.type == adInteger && column.wholeNumbersOf64Bits) {
        return FieldType{adBigInt, fixedDefinedSize(adBigInt), 0, 0};
    }
    if (column.declaredType.isEmpty()) {
        return type;
    }
    // A database file keeps a real in eight bytes and an integer in up to eight, whatever the
    // column's Jet word says, and a date or time as the text it was given, to any fraction.
    const QString declared = column.declaredType.toLower();
    const QString word = declared.section(QLatin1Char('('), 0, 0).trimmed();
    switch (type.type) {
        case adSingle:
            type.type = adDouble;
            break;
        case adUnsignedTinyInt:  // a tinyint or byte that may hold -128 as well as 255
            type.type = adSmallInt;
            break;
        case adDate:
            if (word == QLatin1String("date")) {
                type.type = adDBDate;
            } else if (word == QLatin1String("time")) {
                type.type = adDBTime;
                type.numericScale = kFinestFraction;
            } else {
                type.type = adDBTimeStamp;
                type.numericScale = kFinestFraction;
            }
            break;
        default:
            break;
    }
    type.definedSize = type.definedSize > 0 ? type.definedSize : fixedDefinedSize(type.type);
    return type;
}

QString MySqlColumnType(const FieldType& type) {
    switch (type.type) {
        case adTinyInt:
        case adBoolean:
            return QStringLiteral("TINYINT");
        case adUnsignedTinyInt:
            return QStringLiteral("TINYINT UNSIGNED");
        case adSmallInt:
            return QStringLiteral("SMALLINT");
        case adUnsignedSmallInt:
            return QStringLiteral("SMALLINT UNSIGNED");
        case adInteger:
            return QStringLiteral("INT");
        case adUnsignedInt:
            return QStringLiteral("INT UNSIGNED");
        case adBigInt:
            return QStringLiteral("BIGINT");
        case adUnsignedBigInt:
            return QStringLiteral("BIGINT UNSIGNED");
        case adSingle:
            return QStringLiteral("FLOAT");
        case adDouble:
            return QStringLiteral("DOUBLE");
        case adCurrency:
            return QStringLiteral("DECIMAL(20, 4)");
        case adDecimal:
        case adNumeric:
        case adVarNumeric:
            // MariaDB's decimals hold up to 65 digits, 38 of them after the point.
            return type.precision > 0 && type.precision <= 65 && type.numericScale <= 38
                       ? QStringLiteral("DECIMAL(%1, %2)")
                             .arg(type.precision)
                             .arg(type.numericScale)
                       : QStringLiteral("DOUBLE");
        case adDBDate:
            return QStringLiteral("DATE");
        case adDBTime:
            return QStringLiteral("TIME") + fractionDigits(type);
        case adDate:
        case adDBTimeStamp:
            return QStringLiteral("DATETIME") + fractionDigits(type);
        case adBSTR:
        case adVarChar:
        case adVarWChar:
            return mySqlText(type.definedSize, false);
        case adChar:
        case adWChar:
            return mySqlText(type.definedSize, true);
        case adLongVarChar:
        case adLongVarWChar:
            return QStringLiteral("LONGTEXT");
        case adVarBinary:
            return QStringLiteral("TINYBLOB");
        case adLongVarBinary:
            return QStringLiteral("LONGBLOB");
        default:
            break;
    }
    throw CorvaneError(QStringLiteral("MySqlColumnType"),
                       QStringLiteral("MySqlColumnType:\r\nTipo dati ADODB sconosciuto : ") +
                           QString::number(type.type));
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
            return QStringLiteral("timestamp") + fractionDigits(type);
        case adDBDate:
            return QStringLiteral("date");
        case adDBTime:
            return QStringLiteral("time") + fractionDigits(type);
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
