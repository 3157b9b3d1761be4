/*
 * Holds the short ways of reading numbers and of reading and writing dates to the results of the
 * general conversions. The number test writes values to a small file, reads them back through a
 * schema section and the table reader, and compares them with Qt's conversion of the same text or
 * with fixed results. The date tests call the pattern functions directly, comparing them with Qt's
 * formatter and with the layer's general pattern parser.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <utility>

#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table.h"
#include "platform/jet/text_table_dates.h"
#include "tests/support/scratch.h"

using namespace platform::jet;

namespace {

// Reads one column of the given type from a file holding one value per line.
QList<QVariant> readColumn(const QString& type, QChar decimalSymbol, const QList<QByteArray>& lines,
                           QString* error) {
    const QString path = scratchPath(QStringLiteral("forms.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QByteArray& line : lines) {
        // The value stands second, after a constant quoted text, so it is item 1 of the row read
        // back; blanks around it, as in " 12 ", are written unchanged.
        file.write("\"x\"\t" + line + "\r\n");
    }
    file.close();
    const QString ini = QStringLiteral(
                            "[forms.txt]\nFormat=TabDelimited\nDecimalSymbol=%1\n"
                            "Col1=a Text\nCol2=v %2\n")
                            .arg(decimalSymbol)
                            .arg(type);
    const auto schema = parseSchemaSection(ini, QStringLiteral("forms.txt"), error);
    EXPECT_TRUE(schema) << error->toStdString();
    TextTableReader reader(*schema, path);
    QList<QVariant> values;
    if (!reader.open(error)) {
        return values;
    }
    QList<QVariant> row;
    // next returns false at the end of the file and at a failed value alike. The values read so
    // far are returned either way, so the caller has to look at error.
    while (reader.next(row, error)) {
        values.append(row.value(1));
    }
    return values;
}

}  // namespace

// Plain numbers are read straight from their bytes, every other form by the general
// conversion: either way a number reads as the general conversion of its trimmed text.
TEST(TextTableNumbers, ReadEveryFormAsTheGeneralConversionDoes) {
    // The long values lie near the limit of 64 bits: 18 and 19 digits that still fit, and
    // -9223372036854775808, the smallest number that does. Its digits without the sign would not
    // fit.
    const QList<QByteArray> whole = {"42",
                                     "-7",
                                     "007",
                                     "-0",
                                     "123456789012345678",
                                     "1234567890123456789",
                                     " 12 ",
                                     "+5",
                                     "-9223372036854775808"};
    QString error;
    const QList<QVariant> longs = readColumn(QStringLiteral("Long"), u'.', whole, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(longs.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(whole[i].toStdString());
        // The type is checked too, because toLongLong would also convert a text or a double
        // without complaint.
        EXPECT_EQ(longs[i].typeId(), QMetaType::LongLong);
        EXPECT_EQ(longs[i].toLongLong(), QString::fromLatin1(whole[i]).trimmed().toLongLong());
    }

    // 0.30000000000000004 is the double next after 0.3, so a reader that rounds differently in the
    // last place is caught.
    const QList<QByteArray> decimals = {
        "1.5", "-2.25", "0.1",  "3", "-0.0", "0.30000000000000004", "123456789.123456789",
        "1e3", " 4.5",  "+1.5", ".5"};
    const QList<QVariant> doubles = readColumn(QStringLiteral("Double"), u'.', decimals, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(doubles.size(), decimals.size());
    for (qsizetype i = 0; i < decimals.size(); ++i) {
        SCOPED_TRACE(decimals[i].toStdString());
        EXPECT_EQ(doubles[i].typeId(), QMetaType::Double);
        const double expected = QString::fromLatin1(decimals[i]).trimmed().toDouble();
        EXPECT_EQ(doubles[i].toDouble(), expected);
        // -0.0 equals 0.0 in a comparison, so only the sign bit shows whether the minus was kept.
        EXPECT_EQ(std::signbit(doubles[i].toDouble()), std::signbit(expected));
    }

    // A decimal comma; the point then groups thousands, and stands nowhere else.
    const QList<QVariant> commas =
        readColumn(QStringLiteral("Currency"), u',', {"1,5", "-0,25", "7", "1.250"}, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(commas, (QList<QVariant>{1.5, -0.25, 7.0, 1250.0}));
    for (const QByteArray& bad : {QByteArray("1,5,0"), QByteArray("2.5")}) {
        readColumn(QStringLiteral("Currency"), u',', {bad}, &error);
        EXPECT_FALSE(error.isEmpty()) << bad.toStdString();
    }

    // Whatever does not fit stays an error, fast path or not.
    for (const QByteArray& bad : {QByteArray("1.5"), QByteArray("12a"), QByteArray("-")}) {
        readColumn(QStringLiteral("Long"), u'.', {bad}, &error);
        EXPECT_FALSE(error.isEmpty()) << bad.toStdString();
    }
}

// Dates are written digit by digit; the result is the formatter's, every year included.
TEST(DatePatterns, WriteTheSameTextAsTheGeneralFormatter) {
    // Index 2 carries local time and the other valid values UTC; the text shows a value's own
    // digits with no zone. Years below 1000 test the padding, the negative year the sign, and the
    // last value is invalid, for which Qt's formatter gives an empty text.
    const QList<QDateTime> values = {
        QDateTime(QDate(2005, 3, 7), QTime(9, 5, 4), Qt::UTC),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(999, 1, 2), QTime(3, 4, 5), Qt::UTC),
        QDateTime(QDate(1000, 1, 1), QTime(0, 0, 1), Qt::UTC),
        QDateTime(QDate(-44, 3, 15), QTime(12, 0), Qt::UTC),
        QDateTime(),
    };
    for (const QDateTime& value : values) {
        SCOPED_TRACE(value.toString(Qt::ISODate).toStdString());
        // In Qt's pattern MM is the month and mm the minute; in the layer's pattern further down
        // mm is the month and nn the minute.
        EXPECT_EQ(storedDateText(value), value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    const std::pair<QDateTime, const char*> patterned[] = {
        {values[0], "07/03/2005 09:05:04"},
        {values[2], "31/12/9999 23:59:59"},
        {values[3], "02/01/0999 03:04:05"},
    };
    for (const auto& [value, text] : patterned) {
        EXPECT_EQ(formatDatePattern(value, QStringLiteral("dd/mm/yyyy hh:nn:ss")),
                  QString::fromLatin1(text));
    }
}

// Text exactly in the stored form takes the short way, and reads as the general parser
// reads it; everything else is left to the parser.
TEST(DatePatterns, OnlyTheExactStoredFormTakesTheShortWay) {
    // Year 1000 is accepted and 0999 is not, although both have four digits. Also refused are a
    // day missing from the calendar (29 February 2023), hour 24, single digits, a T between date
    // and time, and a blank at the end.
    const std::pair<const char*, bool> cases[] = {
        {"2005-03-07 09:05:04", true},   {"2024-02-29 23:59:59", true},
        {"1000-01-01 00:00:00", true},   {"2023-02-29 10:00:00", false},
        {"0999-01-02 03:04:05", false},  {"2005-3-7 9:5:4", false},
        {"2005-03-07T09:05:04", false},  {"2005-03-07 24:00:00", false},
        {"2005-03-07 09:05:04 ", false}, {"2005-03-07", false},
        {"2005/03/07 09:05:04", false},  {"2005-03-07 09:05:6x", false},
    };
    for (const auto& [text, stored] : cases) {
        SCOPED_TRACE(text);
        const auto parts = storedDateParts(QString::fromLatin1(text));
        EXPECT_EQ(parts.has_value(), stored);
        EXPECT_EQ(storedDateParts(QByteArrayView(text)).has_value(), stored);
        if (parts) {
            const auto parsed =
                parseDatePattern(QString::fromLatin1(text), QStringLiteral("yyyy-mm-dd hh:nn:ss"));
            ASSERT_TRUE(parsed);
            // Both sides are rebuilt in UTC from date and time alone, so the comparison does not
            // depend on the time zone that parsed carries.
            EXPECT_EQ(QDateTime(QDate(parts->year, parts->month, parts->day),
                                QTime(parts->hour, parts->minute, parts->second), Qt::UTC),
                      QDateTime(parsed->date(), parsed->time(), Qt::UTC));
            EXPECT_EQ(storedDateText(*parsed), QString::fromLatin1(text));
        }
    }
}
