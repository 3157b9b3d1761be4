/*
 * Arithmetic, text and checks for times held as hh.mm numbers. Values are rounded to whole
 * hundredths before integer division splits them into hours and minutes, so binary fractions do
 * not lose a minute. Sums and clock texts build on those two splits, while typed text is checked
 * digit by digit. The current time is taken from the program's clock.
 */
#include "corvane/scheduler/schedule_time.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

#include "platform/clock/clock.h"

int minutesPart(double hhmm) {
    const double magnitude = std::fabs(hhmm);
    // Rounding has to come before the split: 0.29 * 100 is slightly below 29 in binary, and
    // cutting it off would read 28 minutes.
    const long long hundredths = std::llround(magnitude * 100.0);
    return static_cast<int>(hundredths % 100);
}

int hoursPart(double hhmm) {
    const double magnitude = std::fabs(hhmm);
    const long long hundredths = std::llround(magnitude * 100.0);
    const int hours = static_cast<int>(hundredths / 100);
    // Only the hours carry the sign: -2.30 gives -2 here and 30 from minutesPart.
    return hhmm < 0 ? -hours : hours;
}

double makeHhMm(int hours, int minutes) {
    // With negative hours the minutes lead further from zero: -2 and 30 give -2.3, not -1.7.
    const double value = hours >= 0 ? hours + minutes / 100.0 : hours - minutes / 100.0;
    return std::round(value * 100.0) / 100.0;
}

int minutesOfDay(double hhmm) {
    return hoursPart(hhmm) * 60 + minutesPart(hhmm);
}

double hhmmOf(int hour, int minute) {
    return makeHhMm(hour, minute);
}

QString hhmmText(double hhmm) {
    // Rounding a tiny negative value leaves a negative zero, which would print as "-0"; the
    // comparison below turns it into plain 0.
    const double rounded = std::round(hhmm * 100.0) / 100.0;
    // 'g' with the shortest representation never uses the locale's decimal comma.
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'g', QLocale::FloatingPointShortest);
}

QString hhmmClockText(double hhmm) {
    // Going through minutes carries anything above 59 into the hours: 1.75 is 135 minutes and
    // prints as 2.15. The sign is set aside first because minutesOfDay would add positive minutes
    // to negative hours.
    const int minutes = minutesOfDay(std::fabs(hhmm));
    return (hhmm < 0 ? QStringLiteral("-") : QString()) + QString::number(minutes / 60) +
           QLatin1Char('.') + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

double AddTimeInterval(double& time, double& interval, bool& passedMidnight) {
    const bool timeNegative = time < 0;
    const bool intervalNegative = interval < 0;
    time = std::fabs(time);
    interval = std::fabs(interval);

    const int timeHours = timeNegative ? -hoursPart(time) : hoursPart(time);
    const int intervalHours = intervalNegative ? -hoursPart(interval) : hoursPart(interval);
    const int sumH = timeHours + intervalHours;
    const int sumM = minutesPart(time) + minutesPart(interval);

    // Minutes carry in the direction of the hours' sign. For 22.45 + 1.30 the sums are 23 and 75,
    // which become 24 hours and 15 minutes, so the result is 0.15 with passedMidnight set.
    int hours = sumH >= 0 ? sumH + sumM / 60 : sumH - sumM / 60;
    const int minutes = sumM % 60;
    if (hours / 24 >= 1) {
        passedMidnight = true;
    }
    hours %= 24;  // C++ keeps the sign of the dividend, as wanted
    return makeHhMm(hours, minutes);
}

QString GetCurrentTimeHHMM(int /*flag*/) {
    const QTime now = platform::clock::now().time();
    return QString::number(now.hour()) + QLatin1Char('.') +
           QStringLiteral("%1").arg(now.minute(), 2, 10, QLatin1Char('0'));
}

double currentTimeHhMm() {
    const QTime now = platform::clock::now().time();
    return hhmmOf(now.hour(), now.minute());
}

namespace {

// The value of the leading digits of `part` (as a number is read from the left), 0 when
// there are none.
int leadingNumber(const QString& part) {
    int value = 0;
    for (const QChar c : part) {
        if (!c.isDigit()) {
            break;
        }
        value = value * 10 + c.digitValue();
        // Stops long digit strings before int can overflow; such a value is already far above the
        // limits IsValidTime compares with.
        if (value > 100000) {
            break;
        }
    }
    return value;
}

}  // namespace

bool IsValidTime(QString& text) {
    text = text.trimmed();
    // Numeric: digits with at most one point (signs are not times of day).
    static const QRegularExpression numeric(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!numeric.match(text).hasMatch()) {
        return false;
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) {
        return leadingNumber(text) <= 23;
    }
    const QString hours = text.left(point);
    const QString minutes = text.mid(point + 1);
    // An empty side counts as 0, so "9." and ".30" are both accepted.
    return hours.size() <= 2 && minutes.size() <= 2 && leadingNumber(hours) <= 23 &&
           leadingNumber(minutes) <= 59;
}
