/*
 * Checks the rules that choose when a scheduled task runs next: calendar helpers, the move after a
 * run, the refresh when the window opens, and the first run of a new schedule. The current date
 * and time are handed in as plain values, so no result depends on the real clock. Two large tables
 * pair a row built by task() with a moment and an expected outcome, and expectRun() compares them.
 * Times are numbers whose decimals are minutes: 11.30 means 11:30, and half an hour after 23.30
 * comes 0.0 on the next day.
 */
#include <gtest/gtest.h>

#include "corvane/scheduler/next_run.h"

namespace {

QDate d(int y, int m, int day) {
    return QDate(y, m, day);
}

// The meaning of stime2 and list depends on the kind. For "every", stime2 is the step in hours and
// minutes (0.30 is half an hour); for "weekly" it is the number of weeks between runs. The list
// holds weekday numbers for "weekly" and month numbers for "monthly", with a comma after the last
// entry too.
ScheduleTask task(const QString& kind, std::optional<QDate> nextDate,
                  std::optional<double> nextTime, std::optional<double> stime2 = std::nullopt,
                  const QString& list = {}, std::optional<double> stime = std::nullopt) {
    ScheduleTask t;
    t.id = 1;
    t.sync = QStringLiteral("Articoli");
    t.sway = QStringLiteral("s");
    t.stype = kind;
    t.nextDate = nextDate;
    t.nextTime = nextTime;
    t.stime2 = stime2;
    t.monthsDays = list;
    // Without its own start time a row starts at its next time. The window-opening cases pass
    // both, for instance 8.0 as next time and 9.0 as start, so that the result shows which of the
    // two the series is counted from.
    t.stime = stime ? stime : nextTime;
    return t;
}

// The date and time count only for a Write; rows expecting Unchanged or Delete fill them with {}
// and 0, which are not compared.
struct Expect {
    NextRun::Action action;
    QDate date;
    double time;
};

// Uses EXPECT and not ASSERT, so one wrong case does not stop the rest of a table; `what` names
// the case in the failure message.
void expectRun(const NextRun& got, const Expect& want, const char* what) {
    EXPECT_EQ(int(got.action), int(want.action)) << what;
    // Both sides must be a Write before the date and time mean anything. If only one is, the
    // comparison above has already failed and further mismatches would be noise.
    if (want.action == NextRun::Action::Write && got.action == NextRun::Action::Write) {
        EXPECT_EQ(got.nextDate, want.date) << what;
        // Clock arithmetic on decimal minutes can leave tiny rounding differences, which this
        // comparison tolerates and a plain equality would not.
        EXPECT_DOUBLE_EQ(got.nextTime, want.time) << what;
    }
}

// Short names keep the tables below readable, one outcome per row.
constexpr auto W = NextRun::Action::Write;
constexpr auto U = NextRun::Action::Unchanged;
constexpr auto X = NextRun::Action::Delete;

TEST(WeekArithmetic, WeeksRunFromSundayToSaturday) {
    EXPECT_EQ(weekdayNumber(d(2024, 5, 12)), 1);  // Sunday
    EXPECT_EQ(weekdayNumber(d(2024, 5, 18)), 7);  // Saturday
    // The two dates are the ends of one week; the next check steps from that Saturday to the
    // Sunday after it, only one day later but already a new week.
    EXPECT_TRUE(IsSameWeek(d(2024, 5, 12), d(2024, 5, 18)));
    EXPECT_FALSE(IsSameWeek(d(2024, 5, 18), d(2024, 5, 19)));
    EXPECT_TRUE(IsSameWeek(d(2024, 5, 15), d(2024, 5, 15)));
    EXPECT_TRUE(IsSameWeek(d(2024, 12, 29), d(2025, 1, 4)));  // across a new year
    // The result may lie before the given date: 15 May is a Wednesday, and the list names Monday
    // (2) and Friday (6), so the Monday of that same week, 13 May, is returned. Callers that need
    // a coming run must still compare it with the current moment.
    EXPECT_EQ(FirstListedDayOfWeek(d(2024, 5, 15), "2,6,"), d(2024, 5, 13));
    EXPECT_EQ(FirstListedDayOfWeek(d(2024, 5, 15), ""), d(2024, 5, 15));
    EXPECT_EQ(FirstListedDayOfWeek(d(2024, 5, 15), "9,"), d(2024, 5, 15));  // no weekday: d
}

// Entries must match as whole numbers. A plain text search would find 2 inside "12," and 1 inside
// "11,", and a December task would then also run in February.
TEST(WeekArithmetic, MonthsAreListedOnlyAsWholeEntries) {
    EXPECT_TRUE(isMonthListed("1,7,12,", 12));
    EXPECT_FALSE(isMonthListed("12,", 2));
    EXPECT_FALSE(isMonthListed("11,", 1));
    EXPECT_TRUE(isMonthListed("3,11,", 11));
    EXPECT_FALSE(isMonthListed("", 1));
}

// Here the row's run has just been made or missed, so a slot equal to the current minute counts as
// passed. A daily 9.0 row looked at on 9.0 moves to tomorrow; the window-opening test below
// expects the opposite for that minute.
TEST(NextRunAfterARun, EachKindMovesToItsComingRun) {
    struct Case {
        const char* what;
        ScheduleTask row;
        ScheduleNow now;
        Expect expect;
    };
    // A Wednesday, weekday number 4, in the week from Sunday 12 to Saturday 18 May; the weekly and
    // weekday cases are built around it.
    const QDate wed = d(2024, 5, 15);
    // Steps are counted from the row's old date, not from today. The weekly row of 1 April with a
    // step of 3 weeks passes 22 April and 13 May and lands on 3 June. An "every" row of 22.0 with
    // a step of 5 hours goes to 3.0 tomorrow, and a step of 0, which would never advance, falls
    // back to the start time tomorrow. Monthly rows skip a listed month that lacks the day: day 31
    // with April and May gives 31 May. The "DAILY" row shows that the kind is matched without
    // regard to case.
    const Case cases[] = {
        {"daily after its time: tomorrow",
         task("daily", wed, 9.0),
         {wed, 10.0},
         {W, wed.addDays(1), 9.0}},
        {"daily before its time: today",
         task("daily", wed.addDays(-3), 9.0),
         {wed, 8.0},
         {W, wed, 9.0}},
        {"daily at exactly its time: tomorrow",
         task("DAILY", wed, 9.0),
         {wed, 9.0},
         {W, wed.addDays(1), 9.0}},
        {"weekdays on a Saturday: Monday",
         task("weekdays", d(2024, 5, 17), 9.0),
         {d(2024, 5, 18), 10.0},
         {W, d(2024, 5, 20), 9.0}},
        {"weekdays on a Sunday: Monday",
         task("weekdays", d(2024, 5, 17), 9.0),
         {d(2024, 5, 19), 10.0},
         {W, d(2024, 5, 20), 9.0}},
        {"weekdays overdue on a Wednesday: Thursday",
         task("weekdays", d(2024, 5, 14), 9.0),
         {wed, 10.0},
         {W, d(2024, 5, 16), 9.0}},
        {"weekdays overdue on a Friday evening: Monday",
         task("weekdays", d(2024, 5, 17), 9.0),
         {d(2024, 5, 17), 18.0},
         {W, d(2024, 5, 20), 9.0}},
        {"weekdays still ahead: unchanged",
         task("weekdays", d(2024, 5, 16), 9.0),
         {wed, 10.0},
         {U, {}, 0}},
        {"every: next slot after now", task("every", wed, 9.0, 1.0), {wed, 11.30}, {W, wed, 12.0}},
        {"every: a slot equal to now is passed",
         task("every", wed, 9.0, 1.0),
         {wed, 11.0},
         {W, wed, 12.0}},
        {"every: past midnight goes to tomorrow",
         task("every", wed, 23.0, 0.30),
         {wed, 23.40},
         {W, wed.addDays(1), 0.0}},
        {"every: a date days ago starts from today",
         task("every", wed.addDays(-5), 9.0, 1.0),
         {wed, 10.15},
         {W, wed, 11.0}},
        {"every: yesterday does not stay overdue",
         task("every", wed.addDays(-1), 9.0, 1.0),
         {wed, 10.0},
         {W, wed, 11.0}},
        {"every: no slot before midnight",
         task("every", wed, 22.0, 5.0),
         {wed, 23.0},
         {W, wed.addDays(1), 3.0}},
        {"every: interval 0 ends at tomorrow",
         task("every", wed, 9.0, 0.0),
         {wed, 10.0},
         {W, wed.addDays(1), 9.0}},
        {"every: 01:30 step after a clock change",
         task("every", d(2024, 3, 31), 1.0, 1.0),
         {d(2024, 3, 31), 3.10},
         {W, d(2024, 3, 31), 4.0}},
        {"weekly: Monday and Friday, Wednesday after start: Friday",
         task("weekly", d(2024, 5, 13), 9.0, 1, "2,6,"),
         {wed, 10.0},
         {W, d(2024, 5, 17), 9.0}},
        {"weekly: Monday only, every 2 weeks",
         task("weekly", d(2024, 5, 13), 9.0, 2, "2,"),
         {wed, 10.0},
         {W, d(2024, 5, 27), 9.0}},
        {"weekly: today listed and still early",
         task("weekly", d(2024, 5, 13), 9.0, 1, "4,"),
         {wed, 8.0},
         {W, wed, 9.0}},
        {"weekly: weeks ago steps by whole periods",
         task("weekly", d(2024, 4, 1), 9.0, 3, "2,"),
         {wed, 10.0},
         {W, d(2024, 6, 3), 9.0}},
        {"weekly: 0 weeks counts as one",
         task("weekly", d(2024, 5, 6), 9.0, 0, "2,"),
         {wed, 10.0},
         {W, d(2024, 5, 20), 9.0}},
        {"weekly: a later week takes its first listed day",
         task("weekly", d(2024, 5, 24), 9.0, 1, "2,"),
         {wed, 10.0},
         {W, d(2024, 5, 20), 9.0}},
        {"monthly 1,7,12 on 20 March: 15 July",
         task("monthly", d(2024, 1, 15), 9.0, {}, "1,7,12,"),
         {d(2024, 3, 20), 10.0},
         {W, d(2024, 7, 15), 9.0}},
        {"monthly on 20 December: January next year",
         task("monthly", d(2024, 7, 15), 9.0, {}, "1,7,12,"),
         {d(2024, 12, 20), 10.0},
         {W, d(2025, 1, 15), 9.0}},
        {"monthly only 12 never gives February",
         task("monthly", d(2024, 12, 2), 9.0, {}, "12,"),
         {d(2024, 12, 20), 10.0},
         {W, d(2025, 12, 2), 9.0}},
        {"monthly day 31 with April and May: 31 May",
         task("monthly", d(2023, 5, 31), 9.0, {}, "4,5,"),
         {d(2024, 3, 10), 10.0},
         {W, d(2024, 5, 31), 9.0}},
        {"monthly missed run: this month's day still ahead",
         task("monthly", d(2024, 2, 15), 9.0, {}, "2,3,4,"),
         {d(2024, 3, 10), 10.0},
         {W, d(2024, 3, 15), 9.0}},
        {"monthly 29 February waits for a leap year",
         task("monthly", d(2024, 2, 29), 9.0, {}, "2,"),
         {d(2024, 3, 1), 10.0},
         {W, d(2028, 2, 29), 9.0}},
        {"monthly day in no listed month: unchanged",
         task("monthly", d(2024, 1, 30), 9.0, {}, "2,"),
         {d(2024, 3, 1), 10.0},
         {U, {}, 0}},
        {"monthly with an empty list: unchanged",
         task("monthly", d(2024, 1, 30), 9.0, {}, ""),
         {d(2024, 3, 1), 10.0},
         {U, {}, 0}},
        {"onetime passed: deleted", task("onetime", wed, 9.0), {wed, 10.0}, {X, {}, 0}},
        {"onstart: 400 days ahead",
         task("onstart", d(2024, 1, 1), 12.12),
         {d(2024, 3, 1), 10.0},
         {W, d(2025, 4, 5), 12.12}},
        {"a Null the kind needs: unchanged",
         task("daily", wed, std::nullopt),
         {wed, 10.0},
         {U, {}, 0}},
        {"an unknown kind: unchanged", task("yearly", wed, 9.0), {wed, 10.0}, {U, {}, 0}},
    };
    for (const Case& c : cases) {
        expectRun(nextRunForTask(c.row, c.now), c.expect, c.what);
    }
}

TEST(NextRunWhenOpening, EveryStartsAgainFromItsStartTimeAndRowsAheadStay) {
    struct Case {
        const char* what;
        ScheduleTask row;
        ScheduleNow now;
        Expect expect;
    };
    const QDate wed = d(2024, 5, 15);
    // In the case that goes on through midnight, the series starts on Tuesday at 9.0 with a step
    // of 5 hours: 14.0, 19.0, then Wednesday 0.0, 5.0 and 10.0. The window opens on Wednesday at
    // 8.30, so 10.0 is the first slot not yet passed.
    const Case cases[] = {
        // A run that has passed: the series starts again from its start time.
        {"every from 9.00 at 11:30",
         task("every", wed, 8.0, 1.0, {}, 9.0),
         {wed, 11.30},
         {W, wed, 12.0}},
        {"every: a slot equal to now is taken",
         task("every", wed, 8.0, 1.0, {}, 9.0),
         {wed, 11.0},
         {W, wed, 11.0}},
        {"every: past midnight",
         task("every", wed, 8.0, 5.0, {}, 9.0),
         {wed, 23.30},
         {W, wed.addDays(1), 0.0}},
        {"every: before its start the series goes on through midnight",
         task("every", wed.addDays(-1), 15.0, 5.0, {}, 9.0),
         {wed, 8.30},
         {W, wed, 10.0}},
        {"every: interval 0",
         task("every", wed, 8.0, 0.0, {}, 9.0),
         {wed, 10.0},
         {W, wed.addDays(1), 9.0}},
        // A run still to come stays: a start later today has no slot before it.
        {"every starting later today: unchanged",
         task("every", wed, 12.45, 1.0, {}, 12.45),
         {wed, 10.02},
         {U, {}, 0}},
        {"every with its next slot later today: unchanged",
         task("every", wed, 15.0, 1.0, {}, 9.0),
         {wed, 11.30},
         {U, {}, 0}},
        {"daily ahead: unchanged", task("daily", wed, 9.0), {wed, 8.0}, {U, {}, 0}},
        {"daily from an old date before its time: today",
         task("daily", wed.addDays(-9), 9.0),
         {wed, 8.0},
         {W, wed, 9.0}},
        {"monthly still ahead today: unchanged",
         task("monthly", wed, 9.0, {}, "5,"),
         {wed, 8.0},
         {U, {}, 0}},
        {"monthly passed today: next listed month",
         task("monthly", wed, 9.0, {}, "5,6,"),
         {wed, 10.0},
         {W, d(2024, 6, 15), 9.0}},
        {"onetime still ahead stays",
         task("onetime", wed.addDays(7), 9.0),
         {wed, 10.0},
         {U, {}, 0}},
        {"onetime passed goes", task("onetime", wed, 9.0), {wed, 9.01}, {X, {}, 0}},
        // A run due the very minute the window opens is the companion program's to make.
        {"daily at its very minute: unchanged", task("daily", wed, 2.3), {wed, 2.3}, {U, {}, 0}},
        {"daily a minute after its run: tomorrow",
         task("daily", wed, 2.3),
         {wed, 2.31},
         {W, wed.addDays(1), 2.3}},
        {"weekdays at its very minute: unchanged",
         task("weekdays", wed, 9.0),
         {wed, 9.0},
         {U, {}, 0}},
        {"monthly at its very minute: unchanged",
         task("monthly", wed, 9.0, {}, "5,6,"),
         {wed, 9.0},
         {U, {}, 0}},
        {"onetime at its very minute stays", task("onetime", wed, 9.0), {wed, 9.0}, {U, {}, 0}},
        // A start date days ahead holds, whatever the time of day the window opens at.
        {"daily from a later start date, opened after its time: unchanged",
         task("daily", wed.addDays(5), 9.0),
         {wed, 10.0},
         {U, {}, 0}},
        {"every from a later start date, opened after its time: unchanged",
         task("every", wed.addDays(5), 9.0, 1.0, {}, 9.0),
         {wed, 10.0},
         {U, {}, 0}},
        {"every from a later start date, opened before its time: unchanged",
         task("every", wed.addDays(3), 9.0, 1.0, {}, 9.0),
         {wed, 8.0},
         {U, {}, 0}},
    };
    for (const Case& c : cases) {
        expectRun(nextRunWhenOpening(c.row, c.now), c.expect, c.what);
    }
}

// A new schedule has no earlier run to step from, so the chosen start is itself the first run if
// it still lies ahead. Otherwise the kind's own step is applied until the result is later than
// now.
TEST(FirstRun, DailyKindsStartFromTheChosenDateAndTime) {
    struct Case {
        const char* what;
        const char* kind;
        QDate start;
        // The interval matters only to the "every" cases; the other kinds pass 0.
        double startTime, interval;
        ScheduleNow now;
        QDate date;
        double time;
    };
    const QDate wed = d(2024, 5, 15);
    const QDate fri = d(2024, 5, 17);
    // The catching-up case steps from 8.0 by 1.30, through 9.30 to 11.0, the first slot after
    // 10.15. A daily start date in the past is pulled up to today when its time is still ahead.
    const Case cases[] = {
        {"daily saved after its time", "daily", wed, 9.0, 0, {wed, 10.0}, wed.addDays(1), 9.0},
        {"daily saved at its time", "daily", wed, 9.0, 0, {wed, 9.0}, wed.addDays(1), 9.0},
        {"daily start date in the past", "daily", wed.addDays(-4), 11.0, 0, {wed, 10.0}, wed, 11.0},
        {"daily start date ahead",
         "daily",
         wed.addDays(4),
         9.0,
         0,
         {wed, 10.0},
         wed.addDays(4),
         9.0},
        {"weekdays on a Friday after its time",
         "weekdays",
         fri,
         9.0,
         0,
         {fri, 10.0},
         d(2024, 5, 20),
         9.0},
        {"every crossing midnight", "every", wed, 22.0, 2.0, {wed, 22.30}, wed.addDays(1), 0.0},
        {"every catching up", "every", wed, 8.0, 1.30, {wed, 10.15}, wed, 11.0},
        {"every not yet started", "every", wed, 12.0, 1.0, {wed, 10.15}, wed, 12.0},
    };
    for (const Case& c : cases) {
        const FirstRun run =
            firstRunDaily(QString::fromLatin1(c.kind), c.start, c.startTime, c.interval, c.now);
        EXPECT_EQ(run.date, c.date) << c.what;
        EXPECT_DOUBLE_EQ(run.time, c.time) << c.what;
    }
}

TEST(FirstRun, WeeklyAndMonthlyFindTheirFirstListedDay) {
    const QDate wed = d(2024, 5, 15);
    const QDate fri = d(2024, 5, 17);
    // Sunday is number 1 and so opens the week. On Friday 17 May, the coming Sunday, 19 May, is
    // expected even though the schedule repeats every 3 weeks.
    EXPECT_EQ(firstRunWeekly("1,", 9.0, 3, {fri, 10.0}), d(2024, 5, 19));  // the Sunday after
    EXPECT_EQ(firstRunWeekly("4,", 9.0, 1, {wed, 8.0}), wed);
    EXPECT_EQ(firstRunWeekly("4,", 8.0, 1, {wed, 8.0}), d(2024, 5, 22));  // must lie ahead
    // Monday of this week, 13 May, has passed, so the step of 2 weeks is counted from it and gives
    // 27 May, not the next Monday, 20 May.
    EXPECT_EQ(firstRunWeekly("2,", 8.0, 2, {wed, 8.0}), d(2024, 5, 27));
    EXPECT_FALSE(firstRunWeekly("", 8.0, 1, {wed, 8.0}).isValid());

    // November is over by 1 December, so the search must carry on into the next year.
    EXPECT_EQ(firstRunMonthly("11,", 15, 9.0, {d(2024, 12, 1), 8.0}), d(2025, 11, 15));
    // April has no day 31; the month is skipped, and the day is not moved to 30 April.
    EXPECT_EQ(firstRunMonthly("4,5,", 31, 9.0, {d(2024, 4, 10), 8.0}), d(2024, 5, 31));
    EXPECT_EQ(firstRunMonthly("5,", 15, 9.0, {wed, 8.0}), wed);
    // One hour after the run time the only listed month is used up for this year, so the run moves
    // a whole year ahead.
    EXPECT_EQ(firstRunMonthly("5,", 15, 9.0, {wed, 10.0}), d(2025, 5, 15));
    // The search has to reach beyond one year: 2026 and 2027 have no 29 February, and 2028 is the
    // first year that does.
    EXPECT_EQ(firstRunMonthly("2,", 29, 9.0, {d(2025, 1, 10), 8.0}), d(2028, 2, 29));
    // 30 February exists in no year, so the search must end and report an invalid date; callers
    // need to check isValid() before storing the result.
    EXPECT_FALSE(firstRunMonthly("2,", 30, 9.0, {wed, 8.0}).isValid());
    EXPECT_FALSE(firstRunMonthly("", 3, 9.0, {wed, 8.0}).isValid());
    // The date lies 400 days ahead: 365 days lead to 1 March 2025, and 35 more to 5 April.
    EXPECT_EQ(onStartDate(d(2024, 3, 1)), d(2025, 4, 5));
}

}  // namespace
