#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace platform::ado {

// How a column of a query is read from the ODBC statement itself, value by value, with the
// same value Qt's ODBC driver would give; Query when only Qt's driver reads it.
enum class OdbcRead {
    Query,
    Utf8Text,
    Double,
    Int,
    UInt,
    LongLong,
    ULongLong,
    Date,
    Time,
    DateTime,
    // A whole number read in 64 bits: an int when it fits one, else a long long. SQLite's
    // driver keeps any 64-bit number in an `int` column and cuts it to 32 bits when asked
    // for a long.
    WholeNumber,
    // A time read as its text: a QTime for a time of day ("13:45:00", a fraction cut as
    // the driver's time structure cuts it), else the text itself ("838:59:59", "-00:00:01",
    // "24:00:00"), which no time of day holds and the driver's time structure would change.
    TimeText,
};

// The reading of a column Qt's driver describes as `type`. `asDouble`: a floating-point
// column, read as the double the driver holds; `numbersAsText`: decimals are read as their
// text (the query's high precision), as every other QString column, in UTF-8.
OdbcRead odbcReadOf(QMetaType type, bool asDouble, bool numbersAsText);

// The value of a column of the statement's current row, Null as QVariant(). False with
// `error` when the driver fails. Each column can be read once per row, in column order.
bool readOdbcValue(SQLHSTMT statement, int column, OdbcRead read, QVariant& value, QString* error);

}  // namespace platform::ado
