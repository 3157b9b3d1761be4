#pragma once

#include <QMetaType>
#include <QString>

#include "platform/ado/ado_types.h"

// What a column's type is in ADO's numbers, from what each driver tells about it. One
// table per source of type information; every field and schema column goes through them.
namespace platform::ado {

struct FieldType {
    DataType type = adEmpty;
    int definedSize = 0;   // characters for text, bytes for binary, the value's size otherwise
    int precision = 0;     // digits, for numerics when the driver knows them
    int numericScale = 0;  // digits after the point, likewise; a time's or time stamp's
                           // digits of a fraction of a second, where its driver says
};

// The size ADO gives a fixed-size type (adInteger 4, adDouble 8, adDate 8 ...); 0 for the
// variable-size ones.
int fixedDefinedSize(DataType type);

// True for the types that hold numbers (integers, floating point, decimals, money).
bool isNumberType(DataType type);

// True for the types that hold texts (fixed, variable and long; narrow and wide).
bool isTextType(DataType type);

// ODBC: the SQL type, column size and decimal digits of SQLDescribeCol. Types ODBC has no
// ADO number for give adEmpty.
FieldType fromOdbcType(int sqlType, qint64 columnSize, int decimalDigits);

// SQLite: a column's declared type, read as a Jet type word; empty when the column is an
// expression.
FieldType fromSqliteDeclaredType(const QString& declaredType);

// SQLite: whether a column or expression read as `type` may hold any whole number of 64
// bits. SQLite keeps one in every column it reads as a whole number, whatever word declares
// it ("tinyint", "smallint", "long", "counter", "integer4" ...), and in every whole-number
// expression; a Boolean column is read as the truth it holds.
bool sqliteHoldsWholeNumbersOf64Bits(DataType type);

// SQLite: an expression column, by the storage class of its value (SQLITE_INTEGER ...
// SQLITE_NULL), as the ODBC driver types such columns.
FieldType fromSqliteStorageClass(int storageClass);

// MySQL/MariaDB: the MYSQL_TYPE_* of the column, the type Qt decodes it to (QByteArray
// for binary data, unsigned types for UNSIGNED columns), its length in bytes
// as the server reports it, its decimals, and the connection character set's largest
// character in bytes (a varchar(50) in a 4-byte character set reports 200).
FieldType fromMySqlType(int mysqlType, QMetaType decoded, qint64 length, int decimals,
                        int bytesPerCharacter);

}  // namespace platform::ado
