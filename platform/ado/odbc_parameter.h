#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QByteArray>
#include <QVariant>

#include "platform/ado/ado_types.h"

namespace platform::ado {

// One value as a parameter of an ODBC statement: how it is described to the driver, and
// the buffers the driver reads when the statement runs (the description points into them,
// so a parameter stays where it was prepared until the statement is done). A text goes
// with its exact length, as wide characters or, for a driver without them, UTF-8; a
// number as its decimal text with "." (the driver never converts a double under the
// locale); a date as a time stamp; Null typed by its column.
struct OdbcParameter {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT digits = 0;
    SQLPOINTER data = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN indicator = SQL_NULL_DATA;

    QByteArray buffer;
    SQL_TIMESTAMP_STRUCT stamp{};
    SQL_DATE_STRUCT day{};
    SQL_TIME_STRUCT time{};
};

// Describes `value` of a column of ADO type `type` (adEmpty: the value's own type decides)
// in `parameter`. `wide`: the driver takes wide characters. A date column (adDBDate) gets a
// date without time of day as a date, a time column (adDBTime) a time on the day times are
// given (30 December 1899) as a time: the driver then writes the column's own form; any
// other date goes as a date and time; with `stampsAsText`, as the text SQLite keeps it in
// (dateTimeText), for SQLite's driver, which writes a time stamp with a fraction of a second
// (".000") the value never had.
void prepareParameter(OdbcParameter& parameter, const QVariant& value, DataType type, bool wide,
                      bool stampsAsText = false);

}  // namespace platform::ado
