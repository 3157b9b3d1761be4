#include "corvane/scheduler/next_run.h"

#include <cmath>

#include "corvane/scheduler/schedule_time.h"
#include "platform/clock/clock.h"

namespace {

// A month list that repeats a day only in some years (29 February) still finds it within
// eight years, also across a century that is no leap year.
constexpr int kMonthsSearched = 12 * 9;

bool hasInterval(double interval) {
    return minutesOfDay(interval) > 0;
}

// The weeks between runs of a weekly task; 0 or less counts as every week.
int weeksOf(const ScheduleTask& task) {
    const int weeks = task.stime2 ? static_cast<int>(std::lround(*task.stime2)) : 1;
    return weeks > 0 ? weeks : 1;
}

NextRun write(const QDate& date, double time) {
    return NextRun{NextRun::Action::Write, date, time};
}

// The day `day` in the first listed month from (year, month) on, that month included;
// invalid when no month within the search holds that day.
QDate firstListedMonthDay(const QString& months, int day, int year, int month) {
    if (day < 1 || day > 31) {
        return {};
    }
    for (int step = 0; step < kMonthsSearched; ++step) {
        if (isMonthListed(months, month) && QDate::isValid(year, month, day)) {
            return QDate(year, month, day);
        }
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return {};
}

// The weekday after `d` that opens the following Monday when `d` falls on a weekend.
QDate skipWeekend(QDate d) {
    if (weekdayNumber(d) == 7) {
        return d.addDays(2);
    }
    if (weekdayNumber(d) == 1) {
        return d.addDays(1);
    }
    return d;
}

// Whether a row's stored next run has passed.
bool hasPassed(const ScheduleTask& task, const ScheduleNow& now) {
    if (!task.nextDate) {
        return true;
    }
    if (*task.nextDate != now.today) {
        return *task.nextDate < now.today;
    }
    return !task.nextTime || now.time >= *task.nextTime;
}

NextRun everyStepped(const ScheduleTask& task, const ScheduleNow& now) {
    if (!task.nextDate || !task.nextTime || !task.stime2) {
        return {};
    }
    double interval = *task.stime2;
    QDate date = *task.nextDate;
    double time = *task.nextTime;
    // A run date before today moves to today, so the row cannot stay overdue.
    if (date < now.today) {
        date = now.today;
    }
    if (date <= now.today && now.time >= time) {
        if (!hasInterval(interval)) {
            return write(now.today.addDays(1), time);
        }
        bool passedMidnight = false;
        time = AddTimeInterval(time, interval, passedMidnight);
        if (passedMidnight) {
            date = date.addDays(1);
        } else {
            // Each step moves at least a minute, so midnight ends the stepping.
            while (now.time >= time) {
                time = AddTimeInterval(time, interval, passedMidnight);
                if (passedMidnight) {
                    date = now.today.addDays(1);
                    break;
                }
            }
        }
    }
    return write(date, time);
}

NextRun everyFromStart(const ScheduleTask& task, const ScheduleNow& now) {
    if (!task.stime || !task.stime2) {
        return {};
    }
    double interval = *task.stime2;
    double time = *task.stime;
    if (!hasInterval(interval)) {
        return write(time >= now.time ? now.today : now.today.addDays(1), time);
    }
    QDate date = now.today;
    bool passedMidnight = false;
    if (time < now.time) {
        while (now.time > time && !passedMidnight) {
            time = AddTimeInterval(time, interval, passedMidnight);
        }
        if (passedMidnight) {
            date = now.today.addDays(1);
        }
    } else {
        // The slots are followed from the start time through midnight to the first slot at
        // or after now.
        while (now.time < time && !passedMidnight) {
            time = AddTimeInterval(time, interval, passedMidnight);
            if (passedMidnight) {
                passedMidnight = false;
                while (now.time > time && !passedMidnight) {
                    time = AddTimeInterval(time, interval, passedMidnight);
                }
                passedMidnight = true;
            }
        }
    }
    return write(date, time);
}

NextRun weekdaysRun(const ScheduleTask& task, const ScheduleNow& now) {
    if (!task.nextTime) {
        return {};
    }
    if (!hasPassed(task, now)) {
        const QDate shifted = skipWeekend(*task.nextDate);
        return shifted == *task.nextDate ? NextRun{} : write(shifted, *task.nextTime);
    }
    const QDate from = now.time < *task.nextTime ? now.today : now.today.addDays(1);
    return write(skipWeekend(from), *task.nextTime);
}

NextRun weeklyRun(const ScheduleTask& task, const ScheduleNow& now) {
    if (!task.nextDate || !task.stime) {
        return {};
    }
    const QString& days = task.monthsDays;
    const int weeks = weeksOf(task);
    const double time = task.nextTime.value_or(*task.stime);
    const bool early = now.time < *task.stime;
    const bool todayListed = isWeekdayListed(days, weekdayNumber(now.today));

    const auto search = [&]() {
        QDate d = now.today.addDays(1);
        while (IsSameWeek(d, now.today) && !isWeekdayListed(days, weekdayNumber(d))) {
            d = d.addDays(1);
        }
        if (IsSameWeek(d, now.today)) {
            return write(d, time);
        }
        return write(FirstListedDayOfWeek(now.today.addDays(7 * weeks), days), time);
    };
    const auto inCurrentWeek = [&]() {
        return early && todayListed ? write(now.today, time) : search();
    };

    // A date of a past week moves on by whole periods of N weeks; each step moves forward,
    // so the walk ends at the current week or after it.
    QDate next = *task.nextDate;
    while (next < now.today && !IsSameWeek(next, now.today)) {
        next = next.addDays(7LL * weeks);
    }
    if (IsSameWeek(next, now.today)) {
        return inCurrentWeek();
    }
    return write(FirstListedDayOfWeek(next, days), time);
}

NextRun monthlyRun(const ScheduleTask& task, const ScheduleNow& now) {
    if (!task.nextDate) {
        return {};
    }
    const int day = task.nextDate->day();
    const double time = task.nextTime.value_or(task.stime.value_or(0));
    // This month's run still counts while its day (and on the day, its time) lies ahead.
    const bool thisMonthAhead =
        day > now.today.day() || (day == now.today.day() && now.time < time);
    int year = now.today.year();
    int month = now.today.month();
    if (!thisMonthAhead && ++month > 12) {
        month = 1;
        ++year;
    }
    const QDate date = firstListedMonthDay(task.monthsDays, day, year, month);
    if (!date.isValid()) {
        return {};  // no listed month holds the day: the row stays as it is
    }
    return write(date, time);
}

NextRun commonRun(const ScheduleTask& task, const ScheduleNow& now, const QString& kind) {
    if (kind == schedule_kind::weekdays) {
        return weekdaysRun(task, now);
    }
    if (kind == schedule_kind::weekly) {
        return weeklyRun(task, now);
    }
    if (kind == schedule_kind::monthly) {
        return monthlyRun(task, now);
    }
    if (kind == schedule_kind::onetime) {
        // Only a run that has passed is removed; a coming one stays.
        return hasPassed(task, now) ? NextRun{NextRun::Action::Delete, {}, 0} : NextRun{};
    }
    if (kind == schedule_kind::onstart) {
        return write(onStartDate(now.today), task.nextTime.value_or(kOnStartTime));
    }
    return {};
}

}  // namespace

ScheduleNow scheduleNow() {
    const QDateTime now = platform::clock::now();
    return ScheduleNow{now.date(), hhmmOf(now.time().hour(), now.time().minute())};
}

int weekdayNumber(const QDate& date) {
    return date.dayOfWeek() % 7 + 1;
}

bool IsSameWeek(const QDate& d1, const QDate& d2) {
    if (!d1.isValid() || !d2.isValid()) {
        return false;
    }
    const QDate sunday1 = d1.addDays(1 - weekdayNumber(d1));
    const QDate sunday2 = d2.addDays(1 - weekdayNumber(d2));
    return sunday1 == sunday2;
}

bool isWeekdayListed(const QString& days, int weekday) {
    return weekday >= 1 && weekday <= 7 && days.contains(QString::number(weekday));
}

bool isMonthListed(const QString& months, int month) {
    const QStringList entries = months.split(QLatin1Char(','));
    for (const QString& entry : entries) {
        bool ok = false;
        if (entry.trimmed().toInt(&ok) == month && ok) {
            return true;
        }
    }
    return false;
}

QDate FirstListedDayOfWeek(const QDate& d, const QString& days) {
    if (days.trimmed().isEmpty()) {
        return d;
    }
    const QDate sunday = d.addDays(1 - weekdayNumber(d));
    for (int offset = 0; offset < 7; ++offset) {
        const QDate candidate = sunday.addDays(offset);
        if (isWeekdayListed(days, weekdayNumber(candidate))) {
            return candidate;
        }
    }
    return d;
}

NextRun nextRunForTask(const ScheduleTask& task, const ScheduleNow& now) {
    const QString kind = task.stype.toLower();
    if (kind == schedule_kind::every) {
        return everyStepped(task, now);
    }
    if (kind == schedule_kind::daily) {
        if (!task.nextTime) {
            return {};
        }
        return write(now.time >= *task.nextTime ? now.today.addDays(1) : now.today, *task.nextTime);
    }
    return commonRun(task, now, kind);
}

NextRun nextRunWhenOpening(const ScheduleTask& task, const ScheduleNow& now) {
    const QString kind = task.stype.toLower();
    // A run due this very minute is the companion program's to make: moved on, it would be
    // skipped.
    if (task.nextDate == now.today && task.nextTime &&
        minutesOfDay(*task.nextTime) == minutesOfDay(now.time) && kind != schedule_kind::onstart) {
        return {};
    }
    // A daily run on a later day is the start date the operator chose or the next day's run:
    // it does not move nearer, or the task would run before it may start.
    const bool laterDay = task.nextDate && *task.nextDate > now.today;
    if (kind == schedule_kind::daily && laterDay) {
        return {};
    }
    if (kind == schedule_kind::every) {
        // A run still to come stays, later today too: the start chosen for today has no slot
        // before it, and the lines given for the task test the day of that run.
        return hasPassed(task, now) ? everyFromStart(task, now) : NextRun{};
    }
    if (kind == schedule_kind::daily) {
        if (!task.nextTime) {
            return {};
        }
        if (now.time >= *task.nextTime) {
            return write(now.today.addDays(1), *task.nextTime);
        }
        if (task.nextDate && *task.nextDate < now.today) {
            return write(now.today, *task.nextTime);
        }
        return {};
    }
    if (kind == schedule_kind::monthly && !hasPassed(task, now)) {
        return {};
    }
    return commonRun(task, now, kind);
}

FirstRun firstRunDaily(const QString& kind, const QDate& startDate, double startTime,
                       double interval, const ScheduleNow& now) {
    QDate date = startDate < now.today ? now.today : startDate;
    const bool started = startDate <= now.today && now.time >= startTime;
    if (kind != schedule_kind::every) {
        if (started) {
            date = date.addDays(1);
        }
        if (kind == schedule_kind::weekdays) {
            date = skipWeekend(date);
        }
        return FirstRun{date, startTime};
    }
    if (!started) {
        return FirstRun{date, startTime};
    }
    if (!hasInterval(interval)) {
        return FirstRun{date.addDays(1), startTime};
    }
    bool passedMidnight = false;
    double time = startTime;
    time = AddTimeInterval(time, interval, passedMidnight);
    while (!passedMidnight && now.time >= time) {
        time = AddTimeInterval(time, interval, passedMidnight);
    }
    return FirstRun{passedMidnight ? date.addDays(1) : date, time};
}

QDate firstRunWeekly(const QString& days, double startTime, int weeks, const ScheduleNow& now) {
    if (days.isEmpty()) {
        return {};
    }
    if (startTime > now.time && isWeekdayListed(days, weekdayNumber(now.today))) {
        return now.today;
    }
    // The day is tested before the week, so the Sunday opening the next week still counts.
    for (QDate d = now.today.addDays(1);; d = d.addDays(1)) {
        if (isWeekdayListed(days, weekdayNumber(d))) {
            return d;
        }
        if (!IsSameWeek(d, now.today)) {
            break;
        }
    }
    return FirstListedDayOfWeek(now.today.addDays(7LL * (weeks > 0 ? weeks : 1)), days);
}

QDate firstRunMonthly(const QString& months, int day, double startTime, const ScheduleNow& now) {
    if (months.isEmpty()) {
        return {};
    }
    const QDate& today = now.today;
    if (today.day() == day && isMonthListed(months, today.month()) && startTime > now.time) {
        return today;
    }
    if (today.day() < day && isMonthListed(months, today.month()) &&
        QDate::isValid(today.year(), today.month(), day)) {
        return QDate(today.year(), today.month(), day);
    }
    int month = today.month() + 1;
    int year = today.year();
    if (month > 12) {
        month = 1;
        ++year;
    }
    return firstListedMonthDay(months, day, year, month);
}

QDate onStartDate(const QDate& today) {
    return today.addDays(kOnStartDaysAhead);
}
