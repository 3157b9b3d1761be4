/*
 * Turns the values and column names of a web row into SQL text for three kinds of source. The
 * LiteralStyle factories fix the marks and the date pattern; QuerySyntax then sorts a column's
 * type into a group and writes the value by that group's rule, with qtDatePattern translating the
 * pattern for Qt. A value or type that cannot be written ends in one exception, thrown by
 * noLiteral, instead of a doubtful literal. Nothing is kept between calls except a compiled number
 * pattern.
 */
#include "corvane/writeback/value_literals.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <optional>

#include "corvane/shared/errors.h"
#include "platform/jet/text_table_dates.h"

using platform::ado::DataType;

namespace {

[[noreturn]] void noLiteral() {
    throw CorvaneError(1, QStringLiteral("QuerySyntax"),
                       QStringLiteral("QuerySyntax function raise the error!"));
}

// A date as written, without a time zone: the wall-clock time in UTC, so that no value
// falls into a daylight-saving gap and two values compare by what they say.
QDateTime toDateTimeValue(const QVariant& value) {
    // Another time zone is relabelled, not converted: 14:30 local time becomes 14:30 UTC, so the
    // digits written to the source are those the value shows.
    if (const std::optional<QDateTime> when = platform::jet::dateTimeFromValue(value)) {
        return when->timeSpec() == Qt::UTC ? *when : QDateTime(when->date(), when->time(), Qt::UTC);
    }
    // An offset in the text is dropped the same way: 10:00:00+02:00 stays 10:00. Text that is no
    // ISO date gives an invalid date-time, which callers have to test for.
    const QDateTime iso = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
    return iso.isValid() ? QDateTime(iso.date(), iso.time(), Qt::UTC) : QDateTime();
}

// A yes/no column of a database file may hold the words its rows were written with
// ('true', 'no'): the source's own value, written back as the text it is.
std::optional<QString> booleanWord(const QVariant& value, DataType type) {
    if (type != platform::ado::adBoolean || value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QString word = value.toString().trimmed().toLower();
    for (const char* known : {"true", "false", "yes", "no", "on", "off"}) {
        if (word == QLatin1String(known)) {
            // Trimming and lower case serve the comparison only; the literal keeps the spelling,
            // so "Yes" gives 'Yes'. The words matched hold no apostrophe, so none needs doubling.
            return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
        }
    }
    return std::nullopt;
}

// Goes by the type the value is held in, not by the column's: a bool in an integer column is still
// written as True or False.
QString numberText(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest digits that read back as the same double: 0.1 stays 0.1. A float is
            // widened first, so the float nearest to 0.1 comes out as 0.10000000149011612.
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return value.toString();
        default:
            break;
    }
    // A number kept as text: a decimal comma becomes a point; anything but a number is
    // refused, so that no text can reach the statement unquoted.
    QString text = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    // Accepts "12", "12.", ".5" and "-1,5E3" (by now "-1.5E3"). A thousands mark is refused:
    // "1.234,5" has become "1.234.5", which has two points.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(text).hasMatch()) {
        noLiteral();
    }
    return text;
}

}  // namespace

QDateTime dateTimeOf(const QVariant& value) {
    return toDateTimeValue(value);
}

LiteralStyle LiteralStyle::oracle(const QString& dateFormat) {
    LiteralStyle s;
    s.kind = Kind::Oracle;
    // Only a blank pattern is replaced; any other is kept exactly as given, outer blanks included.
    s.dateFormat = dateFormat.trimmed().isEmpty() ? QStringLiteral("yyyy-mm-dd") : dateFormat;
    return s;
}

LiteralStyle LiteralStyle::odbc(const QString& dateFormat, const QString& dLeft,
                                const QString& dRight, const QString& sepString,
                                const QString& sepDate) {
    LiteralStyle s;
    s.kind = Kind::Odbc;
    s.dateFormat = dateFormat.trimmed().isEmpty() ? QStringLiteral("yyyy-mm-dd") : dateFormat;
    s.dLeft = dLeft;
    s.dRight = dRight;
    // The statements are sent with bound values; the marks only shape the logged form, where
    // a data source without marks gets the apostrophe.
    s.sepString = sepString.isEmpty() ? QStringLiteral("'") : sepString;
    s.sepDate = sepDate.isEmpty() ? QStringLiteral("'") : sepDate;
    return s;
}

LiteralStyle LiteralStyle::brackets() {
    LiteralStyle s;
    s.kind = Kind::Brackets;
    // This style takes no pattern from the sync, so its dates carry the time to the second.
    // Minutes are "nn", which qtDatePattern reads as minutes wherever it stands.
    s.dateFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    s.dLeft = QStringLiteral("[");
    s.dRight = QStringLiteral("]");
    return s;
}

QString LiteralStyle::columnName(const QString& name) const {
    if (kind == Kind::Oracle) {
        return name;
    }
    // A closing mark inside the name is doubled: the name still reads as one.
    QString inner = name;
    // Only the closing mark can end the name early, so the opening one is left single: a]b becomes
    // [a]]b]. A source without marks gets the bare name.
    if (!dRight.isEmpty()) {
        inner.replace(dRight, dRight + dRight);
    }
    return dLeft + inner + dRight;
}

// Booleans count as numbers, which is why QuerySyntax looks for yes/no words inside its number
// branch. A type not listed here falls to Other, and QuerySyntax then throws for it.
TypeGroup typeGroup(DataType type) {
    switch (type) {
        case platform::ado::adSmallInt:
        case platform::ado::adInteger:
        case platform::ado::adSingle:
        case platform::ado::adDouble:
        case platform::ado::adCurrency:
        case platform::ado::adBoolean:
        case platform::ado::adDecimal:
        case platform::ado::adTinyInt:
        case platform::ado::adUnsignedTinyInt:
        case platform::ado::adUnsignedSmallInt:
        case platform::ado::adUnsignedInt:
        case platform::ado::adBigInt:
        case platform::ado::adUnsignedBigInt:
        case platform::ado::adNumeric:
            return TypeGroup::Number;
        case platform::ado::adVarBinary:
        case platform::ado::adLongVarBinary:
            return TypeGroup::Binary;
        case platform::ado::adDate:
        case platform::ado::adDBDate:
        case platform::ado::adDBTime:
        case platform::ado::adDBTimeStamp:
            return TypeGroup::Date;
        case platform::ado::adBSTR:
        case platform::ado::adChar:
        case platform::ado::adWChar:
        case platform::ado::adVarChar:
        case platform::ado::adLongVarChar:
        case platform::ado::adVarWChar:
        case platform::ado::adLongVarWChar:
            return TypeGroup::Text;
        default:
            return TypeGroup::Other;
    }
}

// Works through runs of the same letter, whatever their case. For example, "dd/mm/yyyy hh:mm:ss"
// becomes "dd/MM/yyyy HH:mm:ss": the first "mm" follows a day, the second an hour.
QString qtDatePattern(const QString& vbPattern) {
    QString out;
    const QString p = vbPattern;
    bool afterHour = false;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i].toLower();
        qsizetype run = 1;
        while (i + run < p.size() && p[i + run].toLower() == c) {
            ++run;
        }
        const QString token = p.mid(i, run);
        if (c == QLatin1Char('y')) {
            // Qt knows years of two or four digits only, so a run of one counts as two and a run
            // of three as four.
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (c == QLatin1Char('m')) {
            out +=
                afterHour ? QString(run, QLatin1Char('m')).left(2) : QString(run, QLatin1Char('M'));
        } else if (c == QLatin1Char('d')) {
            out += QString(run, QLatin1Char('d'));
        } else if (c == QLatin1Char('h')) {
            // Capital H keeps the 24-hour clock. Longer runs are cut to two letters, as Qt has no
            // longer form for hours, minutes or seconds.
            out += QString(qMin<qsizetype>(run, 2), QLatin1Char('H'));
        } else if (c == QLatin1Char('n')) {
            out += QString(qMin<qsizetype>(run, 2), QLatin1Char('m'));
        } else if (c == QLatin1Char('s')) {
            out += QString(qMin<qsizetype>(run, 2), QLatin1Char('s'));
        } else if (c.isLetter()) {
            // Quoted so that Qt copies the letter instead of reading it as a token of its own: the
            // T in "yyyy-mm-ddThh" is written as it stands.
            out += QLatin1Char('\'') + token + QLatin1Char('\'');
        } else {
            out += token;
        }
        // Punctuation and blanks leave the flag alone, so the colon in "hh:mm" does not turn the
        // minutes into a month; any letter other than h clears it.
        if (c == QLatin1Char('h')) {
            afterHour = true;
        } else if (c.isLetter()) {
            afterHour = false;
        }
        i += run;
    }
    return out;
}

QString QuerySyntax(const QVariant& value, DataType type, const LiteralStyle& style) {
    const TypeGroup group = typeGroup(type);
    // Comes before the Null test, so a column of a type without literal throws even when its value
    // is Null.
    if (group == TypeGroup::Other) {
        noLiteral();
    }
    if (value.isNull()) {
        return QStringLiteral("NULL");
    }
    switch (group) {
        case TypeGroup::Number:
            // Has to come before numberText, which would refuse a word such as 'true' as no
            // number.
            if (const std::optional<QString> word = booleanWord(value, type)) {
                return *word;
            }
            return numberText(value);
        case TypeGroup::Date: {
            const QDateTime when = dateTimeOf(value);
            if (!when.isValid()) {
                noLiteral();
            }
            const QString text = when.toString(qtDatePattern(style.dateFormat));
            // Oracle gets the text together with the sync's own pattern as its mask, not the Qt
            // translation: 5 March 2024 under "yyyy-mm-dd" gives
            // TO_DATE('2024-03-05','yyyy-mm-dd').
            if (style.kind == LiteralStyle::Kind::Oracle) {
                return QStringLiteral(" TO_DATE('") + text + QStringLiteral("','") +
                       QString(style.dateFormat).replace(QLatin1Char('\''), QStringLiteral("''")) +
                       QStringLiteral("') ");
            }
            if (style.kind == LiteralStyle::Kind::Odbc) {
                return QLatin1Char(' ') + style.sepDate + text + style.sepDate + QLatin1Char(' ');
            }
            return QLatin1Char('\'') + text + QLatin1Char('\'');
        }
        case TypeGroup::Text: {
            QString text = value.toString();
            const QString mark =
                style.kind == LiteralStyle::Kind::Odbc ? style.sepString : QStringLiteral("'");
            text.replace(QLatin1Char('\''), QStringLiteral("''"));
            // Without this test an apostrophe mark would be doubled twice, and O'Neil would be
            // written with four apostrophes instead of two. With the mark " the text a"b'c becomes
            // "a""b''c".
            if (mark != QLatin1String("'")) {
                text.replace(mark, mark + mark);
            }
            return mark + text + mark;
        }
        case TypeGroup::Binary:
            return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) +
                   QLatin1Char('\'');
        default:
            noLiteral();
    }
}
