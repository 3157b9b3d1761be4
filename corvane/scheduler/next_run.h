#pragma once

#include <QDate>
#include <QString>

#include "corvane/scheduler/schedule_task.h"

// The next-run arithmetic of the schedule, free of any database: each function takes the
// task's values and "now" (today's date and the time of day as hh.mm) and answers what the
// row becomes. Weekday numbers run from 1 Sunday to 7 Saturday; a week runs from Sunday to
// Saturday.

struct ScheduleNow {
    QDate today;
    double time = 0;  // hh.mm
};
// Now from the program's clock.
ScheduleNow scheduleNow();

// 1 Sunday ... 7 Saturday.
int weekdayNumber(const QDate& date);
// Both dates in the same Sunday-to-Saturday week.
bool IsSameWeek(const QDate& d1, const QDate& d2);
// Whether a weekday number is in a weekday list such as "2,4,6," (single digits).
bool isWeekdayListed(const QString& days, int weekday);
// Whether a month is a whole element of a month list such as "1,7,12," (2 is not in "12,").
bool isMonthListed(const QString& months, int month);
// The first listed day of d's week (it may lie before d); d when the list is empty or
// holds no weekday number.
QDate FirstListedDayOfWeek(const QDate& d, const QString& days);

// What a recomputation does with a row.
struct NextRun {
    enum class Action { Unchanged, Write, Delete };
    Action action = Action::Unchanged;
    QDate nextDate;
    double nextTime = 0;
};

// The recomputation of one row after its run time has passed (the overdue pass).
NextRun nextRunForTask(const ScheduleTask& task, const ScheduleNow& now);
// The recomputation of every row when the scheduler window opens: "every" tasks whose run has
// passed start again from their start time; "every", "daily" and "monthly" rows still ahead
// stay as they are, and so does every row due this very minute.
NextRun nextRunWhenOpening(const ScheduleTask& task, const ScheduleNow& now);

// First runs of new tasks.
struct FirstRun {
    QDate date;
    double time = 0;
};
// "daily", "weekdays" and "every": from the start date, start time and (for "every") the
// interval. A start date in the past counts as today.
FirstRun firstRunDaily(const QString& kind, const QDate& startDate, double startTime,
                       double interval, const ScheduleNow& now);
// "weekly": nullopt-like invalid date when no day is listed.
QDate firstRunWeekly(const QString& days, double startTime, int weeks, const ScheduleNow& now);
// "monthly": invalid date when the list is empty or the day exists in none of its months.
QDate firstRunMonthly(const QString& months, int day, double startTime, const ScheduleNow& now);
// The date kept in an at-start task.
QDate onStartDate(const QDate& today);
