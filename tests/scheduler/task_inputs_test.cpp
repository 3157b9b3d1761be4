/*
 * Checks the rules for text typed into the boxes of a task. Each check takes the text by
 * reference, returns whether it is usable and rewrites accepted text in its final form. Intervals
 * and days beyond their limits are moved to the nearest limit, while an impossible time or week
 * count is refused. The day check also changes the month ticks handed to it.
 */
#include <gtest/gtest.h>

#include "corvane/scheduler/task_inputs.h"

namespace {

TEST(TaskInputs, TimeBoxesTakeACommaAsThePoint) {
    QString text = QStringLiteral("9,30");
    EXPECT_TRUE(checkTimeBox(text));
    EXPECT_EQ(text, QStringLiteral("9.30"));
    text = QStringLiteral("24,00");
    EXPECT_FALSE(checkTimeBox(text));
}

TEST(TaskInputs, IntervalsAreKeptBetweenFiveMinutesAndADay) {
    // 0.05 is five minutes, so 0 and -2 rise to it and 30 falls to 24; 1,5 is already in range and
    // only its comma changes.
    const std::pair<const char*, const char*> accepted[] = {{"0", "0.05"},    {"-2", "0.05"},
                                                            {"30", "24"},     {"1,5", "1.5"},
                                                            {"0.05", "0.05"}, {"24", "24"}};
    for (const auto& [typed, expected] : accepted) {
        QString text = QString::fromLatin1(typed);
        EXPECT_TRUE(checkIntervalBox(text)) << typed;
        EXPECT_EQ(text, QString::fromLatin1(expected)) << typed;
    }
    QString letter = QStringLiteral("a");
    EXPECT_FALSE(checkIntervalBox(letter));
}

TEST(TaskInputs, WeeksAreRoundedHalfToEven) {
    // The tests run under the Italian locale: the decimal comma.
    const std::pair<const char*, const char*> cases[] = {
        {"2,5", "2"}, {"3,5", "4"}, {"0", "0"}, {"07", "7"}};
    for (const auto& [typed, expected] : cases) {
        QString text = QString::fromLatin1(typed);
        EXPECT_TRUE(checkWeeksBox(text)) << typed;
        EXPECT_EQ(text, QString::fromLatin1(expected)) << typed;
    }
    // 99999 is refused here, whereas the day box turns the same text into 31. Refused text stays
    // as typed.
    for (const char* bad : {"abc", "", "99999"}) {
        QString text = QString::fromLatin1(bad);
        EXPECT_FALSE(checkWeeksBox(text)) << bad;
        EXPECT_EQ(text, QString::fromLatin1(bad));
    }
}

TEST(TaskInputs, TheDayClearsTheMonthsThatLackIt) {
    struct Case {
        const char* typed;
        const char* expected;
        std::array<bool, 5> kept;  // February, April, June, September, November
    };
    // The ticks follow the corrected day: 45 becomes 31 and clears all five short months, while 30
    // clears February alone. 29 keeps February whatever the year, since the check is given no
    // year.
    const Case cases[] = {
        {"45", "31", {false, false, false, false, false}},
        {"99999", "31", {false, false, false, false, false}},
        {"30", "30", {false, true, true, true, true}},
        {"29", "29", {true, true, true, true, true}},
        {"07", "7", {true, true, true, true, true}},
        {"0", "0", {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        std::array<bool, 12> months;
        months.fill(true);
        QString text = QString::fromLatin1(c.typed);
        ASSERT_TRUE(checkDayBox(text, months)) << c.typed;
        EXPECT_EQ(text, QString::fromLatin1(c.expected)) << c.typed;
        const int shortMonths[] = {2, 4, 6, 9, 11};
        for (int i = 0; i < 5; ++i) {
            // Months are numbered from 1 and the array from 0: February is months[1].
            EXPECT_EQ(months[shortMonths[i] - 1], c.kept[i])
                << c.typed << " month " << shortMonths[i];
        }
        // January, March and December have 31 days, so no accepted day may clear them.
        EXPECT_TRUE(months[0] && months[2] && months[11]) << c.typed;
    }
    std::array<bool, 12> months;
    months.fill(true);
    QString word = QStringLiteral("abc");
    EXPECT_FALSE(checkDayBox(word, months));
    EXPECT_EQ(word, QStringLiteral("abc"));
    // Refused text must leave the ticks alone; February is the first that a large day would clear.
    EXPECT_TRUE(months[1]);
}

}  // namespace
