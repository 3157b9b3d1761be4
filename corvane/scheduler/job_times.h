#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "corvane/scheduler/clock_changes.h"

struct ScheduleTask;
struct JobLinesClock;

// The times a task runs at, as the lines for cron and systemd need them.

// The task's kind as stored, trimmed and in lower case.
QString jobKind(const ScheduleTask& task);

// The task's start time in minutes since midnight.
int startMinute(const ScheduleTask& task);

// The times of day (minutes since midnight, ascending) of an "every" task: from its start,
// one interval after the other, on through midnight, as the scheduler steps them. nullopt
// when the interval does not divide the day: its times then differ from day to day.
std::optional<std::vector<int>> everySlots(const ScheduleTask& task);

// The times of day the task runs at on days it runs (one but for "every").
std::vector<int> dailySlots(const ScheduleTask& task);

// The weeks between runs of a weekly task; 0 or less counts as every week.
int weeksBetweenRuns(const ScheduleTask& task);

// Whether the task runs on `date` by its kind's rule for days (a weekly task by its listed
// weekdays, whatever the week).
bool runsOnDay(const ScheduleTask& task, const QDate& date);

// The tests on the day that a calendar cannot say: a start date still to come (of a daily,
// weekdays or "every" task), and its minute when the task has times of that day before its
// first run; the weeks of a weekly task every few weeks.
QStringList dayGuards(const ScheduleTask& task, const JobLinesClock& clock);

// The numbers of a stored list ("2,4,6,").
std::vector<int> listedNumbers(const QString& stored);

// The jumps forward on which the task has a run in the skipped times and none at the first
// minute after them, where the scheduler runs it: each gives the day and the skipped time.
struct CatchUp {
    ClockGap gap;
    int skippedSlot = 0;  // a time of the task's in the skipped ones
};
std::vector<CatchUp> catchUps(const ScheduleTask& task, const ClockChanges& changes);

// The clock changes from clock.today over the years a timer lists (and on a one-time task's
// own day).
ClockChanges plannedClockChanges(const ScheduleTask& task, const JobLinesClock& clock);

QString twoDigits(int value);

// A word for a POSIX shell: as it is when it holds only safe characters, else in single
// quotes.
QString shellWord(const QString& word);

// The line of a service that sets the variable `name` to `value`, as systemd reads it.
QString unitEnvironmentLine(const QString& name, const QString& value);
