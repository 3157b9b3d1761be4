/*
 * Writes the shell tests that decide, when cron or systemd starts a job, whether it is really due.
 * Each function fills its numbers into a fixed `date` condition; the % signs stay unescaped here,
 * so the caller escapes them for its own format.
 */
#include "corvane/scheduler/job_guards.h"

namespace {

QString clockText(int minuteOfDay) {
    return QStringLiteral("%1:%2")
        .arg(minuteOfDay / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString fromDateGuard(const QDate& first) {
    return QStringLiteral("[ \"$(date +%Y%m%d)\" -ge %1 ]")
        .arg(first.toString(QStringLiteral("yyyyMMdd")));
}

QString fromMinuteGuard(const QDate& first, int minuteOfDay) {
    return QStringLiteral("[ \"$(date +%Y%m%d%H%M)\" -ge %1%2%3 ]")
        .arg(first.toString(QStringLiteral("yyyyMMdd")))
        .arg(minuteOfDay / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

QString yearGuard(int year) {
    return QStringLiteral("[ \"$(date +%Y)\" = %1 ]").arg(year);
}

// Saturday 3 January 1970 gives (2 + 4) / 7 = 0, Sunday the 4th (3 + 4) / 7 = 1.
qint64 weekNumber(const QDate& date) {
    // 1 January 1970 was a Thursday: four days after the Sunday that opened its week.
    return (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay() + 4) / 7;
}

// The shell repeats the arithmetic of weekNumber, so both must change together or the remainders
// no longer match.
QString weekGuard(int weeks, const QDate& anchor) {
    // Today's date at midnight UTC counts today's days since 1970 whatever the time zone.
    return QStringLiteral(
               "[ $(( ($(date -u -d \"$(date +%F)\" +%s) / 86400 + 4) / 7 % %1 )) "
               "-eq %2 ]")
        .arg(weeks)
        .arg(weekNumber(anchor) % weeks);
}

// %-H drops the leading zero: shell arithmetic would read 08 and 09 as invalid octal numbers.
QString hourGuard(int period, int remainder) {
    return QStringLiteral("[ $(( $(date +%-H) % %1 )) -eq %2 ]").arg(period).arg(remainder);
}

QString notRepeatedGuard(int minutes) {
    // With 60 minutes, the second 02:30 finds 02:30 an hour earlier too and fails; the first finds
    // 01:30 and passes.
    return QStringLiteral("[ \"$(date -d '%1 minutes ago' +%H:%M)\" != \"$(date +%H:%M)\" ]")
        .arg(minutes);
}

QString skippedTimeGuard(int minuteOfDay) {
    return QStringLiteral("! date -d %1 >/dev/null 2>&1").arg(clockText(minuteOfDay));
}
