/*
 * Sends the same rows twice to a MariaDB server, as arrays through ArrayCommand and singly through
 * BoundCommand, into two tables of one layout, and lets the server compare them. Batches()
 * supplies both the rows sent and the result expected, so its two calls must agree. A second test
 * checks how a refused row affects its statement and the rows that follow within one transaction.
 * With a source that is not MariaDB, the first test returns at once and the second checks that
 * ArrayCommand declares itself unavailable. Both commands work on the fixture's single connection.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <limits>

#include <QSqlQuery>
#include <QSqlRecord>
#include "platform/ado/array_command.h"
#include "platform/ado/bound_command.h"
#include "tests/odbc/odbc_sources.h"

#include "tests/support/qt_printing.h"

// Rows sent as arrays of values arrive exactly as the same rows sent one statement each:
// every kind of value a transfer carries, its limits, Nulls among values and whole columns
// of Nulls.
namespace platform::ado {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace that
// holds ArrayCommand; in the unnamed namespace below it would not be picked up for failure
// messages.
void PrintTo(ArrayCommand::Outcome outcome, std::ostream* os) {
    // The enumerator's value is the index, so the names must stand in the order of the enum, with
    // one for each value.
    const char* names[] = {"Done", "Refused", "Unsuited"};
    *os << names[static_cast<int>(outcome)];
}
}  // namespace platform::ado

namespace {

using namespace platform::ado;
using Outcome = ArrayCommand::Outcome;

// Thirteen columns, in the order of the values in each row of Batches() and of the markers in the
// first test's INSERT. A new column needs a change in all three, and in the comparison lists. Only
// k refuses Null.
const char* const kKinds =
    "k int NOT NULL PRIMARY KEY, ti tinyint, si smallint, bi bigint, ui int unsigned, d double, "
    "dec30 decimal(30,10), dt datetime, dd date, vc varchar(60), tx text, bl blob, bo bit(1)";

// Takes ints so that a byte such as 255 can be written plainly; the cast keeps its bit pattern
// where char is signed.
QVariant Bytes(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int x : bytes) {
        b.append(static_cast<char>(x));
    }
    return b;
}

// Each batch a statement's rows, k first; the last ones cannot travel as arrays.
struct Batch {
    const char* name;
    std::vector<QVariantList> rows;
    // Rows of a batch that is not Done are left out of the expected result, though they are still
    // sent one by one.
    Outcome outcome = Outcome::Done;
};

// Keys must be unique and ascending across batches, because all rows share one table and the
// result is read in order of k. Some doubles are picked to show lost digits: 0.1 + 0.2 is
// 0.30000000000000004, which 15 digits would turn into 0.3. The long text has 8 characters in 18
// bytes of UTF-8, repeated 700 times: 12600 bytes, still within a text column.
std::vector<Batch> Batches() {
    const QVariant null;
    const QDateTime noon(QDate(2021, 6, 1), QTime(12, 0, 0));
    // Mixes both kinds of quote with a character that takes two UTF-16 units and four UTF-8 bytes.
    // The first test spells it again as an SQL literal with the single quote doubled, so the two
    // must change together.
    const QString accents = QStringLiteral("Caffè l'\"aroma\" àèìòù € 𝄞");
    return {
        {"limits",
         {{1, -128, -32768, std::numeric_limits<qint64>::min(), 0u, 1.0 / 3.0,
           QStringLiteral("12345678901234567890.1234567891"), noon, QDate(1, 1, 1), accents,
           QStringLiteral("nota ") + accents, Bytes({0, 1, 255, 39, 92}), true},
          {2, 127, 32767, std::numeric_limits<qint64>::max(), 4294967295u, 0.1 + 0.2,
           QStringLiteral("-0.0000000001"), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)),
           QDate(2024, 2, 29), QString(), QStringLiteral(""), Bytes({}), false},
          {3, 0, -1, -1, 1u, -std::nextafter(0.35, 1.0), QStringLiteral("0"),
           QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0)), QDate(2000, 1, 1), QStringLiteral("x"),
           QStringLiteral("'"), Bytes({0}), null}}},
        {"nulls among values",
         {{4, null, 5, null, 7u, null, QStringLiteral("1.5"), null, QDate(2020, 1, 2), null,
           QStringLiteral("b"), null, true},
          {5, -5, null, 6, null, 123456789.123456789, null, noon, null, QStringLiteral("À"), null,
           Bytes({7}), null}}},
        {"columns of nulls only",
         {{6, null, null, null, null, null, null, null, null, null, null, null, null}}},
        {"doubles written with exponents",
         {{7, 1, 1, 1, 1u, std::numeric_limits<double>::max(), null, null, null, null, null, null,
           false},
          {8, 1, 1, 1, 1u, M_PI * 1e-5, null, null, null, null, null, null, false}}},
        {"a double with an exponent among plain ones",
         {{9, 1, 1, 1, 1u, 0.5, null, null, null, null, null, null, false},
          {10, 1, 1, 1, 1u, 1e-300, null, null, null, null, null, null, false}},
         Outcome::Unsuited},
        {"a long text among short ones",
         {{11, 1, 1, 1, 1u, 1.0, null, null, null, null, QStringLiteral("breve"), null, true},
          {12, 1, 1, 1, 1u, 1.0, null, null, null, null, QStringLiteral("àèìòù€𝄞x").repeated(700),
           null, true}},
         Outcome::Unsuited},
    };
}

class RowArrays : public ::testing::TestWithParam<OdbcSource> {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can count on an open
    // connection.
    void SetUp() override {
        QString error;
        const QString connection =
            createSourceDatabase(GetParam(), QStringLiteral("arrays"), &error);
        ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
        ASSERT_TRUE(db_.Open(connection)) << db_.LastError().toStdString();
    }
    // A failed ASSERT leaves only this helper: the test is marked as failed, but its next line
    // still runs.
    void exec(const QString& sql) {
        ASSERT_TRUE(db_.Execute(sql)) << sql.toStdString() << ": " << db_.LastError().toStdString();
    }
    // Rows of a query as "a|b|c" lines.
    QStringList lines(const QString& sql) {
        // A Null and an empty text both come out as an empty field here, which is why the
        // comparison of values is left to the server. A query that fails yields an empty list.
        QStringList out;
        QSqlQuery query(db_.Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                values << query.value(i).toString();
            }
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    bool mariaDb() const { return GetParam().server == OdbcSource::Server::MariaDb; }

    Connection db_;
};

TEST_P(RowArrays, RowsSentAsArraysArriveAsRowsSentOneByOne) {
    if (!mariaDb()) {
        return;  // the other drivers' rows go the other way (below)
    }
    for (const char* table : {"by_row", "by_array"}) {
        exec(QStringLiteral("CREATE TABLE %1 (%2)")
                 .arg(QLatin1String(table), QLatin1String(kKinds)));
    }
    const QString insert =
        QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ArrayCommand arrays(db_.Database());
    ASSERT_TRUE(arrays.Available());
    BoundCommand command(db_.Database());
    for (const Batch& batch : Batches()) {
        SCOPED_TRACE(batch.name);
        EXPECT_EQ(arrays.Execute(insert.arg(QStringLiteral("by_array")), batch.rows), batch.outcome)
            << arrays.LastError().toStdString();
        // Rows go in singly whatever the array's outcome, so by_row ends with keys 1 to 12 and
        // by_array with 1 to 8.
        for (const QVariantList& row : batch.rows) {
            ASSERT_TRUE(command.Execute(insert.arg(QStringLiteral("by_row")), row))
                << command.LastError().toStdString();
        }
    }
    // Byte for byte and bit for bit: texts and binaries by their stored bytes, numbers and
    // dates compared by the server, Null only with Null.
    QStringList same;
    for (const char* c : {"ti", "si", "bi", "ui", "d", "dec30", "dt", "dd", "bo"}) {
        // arg() replaces both occurrences of %1. The <=> operator gives 1 or 0 and never Null, so
        // two Nulls count as equal.
        same << QStringLiteral("r.%1 <=> a.%1").arg(QLatin1String(c));
    }
    // A plain comparison of texts follows the collation, which may take different letters for
    // equal. HEX compares bytes, and still tells an empty value from Null.
    for (const char* c : {"vc", "tx", "bl"}) {
        same << QStringLiteral("HEX(r.%1) <=> HEX(a.%1)").arg(QLatin1String(c));
    }
    // The inner join drops keys 9 to 12, absent from by_array. Had an Unsuited batch stored a row
    // after all, its key would find its partner in by_row and show up as an extra line.
    const QString rows =
        QStringLiteral("SELECT r.k, %1 FROM by_row r JOIN by_array a ON a.k = r.k ORDER BY r.k")
            .arg(same.join(QStringLiteral(", ")));
    QStringList expected;
    for (const Batch& batch : Batches()) {
        for (const QVariantList& row : batch.rows) {
            if (batch.outcome == Outcome::Done) {
                // Twelve comparisons follow the key, so row 6 is expected as "6" and twelve times
                // "|1". A row lost from by_array shows as a missing line.
                expected << row[0].toString() + QStringLiteral("|1").repeated(same.size());
            }
        }
    }
    EXPECT_EQ(lines(rows), expected);
    // What the arrays carried is what was meant, not only the same as the other way.
    EXPECT_EQ(
        lines(QStringLiteral(
                  "SELECT CAST(ti AS CHAR), CAST(bi AS CHAR), d = 1e0 / 3e0, CAST(dec30 AS CHAR), "
                  "CAST(dt AS CHAR), vc = BINARY '%1' "
                  "FROM by_array WHERE k = 1")
                  .arg(QStringLiteral("Caffè l''\"aroma\" àèìòù € 𝄞"))),
        QStringList{QStringLiteral("-128|-9223372036854775808|1|12345678901234567890."
                                   "1234567891|2021-06-01 12:00:00|1")});
}

TEST_P(RowArrays, ARefusedRowRefusesTheStatementAndTheNextRowsStillGo) {
    if (!mariaDb()) {
        ArrayCommand arrays(db_.Database());
        EXPECT_FALSE(arrays.Available());
        // No table t has been created: the outcome must be Unsuited, not Refused.
        EXPECT_EQ(arrays.Execute(QStringLiteral("INSERT INTO t VALUES (?)"), {{1}}),
                  Outcome::Unsuited);
        return;
    }
    exec(QStringLiteral("CREATE TABLE c (k int NOT NULL PRIMARY KEY, n int CHECK (n >= 0))"));
    ArrayCommand arrays(db_.Database());
    const QString insert = QStringLiteral("INSERT INTO c VALUES (?, ?)");
    ASSERT_TRUE(db_.BeginTrans());
    exec(QStringLiteral("SAVEPOINT s"));
    // Only the middle row breaks the CHECK. The rollback to the savepoint then removes whatever
    // the statement may have stored of rows 1 and 3, while the transaction stays open.
    EXPECT_EQ(arrays.Execute(insert, {{1, 1}, {2, -2}, {3, 3}}), Outcome::Refused);
    EXPECT_FALSE(arrays.LastError().isEmpty());
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT s"));
    // Uses the same ArrayCommand and the same SQL again, to show that a refusal does not spoil
    // later calls.
    EXPECT_EQ(arrays.Execute(insert, {{4, 4}, {5, 5}}), Outcome::Done)
        << arrays.LastError().toStdString();
    EXPECT_EQ(arrays.Execute(insert, {{5, 6}}), Outcome::Refused);  // a key already there
    // A text the number column cannot take: MariaDB refuses the row with a warning-class
    // state ("Data truncated"), which its driver reports as a success, in an array as alone.
    BoundCommand command(db_.Database());
    // Starts clear of the keys above. Each round takes three: 10 and 11 for the array, 12 for the
    // single row, then 13 to 15 and so on.
    int key = 10;
    // Each text begins with digits, so a lenient conversion would store a number, such as 1 for
    // "1,5".
    for (const char* text : {"1,5", "10%", "3 pcs", "12abc"}) {
        SCOPED_TRACE(text);
        // The first row is acceptable by itself, so the refusal comes from the second. No
        // savepoint is used here, so the final query also requires that the good row was not kept.
        const std::vector<QVariantList> rows = {{key, QStringLiteral("7")},
                                                {key + 1, QLatin1String(text)}};
        EXPECT_EQ(arrays.Execute(insert, rows), Outcome::Refused);
        EXPECT_FALSE(command.Execute(insert, {key + 2, QLatin1String(text)}));
        EXPECT_TRUE(command.LastError().contains(QStringLiteral("Data truncated")))
            << command.LastError().toStdString();
        key += 3;
    }
    ASSERT_TRUE(db_.CommitTrans());
    // Key 5 still holds 5, not the 6 of the refused duplicate.
    EXPECT_EQ(lines(QStringLiteral("SELECT k, n FROM c ORDER BY k")),
              (QStringList{QStringLiteral("4|4"), QStringLiteral("5|5")}));
}

// The sources are picked by position in kSources. If neither were MariaDB, the first test would
// pass without comparing anything.
INSTANTIATE_TEST_SUITE_P(Drivers, RowArrays, ::testing::Values(kSources[0], kSources[3]),
                         [](const ::testing::TestParamInfo<OdbcSource>& info) {
                             // GoogleTest accepts only letters, digits and underscores in this
                             // name, and it must differ between the sources.
                             return std::string(info.param.name);
                         });

}  // namespace
