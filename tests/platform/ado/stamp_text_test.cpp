#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/ado/odbc_values.h"

using namespace platform::ado;

// A time stamp kept as text is written digit by digit: every year of four digits, every
// fraction of a second, as Qt's own format spells it, trailing zeros of the fraction dropped;
// a year of other digits as that format spells it.
TEST(StampText, IsTheStampAsQtsFormatSpellsIt) {
    const struct {
        QDate date;
        QTime time;
        const char* text;
    } cases[] = {
        {QDate(2024, 1, 2), QTime(3, 4, 5), "2024-01-02 03:04:05"},
        {QDate(2024, 1, 2), QTime(3, 4, 5, 120), "2024-01-02 03:04:05.12"},
        {QDate(1, 1, 1), QTime(0, 0, 0, 7), "0001-01-01 00:00:00.007"},
        {QDate(1899, 12, 30), QTime(23, 59, 59, 999), "1899-12-30 23:59:59.999"},
        {QDate(9999, 12, 31), QTime(12, 0), "9999-12-31 12:00:00"},
        {QDate(10000, 1, 1), QTime(1, 2, 3, 400), nullptr},
        {QDate(-5, 6, 7), QTime(8, 9, 10), nullptr},
    };
    for (const auto& c : cases) {
        const QDateTime when(c.date, c.time);
        SCOPED_TRACE(when.toString(Qt::ISODateWithMs).toStdString());
        const QString qtForm = withoutTrailingFractionZeros(
            when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QStringLiteral(".%1").arg(c.time.msec(), 3, 10, QLatin1Char('0')));
        const QString expected = c.text != nullptr ? QString::fromLatin1(c.text) : qtForm;
        EXPECT_EQ(dateTimeText(when), expected);
        EXPECT_EQ(qtForm, expected);
        char stamp[19];
        EXPECT_EQ(writeStampToTheSecond(c.date, c.time, 'T', stamp), c.text != nullptr);
    }
    EXPECT_EQ(dateTimeText(QDateTime()), QString());
}
