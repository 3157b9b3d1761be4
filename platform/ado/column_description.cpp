#include "platform/ado/column_description.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include "platform/ado/odbc_text.h"

namespace platform::ado {

namespace {

// Qt's MySQL driver talks to the server in utf8mb4, so text lengths arrive in its bytes.
constexpr int kMySqlBytesPerCharacter = 4;

// Characters of the name buffer of an ODBC column description.
constexpr SQLSMALLINT kColumnNameBuffer = 256;

// True for a result column read straight from a table column declared NOT NULL.
bool sqliteColumnNotNull(sqlite3_stmt* statement, int column) {
    const char* database = sqlite3_column_database_name(statement, column);
    const char* table = sqlite3_column_table_name(statement, column);
    const char* origin = sqlite3_column_origin_name(statement, column);
    if (database == nullptr || table == nullptr || origin == nullptr) {
        return false;
    }
    int notNull = 0;
    return sqlite3_table_column_metadata(sqlite3_db_handle(statement), database, table, origin,
                                         nullptr, nullptr, &notNull, nullptr,
                                         nullptr) == SQLITE_OK &&
           notNull != 0;
}

void describeSqlite(const QVariant& handle, std::vector<ColumnDescription>& columns) {
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0) {
        return;
    }
    sqlite3_stmt* statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    if (statement == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The name SQLite gives the column: Qt's driver drops its double quotes, so that a
        // column p"q would be taken for a column pq, which no table has.
        if (const char* name = sqlite3_column_name(statement, static_cast<int>(i))) {
            columns[i].name = QString::fromUtf8(name);
        }
        columns[i].type = describeSqliteColumn(statement, static_cast<int>(i));
        columns[i].wholeNumbersOf64Bits = sqliteHoldsWholeNumbersOf64Bits(columns[i].type.type);
        if (const char* declared = sqlite3_column_decltype(statement, static_cast<int>(i))) {
            columns[i].declaredType = QString::fromUtf8(declared).trimmed();
        }
        columns[i].notNull = sqliteColumnNotNull(statement, static_cast<int>(i));
    }
}

// The file name of the ODBC driver behind the query's connection, in lower case; empty for
// other drivers.
QByteArray odbcDriverOf(const QSqlQuery& query) {
    const QSqlDriver* driver = query.driver();
    const QVariant handle = driver != nullptr ? driver->handle() : QVariant();
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        return {};
    }
    return odbcDriverName(*static_cast<const SQLHDBC*>(handle.constData())).toLower();
}

// MariaDB's and MySQL's integers are signed unless declared unsigned, and their driver says
// which; elsewhere a tinyint is the unsigned byte ODBC says it is (SQLite's driver calls every
// integer signed, but a file's tinyint is a byte there, as it is read without ODBC).
bool reportsSignedness(const QByteArray& driverName) {
    return isMariaDbOrMySqlDriver(driverName);
}

// Whether the driver calls column `column` (from 0) unsigned; a driver that cannot say is
// taken at ODBC's word that a tinyint is unsigned.
bool reportsUnsigned(SQLHSTMT statement, std::size_t column) {
    SQLLEN isUnsigned = SQL_TRUE;
    const SQLRETURN result = SQLColAttributeW(statement, static_cast<SQLUSMALLINT>(column + 1),
                                              SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
    return !SQL_SUCCEEDED(result) || isUnsigned != SQL_FALSE;
}

// The unsigned type of an integer ODBC type; adEmpty for other types.
DataType unsignedIntegerOf(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_SMALLINT:
            return adUnsignedSmallInt;
        case SQL_INTEGER:
            return adUnsignedInt;
        case SQL_BIGINT:
            return adUnsignedBigInt;
        default:
            return adEmpty;
    }
}

void describeOdbc(const QVariant& handle, const QByteArray& driverName,
                  std::vector<ColumnDescription>& columns) {
    const bool signedness = reportsSignedness(driverName);
    const bool sqlite = driverName.contains("sqlite3odbc");
    if (handle.metaType() != QMetaType::fromType<SQLHANDLE>()) {
        return;
    }
    SQLHSTMT statement = *static_cast<const SQLHSTMT*>(handle.constData());
    if (statement == SQL_NULL_HSTMT) {
        return;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SQLSMALLINT sqlType = 0;
        SQLULEN columnSize = 0;
        SQLSMALLINT decimalDigits = 0;
        SQLSMALLINT nullable = 0;
        // The name is Qt's already, but some drivers (PostgreSQL's Unicode one) refuse the
        // call without a buffer for it: give one, and let a long name be cut.
        SQLWCHAR name[kColumnNameBuffer];
        SQLSMALLINT nameLength = 0;
        // the wide call, as Qt's driver makes it, so that a Unicode driver's own types
        // (SQL_WVARCHAR ...) come through unchanged
        if (SQL_SUCCEEDED(SQLDescribeColW(statement, static_cast<SQLUSMALLINT>(i + 1), name,
                                          kColumnNameBuffer, &nameLength, &sqlType, &columnSize,
                                          &decimalDigits, &nullable))) {
            columns[i].type = fromOdbcType(sqlType, static_cast<qint64>(columnSize), decimalDigits);
            columns[i].notNull = nullable == SQL_NO_NULLS;
            if (sqlType == SQL_TINYINT && signedness && !reportsUnsigned(statement, i)) {
                // MariaDB's tinyint is signed: typed unsigned, -128 would come back as 4294967168
                columns[i].type.type = adTinyInt;
            }
            // A bigint unsigned runs past the signed bigint's range: typed signed, its top
            // half would be taken for negative numbers, and a new table for it too narrow.
            if (const DataType wider = unsignedIntegerOf(sqlType);
                wider != adEmpty && signedness && reportsUnsigned(statement, i)) {
                columns[i].type = FieldType{wider, fixedDefinedSize(wider), 0, 0};
            }
            // The driver types a column by its declared word and an expression by its
            // value, as SQLite does; either may hold more than the word says.
            columns[i].wholeNumbersOf64Bits =
                sqlite && sqliteHoldsWholeNumbersOf64Bits(columns[i].type.type);
        }
    }
}

void describeMySql(const QSqlRecord& record, std::vector<ColumnDescription>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QSqlField field = record.field(static_cast<int>(i));
        columns[i].type = fromMySqlType(field.typeID(), field.metaType(), field.length(),
                                        std::max(field.precision(), 0), kMySqlBytesPerCharacter);
        columns[i].notNull = field.requiredStatus() == QSqlField::Required;
    }
}

}  // namespace

FieldType describeSqliteColumn(sqlite3_stmt* statement, int column) {
    if (const char* declared = sqlite3_column_decltype(statement, column);
        declared != nullptr && *declared != 0) {
        return fromSqliteDeclaredType(QString::fromUtf8(declared));
    }
    const bool onRow = sqlite3_data_count(statement) > 0;
    return fromSqliteStorageClass(onRow ? sqlite3_column_type(statement, column) : SQLITE_NULL);
}

std::vector<ColumnDescription> describeColumns(const QSqlQuery& query, const QString& driverName) {
    const QSqlRecord record = query.record();
    std::vector<ColumnDescription> columns(static_cast<std::size_t>(record.count()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i].name = record.fieldName(static_cast<int>(i));
    }
    const QSqlResult* result = query.result();
    if (result == nullptr) {
        return columns;
    }
    if (driverName == u"QSQLITE") {
        describeSqlite(result->handle(), columns);
    } else if (driverName == u"QODBC") {
        describeOdbc(result->handle(), odbcDriverOf(query), columns);
    } else if (driverName == u"QMYSQL") {
        describeMySql(record, columns);
    }
    return columns;
}

}  // namespace platform::ado
