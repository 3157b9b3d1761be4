/*
 * Turns a QVariant into the description and the buffer an ODBC driver needs for one parameter. The
 * column's ADO type, or the value's own when there is none, picks a form; numbers and dates are
 * then parsed, and what does not parse falls back to text. A helper for the chosen form fills the
 * OdbcParameter, whose data pointer leads into the parameter itself, so it must not be moved or
 * copied before the statement has run. Null keeps a type that suits its column and is marked as
 * Null last.
 */
#include "platform/ado/odbc_parameter.h"

#include <QDateTime>
#include <QLocale>
#include <optional>

#include "platform/ado/field_types.h"
#include "platform/ado/odbc_values.h"
#include "platform/jet/text_table_dates.h"

namespace platform::ado {

namespace {

enum class BindAs { Text, Number, Date, Boolean, Binary };

// Longer texts go as long data, as the drivers expect of a memo.
constexpr qsizetype kLongText = 4000;

// Characters of a time stamp's text, to the second and to the millisecond.
constexpr SQLULEN kStampToTheSecond = 19;
constexpr SQLULEN kStampWithMilliseconds = 23;

// Number types are asked for first; a type listed nowhere here goes as text, which leaves the
// conversion to the source.
BindAs bindAsForType(DataType type) {
    if (isNumberType(type)) {
        return BindAs::Number;
    }
    switch (type) {
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            return BindAs::Date;
        case adBoolean:
            return BindAs::Boolean;
        case adBinary:
        case adVarBinary:
        case adLongVarBinary:
            return BindAs::Binary;
        default:
            return BindAs::Text;
    }
}

// Used when the column's type is not given (adEmpty). A QTime is not listed, so it goes as text,
// as does a QVariant without a type.
BindAs bindAsForValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return BindAs::Number;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return BindAs::Date;
        case QMetaType::Bool:
            return BindAs::Boolean;
        case QMetaType::QByteArray:
            return BindAs::Binary;
        default:
            return BindAs::Text;
    }
}

// A number's decimal text, "." before the decimals whatever the locale; a number held as
// text keeps its digits, a decimal comma made a point. Empty when it is no number.
QByteArray numberText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        // Reached for a Boolean bound to a number column: true goes as 1.
        case QMetaType::Bool:
            return value.toBool() ? "1" : "0";
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            return QByteArray::number(value.toLongLong());
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
            return QByteArray::number(value.toULongLong());
        default:
            break;
    }
    // A text "12,34" becomes "12.34"; "1.234,5" becomes "1.234.5", which is no number, so the
    // answer is empty and the caller sends the original text instead.
    QString text = value.toString().trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    text.toDouble(&ok);
    return ok ? text.toLatin1() : QByteArray();
}

// A date value, or a date held as text (the configuration's full pattern, or ISO); invalid
// when it holds none.
QDateTime dateTimeFrom(const QVariant& value) {
    if (const std::optional<QDateTime> when = jet::dateTimeFromValue(value)) {
        return *when;
    }
    return QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
}

// Bytes and characters are counted apart: "città" as UTF-8 gives a bufferLength and indicator of 6
// but a columnSize of 5. The size is at least 1, so an empty text is not declared with size 0.
void setBuffer(OdbcParameter& p, QByteArray bytes, qsizetype characters) {
    p.buffer = std::move(bytes);
    p.columnSize = static_cast<SQLULEN>(std::max<qsizetype>(characters, 1));
    // Taken after the move above, so that it points at the bytes the parameter itself owns.
    p.data = p.buffer.data();
    p.bufferLength = p.buffer.size();
    p.indicator = p.buffer.size();
}

// "12.34" goes as a DECIMAL of size 5 with 2 digits; the size counts the point, and a sign if
// there is one. A text with an exponent, such as "1e+20", goes as a DOUBLE with no digits, since
// the characters after its point do not give its scale.
void prepareNumber(OdbcParameter& p, QByteArray text) {
    p.cType = SQL_C_CHAR;
    const qsizetype point = text.indexOf('.');
    const bool exponent = text.contains('e') || text.contains('E');
    p.sqlType = exponent ? SQL_DOUBLE : SQL_DECIMAL;
    p.digits = static_cast<SQLSMALLINT>(point < 0 || exponent ? 0 : text.size() - point - 1);
    // Read before the move: the order in which arguments are evaluated is not fixed, so
    // text.size() inside the call could find the text already emptied.
    const qsizetype size = text.size();
    setBuffer(p, std::move(text), size);
}

void prepareDate(OdbcParameter& p, const QDateTime& when) {
    p.stamp.year = static_cast<SQLSMALLINT>(when.date().year());
    p.stamp.month = static_cast<SQLUSMALLINT>(when.date().month());
    p.stamp.day = static_cast<SQLUSMALLINT>(when.date().day());
    p.stamp.hour = static_cast<SQLUSMALLINT>(when.time().hour());
    p.stamp.minute = static_cast<SQLUSMALLINT>(when.time().minute());
    p.stamp.second = static_cast<SQLUSMALLINT>(when.time().second());
    // the milliseconds, in the nanoseconds the structure counts, told to the driver by the
    // digits of the fraction, which some drivers would otherwise cut
    constexpr SQLUINTEGER kNanosecondsPerMillisecond = 1000000;
    // 250 milliseconds become a fraction of 250000000, with size 23 and 3 digits; a whole second
    // keeps the size of 19 the caller has set.
    p.stamp.fraction = static_cast<SQLUINTEGER>(when.time().msec()) * kNanosecondsPerMillisecond;
    if (p.stamp.fraction != 0) {
        p.columnSize = kStampWithMilliseconds;
        p.digits = 3;
    }
    p.data = &p.stamp;
    p.bufferLength = sizeof p.stamp;
    p.indicator = sizeof p.stamp;
}

// Points the parameter at `value`, a date or time structure of the parameter itself.
template <typename Struct>
void pointAt(OdbcParameter& p, Struct& value, SQLSMALLINT cType, SQLSMALLINT sqlType,
             SQLULEN columnSize) {
    p.cType = cType;
    p.sqlType = sqlType;
    p.columnSize = columnSize;
    p.data = &value;
    p.bufferLength = sizeof value;
    p.indicator = sizeof value;
}

// The 10 is the length of a date written yyyy-mm-dd.
void prepareDay(OdbcParameter& p, const QDate& day) {
    p.day.year = static_cast<SQLSMALLINT>(day.year());
    p.day.month = static_cast<SQLUSMALLINT>(day.month());
    p.day.day = static_cast<SQLUSMALLINT>(day.day());
    pointAt(p, p.day, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10);
}

// The 8 is the length of hh:mm:ss; the structure holds nothing finer than a second.
void prepareTime(OdbcParameter& p, const QTime& time) {
    p.time.hour = static_cast<SQLUSMALLINT>(time.hour());
    p.time.minute = static_cast<SQLUSMALLINT>(time.minute());
    p.time.second = static_cast<SQLUSMALLINT>(time.second());
    pointAt(p, p.time, SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8);
}

// A text of 4000 UTF-16 units still goes as an ordinary text, one of 4001 as long data; the limit
// is the same for both encodings.
void prepareText(OdbcParameter& p, const QString& text, bool wide) {
    const bool longText = text.size() > kLongText;
    if (wide) {
        p.cType = SQL_C_WCHAR;
        p.sqlType = longText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        // Two bytes for each UTF-16 unit, without the closing zero: the indicator gives the driver
        // the exact length.
        setBuffer(p, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
                  text.size());
    } else {
        // a driver without wide characters takes UTF-8, as Qt sends it
        p.cType = SQL_C_CHAR;
        p.sqlType = longText ? SQL_LONGVARCHAR : SQL_VARCHAR;
        setBuffer(p, text.toUtf8(), text.size());
    }
}

// Text is compared, not converted: "0" and "false" in any case, blanks around them ignored, are
// false. A number is true unless it is zero, so -1 is true.
bool booleanOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text != u"0" && text.compare(u"false", Qt::CaseInsensitive) != 0;
    }
    return value.toDouble() != 0.0 || value.toBool();
}

}  // namespace

// Expects a parameter that still has its default values, since a form sets only the fields it
// needs: a text leaves digits at 0, and a null Boolean leaves columnSize at 1.
void prepareParameter(OdbcParameter& p, const QVariant& value, DataType type, bool wide,
                      bool stampsAsText) {
    BindAs as = type != adEmpty ? bindAsForType(type) : bindAsForValue(value);
    QByteArray number;
    QDateTime when;
    // Parsed before the switch because the outcome can change the form: "12 pieces" for a number
    // column gives no number and goes as text.
    if (!value.isNull() && as == BindAs::Number) {
        number = numberText(value);
        if (number.isEmpty()) {
            as = BindAs::Text;  // not a number: the source judges the text
        }
    }
    if (!value.isNull() && as == BindAs::Date) {
        when = dateTimeFrom(value);
        if (!when.isValid()) {
            as = BindAs::Text;
        }
    }
    switch (as) {
        case BindAs::Number:
            if (value.isNull()) {
                p.cType = SQL_C_CHAR;
                p.sqlType = SQL_DECIMAL;
                p.columnSize = 15;
            } else {
                prepareNumber(p, std::move(number));
            }
            break;
        case BindAs::Date:
            // The time of day decides: 5 March 2024 at midnight goes as a date, the same day at
            // 14:30 goes on to the forms below, which keep its time.
            if (!value.isNull() && type == adDBDate && when.time() == QTime(0, 0)) {
                prepareDay(p, when.date());
                break;
            }
            // A time on any other day also goes on, so that its day is not lost.
            if (!value.isNull() && type == adDBTime && when.date() == QDate(1899, 12, 30)) {
                prepareTime(p, when.time());
                break;
            }
            // Tried after the two forms above, so a plain day or time keeps its own form even with
            // `stampsAsText`. Half past two on 5 March 2024 goes as "2024-03-05 14:30:00".
            if (!value.isNull() && stampsAsText) {
                prepareText(p, dateTimeText(when), wide);
                break;
            }
            // The size starts at 19, for Null too; prepareDate raises it only when there are
            // milliseconds.
            p.cType = SQL_C_TYPE_TIMESTAMP;
            p.sqlType = SQL_TYPE_TIMESTAMP;
            p.columnSize = kStampToTheSecond;
            p.data = &p.stamp;
            if (!value.isNull()) {
                prepareDate(p, when);
            }
            break;
        case BindAs::Boolean:
            p.cType = SQL_C_BIT;
            p.sqlType = SQL_BIT;
            if (!value.isNull()) {
                // SQL_C_BIT is read as one byte holding 0 or 1.
                setBuffer(p, QByteArray(1, booleanOf(value) ? 1 : 0), 1);
            }
            break;
        case BindAs::Binary:
            p.cType = SQL_C_BINARY;
            p.sqlType = SQL_VARBINARY;
            if (!value.isNull()) {
                const QByteArray bytes = value.toByteArray();
                setBuffer(p, bytes, bytes.size());
            }
            break;
        case BindAs::Text:
            if (value.isNull()) {
                p.cType = wide ? SQL_C_WCHAR : SQL_C_CHAR;
                p.sqlType = wide ? SQL_WVARCHAR : SQL_VARCHAR;
            } else {
                prepareText(p, value.toString(), wide);
            }
            break;
    }
    // Set after the switch for whichever form was chosen: the driver then ignores the data, while
    // the types set above still describe the parameter.
    if (value.isNull()) {
        p.indicator = SQL_NULL_DATA;
    }
}

}  // namespace platform::ado
