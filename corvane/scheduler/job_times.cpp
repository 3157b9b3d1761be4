/*
 * Turns a task's stored fields into the minutes of the day and the days on which it runs, for the
 * code that writes cron and systemd lines. The slots from dailySlots feed both dayGuards, which
 * holds back runs before the task's start, and catchUps, which finds runs lost to a jump forward.
 * Slots are minutes after midnight, from 0 to 1439.
 */
#include "corvane/scheduler/job_times.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "corvane/scheduler/job_guards.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/next_run.h"
#include "corvane/scheduler/schedule_task.h"
#include "corvane/scheduler/schedule_time.h"

namespace {

constexpr int kDayMinutes = 24 * 60;

}  // namespace

QString jobKind(const ScheduleTask& task) {
    return task.stype.trimmed().toLower();
}

int startMinute(const ScheduleTask& task) {
    return minutesOfDay(task.stime.value_or(0)) % kDayMinutes;
}

// The slots are the same every day, which works only when the step divides 1440. A start at 08:00
// (480) with a step of 360 begins at 480 % 360 = 120 and gives 120, 480, 840 and 1200, in
// ascending order. A step of 420 leaves a remainder and gives no result; a missing or zero step
// gives the start alone.
std::optional<std::vector<int>> everySlots(const ScheduleTask& task) {
    const int start = startMinute(task);
    const int step = task.stime2 ? minutesOfDay(*task.stime2) : 0;
    if (step <= 0) {
        return std::vector<int>{start};
    }
    if (kDayMinutes % step != 0) {
        return std::nullopt;
    }
    std::vector<int> times;
    for (int minute = start % step; minute < kDayMinutes; minute += step) {
        times.push_back(minute);
    }
    return times;
}

std::vector<int> dailySlots(const ScheduleTask& task) {
    if (jobKind(task) == schedule_kind::every) {
        return everySlots(task).value_or(std::vector<int>{});
    }
    return {startMinute(task)};
}

int weeksBetweenRuns(const ScheduleTask& task) {
    const int weeks = task.stime2 ? static_cast<int>(std::lround(*task.stime2)) : 1;
    return weeks > 0 ? weeks : 1;
}

QStringList dayGuards(const ScheduleTask& task, const JobLinesClock& clock) {
    const QString kind = jobKind(task);
    QStringList guards;
    const std::vector<int> times = dailySlots(task);
    const auto anyTime = [&](auto test) { return std::any_of(times.begin(), times.end(), test); };
    // A run tomorrow is a later start only when a time of the task is still ahead today.
    const bool aheadToday = anyTime([&](int time) { return time > clock.minuteOfDay; });
    // At 10:00, a daily 11:00 task due first tomorrow needs a guard, or it would run today. A
    // 09:00 task needs none: its next time already falls tomorrow.
    const bool startsLater =
        task.nextDate && (*task.nextDate > clock.today.addDays(1) ||
                          (*task.nextDate == clock.today.addDays(1) && aheadToday));
    // The first run may come after times of its own day: an "every" task started later
    // today, or on a later day at its start time, not at its first time after midnight.
    const int firstMinute = task.nextTime ? minutesOfDay(*task.nextTime) : 0;
    // With slots 120, 480, 840 and 1200 and a first run tomorrow at 08:00, the slot 120 comes too
    // early, so the guard must name the minute. On the current day, slots already past do not
    // count.
    const bool startsLaterInItsDay =
        task.nextDate && *task.nextDate >= clock.today && anyTime([&](int time) {
            return time < firstMinute && (*task.nextDate > clock.today || time > clock.minuteOfDay);
        });
    if (kind == schedule_kind::daily || kind == schedule_kind::weekdays ||
        kind == schedule_kind::every) {
        // This case goes first because the date alone would let the early slots of the first day
        // through.
        if (startsLaterInItsDay) {
            guards.append(fromMinuteGuard(*task.nextDate, firstMinute));
        } else if (startsLater) {
            guards.append(fromDateGuard(*task.nextDate));
        }
    }
    // The week of the next run is the anchor, so the weeks counted from it stay in step with the
    // schedule.
    if (kind == schedule_kind::weekly && weeksBetweenRuns(task) > 1 && task.nextDate) {
        guards.append(weekGuard(weeksBetweenRuns(task), *task.nextDate));
    }
    return guards;
}

// Elements that are not whole numbers are left out without a sign to the caller.
std::vector<int> listedNumbers(const QString& stored) {
    std::vector<int> numbers;
    for (const QString& element : stored.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = element.trimmed().toInt(&ok);
        if (ok) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

bool runsOnDay(const ScheduleTask& task, const QDate& date) {
    const QString kind = jobKind(task);
    if (kind == schedule_kind::weekdays) {
        return date.dayOfWeek() <= 5;
    }
    if (kind == schedule_kind::weekly) {
        return isWeekdayListed(task.monthsDays, weekdayNumber(date));
    }
    if (kind == schedule_kind::monthly) {
        return task.nextDate && date.day() == task.nextDate->day() &&
               isMonthListed(task.monthsDays, date.month());
    }
    if (kind == schedule_kind::onetime) {
        return task.nextDate && date == *task.nextDate;
    }
    // Other kinds, such as tasks run at start-up, have no calendar day and so get no catch-up
    // runs.
    return kind == schedule_kind::daily || kind == schedule_kind::every;
}

std::vector<CatchUp> catchUps(const ScheduleTask& task, const ClockChanges& changes) {
    const std::vector<int> times = dailySlots(task);
    std::vector<CatchUp> found;
    for (const ClockGap& gap : changes.gaps) {
        // A gap that ends at midnight or later has no minute left on its own day. When a slot lies
        // exactly at the gap's end, that run takes place anyway, and a catch-up would double it.
        if (gap.to >= kDayMinutes || !runsOnDay(task, gap.date) ||
            std::find(times.begin(), times.end(), gap.to) != times.end()) {
            continue;
        }
        // For a gap from 02:00 to 03:00 (120 to 180), a slot at 150 is skipped and made up at 180.
        // Several skipped slots give one catch-up, under the earliest.
        const auto skipped = std::find_if(times.begin(), times.end(), [&](int slot) {
            return slot >= gap.from && slot < gap.to;
        });
        if (skipped != times.end()) {
            found.push_back({gap, *skipped});
        }
    }
    return found;
}

ClockChanges plannedClockChanges(const ScheduleTask& task, const JobLinesClock& clock) {
    QDate last = clock.today.addYears(kJobLinesYears);
    QDate first = clock.today;
    // A one-time task may lie outside the planned years, so the range is stretched to take in its
    // date.
    if (jobKind(task) == schedule_kind::onetime && task.nextDate) {
        first = std::min(first, *task.nextDate);
        last = std::max(last, *task.nextDate);
    }
    return clockChanges(clock.zone, first, last);
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A word for a POSIX shell: as it is when it holds only safe characters, else in single
// quotes.
QString shellWord(const QString& word) {
    // An empty word does not match either and becomes '', which keeps its place as an argument.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_./:@+=,-]+$"));
    if (safe.match(word).hasMatch()) {
        return word;
    }
    QString quoted = word;
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and a new one opened: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}
