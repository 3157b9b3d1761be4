/*
 * Checks the scheduler's arithmetic on times kept as one decimal number, whose two digits after
 * the point are minutes: adding an interval, accepting typed text, reading the clock and writing a
 * time as text. Most checks walk a table of cases through a single function. The test clock is the
 * one piece of shared state; it is set and released within its own test.
 */
#include <gtest/gtest.h>

#include "corvane/scheduler/schedule_time.h"
#include "platform/clock/clock.h"

namespace {

TEST(ScheduleTime, AddsIntervalsInHoursAndMinutesAcrossMidnight) {
    struct Case {
        // 9.5 is 9:50, not half past nine, so 9.5 plus 0.15 is 9:50 plus 15 minutes, 10:05,
        // written 10.05. An interval's minutes may exceed 59: 0.9 is ninety minutes.
        double time, interval, expected;
        bool passedBefore, passedAfter;
    };
    const Case cases[] = {
        {9.5, 0.15, 10.05, false, false},
        {23.5, 0.2, 0.1, false, true},
        {10.5, 2, 12.5, false, false},
        {9.05, 1.3, 10.35, false, false},
        {9.05, 1.3, 10.35, true, true},   // a True flag is never cleared
        {10.5, 0.9, 12.2, false, false},  // ninety minutes
        {23.0, 1.0, 0.0, false, true},    // exactly midnight counts as passed
        {22.0, 2.0, 0.0, false, true},
        {23.59, 0.01, 0.0, false, true},
        {float(9.3), float(0.3), 10.0, false, false},  // single-precision noise
    };
    for (const Case& c : cases) {
        double time = c.time;
        double interval = c.interval;
        // Handed over by reference and set when the sum reaches midnight, so each case needs a
        // variable of its own.
        bool passed = c.passedBefore;
        EXPECT_DOUBLE_EQ(AddTimeInterval(time, interval, passed), c.expected)
            << c.time << " + " << c.interval;
        EXPECT_EQ(passed, c.passedAfter) << c.time << " + " << c.interval;
    }
}

TEST(ScheduleTime, ValidatesTypedTimesAndTrimsThem) {
    QString padded = QStringLiteral("  9.30 ");
    EXPECT_TRUE(IsValidTime(padded));
    EXPECT_EQ(padded, QStringLiteral("9.30"));
    for (const char* good : {"9.5", "23.59", "0", "00.00", "7"}) {
        QString text = QString::fromLatin1(good);
        EXPECT_TRUE(IsValidTime(text)) << good;
    }
    // Hours stop at 23 and minutes at 59, with at most two digits each and a single point between
    // them.
    for (const char* bad :
         {"24", "24.00", "9.60", "9.123", "123.1", "", "  ", "nove", "9:30", "-1", "9.3.0"}) {
        QString text = QString::fromLatin1(bad);
        EXPECT_FALSE(IsValidTime(text)) << bad;
    }
}

TEST(ScheduleTime, CurrentTimeIsOnA24HourClockWithTwoMinuteDigits) {
    struct Case {
        int hour, minute;
        const char* expected;
    };
    for (const Case& c :
         {Case{15, 5, "15.05"}, Case{12, 30, "12.30"}, Case{0, 30, "0.30"}, Case{9, 5, "9.05"}}) {
        // The 42 seconds must not round the minute up: 15:05:42 is still 15.05.
        platform::clock::setNowForTesting(
            QDateTime(QDate(2024, 3, 1), QTime(c.hour, c.minute, 42)));
        EXPECT_EQ(GetCurrentTimeHHMM(1), QString::fromLatin1(c.expected));
    }
    // The fixed time is shared by the whole process and would otherwise reach the tests that run
    // next.
    platform::clock::setNowForTesting(std::nullopt);
}

TEST(ScheduleTime, TimesGoIntoTextWithAPointWhateverTheLocale) {
    // The tests run under the Italian locale, whose decimal separator is a comma.
    EXPECT_EQ(hhmmText(9.3), QStringLiteral("9.3"));
    EXPECT_EQ(hhmmText(12.12), QStringLiteral("12.12"));
    EXPECT_EQ(hhmmText(0.0), QStringLiteral("0"));
    // In single precision 10.05 is really about 10.0500002; the text must not show those extra
    // digits.
    EXPECT_EQ(hhmmText(float(10.05)), QStringLiteral("10.05"));
}

}  // namespace
