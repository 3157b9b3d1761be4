/*
 * Checks the helpers that prepare pieces of SQL text: date literals, quoted text, commas inside
 * quotes, and blanks around equals signs. The larger tests run a table of inputs through one
 * helper and compare the exact result. The comma and equals helpers rewrite the string they are
 * given, so the tests build a new QString for each case before calling them. No test here opens a
 * database or uses a fixture.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariant>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/lookups.h"

namespace {

// Seconds are cut off, not rounded: 23:59:59 on 25 December stays 23:59 of that day and does not
// move to the next. Text may be year first or day first, so "5/3/2004 9:07" is 5 March. A value
// without a time gets midnight.
TEST(DateLiteral, WritesDatesToTheMinuteWithZeroSeconds) {
    const struct {
        QVariant value;
        const char* expected;
    } cases[] = {
        {QDateTime(QDate(2004, 3, 5), QTime(9, 7, 41)), "'2004-03-05 09:07:00'"},
        {QDateTime(QDate(2003, 12, 25), QTime(23, 59, 59)), "'2003-12-25 23:59:00'"},
        {QDate(2010, 1, 2), "'2010-01-02 00:00:00'"},
        {QStringLiteral("2004-03-05 09:07:41"), "'2004-03-05 09:07:00'"},
        {QStringLiteral("2004-03-05T14:30:00"), "'2004-03-05 14:30:00'"},
        {QStringLiteral("5/3/2004 9:07"), "'2004-03-05 09:07:00'"},
        {QStringLiteral("25/12/2003 14.05.33"), "'2003-12-25 14:05:00'"},
        {QStringLiteral("  2004-03-05  "), "'2004-03-05 00:00:00'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateToSQL(c.value).toStdString(), c.expected) << c.value.toString().toStdString();
    }
}

// The result is the bare word Null, without quotes, so it can stand in a statement as a value.
// Text shaped like a date is refused when the day does not exist, as 31/02/2004, and numbers are
// not taken as day counts.
TEST(DateLiteral, IsNullForWhatIsNoDate) {
    const QVariant cases[] = {
        QVariant(),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("domani")),
        QVariant(QStringLiteral("2004-13-45")),
        QVariant(QStringLiteral("31/02/2004")),
        QVariant(QDateTime()),
        QVariant(42),
        QVariant(3.5),
    };
    for (const QVariant& value : cases) {
        EXPECT_EQ(DateToSQL(value), QStringLiteral("Null")) << value.toString().toStdString();
    }
}

TEST(QuotedParts, CommasInsideQuotesAreProtectedOrTheQuotedTextDropped) {
    const struct {
        const char* text;
        const char* quote;
        bool protect;
        // Some literals are split after \xB4 because the next letter, such as b or c, is also a
        // hex digit and would be read as part of the escape.
        const char* expected;
    } cases[] = {
        {"a,'b,c',d", "'", true,
         "a,'b\xC3\xB4"
         "c',d"},
        {"a,'b,c',d", "'", false, "a,'',d"},
        {"'x,y','z,w',v", "'", true, "'x\xC3\xB4y','z\xC3\xB4w',v"},
        {"'x,y','z,w',v", "'", false, "'','',v"},
        {"a,'b,c", "'", true, "a,'b,c"},  // an unpaired quote stays as it is
        {"a,'b,c", "'", false, "a,'b,c"},
        {"f('a,b'),'c,d", "'", true,
         "f('a\xC3\xB4"
         "b'),'c,d"},
        {"x,\"p,q\",'r,s'", "\"", true, "x,\"p\xC3\xB4q\",'r,s'"},
        {"no quotes, at all", "'", true, "no quotes, at all"},
        {"'',''", "'", false, "'',''"},
        {"", "'", true, ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        QString quote = QString::fromUtf8(c.quote);
        // A protected comma becomes U+00F4, so a later split on commas leaves the quoted text
        // whole. Quotes pair from the left: in f('a,b'),'c,d the third one has no partner, so the
        // last comma stays. The result is true even when nothing changes.
        EXPECT_TRUE(RemoveApice(text, quote, c.protect));
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.text << " protect=" << c.protect;
    }
}

TEST(QuotedParts, AnEmptyQuoteWorksOnApostrophesAndIsHandedBack) {
    QString text = QStringLiteral("a,'b,c',d");
    QString quote;
    EXPECT_TRUE(ProtectCommasInQuotes(text, quote, true));
    EXPECT_EQ(quote, QStringLiteral("'"));
    EXPECT_EQ(text, QString::fromUtf8("a,'b\xC3\xB4"
                                      "c',d"));
}

TEST(QuotedParts, LongTextsAreHandledWhole) {
    // Column lists of tens of thousands of characters occur on wide tables.
    QString text = QStringLiteral("'") + QString(40000, u',') + QStringLiteral("',x");
    QString quote = QStringLiteral("'");
    EXPECT_TRUE(RemoveApice(text, quote, true));
    // The comma before the x lies outside the quotes, so it is not among the 40000 and must still
    // be a comma in the ending.
    EXPECT_EQ(text.count(QChar(0x00F4)), 40000);
    EXPECT_TRUE(text.endsWith(QStringLiteral("',x")));
}

// Only blanks that touch an equals sign go. Those before a semicolon or inside "Data source" stay,
// and so do tabs.
TEST(EqualsSigns, BlanksAroundEveryEqualsSignGo) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Provider  =   MSDASQL", "Provider=MSDASQL"},
        {"Provider = MSDASQL ; Data source = Sales", "Provider=MSDASQL ; Data source=Sales"},
        {"a =b= c ==  d", "a=b=c==d"},
        {"no equals sign here", "no equals sign here"},
        {"", ""},
        {"tab\t=\tkept", "tab\t=\tkept"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        CompactEquals(text);
        EXPECT_EQ(text.toStdString(), c.expected);
    }
}

TEST(SqlLiterals, SingleQuotesAreDoubled) {
    EXPECT_EQ(SqlText(QStringLiteral("Dell'Ufficio")), QStringLiteral("'Dell''Ufficio'"));
    // Two quotes double to four, and the enclosing pair makes six.
    EXPECT_EQ(SqlText(QStringLiteral("''")), QStringLiteral("''''''"));
    EXPECT_EQ(SqlText(QString()), QStringLiteral("''"));
}

}  // namespace
