/*
 * Checks what the locale layer reports about a named locale and what changes once one is made the
 * process's own. The first test only reads conventions. The second changes the environment, the C
 * library's locale and Qt's default locale, which the whole process shares, so it has to put the
 * Italian one back at its end.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <clocale>
#include <cstdlib>

#include "platform/locale/locale.h"

namespace {

using platform::locale::conventionsOf;
using platform::locale::useProcessLocale;

TEST(ProgramLocale, ConventionsOfAnInstalledLocale) {
    struct Case {
        const char* name;
        const char* decimal;
        const char* grouping;
        const char* monetaryDecimal;
        const char* monetaryGrouping;
        int currencyDecimals;
        const char* date;
    };
    const Case cases[] = {
        {"it_IT.UTF-8", ",", ".", ",", ".", 2, "%d/%m/%Y"},
        {"en_US.UTF-8", ".", ",", ".", ",", 2, "%m/%d/%Y"},
        {"C.UTF-8", ".", "", "", "", 0, "%m/%d/%y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto conventions = conventionsOf(c.name);
        // The lines below dereference the optional, so an uninstalled locale ends the test here,
        // and the locales after it in the table go unchecked.
        ASSERT_TRUE(conventions.has_value());
        EXPECT_EQ(conventions->decimalPoint, QString::fromUtf8(c.decimal));
        EXPECT_EQ(conventions->thousandsSeparator, QString::fromUtf8(c.grouping));
        EXPECT_EQ(conventions->monetaryDecimalPoint, QString::fromUtf8(c.monetaryDecimal));
        EXPECT_EQ(conventions->monetaryThousandsSeparator, QString::fromUtf8(c.monetaryGrouping));
        EXPECT_EQ(conventions->currencyDecimals, c.currencyDecimals);
        EXPECT_EQ(conventions->shortDateFormat, QString::fromUtf8(c.date));
    }
    EXPECT_FALSE(conventionsOf("xx_XX.UTF-8").has_value());
    EXPECT_FALSE(conventionsOf("").has_value());
}

TEST(ProgramLocale, BecomesTheLocaleOfTheWholeProcess) {
    ASSERT_TRUE(useProcessLocale("it_IT.UTF-8"));
    EXPECT_STREQ(std::getenv("LC_ALL"), "it_IT.UTF-8");
    // A null locale name makes setlocale a query: it returns the current name and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "it_IT.UTF-8");
    EXPECT_EQ(QLocale().name(), QStringLiteral("it_IT"));
    EXPECT_EQ(QLocale().toString(12.5, 'f', 2), QStringLiteral("12,50"));

    // A locale that is not installed: still a UTF-8 process, and the caller learns of it.
    EXPECT_FALSE(useProcessLocale("xx_XX.UTF-8"));
    // The failed call does not leave the Italian settings of the step above in place: it moves the
    // process to C.UTF-8.
    EXPECT_STREQ(std::getenv("LC_ALL"), "C.UTF-8");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");

    // The tests run under the Italian locale: leave it so.
    ASSERT_TRUE(useProcessLocale("it_IT.UTF-8"));
}

}  // namespace
