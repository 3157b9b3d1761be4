#pragma once

#include <QDate>
#include <QString>

// Tests a job line runs before the job where cron's or systemd's calendar cannot say when
// the schedule runs: each is a POSIX shell condition on `date` (GNU coreutils), true when
// the job is due. They are written as the shell reads them: a crontab line escapes their
// % signs, a unit file their % and $ signs.

// From `first` on: a task whose start date is still to come.
QString fromDateGuard(const QDate& first);
// From the minute `minuteOfDay` of `first` on: a task whose first run comes after some of its
// times of that day.
QString fromMinuteGuard(const QDate& first, int minuteOfDay);

// The year of a one-time task.
QString yearGuard(int year);

// The weeks of a weekly task every `weeks` weeks: those a whole number of periods away from
// the week of `anchor`. Weeks run from Sunday to Saturday as the schedule counts them.
QString weekGuard(int weeks, const QDate& anchor);
// The same count for a date: whole Sunday-to-Saturday weeks since the one of 1 January 1970.
qint64 weekNumber(const QDate& date);

// The hours h with h % period == remainder.
QString hourGuard(int period, int remainder);

// Not in the hour the clock repeats when it goes back by `minutes`: the scheduler's next run
// then lies after the repeated times, which it does not run twice.
QString notRepeatedGuard(int minutes);

// Today's clock skipped the time of day `minuteOfDay`: true only on the day of a jump forward
// over it.
QString skippedTimeGuard(int minuteOfDay);
