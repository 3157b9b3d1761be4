#include "platform/vbscript/value.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "platform/locale/locale.h"

namespace platform::vbscript {

// Must always throw. The conversions below call the helpers built on it in the middle of a switch,
// with no break or return after them, and would otherwise run on into the next case.
void raise(int number, const QString& message) {
    throw RuntimeError{number, message};
}
void typeMismatch(const QString& what) {
    raise(13, what.isEmpty() ? QStringLiteral("Type mismatch")
                             : QStringLiteral("Type mismatch: '%1'").arg(what));
}
void invalidCall() {
    raise(5, QStringLiteral("Invalid procedure call or argument"));
}
void overflow() {
    raise(6, QStringLiteral("Overflow"));
}
void invalidUseOfNull() {
    raise(94, QStringLiteral("Invalid use of Null"));
}

// ---- construction -------------------------------------------------------------------------

Value Value::make(Kind kind, int64_t i, double d) {
    // Whole kinds, Boolean and Currency live in i_, floating kinds and Date in d_; the payload a
    // kind doesn't use is passed as 0.
    Value v;
    v.kind_ = kind;
    v.i_ = i;
    v.d_ = d;
    return v;
}

Value Value::null() {
    return make(Kind::Null, 0, 0);
}
Value Value::boolean(bool b) {
    // True is -1, so it also converts to -1 as a number.
    return make(Kind::Boolean, b ? -1 : 0, 0);
}
Value Value::integer(int32_t i) {
    // Picks the kind by size: 32767 stays an Integer and 32768 becomes a Long.
    return make((i >= -32768 && i <= 32767) ? Kind::Integer : Kind::Long, i, 0);
}
Value Value::longValue(int32_t i) {
    return make(Kind::Long, i, 0);
}
Value Value::byteValue(uint8_t b) {
    return make(Kind::Byte, b, 0);
}
Value Value::single(double d) {
    // Passing through float drops the digits a Single can't hold, though the storage is a double.
    return make(Kind::Single, 0, static_cast<float>(d));
}
Value Value::number(double d) {
    return make(Kind::Double, 0, d);
}
Value Value::currency(int64_t scaled) {
    // The argument is already multiplied by 10000: 1.25 is passed as 12500.
    return make(Kind::Currency, scaled, 0);
}
Value Value::date(double ole) {
    return make(Kind::Date, 0, ole);
}
Value Value::nothing() {
    // An Object without payload; converting it to a number, text or Boolean raises a type
    // mismatch, and the host receives it as Empty.
    return make(Kind::Object, 0, 0);
}
Value Value::string(QString s) {
    Value v = make(Kind::String, 0, 0);
    v.s_ = std::move(s);
    return v;
}
Value Value::array(std::shared_ptr<Array> a) {
    Value v = make(Kind::Array, 0, 0);
    v.a_ = std::move(a);
    return v;
}

// Goes by kind alone: Empty counts, since it reads as 0, while a text that spells a number does
// not.
bool Value::isNumeric() const {
    switch (kind_) {
        case Kind::Empty:
        case Kind::Integer:
        case Kind::Long:
        case Kind::Single:
        case Kind::Double:
        case Kind::Currency:
        case Kind::Date:
        case Kind::Boolean:
        case Kind::Byte:
            return true;
        default:
            return false;
    }
}

// Copying a Value the ordinary way shares its array through the pointer, so a write to one would
// show in the other. This gives the copy its own elements, nested arrays included.
Value Value::copy() const {
    if (kind_ != Kind::Array || !a_) {
        return *this;
    }
    auto a = std::make_shared<Array>();
    a->upper = a_->upper;
    a->items.reserve(a_->items.size());
    for (const Value& item : a_->items) {
        a->items.push_back(item.copy());
    }
    return Value::array(std::move(a));
}

// ---- regional conventions -----------------------------------------------------------------

const Regional& regional() {
    // Computed on first use and kept for the life of the process, so a later change of locale has
    // no effect here.
    static const Regional conventions = [] {
        Regional r;
        const QLocale locale;
        r.decimal = locale.decimalPoint().isEmpty() ? QChar('.') : locale.decimalPoint().at(0);
        r.grouping = locale.groupSeparator().isEmpty() ? QChar(',') : locale.groupSeparator().at(0);
        QString dateFormat = QStringLiteral("%d/%m/%Y");
        QString timeFormat = QStringLiteral("%H:%M:%S");
        // Conventions found for the locale's UTF-8 name take precedence over Qt's; a field that is
        // empty there leaves the earlier choice in place.
        if (const auto c = locale::conventionsOf(locale.name().toUtf8() + ".UTF-8")) {
            r.decimal = c->decimalPoint.isEmpty() ? r.decimal : c->decimalPoint.at(0);
            r.grouping = c->thousandsSeparator.isEmpty() ? r.grouping : c->thousandsSeparator.at(0);
            if (!c->shortDateFormat.isEmpty()) {
                dateFormat = c->shortDateFormat;
            }
        }
        // Qt writes the AM/PM marker as "AP" in its formats. The value set here serves only the
        // twelveHour test below.
        if (locale.timeFormat(QLocale::ShortFormat)
                .contains(QLatin1String("AP"), Qt::CaseInsensitive)) {
            timeFormat = QStringLiteral("%r");
        }
        const qsizetype d = dateFormat.indexOf(QLatin1String("%d"));
        const qsizetype m = dateFormat.indexOf(QLatin1String("%m"));
        // A format has %Y or %y, and the absent one gives -1, so the larger index is the one
        // present.
        const qsizetype y = std::max(dateFormat.indexOf(QLatin1String("%Y")),
                                     dateFormat.indexOf(QLatin1String("%y")));
        // Year first must be tested before month first, because %Y-%m-%d also has the month ahead
        // of the day. A format such as %d/%m/%Y meets neither test and leaves dateOrder as
        // Regional sets it up.
        if (y >= 0 && y < m && m < d) {
            r.dateOrder = Regional::Order::YMD;
        } else if (m >= 0 && m < d) {
            r.dateOrder = Regional::Order::MDY;
        }
        r.dateSeparator = QChar('/');
        for (QChar ch : dateFormat) {
            if (ch == '.' || ch == '-' || ch == '/') {
                r.dateSeparator = ch;
                break;
            }
        }
        r.twelveHour =
            timeFormat.contains(QLatin1String("%r")) || timeFormat.contains(QLatin1String("%p"));
        return r;
    }();
    return conventions;
}

QString numberText(double d) {
    // Catches negative zero too, which would otherwise print as "-0".
    if (d == 0) {
        return QStringLiteral("0");
    }
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
    QString text = QString::number(d, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 -> 1E+20, 1e-05 -> 1E-05
        text[e] = QLatin1Char('E');
    }
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        text[dot] = regional().decimal;
    }
    return text;
}

bool parseNumber(const QString& input, double& out) {
    const QString text = input.trimmed();
    if (text.isEmpty()) {
        return false;
    }
    // "&HFF" gives 255 and "&O17" gives 15. The size test demands something after the base letter;
    // another letter passes base 0 and is refused just below.
    if (text.size() > 2 && text[0] == '&') {
        bool ok = false;
        const QChar base = text[1].toUpper();
        const qlonglong n = text.mid(2).toLongLong(&ok, base == 'H' ? 16 : base == 'O' ? 8 : 0);
        if (!ok || (base != 'H' && base != 'O')) {
            return false;
        }
        out = static_cast<double>(n);
        return true;
    }
    const Regional& r = regional();
    QString plain;
    plain.reserve(text.size());
    qsizetype i = 0;
    bool negative = false;
    bool parenthesised = false;
    // Parentheses around a number mark it as negative, as in bookkeeping: "(12)" is -12.
    if (text[i] == '(' && text.endsWith(QLatin1Char(')'))) {
        parenthesised = true;
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool digits = false;
    bool decimalSeen = false;
    const qsizetype end = parenthesised ? text.size() - 1 : text.size();
    for (; i < end; ++i) {
        const QChar ch = text[i];
        if (ch.isDigit()) {
            // Where the comma groups and the dot is the decimal sign, "1,234.5" collects "1234.5".
            // A grouping sign before the first digit or after the decimal sign is refused.
            plain += ch;
            digits = true;
        } else if (ch == r.decimal && !decimalSeen) {
            plain += QLatin1Char('.');
            decimalSeen = true;
        } else if (ch == r.grouping && !decimalSeen && digits) {
            continue;  // grouping is accepted anywhere in the whole part
        } else if ((ch == 'e' || ch == 'E') && digits) {
            plain += QLatin1Char('e');
            ++i;
            if (i < end && (text[i] == '+' || text[i] == '-')) {
                plain += text[i++];
            }
            bool exponentDigits = false;
            for (; i < end && text[i].isDigit(); ++i) {
                plain += text[i];
                exponentDigits = true;
            }
            // The exponent needs a digit and must reach the end, so "1e" and "1e5x" both fail.
            if (!exponentDigits || i != end) {
                return false;
            }
            break;
        } else {
            return false;
        }
    }
    if (!digits) {
        return false;
    }
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok) {
        return false;
    }
    // Either mark alone, the minus or the parentheses, negates the value; both together cancel
    // out.
    out = (negative != parenthesised) ? -value : value;
    return true;
}

// ---- dates --------------------------------------------------------------------------------

namespace {
// Day 0 of the date numbers; 1 is 31 December 1899, and the fraction is the time of day.
const QDate kEpoch(1899, 12, 30);
}

// Expects a valid date: for an invalid one Qt's daysTo gives 0, and the result would read as a
// bare time. Noon on 29 December 1899 has days = -1 and time = 0.5, which gives -1.5.
double toOleDate(int year, int month, int day, int hour, int minute, double second) {
    const qint64 days = kEpoch.daysTo(QDate(year, month, day));
    const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the epoch the time of day still counts away from zero.
    return days >= 0 ? days + time : days - time;
}

void fromOleDate(double ole, int& year, int& month, int& day, int& hour, int& minute, int& second) {
    // Truncating toward zero, not flooring, mirrors toOleDate: -1.5 splits into day -1 and half a
    // day.
    double whole = std::trunc(ole);
    double fraction = std::fabs(ole - whole);
    // A time such as 10:20:30 is rarely an exact fraction of a day, so cutting off instead of
    // rounding could lose a second.
    long long seconds = std::llround(fraction * 86400.0);
    // Rounding can fill the day: 1.999999 gives 86400 seconds, which becomes day 2 at 00:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += ole >= 0 ? 1 : -1;
    }
    const QDate d = kEpoch.addDays(static_cast<qint64>(whole));
    year = d.year();
    month = d.month();
    day = d.day();
    hour = static_cast<int>(seconds / 3600);
    minute = static_cast<int>(seconds / 60 % 60);
    second = static_cast<int>(seconds % 60);
}

double serialDate(int year, int month, int day) {
    // Years 0 to 29 mean 2000 to 2029, and 30 to 99 mean 1930 to 1999.
    if (year >= 0 && year < 30) {
        year += 2000;
    } else if (year >= 30 && year < 100) {
        year += 1900;
    }
    // Months outside 1 to 12 carry into the year: month 14 of 2024 gives y = 2025 and m = 1, which
    // is February 2025.
    int y = year + (month - 1) / 12;
    int m = (month - 1) % 12;
    // C++ division rounds toward zero, so month 0 leaves a remainder of -1; this turns it into
    // December of the year before.
    if (m < 0) {
        m += 12;
        --y;
    }
    const QDate first(y, m + 1, 1);
    if (!first.isValid()) {
        invalidCall();
    }
    // Counting days from the first of the month lets the day run over as well: day 0 is the last
    // day of the previous month.
    return static_cast<double>(kEpoch.daysTo(first.addDays(day - 1)));
}

QString dateText(double ole) {
    int y, mo, d, h, mi, s;
    fromOleDate(ole, y, mo, d, h, mi, s);
    const Regional& r = regional();
    // Day 0 counts as having no date, so 0.5 prints only its time. A plain 0 has neither part and
    // prints as the epoch date.
    const bool hasDate = std::trunc(ole) != 0;
    const bool hasTime = h != 0 || mi != 0 || s != 0;
    QString text;
    if (hasDate || !hasTime) {
        const QString dd = QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
        const QString mm = QStringLiteral("%1").arg(mo, 2, 10, QLatin1Char('0'));
        const QString yy = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
        const QChar sep = r.dateSeparator;
        switch (r.dateOrder) {
            case Regional::Order::DMY:
                text = dd + sep + mm + sep + yy;
                break;
            case Regional::Order::MDY:
                text = QString::number(mo) + sep + QString::number(d) + sep + yy;
                break;
            case Regional::Order::YMD:
                text = yy + sep + mm + sep + dd;
                break;
        }
    }
    if (hasTime) {
        if (!text.isEmpty()) {
            text += QLatin1Char(' ');
        }
        if (r.twelveHour) {
            // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 shows as 1.
            const int h12 = h % 12 == 0 ? 12 : h % 12;
            text += QStringLiteral("%1:%2:%3 %4")
                        .arg(h12)
                        .arg(mi, 2, 10, QLatin1Char('0'))
                        .arg(s, 2, 10, QLatin1Char('0'))
                        .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        } else {
            text += QStringLiteral("%1:%2:%3")
                        .arg(h, 2, 10, QLatin1Char('0'))
                        .arg(mi, 2, 10, QLatin1Char('0'))
                        .arg(s, 2, 10, QLatin1Char('0'));
        }
    }
    return text;
}

// Groups 1 to 3 hold the date and 4 to 7 the time, and either part may be absent. Both accept a
// dot as separator, and the date is tried first, so "12.30" is read as a date. `out` changes only
// on success.
bool parseDate(const QString& input, double& out) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(?:(\d{1,4})\s*[/.\-]\s*(\d{1,2})(?:\s*[/.\-]\s*(\d{1,4}))?)?\s*)"
        R"((?:(?:^|\s)(\d{1,2})\s*[:.]\s*(\d{1,2})(?:\s*[:.]\s*(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const auto m = pattern.match(input);
    // The pattern also matches blank text, since both parts are optional, so at least one must
    // have been found.
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0)) {
        return false;
    }
    double date = 0;
    if (m.capturedLength(1) > 0) {
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        const bool hasThird = m.capturedLength(3) > 0;
        // Without a third part the current year is used, so the same text can give another date
        // next year.
        const int c = hasThird ? m.captured(3).toInt() : QDate::currentDate().year();
        int year, month, day;
        // A first part of three or four digits is a year under any regional order, so "2024-03-05"
        // reads the same everywhere.
        if (m.capturedLength(1) > 2 || regional().dateOrder == Regional::Order::YMD) {
            year = a, month = b, day = c;
            if (!hasThird) {
                return false;
            }
        } else if (regional().dateOrder == Regional::Order::MDY) {
            month = a, day = b, year = c;
        } else {
            day = a, month = b, year = c;
        }
        // Checks the written length, not the value: "24" becomes 2024 and "30" becomes 1930, but
        // "0024" stays year 24.
        if (hasThird && m.capturedLength(3) <= 2 && m.capturedLength(1) <= 2) {
            year += year < 30 ? 2000 : 1900;
        }
        if (!QDate(year, month, day).isValid()) {
            // The other order, as the language tries when the regional one is impossible.
            if (regional().dateOrder != Regional::Order::YMD && m.capturedLength(1) <= 2 &&
                QDate(year, day, month).isValid()) {
                // With day first, "03/25/2024" has no month 25 and is read as 25 March. An
                // ambiguous date such as "03/04/2024" never gets here and keeps the regional
                // order.
                std::swap(day, month);
            } else {
                return false;
            }
        }
        date = toOleDate(year, month, day);
    }
    if (m.capturedLength(4) > 0) {
        int hour = m.captured(4).toInt();
        const int minute = m.captured(5).toInt();
        // A missing group gives an empty text, which toInt turns into 0, so "10:20" has zero
        // seconds.
        const int second = m.captured(6).toInt();
        const QString meridiem = m.captured(7).toUpper();
        if (!meridiem.isEmpty()) {
            if (hour < 1 || hour > 12) {
                return false;
            }
            // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
            hour = hour % 12 + (meridiem == QLatin1String("PM") ? 12 : 0);
        }
        if (hour > 23 || minute > 59 || second > 59) {
            return false;
        }
        const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
        // A time alone starts from date 0 and stays a pure fraction; before the epoch the time is
        // subtracted, as in toOleDate.
        date = date >= 0 ? date + time : date - time;
    }
    out = date;
    return true;
}

// 2.5 becomes 2 and 3.5 becomes 4. Both toLong and toCurrency round through here.
double roundHalfEven(double d) {
    const double r = std::nearbyint(d);  // the default rounding mode rounds half to even
    return r;
}

// ---- conversions --------------------------------------------------------------------------

double Value::toDouble() const {
    switch (kind_) {
        case Kind::Empty:
            return 0;
        case Kind::Null:
            // Throws, so the missing break does not lead into the next case.
            invalidUseOfNull();
        case Kind::Integer:
        case Kind::Long:
        case Kind::Byte:
        case Kind::Boolean:
            return static_cast<double>(i_);
        case Kind::Currency:
            return static_cast<double>(i_) / 10000.0;
        case Kind::Single:
        case Kind::Double:
        case Kind::Date:
            return d_;
        case Kind::String: {
            double d = 0;
            // Text follows the regional signs, so whether "1,5" is 1.5 or 15 depends on the
            // locale.
            if (parseNumber(s_, d)) {
                return d;
            }
            typeMismatch();
        }
        default:
            typeMismatch();
    }
}

int32_t Value::toLong() const {
    if (kind_ == Kind::Integer || kind_ == Kind::Long || kind_ == Kind::Byte ||
        kind_ == Kind::Boolean) {
        return static_cast<int32_t>(i_);
    }
    const double d = roundHalfEven(toDouble());
    // Rounding comes before the range test, so 2147483647.4 still fits. The condition is negated
    // so that NaN, which fails every comparison, raises the overflow instead of reaching the cast.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        overflow();
    }
    return static_cast<int32_t>(d);
}

int32_t Value::toInteger() const {
    const int32_t l = toLong();
    // The rounded value is what gets tested: 32767.5 rounds to 32768 and overflows.
    if (l < -32768 || l > 32767) {
        overflow();
    }
    return l;
}

bool Value::toBool() const {
    switch (kind_) {
        case Kind::Empty:
            return false;
        case Kind::Null:
            invalidUseOfNull();
        case Kind::String: {
            // The words are tried before numbers; a text that is neither, such as "abc", raises a
            // type mismatch.
            if (s_.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                return true;
            }
            if (s_.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                return false;
            }
            double d = 0;
            if (parseNumber(s_, d)) {
                return d != 0;
            }
            typeMismatch();
        }
        case Kind::Single:
        case Kind::Double:
        case Kind::Date:
            return d_ != 0;
        case Kind::Array:
        case Kind::Object:
            typeMismatch();
        default:
            // Covers the whole kinds, Boolean and Currency, whose payload is in i_.
            return i_ != 0;
    }
}

QString Value::toString() const {
    switch (kind_) {
        case Kind::Empty:
            return {};
        case Kind::Null:
            invalidUseOfNull();
        case Kind::String:
            return s_;
        case Kind::Boolean:
            return i_ ? QStringLiteral("True") : QStringLiteral("False");
        case Kind::Integer:
        case Kind::Long:
        case Kind::Byte:
            return QString::number(i_);
        case Kind::Currency:
            return numberText(static_cast<double>(i_) / 10000.0);
        case Kind::Single:
            // A Single of 0.1 is stored as about 0.10000000149; going through seven digits first
            // brings it back to "0.1".
            return numberText(QString::number(d_, 'g', 7).toDouble());
        case Kind::Double:
            return numberText(d_);
        case Kind::Date:
            return dateText(d_);
        default:
            typeMismatch();
    }
}

double Value::toDate() const {
    switch (kind_) {
        case Kind::Date:
            return d_;
        case Kind::String: {
            double d = 0;
            // Text is read as a date and never as a bare day number, so "45000" raises a type
            // mismatch.
            if (parseDate(s_, d)) {
                return d;
            }
            typeMismatch();
        }
        case Kind::Null:
            invalidUseOfNull();
        default: {
            const double d = toDouble();
            // The limits are 1 January 100 and the end of 31 December 9999. Values already of kind
            // Date return above without this test.
            if (d < -657434.0 || d > 2958465.999999) {
                overflow();
            }
            return d;
        }
    }
}

int64_t Value::toCurrency() const {
    // Returned as it is, because a detour through double could lose digits of a large amount.
    if (kind_ == Kind::Currency) {
        return i_;
    }
    const double d = toDouble() * 10000.0;
    // The limit lies just under the range of int64_t, so the cast below is defined; NaN fails the
    // test as well.
    if (!(std::fabs(d) < 9.2e18)) {
        overflow();
    }
    // Keeps four decimals: 1.23456 gives 12345.6, rounded to 12346, which stands for 1.2346.
    return static_cast<int64_t>(roundHalfEven(d));
}

// ---- the boundary -------------------------------------------------------------------------

QVariant Value::toVariant() const {
    switch (kind_) {
        case Kind::Empty:
            return {};
        case Kind::Null:
            return QVariant::fromValue(nullptr);
        case Kind::Boolean:
            return QVariant(i_ != 0);
        case Kind::Integer:
        case Kind::Long:
            return QVariant(static_cast<int>(i_));
        case Kind::Byte:
            return QVariant(static_cast<int>(i_));
        case Kind::Double:
            // A whole number beyond Long works as a Double in the script, but fromVariant kept its
            // exact form in i_. Thus 9007199254740993, which a double can't hold, goes back to the
            // host unchanged.
            if (wholeNumber_) {
                return QVariant(static_cast<qlonglong>(i_));
            }
            return QVariant(toDouble());
        case Kind::Currency:
        case Kind::Single:
            return QVariant(toDouble());
        case Kind::Date: {
            int y, mo, d, h, mi, s;
            fromOleDate(d_, y, mo, d, h, mi, s);
            // Dates always leave as QDateTime, even if they came in as QDate or QTime; a bare time
            // gets the epoch date.
            return QVariant(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
        }
        case Kind::String:
            return QVariant(s_);
        case Kind::Array: {
            QVariantList list;
            if (a_) {
                // Several dimensions come out as one flat list in storage order, the last
                // subscript running fastest.
                for (const Value& item : a_->items) {
                    list.append(item.toVariant());
                }
            }
            return list;
        }
        default:
            return {};
    }
}

Value Value::fromVariant(const QVariant& v) {
    // This must come before the isNull test: an invalid QVariant is null as well, and Empty would
    // turn into Null.
    if (!v.isValid()) {
        return {};
    }
    if (v.isNull()) {
        return null();
    }
    switch (v.metaType().id()) {
        case QMetaType::Bool:
            return boolean(v.toBool());
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
            // An unsigned short of 40000 doesn't fit an Integer, and Value::integer makes it a
            // Long.
            return integer(v.toInt());
        case QMetaType::UChar:
            return byteValue(static_cast<uint8_t>(v.toUInt()));
        // The kinds a row's columns come in are read in place, without Qt's conversions.
        case QMetaType::Int:
            // Always a Long, even for a small number such as 5. The direct read depends on the
            // case label naming exactly the stored type.
            return longValue(*static_cast<const int*>(v.constData()));
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qlonglong n = v.metaType().id() == QMetaType::LongLong
                                    ? *static_cast<const qlonglong*>(v.constData())
                                    : v.toLongLong();
            // Numbers that fit 32 bits become Long whatever their host type; wider ones go on as a
            // Double.
            if (n >= std::numeric_limits<int32_t>::min() &&
                n <= std::numeric_limits<int32_t>::max()) {
                return longValue(static_cast<int32_t>(n));
            }
            Value wide = number(static_cast<double>(n));
            // (An unsigned number beyond the signed range is read here wrapped: no whole
            // number is kept for it.)
            if (v.metaType().id() != QMetaType::ULongLong || v.toULongLong() <= INT64_MAX) {
                wide.i_ = n;
                wide.wholeNumber_ = true;
            }
            return wide;
        }
        case QMetaType::Float:
            return single(v.toDouble());
        case QMetaType::Double:
            return number(*static_cast<const double*>(v.constData()));
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            return date(toOleDate(d.year(), d.month(), d.day()));
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            // The integer division drops milliseconds, so the time holds whole seconds, as the
            // QDateTime case below does.
            return date((t.msecsSinceStartOfDay() / 1000) / 86400.0);
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const QTime t = dt.time();
            return date(toOleDate(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(),
                                  t.minute(), t.second()));
        }
        case QMetaType::QVariantList: {
            const QVariantList list = v.toList();
            auto a = Array::make({static_cast<int>(list.size()) - 1});
            for (qsizetype i = 0; i < list.size(); ++i) {
                // Nested lists become nested arrays through the recursion.
                a->items[static_cast<size_t>(i)] = fromVariant(list[i]);
            }
            return array(std::move(a));
        }
        case QMetaType::QString:
            // The commonest kind of a column: its text shared, without the conversion.
            return string(*static_cast<const QString*>(v.constData()));
        case QMetaType::QByteArray:
            // Latin-1 maps each byte to one character, so the text's length equals the byte count.
            return string(QString::fromLatin1(v.toByteArray()));
        default:
            if (v.canConvert<QString>()) {
                return string(v.toString());
            }
            return {};
    }
}

// ---- arrays -------------------------------------------------------------------------------

namespace {
constexpr size_t kMostArrayElements = 16 * 1024 * 1024;
}

// The bounds are the highest valid subscripts, counted from 0: {2, 3} makes 3 * 4 = 12 elements. A
// bound of -1 makes the product 0 and the array empty.
std::shared_ptr<Array> Array::make(const std::vector<int>& upper) {
    auto a = std::make_shared<Array>();
    a->upper = upper;
    size_t count = 1;
    for (int u : upper) {
        if (u < -1) {
            raise(9, QStringLiteral("Subscript out of range"));
        }
        count *= static_cast<size_t>(u + 1);
        // A bound from a bad row must not take the whole memory of the run.
        if (count > kMostArrayElements) {
            raise(7, QStringLiteral("Out of memory"));
        }
    }
    // Without dimensions the count is still 1 from its start value, so that case is set to no
    // elements.
    a->items.resize(upper.empty() ? 0 : count);
    return a;
}

// The reference points into items and is lost when that vector is resized or replaced.
Value& Array::at(const std::vector<int>& index) {
    if (index.size() != upper.size()) {
        raise(9, QStringLiteral("Subscript out of range"));
    }
    size_t offset = 0;
    for (size_t d = 0; d < index.size(); ++d) {
        if (index[d] < 0 || index[d] > upper[d]) {
            raise(9, QStringLiteral("Subscript out of range"));
        }
        // Each step scales the offset by the size of the next dimension: with bounds {2, 3},
        // subscripts (1, 2) give 1, then 1 * 4 + 2 = 6.
        offset = offset * static_cast<size_t>(upper[d] + 1) + static_cast<size_t>(index[d]);
    }
    return items[offset];
}

}  // namespace platform::vbscript
