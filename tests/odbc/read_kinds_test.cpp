/*
 * Checks the types and values a Recordset gives for columns read over ODBC, mostly at the edges
 * where a sign, digits or a fraction could be lost. Each test gets a connection string from
 * createSourceDatabase, opens a Connection on it, creates and fills tables by SQL, then reads the
 * rows back and compares them with literals; the first test also compares two read paths with each
 * other. Servers are picked by position in kSources, so the order of that array matters here. A
 * failed setup step ends the test at an ASSERT, because later steps use its result.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstring>

#include "platform/ado/recordset.h"
#include "tests/odbc/odbc_sources.h"

// The values of every kind the recordset reads from the MariaDB driver's statement itself
// are those Qt's driver reads: a query with a binary column, which only Qt's driver reads,
// gives the same row.
namespace {

using namespace platform::ado;

// Gives the values of the first row for the key, in the order of the column list. Both arguments
// go into the SQL as plain text. A failed Open is only an EXPECT, so callers check the size of the
// list before they index it.
QList<QVariant> rowOf(Connection& source, const QString& columns, const QString& key) {
    Recordset row;
    EXPECT_TRUE(row.Open(QStringLiteral("SELECT %1 FROM r WHERE k = %2").arg(columns, key), source))
        << row.LastError().toStdString();
    QList<QVariant> values;
    // Eof is tested before the first Value, so a query without rows gives an empty list. The
    // cursor never moves, so the condition holds for every field or for none.
    for (int i = 0; !row.Eof() && i < row.FieldCount(); ++i) {
        values.append(row.Value(i));
    }
    return values;
}

// Copies the bytes because reading a double through an integer pointer is undefined behaviour in
// C++. Equal bits are stricter than ==, which takes 0.0 and -0.0 for the same number.
quint64 bitsOf(double number) {
    quint64 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

TEST(OdbcReadKinds, ValuesReadFromTheStatementAreThoseOfQtsDriver) {
    const OdbcSource& mariaDb = kSources[0];
    QString error;
    const QString connection = createSourceDatabase(mariaDb, QStringLiteral("kinds"), &error);
    ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
    Connection source;
    ASSERT_TRUE(source.Open(connection)) << source.LastError().toStdString();
    ASSERT_TRUE(source.Execute(QStringLiteral(
        "CREATE TABLE r (k int, i int, u int unsigned, b bigint, ub bigint unsigned, t tinyint, "
        "d date, tm time, dt datetime(3), de decimal(30,4), sd decimal(10,2), dbl double, "
        "txt varchar(50), bin varbinary(8))")))
        << source.LastError().toStdString();
    // Row 1 holds range ends such as 2^32 - 1 and 2^64 - 1, and a decimal of 21 significant
    // digits, more than a double can carry. The exponents in 1e0 / 3e0 make the division a double
    // one; 1 / 3 would be a decimal cut to a few places. Row 2 is Null in every column but the
    // key.
    ASSERT_TRUE(source.Execute(QStringLiteral(
        "INSERT INTO r VALUES (1, -2147483648, 4294967295, -9223372036854775807, "
        "18446744073709551615, 100, '1999-12-31', '23:59:58', '2021-06-01 10:00:00.123', "
        "12345678901234567.8901, -12.34, 1e0 / 3e0, 'Caffè àèìòù €', x'00FF10'), "
        "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)")))
        << source.LastError().toStdString();

    // The order must match expected[] below, and the checks after the loop count on it too: dt is
    // at index 7 and dbl at index 10.
    const QString columns = QStringLiteral("i, u, b, ub, t, d, tm, dt, de, sd, dbl, txt");
    struct Expected {
        const char* column;
        QString text;
    };
    const Expected expected[] = {
        {"i", "-2147483648"},
        {"u", "4294967295"},
        {"b", "-9223372036854775807"},
        {"ub", "18446744073709551615"},
        {"t", "100"},
        {"d", "1999-12-31"},
        {"tm", "23:59:58.000"},
        {"dt", "2021-06-01T10:00:00.123"},
        {"de", "12345678901234567.8901"},
        {"sd", "-12.34"},
        {"dbl", QString::number(1.0 / 3.0, 'g', 17)},
        {"txt", QStringLiteral("Caffè àèìòù €")},
    };
    const QList<QVariant> own = rowOf(source, columns, QStringLiteral("1"));
    // Adding bin is what moves the query to the other read path. It goes last so that the twelve
    // columns before it keep their indexes in both lists.
    const QList<QVariant> throughQt = rowOf(source, columns + QStringLiteral(", bin"), "1");
    // These must be fatal: the loop indexes both lists up to the size of expected.
    ASSERT_EQ(own.size(), std::size(expected));
    ASSERT_EQ(throughQt.size(), std::size(expected) + 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].column);
        const QVariant& value = own[static_cast<qsizetype>(i)];
        const QVariant& qt = throughQt[static_cast<qsizetype>(i)];
        // Text alone would not show a change of type: the number 100 and the string "100" print
        // alike.
        EXPECT_EQ(value.typeId(), qt.typeId());
        // Seventeen digits tell any two doubles apart: a third reads 0.33333333333333331, and a
        // neighbouring double would print differently.
        const QString text = value.typeId() == QMetaType::Double
                                 ? QString::number(value.toDouble(), 'g', 17)
                             : value.typeId() == QMetaType::QDateTime
                                 ? value.toDateTime().toString(Qt::ISODateWithMs)
                                 : value.toString();
        EXPECT_EQ(text, expected[i].text);
        EXPECT_EQ(value.toString(), qt.toString());
    }
    EXPECT_EQ(bitsOf(own[10].toDouble()), bitsOf(1.0 / 3.0));
    EXPECT_EQ(own[7].toDateTime(), throughQt[7].toDateTime());
    // The length is given because the first byte is zero; without it QByteArray would stop there
    // and be empty.
    EXPECT_EQ(throughQt.back().toByteArray(), QByteArray("\x00\xff\x10", 3));

    const QList<QVariant> nulls = rowOf(source, columns, QStringLiteral("2"));
    ASSERT_EQ(nulls.size(), std::size(expected));
    for (const QVariant& value : nulls) {
        EXPECT_TRUE(value.isNull()) << value.toString().toStdString();
        // Stricter than isNull: a QVariant can be null and still carry a type, which would make it
        // valid. A database Null must come back with no type at all.
        EXPECT_FALSE(value.isValid());
    }
}

// MariaDB's tinyint is signed; ODBC calls every tinyint unsigned, and Qt's driver reads it
// as an unsigned long. A negative value must come back as itself on both read paths.
TEST(OdbcReadKinds, ASignedTinyintKeepsItsSign) {
    const OdbcSource& mariaDb = kSources[0];
    QString error;
    const QString connection = createSourceDatabase(mariaDb, QStringLiteral("tiny"), &error);
    ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
    Connection source;
    ASSERT_TRUE(source.Open(connection)) << source.LastError().toStdString();
    ASSERT_TRUE(source.Execute(
        QStringLiteral("CREATE TABLE r (k int, t tinyint, ut tinyint unsigned, bin varbinary(8))")))
        << source.LastError().toStdString();
    ASSERT_TRUE(source.Execute(QStringLiteral(
        "INSERT INTO r VALUES (1, -128, 255, x'00'), (2, -1, 200, x'00'), (3, 127, 0, x'00')")))
        << source.LastError().toStdString();
    // As single bytes, -1 and 255 are both FF, so only the column's signedness tells them apart.
    // The rows cover both ends of the signed range and the top of the unsigned one.
    const struct {
        const char* key;
        int t;
        uint ut;
    } rows[] = {{"1", -128, 255}, {"2", -1, 200}, {"3", 127, 0}};
    // The second list differs only by the binary column, so the same expectations run on both read
    // paths.
    for (const QString& columns : {QStringLiteral("t, ut"), QStringLiteral("t, ut, bin")}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(columns.toStdString() + " row " + row.key);
            Recordset read;
            ASSERT_TRUE(read.Open(QStringLiteral("SELECT %1 FROM r WHERE k = %2")
                                      .arg(columns, QString::fromLatin1(row.key)),
                                  source))
                << read.LastError().toStdString();
            ASSERT_FALSE(read.Eof());
            EXPECT_EQ(read.Fields(0).Type(), adTinyInt);
            EXPECT_EQ(read.Fields(1).Type(), adUnsignedTinyInt);
            // Compared as 64-bit numbers so that a lost sign shows: -128 taken as a 32-bit
            // unsigned value would be 4294967168.
            EXPECT_EQ(read.Value(0).toLongLong(), row.t);
            EXPECT_EQ(read.Value(1).toLongLong(), row.ut);
        }
    }
}

// A time of day to the second is read as a time; one with a fraction of a second, beyond a day
// or below zero as its own text, never as another time or as Null.
TEST(OdbcReadKinds, ATimeIsReadAsATimeOfDayOrAsItsOwnText) {
    // The value decides the result, not the column's type: in a time(3) column 23:59:59.000 is a
    // QTime, while 23:59:59.999 is text although a QTime could hold it. 24:00:00 is the first
    // value past a QTime's range.
    const struct {
        const OdbcSource* source;
        const char* type;
        const char* value;
        QVariant expected;
    } cases[] = {
        {&kSources[0], "time", "13:45:00", QTime(13, 45)},
        {&kSources[0], "time(3)", "23:59:59.999", QStringLiteral("23:59:59.999")},
        {&kSources[0], "time(3)", "23:59:59.000", QTime(23, 59, 59)},
        {&kSources[0], "time", "838:59:59", QStringLiteral("838:59:59")},
        {&kSources[0], "time", "-838:59:59", QStringLiteral("-838:59:59")},
        {&kSources[0], "time", "24:00:00", QStringLiteral("24:00:00")},
        {&kSources[0], "time", "-00:00:01", QStringLiteral("-00:00:01")},
        {&kSources[2], "time", "00:00:00", QTime(0, 0)},
        {&kSources[2], "time", "24:00:00", QStringLiteral("24:00:00")},
        {&kSources[1], "time", "24:00:00", QStringLiteral("24:00:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source->name) + " " + c.type + " " + c.value);
        QString error;
        // Every case asks for the same database name and then creates table r without dropping it,
        // so this call must give a database that has no such table yet.
        const QString connection = createSourceDatabase(*c.source, QStringLiteral("times"), &error);
        ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
        Connection source;
        ASSERT_TRUE(source.Open(connection)) << source.LastError().toStdString();
        ASSERT_TRUE(source.Execute(
            QStringLiteral("CREATE TABLE r (k int, t %1)").arg(QLatin1String(c.type))));
        ASSERT_TRUE(source.Execute(
            QStringLiteral("INSERT INTO r VALUES (1, '%1')").arg(QLatin1String(c.value))))
            << source.LastError().toStdString();
        Recordset read;
        ASSERT_TRUE(read.Open(QStringLiteral("SELECT t FROM r"), source))
            << read.LastError().toStdString();
        ASSERT_FALSE(read.Eof());
        // In Qt 6 a QTime and a QString variant are never equal, so this checks the type as well
        // as the value.
        EXPECT_EQ(read.Value(0), c.expected);
    }
}

}  // namespace

// What a server holds is what the recordset reads, where a double, a QTime or a QDateTime
// would not hold it: MariaDB's float (whose text the driver writes with six digits), its
// time outside one day, fractions of a second finer than milliseconds, and the top half of
// a bigint unsigned.
TEST(OdbcReadKinds, FloatsTimesFractionsAndUnsignedBigintsAreReadAsTheServerHoldsThem) {
    struct Case {
        const char* type;
        // Goes into the INSERT as it stands, so times and dates bring their own quotes and numbers
        // have none.
        const char* literal;
        const char* read;  // the value read, as text (a double to 17 digits)
    };
    // The float literals fit a float's 24 bits exactly (99999.9921875 is 100000 - 1/128), so the
    // double read must print the same digits; six digits would give 100000. 9223372036854775808 is
    // 2^63, the first number a signed bigint cannot hold. For dates with times the separator shows
    // the type: T comes from formatting a QDateTime, a space from text, so .120000 is a QDateTime
    // and .123456 is text.
    const struct {
        const OdbcSource* source;
        std::vector<Case> cases;
    } servers[] = {
        {&kSources[0],
         {
             {"float", "99999.9921875", "99999.9921875"},
             {"float", "16777216", "16777216"},
             {"float", "1234567.875", "1234567.875"},
             {"time", "'838:59:59'", "838:59:59"},
             {"time", "'-838:59:59'", "-838:59:59"},
             {"time", "'24:00:00'", "24:00:00"},
             {"time", "'100:00:00'", "100:00:00"},
             {"time", "'-00:00:01'", "-00:00:01"},
             {"time", "'12:34:56'", "12:34:56.000"},  // a QTime, as before
             {"time(3)", "'12:34:56.789'", "12:34:56.789"},
             {"time(3)", "'12:34:56.000'", "12:34:56.000"},
             {"datetime(6)", "'2024-01-02 03:04:05.123456'", "2024-01-02 03:04:05.123456"},
             {"datetime(6)", "'2024-01-02 03:04:05.120000'", "2024-01-02T03:04:05.120"},
             {"bigint unsigned", "18446744073709551615", "18446744073709551615"},
             {"bigint unsigned", "9223372036854775808", "9223372036854775808"},
         }},
        {&kSources[2],
         {
             {"time(3)", "'12:34:56.789'", "12:34:56.789"},
             {"time", "'23:59:59.999999'", "23:59:59.999999"},
             {"timestamp(3)", "'2024-01-02 03:04:05.123'", "2024-01-02T03:04:05.123"},
             {"timestamp(6)", "'2024-01-02 03:04:05.123456'", "2024-01-02 03:04:05.123456"},
         }},
    };
    for (const auto& server : servers) {
        const OdbcSource& odbc = *server.source;
        SCOPED_TRACE(odbc.driver);
        QString error;
        const QString connection = createSourceDatabase(odbc, QStringLiteral("held"), &error);
        ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
        Connection source;
        ASSERT_TRUE(source.Open(connection)) << source.LastError().toStdString();
        // The cases of one server share a database, so each gets its own table: h1, h2 and so on.
        int key = 0;
        for (const Case& c : server.cases) {
            ++key;
            SCOPED_TRACE(std::string(c.type) + " " + c.literal);
            const QString table = QStringLiteral("h%1").arg(key);
            ASSERT_TRUE(source.Execute(QStringLiteral("CREATE TABLE %1 (v %2, t varchar(5))")
                                           .arg(table, QLatin1String(c.type))))
                << source.LastError().toStdString();
            ASSERT_TRUE(source.Execute(QStringLiteral("INSERT INTO %1 VALUES (%2, 'x')")
                                           .arg(table, QLatin1String(c.literal))))
                << source.LastError().toStdString();
            Recordset read;
            ASSERT_TRUE(read.Open(QStringLiteral("SELECT v, t FROM ") + table, source))
                << read.LastError().toStdString();
            ASSERT_FALSE(read.Eof());
            const QVariant value = read.Value(0);
            const QString text = value.typeId() == QMetaType::Double
                                     ? QString::number(value.toDouble(), 'g', 17)
                                 : value.typeId() == QMetaType::QDateTime
                                     ? value.toDateTime().toString(Qt::ISODateWithMs)
                                     : value.toString();
            EXPECT_EQ(text, QLatin1String(c.read));
            // Reads the column after v, to show that fetching v, in whichever form, leaves the
            // rest of the row readable.
            EXPECT_EQ(read.Value(1).toString(), QStringLiteral("x"));
        }
    }
}
