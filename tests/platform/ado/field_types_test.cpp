/*
 * Checks how column descriptions from ODBC, SQLite and MySQL turn into ADO type numbers, sizes,
 * precision and scale. Each test lists inputs beside an Expected, passes them to one conversion
 * function and hands the result to expectType, which compares the four members. No database is
 * opened: the ODBC and SQLite headers supply the constants for the inputs.
 */
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include "platform/ado/field_types.h"

using namespace platform::ado;

namespace {

struct Expected {
    DataType type;
    int size;
    // Precision and scale default to 0 and are still compared, so a row such as {adInteger, 4}
    // also asserts that the conversion reports neither.
    int precision = 0;
    int scale = 0;
};

// EXPECT rather than ASSERT, so one wrong member hides neither the others nor the rows that
// follow. The label is what tells the rows apart, since their failures all point at these lines.
void expectType(const FieldType& actual, const Expected& expected, const std::string& label) {
    EXPECT_EQ(actual.type, expected.type) << label;
    EXPECT_EQ(actual.definedSize, expected.size) << label;
    EXPECT_EQ(actual.precision, expected.precision) << label;
    EXPECT_EQ(actual.numericScale, expected.scale) << label;
}

}  // namespace

// Text and binary types keep the column size as their size, while numbers, dates and times get a
// fixed one: SQL_INTEGER with column size 10 gives 4. A decimal is 19 in size whatever its digits,
// and 18 with 4 digits moves into precision 18, scale 4. An unknown code gives adEmpty with size 0
// instead of failing.
TEST(FieldTypesTest, OdbcSqlTypesMapToAdoNumbersAndSizes) {
    struct Case {
        int sqlType;
        // Wider than the int of the resulting size, because a driver may report 4294967295, which
        // has to come out as 2147483647 and not wrap to a negative number.
        qint64 columnSize;
        int digits;
        Expected expected;
    };
    const Case cases[] = {
        {SQL_CHAR, 10, 0, {adChar, 10}},
        {SQL_VARCHAR, 50, 0, {adVarChar, 50}},
        {SQL_LONGVARCHAR, 2147483647, 0, {adLongVarChar, 2147483647}},
        {SQL_WCHAR, 3, 0, {adWChar, 3}},
        {SQL_WVARCHAR, 255, 0, {adVarWChar, 255}},
        {SQL_WLONGVARCHAR, 1073741823, 0, {adLongVarWChar, 1073741823}},
        {SQL_WLONGVARCHAR, 4294967295LL, 0, {adLongVarWChar, 2147483647}},  // clamped
        {SQL_DECIMAL, 18, 4, {adNumeric, 19, 18, 4}},
        {SQL_NUMERIC, 10, 0, {adNumeric, 19, 10, 0}},
        {SQL_SMALLINT, 5, 0, {adSmallInt, 2}},
        {SQL_INTEGER, 10, 0, {adInteger, 4}},
        {SQL_REAL, 7, 0, {adSingle, 4}},
        {SQL_FLOAT, 15, 0, {adDouble, 8}},
        {SQL_DOUBLE, 15, 0, {adDouble, 8}},
        {SQL_BIT, 1, 0, {adBoolean, 2}},
        {SQL_TINYINT, 3, 0, {adUnsignedTinyInt, 1}},
        {SQL_BIGINT, 19, 0, {adBigInt, 8}},
        {SQL_BINARY, 16, 0, {adBinary, 16}},
        {SQL_VARBINARY, 100, 0, {adVarBinary, 100}},
        {SQL_LONGVARBINARY, 2147483647, 0, {adLongVarBinary, 2147483647}},
        {SQL_TYPE_DATE, 10, 0, {adDBDate, 6}},
        {SQL_DATE, 10, 0, {adDBDate, 6}},
        {SQL_TYPE_TIME, 8, 0, {adDBTime, 6}},
        {SQL_TIME, 8, 0, {adDBTime, 6}},
        // a time stamp's or time's digits of a fraction of a second are its scale
        {SQL_TYPE_TIMESTAMP, 23, 3, {adDBTimeStamp, 16, 0, 3}},
        {SQL_TIMESTAMP, 23, 3, {adDBTimeStamp, 16, 0, 3}},
        {SQL_GUID, 36, 0, {adGUID, 16}},
        {-154 /* SQL Server time */, 16, 7, {adDBTime, 6, 0, 7}},
        {-152 /* SQL Server xml */, 0, 0, {adLongVarWChar, 0}},
        {12345, 10, 0, {adEmpty, 0}},
    };
    for (const Case& c : cases) {
        expectType(fromOdbcType(c.sqlType, c.columnSize, c.digits), c.expected,
                   "SQL type " + std::to_string(c.sqlType));
    }
}

// An expression has no declared type, so the storage class of a value decides. NULL tells nothing
// about the type and is expected as text of 255, the same as SQLITE_TEXT.
TEST(FieldTypesTest, SqliteExpressionColumnsTakeTheirValuesStorageClass) {
    struct Case {
        int storageClass;
        Expected expected;
    };
    const Case cases[] = {
        {SQLITE_INTEGER, {adInteger, 4}}, {SQLITE_FLOAT, {adDouble, 8}},
        {SQLITE_TEXT, {adVarWChar, 255}}, {SQLITE_BLOB, {adLongVarBinary, 0}},
        {SQLITE_NULL, {adVarWChar, 255}},
    };
    for (const Case& c : cases) {
        expectType(fromSqliteStorageClass(c.storageClass), c.expected,
                   "storage class " + std::to_string(c.storageClass));
    }
}

// Only text(50) carries a length to take over. The long types, memo and longbinary, report size 0,
// and the others a fixed size, such as 8 for currency.
TEST(FieldTypesTest, SqliteDeclaredJetWordsGiveTheJetTypes) {
    struct Case {
        const char* declared;
        Expected expected;
    };
    const Case cases[] = {
        {"text(50)", {adVarWChar, 50}},   {"memo", {adLongVarWChar, 0}},
        {"long", {adInteger, 4}},         {"short", {adSmallInt, 2}},
        {"byte", {adUnsignedTinyInt, 1}}, {"double", {adDouble, 8}},
        {"currency", {adCurrency, 8}},    {"datetime", {adDate, 8}},
        {"bit", {adBoolean, 2}},          {"longbinary", {adLongVarBinary, 0}},
    };
    for (const Case& c : cases) {
        expectType(fromSqliteDeclaredType(c.declared), c.expected, c.declared);
    }
}

// The client type code alone does not settle the result: code 1 is signed or unsigned by the
// decoded type, and 253 is adVarChar when decoded as QString but adVarBinary as QByteArray.
TEST(FieldTypesTest, MySqlColumnsMapByClientTypeSignAndCharacterSet) {
    struct Case {
        int mysqlType;
        QMetaType::Type decoded;
        // For text this counts bytes, so 200 at 4 bytes a character gives 50, while binary lengths
        // stay as they are. For a decimal it includes the sign and, if there are decimals, the
        // point: 22 with 4 decimals gives precision 20, 11 with none gives 10.
        qint64 length;
        // Becomes the scale of a decimal only; the 31 that comes with the float and double rows
        // must not show up in the result.
        int decimals;
        Expected expected;
    };
    const QMetaType::Type text = QMetaType::QString;
    const QMetaType::Type bytes = QMetaType::QByteArray;
    const Case cases[] = {
        // lengths and decoded types as MariaDB 10.11 and Qt 6.4 give them
        {1, QMetaType::Char, 4, 0, {adTinyInt, 1}},
        {1, QMetaType::UChar, 3, 0, {adUnsignedTinyInt, 1}},
        {2, QMetaType::Short, 6, 0, {adSmallInt, 2}},
        {2, QMetaType::UShort, 5, 0, {adUnsignedSmallInt, 2}},
        {3, QMetaType::Int, 11, 0, {adInteger, 4}},
        {3, QMetaType::UInt, 10, 0, {adUnsignedInt, 4}},
        {9, QMetaType::Int, 9, 0, {adInteger, 4}},
        {8, QMetaType::LongLong, 20, 0, {adBigInt, 8}},
        {8, QMetaType::ULongLong, 20, 0, {adUnsignedBigInt, 8}},
        {4, QMetaType::Double, 12, 31, {adSingle, 4}},
        {5, QMetaType::Double, 22, 31, {adDouble, 8}},
        {246, QMetaType::Double, 22, 4, {adNumeric, 19, 20, 4}},  // decimal(20,4)
        {246, QMetaType::Double, 11, 0, {adNumeric, 19, 10, 0}},  // decimal(10,0)
        {10, QMetaType::QDate, 10, 0, {adDBDate, 6}},
        {11, QMetaType::QTime, 10, 0, {adDBTime, 6}},
        {12, QMetaType::QDateTime, 19, 0, {adDBTimeStamp, 16}},
        {7, QMetaType::QDateTime, 19, 0, {adDBTimeStamp, 16}},
        {253, text, 200, 0, {adVarChar, 50}},              // varchar(50), 4 bytes a character
        {254, text, 40, 0, {adChar, 10}},                  // char(10)
        {253, bytes, 16, 0, {adVarBinary, 16}},            // varbinary(16)
        {252, text, 262140, 0, {adLongVarChar, 65535}},    // text
        {252, bytes, 65535, 0, {adLongVarBinary, 65535}},  // blob
        {16, QMetaType::QString, 1, 0, {adBoolean, 2}},    // bit(1)
        {999, text, 1, 0, {adEmpty, 0}},
    };
    for (const Case& c : cases) {
        // The final 4 is the bytes per character, passed for every row; the binary and number rows
        // show that it leaves them alone.
        expectType(fromMySqlType(c.mysqlType, QMetaType(c.decoded), c.length, c.decimals, 4),
                   c.expected, "MySQL type " + std::to_string(c.mysqlType));
    }
}
