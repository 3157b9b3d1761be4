/*
 * Tests the text file that hands new web orders to the ERP. WriteTxtWithOrders reads the Sync_
 * tables, writes an order line followed by its detail lines, and names the file after the current
 * time. The clock is therefore fixed in SetUp and released in TearDown. The details table is
 * created by the tests themselves, so that one of them can run without it. OrderFileValue, which
 * turns a value into file text, is also tested alone.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "corvane/ecommerce/web_orders_export.h"
#include "platform/ado/ado_types.h"
#include "platform/clock/clock.h"
#include "platform/codec/cp1252.h"
#include "tests/ecommerce/ecommerce_fixture.h"
#include "tests/support/scoped_time_zone.h"

namespace {

class WebOrdersFile : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        // Gives the file name WebOrd_13_12_2026__10_05_09.txt, which the tests can then state in
        // full.
        platform::clock::setNowForTesting(QDateTime(QDate(2026, 12, 13), QTime(10, 5, 9)));
        folder_ = scratchPath(QStringLiteral("TxtWebOrd"));
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        // Some inserts below give values without column names, so the order of these 18 columns
        // must not change without changing them too.
        exec(
            {"create table [Sync_tbl_orders_heads] (SyncDove text(3) not null, SyncStatus text(1) "
             "not null, "
             "ordernumber long, order_datetime datetime, anno long, serie text(2), tipork text(2), "
             "agent_code "
             "text(20), code_payment text(20), completed short, cust_code text(20), data_cons "
             "datetime, note memo, "
             "payc_discount double, payc_expenses double, payc_percexpenses double, price_list "
             "long, Validate short)"});
    }
    void TearDown() override {
        platform::clock::setNowForTesting(std::nullopt);
        ConfigurationTest::TearDown();
    }
    // Called by each test when it needs the table; before that call, the orders' rows cannot be
    // read.
    void makeRows() {
        exec(
            {"create table [Sync_tbl_orders_details] (SyncDove text(3) not null, SyncStatus "
             "text(1) not null, "
             "ordernumber long, riga long, anno long, serie text(2), tipork text(2), code "
             "text(30), price double, "
             "quantity double, completed short, discount1 double, discount2 double, discount3 "
             "double, discount4 "
             "double, discount5 double, flag_appr short, flag2_int long, qty_approved double, "
             "qty_evasa double, "
             "unit text(10))"});
    }
    QStringList files() { return QDir(folder_).entryList(QDir::Files); }

    QString folder_;
};

TEST_F(WebOrdersFile, HoldsEachNewWebOrderWithItsRowsNullsEmptyAndNoStrayBreaks) {
    makeRows();
    // Orders 5001 and 5002 are new web orders ('Rem' with status 'A'). Order 4000 has status 'S'
    // and 4001 comes from 'Loc', so neither may appear in the file. The note of 5001 holds a tab
    // and a line break, which would split the record if written as they are.
    exec(
        {"insert into Sync_tbl_orders_heads values ('Rem', 'A', 5001, '2026-12-10 10:30:00', 2026, "
         "'A', 'R', "
         "'AG1', 'RB30', 0, 'C0001', '2026-12-15 00:00:00', 'Citofono \"Àngelo\"\tscala "
         "B\r\nforged', 5, 7.5, 0, "
         "1, 1)",
         "insert into Sync_tbl_orders_heads values ('Rem', 'A', 5002, NULL, NULL, NULL, NULL, "
         "NULL, NULL, NULL, "
         "'C0002', NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
         "insert into Sync_tbl_orders_heads values ('Rem', 'S', 4000, NULL, NULL, NULL, NULL, "
         "NULL, NULL, NULL, "
         "'old', NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
         "insert into Sync_tbl_orders_heads values ('Loc', 'A', 4001, NULL, NULL, NULL, NULL, "
         "NULL, NULL, NULL, "
         "'mine', NULL, NULL, NULL, NULL, NULL, NULL, NULL)"});
    for (int riga = 1; riga <= 3; ++riga) {
        exec({QStringLiteral(
                  "insert into Sync_tbl_orders_details values ('Rem', 'A', 5001, %1, 2026, 'A', "
                  "'R', "
                  "'ESP-%1', 18.5, 2.25, 0, 10, NULL, NULL, NULL, NULL, 1, 0, 2, 0, 'kg')")
                  .arg(riga)});
    }
    QString error;
    ASSERT_TRUE(WriteTxtWithOrders(folder_, error)) << error.toStdString();
    EXPECT_EQ(error, "");
    ASSERT_EQ(files(), QStringList{"WebOrd_13_12_2026__10_05_09.txt"});
    QFile file(folder_ + "/WebOrd_13_12_2026__10_05_09.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains(platform::toAnsi("Àngelo"))) << "the ERP reads Windows-1252";
    const QStringList lines = platform::fromAnsi(bytes).split(QStringLiteral("\r\n"));
    // The detail line doesn't follow the table's column order: the year comes before the row
    // number, and the order number is repeated after the two flags. The four empty discounts are
    // NULL in the table.
    const QString row =
        "5001\t2026\t%1\tA\tR\tESP-%1\t18,5\t2,25\t0\t10\t\t\t\t\t1\t0\t5001\t2\t0\tkg\t";
    // An order line has 16 fields, the table's columns without SyncDove and SyncStatus, with a tab
    // after each field, the last included. In the note the tab becomes one space and CR LF two.
    // The delivery date at midnight is written without a time. Order 5002 keeps its empty fields,
    // so C0002 is still the ninth, and the final empty string comes from the last line break.
    EXPECT_EQ(lines, (QStringList{
                         "5001\t10/12/2026 10:30:00\t2026\tA\tR\tAG1\tRB30\t0\tC0001\t15/12/2026\t"
                         "Citofono \"Àngelo\" scala B  forged\t5\t7,5\t0\t1\t1\t",
                         row.arg(1), row.arg(2), row.arg(3),
                         "5002\t\t\t\t\t\t\t\tC0002\t\t\t\t\t\t\t\t", ""}));
}

TEST_F(WebOrdersFile, IsWrittenOnlyForNewOrdersWhoseRowsCanBeRead) {
    QString error;
    // No rows table: orders whose rows cannot be read are not handed over as empty orders.
    exec(
        {"insert into Sync_tbl_orders_heads (SyncDove, SyncStatus, ordernumber) values ('Rem', "
         "'A', 7)"});
    EXPECT_FALSE(WriteTxtWithOrders(folder_, error));
    EXPECT_TRUE(error.startsWith("Corvane - WriteTxtWithOrders \r\n")) << error.toStdString();
    EXPECT_EQ(ui.styles, QList<int>{16});
    // The failure must not leave a partly written file in the folder.
    EXPECT_TRUE(files().isEmpty());

    makeRows();
    // The order is no longer new, so the call succeeds with nothing to write, even though the same
    // order made it fail above.
    exec({"update Sync_tbl_orders_heads set SyncStatus = 'S'"});
    // Emptied so that the check below doesn't see the text of the first call.
    error.clear();
    EXPECT_TRUE(WriteTxtWithOrders(folder_, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(files().isEmpty()) << "no new order, no file";
}

TEST_F(WebOrdersFile, WritesWebDatesAsTheyStandInEveryTimeZone) {
    makeRows();
    // Times that each zone's clock change skips, and an hour it passes twice.
    exec(
        {"insert into Sync_tbl_orders_heads (SyncDove, SyncStatus, ordernumber, "
         "order_datetime, data_cons) values ('Rem', 'A', 1, '2024-03-31 02:30:00', "
         "'2024-09-08 00:00:00')",
         "insert into Sync_tbl_orders_heads (SyncDove, SyncStatus, ordernumber, "
         "order_datetime, data_cons) values ('Rem', 'A', 2, '2024-10-27 02:30:00', "
         "'2024-03-31 00:00:00')"});
    // Rome skips 02:30 on 31 March 2024 and passes 02:30 on 27 October twice; Santiago skips
    // midnight on 8 September. Converting such a value through local time could move it by an hour
    // or to another day, so the same text is expected in both zones.
    for (const char* zone : {"Europe/Rome", "America/Santiago"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone scoped(zone);
        // The fixed clock gives both rounds the same file name, so the folder is emptied to be
        // sure that the file read belongs to this zone.
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        QString error;
        ASSERT_TRUE(WriteTxtWithOrders(folder_, error)) << error.toStdString();
        QFile file(folder_ + "/WebOrd_13_12_2026__10_05_09.txt");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = platform::fromAnsi(file.readAll()).split(QStringLiteral("\r\n"));
        // Two orders without rows, and the empty string after the last line break.
        ASSERT_EQ(lines.size(), 3);
        // Fields 0 to 9 run from the order number to the delivery date; the seven between the two
        // dates are NULL.
        EXPECT_EQ(lines[0].section(u'\t', 0, 9),
                  "1\t31/03/2024 02:30:00\t\t\t\t\t\t\t\t08/09/2024");
        EXPECT_EQ(lines[1].section(u'\t', 0, 9),
                  "2\t27/10/2024 02:30:00\t\t\t\t\t\t\t\t31/03/2024");
    }
}

// Doubles are written with a decimal comma, at most 15 significant digits, no exponent and no
// thousands separator. So 0.1 + 0.2 gives "0,3", and 123456789012345678 is rounded to
// 123456789012346 followed by three zeros.
TEST(WebOrdersFileValue, WritesEveryNumberInPlainRegionalDecimals) {
    const struct {
        double number;
        const char* text;
    } cases[] = {
        {0, "0"},
        {2.75, "2,75"},
        {-2, "-2"},
        {1e6, "1000000"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {1e15, "1000000000000000"},
        {-1.5e15, "-1500000000000000"},
        {123456789012345678.0, "123456789012346000"},
        {2.5e20, "250000000000000000000"},
        {1e-4, "0,0001"},
        {1e-6, "0,000001"},
        {-1.25e-7, "-0,000000125"},
        {99999999999999.9, "99999999999999,9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrderFileValue(c.number, platform::ado::adDouble), c.text) << c.text;
    }
    // Big integers keep all their digits. Rounded to 15 digits like a double, the 19 digits of the
    // second value would be lost in part.
    EXPECT_EQ(OrderFileValue(qlonglong(1000000000000000000), platform::ado::adBigInt),
              "1000000000000000000");
    EXPECT_EQ(OrderFileValue(qlonglong(-1234567890123456789), platform::ado::adBigInt),
              "-1234567890123456789");
}

}  // namespace
