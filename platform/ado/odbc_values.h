#pragma once

#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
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
    // A time read as its text: a QTime for a time of day to the second ("13:45:00"), else the
    // text itself ("13:45:00.5", "838:59:59", "-00:00:01", "24:00:00"), which the driver's
    // time structure would cut or change.
    Time,
    DateTime,
    // A whole-number column of SQLite's driver, read as its text: an int when it fits one,
    // else a long long. That driver keeps any 64-bit number in an `int` column and cuts it to
    // 32 bits when asked for a long; and a database file keeps any value in such a column,
    // which the driver, asked for a number, makes into as much of a number as its text
    // begins with (2.75 into 2, "12abc" into 12, "abc" into 0), without a word. A text that
    // is not a whole number is the value itself, for the reader to judge, as the file's own
    // library gives it.
    WholeNumber,
    // The same, always a long long: a `bigint` column.
    LongWholeNumber,
    // A real column of SQLite's driver (double, real, float, numeric), read as its text: the
    // double it spells, to the last digit the driver gives, or a long long for a whole number,
    // which a numeric column keeps as one. The driver, asked for a double, makes as much of a
    // number of any text as it begins with ("1,5" into 1, "10%" into 10, "3 pcs" into 3),
    // without a word; such a text is the value itself, as the file's own library gives it, for
    // the reader to judge.
    RealNumber,
};

// The reading of a column Qt's driver describes as `type`. `numbersAsText`: decimals are read
// as their text (the query's high precision), as every other QString column, in UTF-8.
OdbcRead odbcReadOf(QMetaType type, bool numbersAsText);

// The value of a column of the statement's current row, Null as QVariant(). A time or a time
// stamp that a QTime or a QDateTime would cut (a fraction finer than milliseconds, a time
// outside one day) is its text, "yyyy-MM-dd HH:mm:ss.fffffffff" or "[-]H:mm:ss.fff", with the
// trailing zeros of its fraction dropped. False with
// `error` when the driver fails. Each column can be read once per row, in column order.
bool readOdbcValue(SQLHSTMT statement, int column, OdbcRead read, QVariant& value, QString* error);

// The text a time stamp or a time is kept as where it is stored as text: to the second, and
// its fraction of a second, when it has one, without trailing zeros ("2024-01-02 03:04:05.12").
// A date-time that the local clock change leaves out (02:30 on the spring night) is written
// as it reads, as one of any other night; one without a date is empty.
QString dateTimeText(const QDateTime& when);

// "yyyy-MM-dd", `separator` and "HH:mm:ss" of `date` and `time` written into `out` (19
// characters, no terminating zero); false, `out` left unspecified, for a date that is not
// valid or whose year is outside 0-9999, which takes four digits no more.
bool writeStampToTheSecond(const QDate& date, const QTime& time, char separator, char* out);
QString timeText(const QTime& time);

// `text` (a time stamp's or a time's) without the trailing zeros of its fraction of a second,
// and without the point when nothing is left after it.
QString withoutTrailingFractionZeros(QString text);

}  // namespace platform::ado
