#include "platform/ado/odbc_values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/ado/odbc_text.h"

namespace platform::ado {
namespace {

// One fixed-size value of the column into `buffer`; false with `error` when the driver
// fails, `null` when the value is Null.
template <typename T>
bool readFixed(SQLHSTMT statement, int column, SQLSMALLINT cType, T& buffer, bool& null,
               QString* error) {
    SQLLEN length = 0;
    const SQLRETURN result = SQLGetData(statement, static_cast<SQLUSMALLINT>(column + 1), cType,
                                        &buffer, sizeof buffer, &length);
    if (!SQL_SUCCEEDED(result)) {
        *error = odbcDiagnostics(SQL_HANDLE_STMT, statement);
        return false;
    }
    null = length == SQL_NULL_DATA;
    return true;
}

template <typename T, typename Make>
bool readAs(SQLHSTMT statement, int column, SQLSMALLINT cType, QVariant& value, QString* error,
            Make make) {
    T buffer{};
    bool null = false;
    if (!readFixed(statement, column, cType, buffer, null, error)) {
        return false;
    }
    value = null ? QVariant() : QVariant(make(buffer));
    return true;
}

// "hh:mm:ss" with hours 0 to 23 and no fraction of a second (or one of zeros): the time of
// day; any other text, which a time column holds with a fraction, beyond a day or below zero,
// stays text, the trailing zeros of its fraction dropped, so that a time(3) and a time(6) of
// the same value read alike. Read by hand: it runs once for each value of a time column.
QVariant timeFromText(const char* text, std::size_t size) {
    const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    const auto number = [&](std::size_t i) { return (text[i] - '0') * 10 + (text[i + 1] - '0'); };
    bool shaped = size >= 8 && digit(0) && digit(1) && text[2] == ':' && digit(3) && digit(4) &&
                  text[5] == ':' && digit(6) && digit(7);
    std::size_t i = 8;
    bool fraction = false;
    if (shaped && i < size && text[i] == '.') {
        for (++i; i < size && digit(i); ++i) {
            fraction = fraction || text[i] != '0';
        }
    }
    if (!shaped || fraction || i != size || number(0) > 23 || number(3) > 59 || number(6) > 59) {
        return withoutTrailingFractionZeros(
            QString::fromLatin1(text, static_cast<qsizetype>(size)).trimmed());
    }
    return QTime(number(0), number(3), number(6));
}

// A column read as characters into `text` (`room` bytes): the driver's answer and the length it
// gives (SQL_NULL_DATA for a Null), or nothing after an error, which `error` then says.
struct CharsRead {
    SQLRETURN result;
    SQLLEN length;
};

std::optional<CharsRead> readChars(SQLHSTMT statement, int column, char* text, std::size_t room,
                                   QString* error) {
    SQLLEN length = 0;
    const SQLRETURN result = SQLGetData(statement, static_cast<SQLUSMALLINT>(column + 1),
                                        SQL_C_CHAR, text, static_cast<SQLLEN>(room), &length);
    if (!SQL_SUCCEEDED(result)) {
        *error = odbcDiagnostics(SQL_HANDLE_STMT, statement);
        return std::nullopt;
    }
    return CharsRead{result, length};
}

bool readTime(SQLHSTMT statement, int column, QVariant& value, QString* error) {
    // MariaDB's longest time, "-838:59:59.999999", and room to spare
    char text[32] = {};
    const std::optional<CharsRead> read = readChars(statement, column, text, sizeof text, error);
    if (!read) {
        return false;
    }
    const SQLLEN length = read->length;
    if (length == SQL_NULL_DATA) {
        value = QVariant();
        return true;
    }
    const std::size_t size = length < 0 || static_cast<std::size_t>(length) >= sizeof text
                                 ? std::strlen(text)
                                 : static_cast<std::size_t>(length);
    value = timeFromText(text, size);
    return true;
}

// A time stamp: a QDateTime where it holds the fraction (whole milliseconds, as before);
// otherwise its text to the nanosecond, trailing zeros of the fraction dropped.
QVariant timestampValue(const SQL_TIMESTAMP_STRUCT& t) {
    const QDate date(t.year, t.month, t.day);
    constexpr SQLUINTEGER kNanosecondsPerMillisecond = 1000000;
    if (t.fraction % kNanosecondsPerMillisecond == 0) {
        return QDateTime(date, QTime(t.hour, t.minute, t.second,
                                     static_cast<int>(t.fraction / kNanosecondsPerMillisecond)));
    }
    return withoutTrailingFractionZeros(date.toString(QStringLiteral("yyyy-MM-dd")) +
                                        QStringLiteral(" %1:%2:%3.%4")
                                            .arg(t.hour, 2, 10, QLatin1Char('0'))
                                            .arg(t.minute, 2, 10, QLatin1Char('0'))
                                            .arg(t.second, 2, 10, QLatin1Char('0'))
                                            .arg(t.fraction, 9, 10, QLatin1Char('0')));
}

// `whole` (to the second) with its milliseconds, when it has any.
QString withMilliseconds(const QString& whole, int milliseconds) {
    return milliseconds == 0
               ? whole
               : withoutTrailingFractionZeros(
                     whole + QStringLiteral(".%1").arg(milliseconds, 3, 10, QLatin1Char('0')));
}

// The text of any number SQLite's driver writes, a 64-bit whole number
// ("-9223372036854775808") or a real to its 17th digit ("-1.2345678901234567e+308"), with room
// to spare.
constexpr std::size_t kNumberRoom = 32;

// A number column of SQLite's driver read as its text: the value `parse` makes of a text
// that is wholly such a number (true), else the text itself, for the reader to judge, as the
// file's own library gives it. Read into a buffer of its own and parsed by hand: it runs once
// for each value of such a column.
template <typename Parse>
bool readNumberText(SQLHSTMT statement, int column, QVariant& value, QString* error, Parse parse) {
    char text[kNumberRoom];
    const std::optional<CharsRead> read = readChars(statement, column, text, sizeof text, error);
    if (!read) {
        return false;
    }
    const SQLLEN length = read->length;
    if (length == SQL_NULL_DATA) {
        value = QVariant();
        return true;
    }
    if (read->result == SQL_SUCCESS && length >= 0 &&
        static_cast<std::size_t>(length) < sizeof text) {
        if (length == 0 || !parse(text, text + length, value)) {
            value = QString::fromUtf8(text, static_cast<qsizetype>(length));
        }
        return true;
    }
    // Longer than any number the driver writes: a text, whose rest the next reads give.
    QVariant rest;
    if (!readOdbcText(statement, column, false, rest, error)) {
        return false;
    }
    value = QString::fromUtf8(text, static_cast<qsizetype>(sizeof text - 1)) + rest.toString();
    return true;
}

// The whole number `begin` to `end` spells, an int when `narrow` and it fits one; false for
// any other text.
bool parseWholeNumber(const char* begin, const char* end, bool narrow, QVariant& number) {
    qint64 n = 0;
    const auto [stop, failure] = std::from_chars(begin, end, n);
    if (failure != std::errc() || stop != end) {
        return false;
    }
    number = narrow && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()
                 ? QVariant(static_cast<int>(n))
                 : QVariant(static_cast<qlonglong>(n));
    return true;
}

// A whole-number column (OdbcRead::WholeNumber).
bool readWholeNumberText(SQLHSTMT statement, int column, bool narrow, QVariant& value,
                         QString* error) {
    return readNumberText(statement, column, value, error,
                          [narrow](const char* begin, const char* end, QVariant& number) {
                              return parseWholeNumber(begin, end, narrow, number);
                          });
}

// A real column (OdbcRead::RealNumber): a whole number, which a numeric column keeps as one,
// as the long long it is, to its last digit, as the file's own library gives it; any other
// number as the double its text spells, "Inf" and "-Inf" too, as the driver writes the
// infinities; but not "nan", which no real is.
bool readRealNumberText(SQLHSTMT statement, int column, QVariant& value, QString* error) {
    return readNumberText(statement, column, value, error,
                          [](const char* begin, const char* end, QVariant& number) {
                              if (parseWholeNumber(begin, end, false, number)) {
                                  return true;
                              }
                              double d = 0;
                              const auto [stop, failure] = std::from_chars(begin, end, d);
                              if (failure != std::errc() || stop != end || std::isnan(d)) {
                                  return false;
                              }
                              number = d;
                              return true;
                          });
}

}  // namespace

QString withoutTrailingFractionZeros(QString text) {
    const qsizetype point = text.lastIndexOf(u'.');
    if (point < 0 || text.indexOf(u':') < 0 || text.indexOf(u':') > point) {
        return text;
    }
    qsizetype end = text.size();
    while (end > point + 1 && text[end - 1] == u'0') {
        --end;
    }
    if (end == point + 1) {
        end = point;
    }
    text.truncate(end);
    return text;
}

bool writeStampToTheSecond(const QDate& date, const QTime& time, char separator, char* out) {
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 0 || year > 9999) {
        return false;
    }
    const auto digits = [&out](int value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out += count;
    };
    const auto put = [&out](char c) { *out++ = c; };
    digits(year, 4);
    put('-');
    digits(month, 2);
    put('-');
    digits(day, 2);
    put(separator);
    digits(time.hour(), 2);
    put(':');
    digits(time.minute(), 2);
    put(':');
    digits(time.second(), 2);
    return true;
}

QString dateTimeText(const QDateTime& when) {
    // Read from the date and the time themselves, not through a format: a copy of many rows
    // writes one for each of them.
    const QDate date = when.date();
    const QTime time = when.time();
    char stamp[19];
    if (!writeStampToTheSecond(date, time, ' ', stamp)) {
        return date.isValid()
                   ? withMilliseconds(QDateTime(date, time, Qt::UTC)
                                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                      time.msec())
                   : QString();
    }
    return withMilliseconds(QString::fromLatin1(stamp, sizeof stamp), time.msec());
}

QString timeText(const QTime& time) {
    return withMilliseconds(time.toString(QStringLiteral("HH:mm:ss")), time.msec());
}

OdbcRead odbcReadOf(QMetaType type, bool numbersAsText) {
    switch (type.id()) {
        case QMetaType::QString:
            return OdbcRead::Utf8Text;
        case QMetaType::Double:
            return numbersAsText ? OdbcRead::Utf8Text : OdbcRead::Query;
        case QMetaType::Int:
            return OdbcRead::Int;
        case QMetaType::UInt:
            return OdbcRead::UInt;
        case QMetaType::LongLong:
            return OdbcRead::LongLong;
        case QMetaType::ULongLong:
            return OdbcRead::ULongLong;
        case QMetaType::QDate:
            return OdbcRead::Date;
        case QMetaType::QTime:
            return OdbcRead::Time;
        case QMetaType::QDateTime:
            return OdbcRead::DateTime;
        default:
            return OdbcRead::Query;
    }
}

bool readOdbcValue(SQLHSTMT statement, int column, OdbcRead read, QVariant& value, QString* error) {
    switch (read) {
        case OdbcRead::Utf8Text:
            return readOdbcText(statement, column, false, value, error);
        case OdbcRead::Double:
            return readOdbcDouble(statement, column, value, error);
        case OdbcRead::Int:
            return readAs<SQLINTEGER>(statement, column, SQL_C_SLONG, value, error,
                                      [](SQLINTEGER n) { return static_cast<int>(n); });
        case OdbcRead::UInt:
            return readAs<SQLUINTEGER>(statement, column, SQL_C_ULONG, value, error,
                                       [](SQLUINTEGER n) { return static_cast<uint>(n); });
        case OdbcRead::LongLong:
            return readAs<SQLBIGINT>(statement, column, SQL_C_SBIGINT, value, error,
                                     [](SQLBIGINT n) { return static_cast<qlonglong>(n); });
        case OdbcRead::ULongLong:
            return readAs<SQLUBIGINT>(statement, column, SQL_C_UBIGINT, value, error,
                                      [](SQLUBIGINT n) { return static_cast<qulonglong>(n); });
        case OdbcRead::Date:
            return readAs<SQL_DATE_STRUCT>(
                statement, column, SQL_C_DATE, value, error,
                [](const SQL_DATE_STRUCT& d) { return QDate(d.year, d.month, d.day); });
        case OdbcRead::Time:
            // as text: a time structure has no fraction and no hours beyond a day
            return readTime(statement, column, value, error);
        case OdbcRead::DateTime:
            return readAs<SQL_TIMESTAMP_STRUCT>(statement, column, SQL_C_TIMESTAMP, value, error,
                                                timestampValue);
        case OdbcRead::WholeNumber:
            return readWholeNumberText(statement, column, true, value, error);
        case OdbcRead::LongWholeNumber:
            return readWholeNumberText(statement, column, false, value, error);
        case OdbcRead::RealNumber:
            return readRealNumberText(statement, column, value, error);
        case OdbcRead::Query:
            break;
    }
    *error = QStringLiteral("The column cannot be read from the ODBC statement itself.");
    return false;
}

}  // namespace platform::ado
