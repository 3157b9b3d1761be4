/*
 * Translates what ODBC, SQLite and MySQL or MariaDB report about a column into ADO's type number,
 * size, precision and scale. ODBC types go through a table, the other two through a switch, and
 * the results are mostly built by fixed, which looks the size up by type, or sized, which takes it
 * from the driver. Reported sizes pass through clampSize, so they end up in the range of an int.
 * An ODBC or MySQL type that is not recognised gives a default FieldType, whose type is adEmpty.
 * The functions keep no state, so they can be called in any order.
 */
#include "platform/ado/field_types.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace platform::ado {

namespace {

// SQL Server's own ODBC types, as FreeTDS reports them.
constexpr int kSqlSsVariant = -150;
constexpr int kSqlSsXml = -152;
constexpr int kSqlSsTime2 = -154;

// Tells which of the driver's figures count: none of them for the size (Fixed), the column size as
// defined size (ColumnSize), or the column size as precision beside a fixed size (Numeric).
enum class SizeFrom { Fixed, ColumnSize, Numeric };

struct OdbcRow {
    int sqlType;
    DataType type;
    SizeFrom size;
};

// Searched from the top by sqlType, so a second row for the same code would never be reached. A
// type marked Fixed or Numeric takes its size from kFixedSizes and needs a row there, or its
// defined size is 0.
constexpr OdbcRow kOdbcTypes[] = {
    {SQL_CHAR, adChar, SizeFrom::ColumnSize},
    {SQL_VARCHAR, adVarChar, SizeFrom::ColumnSize},
    {SQL_LONGVARCHAR, adLongVarChar, SizeFrom::ColumnSize},
    {SQL_WCHAR, adWChar, SizeFrom::ColumnSize},
    {SQL_WVARCHAR, adVarWChar, SizeFrom::ColumnSize},
    {SQL_WLONGVARCHAR, adLongVarWChar, SizeFrom::ColumnSize},
    {SQL_DECIMAL, adNumeric, SizeFrom::Numeric},
    {SQL_NUMERIC, adNumeric, SizeFrom::Numeric},
    {SQL_SMALLINT, adSmallInt, SizeFrom::Fixed},
    {SQL_INTEGER, adInteger, SizeFrom::Fixed},
    {SQL_REAL, adSingle, SizeFrom::Fixed},
    {SQL_FLOAT, adDouble, SizeFrom::Fixed},
    {SQL_DOUBLE, adDouble, SizeFrom::Fixed},
    {SQL_BIT, adBoolean, SizeFrom::Fixed},
    {SQL_TINYINT, adUnsignedTinyInt, SizeFrom::Fixed},
    {SQL_BIGINT, adBigInt, SizeFrom::Fixed},
    {SQL_BINARY, adBinary, SizeFrom::ColumnSize},
    {SQL_VARBINARY, adVarBinary, SizeFrom::ColumnSize},
    {SQL_LONGVARBINARY, adLongVarBinary, SizeFrom::ColumnSize},
    // ODBC 3 date and time codes, and the ODBC 2 ones some drivers still answer with
    {SQL_TYPE_DATE, adDBDate, SizeFrom::Fixed},
    {SQL_DATE, adDBDate, SizeFrom::Fixed},
    {SQL_TYPE_TIME, adDBTime, SizeFrom::Fixed},
    {SQL_TIME, adDBTime, SizeFrom::Fixed},
    {kSqlSsTime2, adDBTime, SizeFrom::Fixed},
    {SQL_TYPE_TIMESTAMP, adDBTimeStamp, SizeFrom::Fixed},
    {SQL_TIMESTAMP, adDBTimeStamp, SizeFrom::Fixed},
    {SQL_GUID, adGUID, SizeFrom::Fixed},
    {kSqlSsXml, adLongVarWChar, SizeFrom::ColumnSize},
    {kSqlSsVariant, adVariant, SizeFrom::Fixed},
};

struct FixedSizeRow {
    DataType type;
    int size;
};

// Sizes are the bytes of the value in ADO's binary form, not the width of its text. A type without
// a row counts as variable in size.
constexpr FixedSizeRow kFixedSizes[] = {
    {adSmallInt, 2},     {adInteger, 4},  {adSingle, 4},          {adDouble, 8},
    {adCurrency, 8},     {adDate, 8},     {adBoolean, 2},         {adVariant, 16},
    {adDecimal, 16},     {adTinyInt, 1},  {adUnsignedTinyInt, 1}, {adUnsignedSmallInt, 2},
    {adUnsignedInt, 4},  {adBigInt, 8},   {adUnsignedBigInt, 8},  {adFileTime, 8},
    {adGUID, 16},        {adNumeric, 19}, {adDBDate, 6},          {adDBTime, 6},
    {adDBTimeStamp, 16},
};

// Limits before narrowing: a length of 4294967295, as a longblob reports, becomes 2147483647,
// where a plain cast would give -1. A negative size becomes 0.
int clampSize(qint64 size) {
    return static_cast<int>(std::clamp<qint64>(size, 0, std::numeric_limits<int>::max()));
}

// Precision and scale start at 0; a caller that knows them fills them in afterwards.
FieldType fixed(DataType type) {
    return FieldType{type, fixedDefinedSize(type), 0, 0};
}

// The caller picks the unit: characters for text, bytes for binary.
FieldType sized(DataType type, qint64 size) {
    return FieldType{type, clampSize(size), 0, 0};
}

}  // namespace

// A result of 0 means that the type has no row, which covers variable-size types and unknown ones
// alike.
int fixedDefinedSize(DataType type) {
    for (const FixedSizeRow& row : kFixedSizes) {
        if (row.type == type) {
            return row.size;
        }
    }
    return 0;
}

// A variant is not counted as text, even though it may hold one.
bool isTextType(DataType type) {
    switch (type) {
        case adBSTR:
        case adChar:
        case adWChar:
        case adVarChar:
        case adLongVarChar:
        case adVarWChar:
        case adLongVarWChar:
            return true;
        default:
            return false;
    }
}

// Booleans, dates and variants are not counted as numbers, although ADO stores the first two in
// numeric form.
bool isNumberType(DataType type) {
    switch (type) {
        case adSmallInt:
        case adInteger:
        case adSingle:
        case adDouble:
        case adCurrency:
        case adDecimal:
        case adTinyInt:
        case adUnsignedTinyInt:
        case adUnsignedSmallInt:
        case adUnsignedInt:
        case adBigInt:
        case adUnsignedBigInt:
        case adNumeric:
        case adVarNumeric:
            return true;
        default:
            return false;
    }
}

// The row found decides how the two figures are used. SQL_WVARCHAR with column size 50 gives
// adVarWChar of size 50; SQL_DECIMAL with 10 and 2 gives adNumeric of size 19, precision 10 and
// scale 2.
FieldType fromOdbcType(int sqlType, qint64 columnSize, int decimalDigits) {
    for (const OdbcRow& row : kOdbcTypes) {
        if (row.sqlType != sqlType) {
            continue;
        }
        switch (row.size) {
            case SizeFrom::Fixed: {
                FieldType type = fixed(row.type);
                // a time's or time stamp's digits of a fraction of a second
                if (row.type == adDBTime || row.type == adDBTimeStamp) {
                    // A timestamp reported with 3 decimal digits gets scale 3 and keeps precision
                    // 0. A negative count becomes 0. Dates have no fraction and skip this.
                    type.numericScale = std::max(decimalDigits, 0);
                }
                return type;
            }
            case SizeFrom::ColumnSize:
                return sized(row.type, columnSize);
            case SizeFrom::Numeric:
                return FieldType{row.type, fixedDefinedSize(row.type), clampSize(columnSize),
                                 std::max(decimalDigits, 0)};
        }
    }
    return {};
}

// SQLite gives a storage class to each value, not to the column, so the answer depends on the
// value that was looked at.
FieldType fromSqliteStorageClass(int storageClass) {
    switch (storageClass) {
        case SQLITE_INTEGER:
            // The defined size 4 that comes with adInteger does not bound the value, since a
            // SQLite integer can take 64 bits.
            return fixed(adInteger);
        case SQLITE_FLOAT:
            return fixed(adDouble);
        case SQLITE_BLOB:
            return sized(adLongVarBinary, 0);  // long, as the Jet layer reports long binary
        default:                               // text, or no value to tell
            // The size is a set 255, not the length of the text at hand, which may be longer.
            return sized(adVarWChar, 255);
    }
}

// The server's type number alone is not enough: it is the same for signed and unsigned columns,
// and for text and binary ones. The type Qt decodes to settles both questions, and only then does
// the switch choose the ADO type.
FieldType fromMySqlType(int mysqlType, QMetaType decoded, qint64 length, int decimals,
                        int bytesPerCharacter) {
    // MYSQL_TYPE_* numbers of the client library
    enum : int {
        // These values are fixed by the MySQL protocol and must not be renumbered. A number
        // without a name here, such as 255, reaches the default case and gives adEmpty.
        Decimal = 0,
        Tiny = 1,
        Short = 2,
        Long = 3,
        Float = 4,
        Double = 5,
        Null = 6,
        Timestamp = 7,
        LongLong = 8,
        Int24 = 9,
        Date = 10,
        Time = 11,
        DateTime = 12,
        Year = 13,
        NewDate = 14,
        VarChar = 15,
        Bit = 16,
        Json = 245,
        NewDecimal = 246,
        Enum = 247,
        Set = 248,
        TinyBlob = 249,
        MediumBlob = 250,
        LongBlob = 251,
        Blob = 252,
        VarString = 253,
        String = 254,
    };
    // BLOB and TEXT columns share their type numbers, as do VARBINARY and VARCHAR; a byte array
    // marks the binary one.
    const bool binary = decoded.id() == QMetaType::QByteArray;
    const int decodedId = decoded.id();
    const bool isUnsigned = decodedId == QMetaType::UChar || decodedId == QMetaType::UShort ||
                            decodedId == QMetaType::UInt || decodedId == QMetaType::ULongLong;
    // The server counts bytes and ADO counts characters: 200 bytes at 4 per character give 50. The
    // lower bound of 1 prevents a division by zero.
    const qint64 characters = length / std::max(bytesPerCharacter, 1);
    switch (mysqlType) {
        case Tiny:
            return fixed(isUnsigned ? adUnsignedTinyInt : adTinyInt);
        case Short:
            return fixed(isUnsigned ? adUnsignedSmallInt : adSmallInt);
        case Long:
        // ADO has no 3-byte integer, so a mediumint takes the 4-byte type.
        case Int24:
            return fixed(isUnsigned ? adUnsignedInt : adInteger);
        case LongLong:
            return fixed(isUnsigned ? adUnsignedBigInt : adBigInt);
        case Year:
            // Signedness is ignored here because a year, 2155 at most, fits a signed 16-bit
            // number.
            return fixed(adSmallInt);
        case Float:
            return fixed(adSingle);
        case Double:
            return fixed(adDouble);
        // A signed decimal(10,2) reports length 12; less one for the point and one for the sign,
        // that gives precision 10. With no decimals there is no point to take off.
        case Decimal:
        case NewDecimal:
            // the length counts the sign and the point besides the digits
            return FieldType{adNumeric, fixedDefinedSize(adNumeric),
                             clampSize(length - (decimals > 0 ? 1 : 0) - (isUnsigned ? 0 : 1)),
                             decimals};
        case Date:
        case NewDate:
            return fixed(adDBDate);
        case Time:
            return fixed(adDBTime);
        case DateTime:
        case Timestamp:
            return fixed(adDBTimeStamp);
        case Bit:
            // For this type the length counts bits: bit(1) is a Boolean, while bit(12) needs (12 +
            // 7) / 8 = 2 bytes.
            return length <= 1 ? fixed(adBoolean) : sized(adBinary, (length + 7) / 8);
        case String:
            // Binary sizes stay in bytes and text sizes use the character count; the variable and
            // long types below follow the same rule.
            return binary ? sized(adBinary, length) : sized(adChar, characters);
        case VarChar:
        case VarString:
        case Enum:
        case Set:
            return binary ? sized(adVarBinary, length) : sized(adVarChar, characters);
        case TinyBlob:
        case Blob:
        case MediumBlob:
        case LongBlob:
        case Json:
            // JSON shares the long types, and it too is text unless Qt decodes it to bytes.
            return binary ? sized(adLongVarBinary, length) : sized(adLongVarChar, characters);
        case Null:
            // A column that is just NULL, as in SELECT NULL, is typed as empty text rather than
            // adEmpty, so it still counts as a known type.
            return sized(adVarChar, 0);
        default:
            return {};
    }
}

}  // namespace platform::ado
