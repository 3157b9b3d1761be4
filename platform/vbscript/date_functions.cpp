/*
 * Reads the clock, takes dates apart, builds them, shifts them, measures between them and writes
 * them as text. Calendar work goes through Parts and QDate, while work on lengths of time goes
 * through linearDays() and back through fromLinearDays(), because the stored number does not run
 * evenly before the epoch. Weekdays are counted from Sunday = 1 and then turned relative to the
 * first day the script chose. dateFunctions() hands the table of names, argument limits and
 * functions to the lookup of builtins.
 */
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

#include "platform/vbscript/builtin_functions.h"
#include "platform/vbscript/interpreter.h"

// Date and time functions over the language's dates: days since 30 Dec 1899, the time of
// day as the fraction.
namespace platform::vbscript {
namespace {

using Args = std::vector<Value>;

// The calendar fields of one date, filled by partsOf().
struct Parts {
    int year, month, day, hour, minute, second;
};

Parts partsOf(double ole) {
    Parts p{};
    fromOleDate(ole, p.year, p.month, p.day, p.hour, p.minute, p.second);
    return p;
}

// A date on a straight line of days: before the epoch the time of day still counts
// forwards from midnight, so -1.25 (29 Dec 1899, 6:00) is -0.75 here.
double linearDays(double ole) {
    const double whole = std::trunc(ole);
    return whole + std::fabs(ole - whole);
}
double fromLinearDays(double linear) {
    const double whole = std::floor(linear);
    const double fraction = linear - whole;
    return whole >= 0 ? whole + fraction : whole - fraction;
}

// Sunday = 1 ... Saturday = 7.
int sundayWeekday(const Parts& p) {
    // Qt counts Monday as 1 and Sunday as 7. The remainder turns 7 into 0 before one is added, so
    // Sunday gives 1 and Monday 2.
    return QDate(p.year, p.month, p.day).dayOfWeek() % 7 + 1;
}

// The first day of the week from an optional argument, as Sunday = 1 to Saturday = 7. Omitted, it
// is Sunday.
int firstDay(const Args& a, size_t i) {
    const int32_t d = given(a, i) ? a[i].toLong() : 1;
    if (d < 0 || d > 7) {
        invalidCall();
    }
    // 0: the locale's first day of the week.
    return d == 0 ? QLocale().firstDayOfWeek() % 7 + 1 : d;
}

// Built from whole seconds, so the milliseconds of the clock are dropped. Date and Time each split
// one such reading into its day and its fraction.
Value now() {
    const QDateTime t = QDateTime::currentDateTime();
    return Value::date(toOleDate(t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                 t.time().minute(), t.time().second()));
}
Value fnNow(Interpreter&, Args&) {
    return now();
}
Value fnDate(Interpreter&, Args&) {
    return Value::date(std::floor(now().rawDouble()));
}
Value fnTime(Interpreter&, Args&) {
    const double n = now().rawDouble();
    return Value::date(n - std::floor(n));
}
Value fnTimer(Interpreter&, Args&) {
    // Seconds since local midnight with the milliseconds as decimals, so the number starts again
    // from 0 each day.
    return Value::single(QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
}

// Shared by Year to Second: f picks one field of the date. Null goes in and comes out as Null
// instead of raising an error.
template <typename F>
Value part(const Args& a, F f) {
    if (a[0].isNull()) {
        return Value::null();
    }
    return Value::integer(f(partsOf(a[0].toDate())));
}
Value fnYear(Interpreter&, Args& a) {
    return part(a, [](const Parts& p) { return p.year; });
}
Value fnMonth(Interpreter&, Args& a) {
    return part(a, [](const Parts& p) { return p.month; });
}
Value fnDay(Interpreter&, Args& a) {
    return part(a, [](const Parts& p) { return p.day; });
}
Value fnHour(Interpreter&, Args& a) {
    return part(a, [](const Parts& p) { return p.hour; });
}
Value fnMinute(Interpreter&, Args& a) {
    return part(a, [](const Parts& p) { return p.minute; });
}
Value fnSecond(Interpreter&, Args& a) {
    return part(a, [](const Parts& p) { return p.second; });
}
Value fnWeekday(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        return Value::null();
    }
    const int first = firstDay(a, 1);
    // Adding 7 keeps the remainder from going negative. A Tuesday (3) in a week that starts on
    // Monday (2) gives (3 - 2 + 7) % 7 + 1 = 2.
    return Value::integer((sundayWeekday(partsOf(a[0].toDate())) - first + 7) % 7 + 1);
}

Value fnWeekdayName(Interpreter&, Args& a) {
    const int32_t n = a[0].toLong();
    if (n < 1 || n > 7) {
        invalidCall();
    }
    const bool abbreviate = given(a, 1) && a[1].toBool();
    // Turns a place in the chosen week back into a weekday counted from Sunday: place 1 with
    // Monday first gives (0 + 2 - 1) % 7 + 1 = 2, Monday. Qt's own numbering, with Sunday as 7,
    // follows from it.
    const int sunday = (n - 1 + firstDay(a, 2) - 1) % 7 + 1;  // 1 = Sunday
    const int qtDay = sunday == 1 ? 7 : sunday - 1;
    return Value::string(
        QLocale().dayName(qtDay, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}

Value fnMonthName(Interpreter&, Args& a) {
    const int32_t m = a[0].toLong();
    if (m < 1 || m > 12) {
        invalidCall();
    }
    const bool abbreviate = given(a, 1) && a[1].toBool();
    return Value::string(
        QLocale().standaloneMonthName(m, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat));
}

Value fnDateSerial(Interpreter&, Args& a) {
    return Value::date(serialDate(a[0].toInteger(), a[1].toInteger(), a[2].toInteger()));
}

Value fnTimeSerial(Interpreter&, Args& a) {
    // The sum is made in double and the parts need not be in clock range: 25 hours give one day
    // and one hour.
    const double seconds = a[0].toInteger() * 3600.0 + a[1].toInteger() * 60.0 + a[2].toInteger();
    // A negative sum needs the conversion: -1 hour is -0.0417 on the straight line and becomes
    // -1.9583, which is 23:00 on the day before the epoch.
    const double d = fromLinearDays(seconds / 86400.0);
    return Value::date(d);
}

Value fnDateValue(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        return Value::null();
    }
    // Cuts towards zero rather than down, since the fraction is only the time: -1.25 belongs to
    // day -1, not to day -2.
    return Value::date(std::trunc(a[0].toDate()));
}

Value fnTimeValue(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        return Value::null();
    }
    const double d = a[0].toDate();
    // The time is the size of the fraction, so -1.25 gives 0.25, 6:00, just as 1.25 does.
    return Value::date(std::fabs(d - std::trunc(d)));
}

// The interval in lower case, checked against the known ones. DateAdd, DateDiff and DatePart rely
// on this check: their last else takes whatever is left to be seconds.
QString intervalOf(const Value& v) {
    const QString s = v.toString().toLower();
    static const QStringList known = {
        QStringLiteral("yyyy"), QStringLiteral("q"), QStringLiteral("m"),  QStringLiteral("y"),
        QStringLiteral("d"),    QStringLiteral("w"), QStringLiteral("ww"), QStringLiteral("h"),
        QStringLiteral("n"),    QStringLiteral("s")};
    if (!known.contains(s)) {
        invalidCall();
    }
    return s;
}

Value fnDateAdd(Interpreter&, Args& a) {
    // Checked before the Null test, so an unknown interval is refused even when the date is Null.
    const QString interval = intervalOf(a[0]);
    if (a[1].isNull() || a[2].isNull()) {
        return Value::null();
    }
    // Only whole intervals are added, cut towards zero: 1.9 counts as 1 and -1.9 as -1.
    const double number = std::trunc(a[1].toDouble());
    const double date = a[2].toDate();
    const auto addMonths = [&](int months) {
        Parts p = partsOf(date);
        // The months are added to the first of the month, which exists in each month, and the day
        // is put back afterwards. 31 January 2023 plus one month goes through 1 February and ends
        // on 28 February, with the time of day kept.
        const QDate base = QDate(p.year, p.month, 1).addMonths(months);
        if (!base.isValid()) {
            invalidCall();
        }
        const int day = std::min(p.day, base.daysInMonth());
        return toOleDate(base.year(), base.month(), day, p.hour, p.minute, p.second);
    };
    double result = date;
    if (interval == QLatin1String("yyyy")) {
        result = addMonths(static_cast<int>(number) * 12);
    } else if (interval == QLatin1String("q")) {
        result = addMonths(static_cast<int>(number) * 3);
    } else if (interval == QLatin1String("m")) {
        result = addMonths(static_cast<int>(number));
    } else {
        double seconds = 0;
        // All three add days: the day of the year and the weekday differ from the day only in
        // DatePart.
        if (interval == QLatin1String("y") || interval == QLatin1String("d") ||
            interval == QLatin1String("w")) {
            seconds = number * 86400;
        } else if (interval == QLatin1String("ww")) {
            seconds = number * 7 * 86400;
        } else if (interval == QLatin1String("h")) {
            seconds = number * 3600;
        } else if (interval == QLatin1String("n")) {
            seconds = number * 60;
        } else {
            seconds = number;
        }
        // The sum is made on the straight line. Six hours after -1.25 (6:00) is -0.75 + 0.25 =
        // -0.5, stored as -1.5, noon of the same day; adding to the stored number would give -1,
        // midnight.
        result = fromLinearDays(linearDays(date) + seconds / 86400.0);
    }
    // Adding can lead out of the range of dates accepted here, so the result is tested whichever
    // branch made it.
    if (result < -657434.0 || result >= 2958466.0) {
        invalidCall();
    }
    return Value::date(result);
}

// Seconds on a straight time line (dates before the epoch carry their time forwards).
double linearSeconds(double ole) {
    return linearDays(ole) * 86400.0;
}

// The whole day on which the week of that date begins, counted from the epoch. Day 2 is Monday, 1
// January 1900; with Sunday first the offset is 1 and the week starts on day 1. Two results for
// the same first day differ by a multiple of 7, so callers can divide exactly.
long long weekStart(double ole, int first) {
    const double day = std::floor(linearSeconds(ole) / 86400.0);
    const Parts p = partsOf(day);
    const int offset = (sundayWeekday(p) - first + 7) % 7;
    return static_cast<long long>(day) - offset;
}

// Except for "w", counts the borders between the two dates rather than full intervals: 31 December
// to 1 January is one year, and 10:59 to 11:01 is one hour. The result is negative when the second
// date is the earlier one.
Value fnDateDiff(Interpreter&, Args& a) {
    const QString interval = intervalOf(a[0]);
    if (a[1].isNull() || a[2].isNull()) {
        return Value::null();
    }
    const double d1 = a[1].toDate();
    const double d2 = a[2].toDate();
    const Parts p1 = partsOf(d1);
    const Parts p2 = partsOf(d2);
    // A time of day is a binary fraction of a day and may lie just beside its second. Rounding
    // comes before the floors below, which could otherwise fall into the previous hour or day.
    const double s1 = std::round(linearSeconds(d1));
    const double s2 = std::round(linearSeconds(d2));
    double r = 0;
    if (interval == QLatin1String("yyyy")) {
        r = p2.year - p1.year;
    } else if (interval == QLatin1String("q")) {
        // Quarters are numbered through the years: December 2023 is 8095 and January 2024 is 8096,
        // one apart.
        r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3);
    } else if (interval == QLatin1String("m")) {
        r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month);
    } else if (interval == QLatin1String("y") || interval == QLatin1String("d")) {
        r = std::floor(s2 / 86400.0) - std::floor(s1 / 86400.0);
    } else if (interval == QLatin1String("w")) {
        // Full spans of seven days, cut towards zero: 13 days give 1 and -13 give -1.
        r = std::trunc((std::floor(s2 / 86400.0) - std::floor(s1 / 86400.0)) / 7);
    } else if (interval == QLatin1String("ww")) {
        const int first = firstDay(a, 3);
        // Counts the starts of weeks in between. From a Saturday to the next day it is 1 when
        // weeks begin on Sunday.
        r = static_cast<double>((weekStart(d2, first) - weekStart(d1, first)) / 7);
    } else if (interval == QLatin1String("h")) {
        r = std::floor(s2 / 3600.0) - std::floor(s1 / 3600.0);
    } else if (interval == QLatin1String("n")) {
        r = std::floor(s2 / 60.0) - std::floor(s1 / 60.0);
    } else {
        r = s2 - s1;
    }
    // Seconds over many years do not fit a Long, so larger results are returned as a Double.
    if (std::fabs(r) <= 2147483647.0) {
        return Value::longValue(static_cast<int32_t>(r));
    }
    return Value::number(r);
}

Value fnDatePart(Interpreter&, Args& a) {
    const QString interval = intervalOf(a[0]);
    if (a[1].isNull()) {
        return Value::null();
    }
    const double d = a[1].toDate();
    const Parts p = partsOf(d);
    // Read for whichever interval was asked, so an invalid first day is refused even for the year.
    const int first = firstDay(a, 2);
    int r = 0;
    if (interval == QLatin1String("yyyy")) {
        r = p.year;
    } else if (interval == QLatin1String("q")) {
        r = (p.month - 1) / 3 + 1;
    } else if (interval == QLatin1String("m")) {
        r = p.month;
    } else if (interval == QLatin1String("y")) {
        r = QDate(p.year, p.month, p.day).dayOfYear();
    } else if (interval == QLatin1String("d")) {
        r = p.day;
    } else if (interval == QLatin1String("w")) {
        r = (sundayWeekday(p) - first + 7) % 7 + 1;
    } else if (interval == QLatin1String("ww")) {
        // Week 1 holds 1 January (the default first week of the year).
        const double jan1 = toOleDate(p.year, 1, 1);
        // With Sunday first, 1 January 1900 lies in the week that starts on day 1. Sunday, 7
        // January, is day 8 and starts the next, so it gives (8 - 1) / 7 + 1 = 2.
        r = static_cast<int>((weekStart(d, first) - weekStart(jan1, first)) / 7) + 1;
    } else if (interval == QLatin1String("h")) {
        r = p.hour;
    } else if (interval == QLatin1String("n")) {
        r = p.minute;
    } else {
        r = p.second;
    }
    return Value::integer(r);
}

Value fnFormatDateTime(Interpreter&, Args& a) {
    if (a[0].isNull()) {
        invalidUseOfNull();
    }
    const double d = a[0].toDate();
    const int32_t format = given(a, 1) ? a[1].toLong() : 0;
    const Parts p = partsOf(d);
    const QLocale locale;
    // Format 0 is also the default when none is given. The long date follows the locale, while
    // formats 3 and 4 write a 24-hour clock with two digits per field in every locale.
    switch (format) {
        case 0:
            return Value::string(dateText(d));
        case 1:
            return Value::string(
                locale.toString(QDate(p.year, p.month, p.day), QLocale::LongFormat));
        case 2:
            // Cutting a time such as -0.5 leaves negative zero, which the comparison replaces by
            // plain zero.
            return Value::string(dateText(std::trunc(d) == 0 ? 0 : std::trunc(d)));
        case 3:
            return Value::string(QStringLiteral("%1:%2:%3")
                                     .arg(p.hour, 2, 10, QLatin1Char('0'))
                                     .arg(p.minute, 2, 10, QLatin1Char('0'))
                                     .arg(p.second, 2, 10, QLatin1Char('0')));
        case 4:
            return Value::string(QStringLiteral("%1:%2")
                                     .arg(p.hour, 2, 10, QLatin1Char('0'))
                                     .arg(p.minute, 2, 10, QLatin1Char('0')));
        default:
            invalidCall();
    }
}

}  // namespace

const std::vector<Builtin>& dateFunctions() {
    // Optional arguments are the distance between the two limits; the functions read them through
    // given() or firstDay().
    static const std::vector<Builtin> list = {
        {"now", 0, 0, fnNow},
        {"date", 0, 0, fnDate},
        {"time", 0, 0, fnTime},
        {"timer", 0, 0, fnTimer},
        {"year", 1, 1, fnYear},
        {"month", 1, 1, fnMonth},
        {"day", 1, 1, fnDay},
        {"hour", 1, 1, fnHour},
        {"minute", 1, 1, fnMinute},
        {"second", 1, 1, fnSecond},
        {"weekday", 1, 2, fnWeekday},
        {"weekdayname", 1, 3, fnWeekdayName},
        {"monthname", 1, 2, fnMonthName},
        {"dateserial", 3, 3, fnDateSerial},
        {"timeserial", 3, 3, fnTimeSerial},
        {"datevalue", 1, 1, fnDateValue},
        {"timevalue", 1, 1, fnTimeValue},
        {"dateadd", 3, 3, fnDateAdd},
        {"datediff", 3, 5, fnDateDiff},
        {"datepart", 2, 4, fnDatePart},
        {"formatdatetime", 1, 2, fnFormatDateTime},
    };
    return list;
}

}  // namespace platform::vbscript
