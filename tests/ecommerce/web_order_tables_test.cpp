#include <gtest/gtest.h>

#include "corvane/ecommerce/web_order_tables.h"
#include "tests/ecommerce/ecommerce_fixture.h"

namespace {

using WebOrderTables = ECommerceTest;

TEST_F(WebOrderTables, AreCreatedOnceOnTheErpDatabaseWithTheirKeys) {
    ASSERT_TRUE(CreateWebOrdersTables(QStringLiteral("Gestionale")));
    // The Jet statements fit; the key refuses a second record of the same web order row.
    ASSERT_EQ(erpValue("insert into expWebOrders values ('R', 'A', 2026, 101, 5001)"), "<none>");
    // The same record again must be refused, which needs a unique key on the table.
    EXPECT_EQ(erpValue("insert into expWebOrders values ('R', 'A', 2026, 101, 5001)"), "<error>");
    ASSERT_EQ(erpValue("insert into expWebOrdDetails values ('R', 'A', 101, 2026, 1, 5001)"),
              "<none>");
    EXPECT_EQ(erpValue("insert into expWebOrdDetails values ('R', 'A', 101, 2026, 1, 5001)"),
              "<error>");

    // Another module's set-up on the same database leaves the tables and their rows alone.
    EXPECT_TRUE(CreateWebOrdersTables(QStringLiteral("Gestionale")));
    // Still the one record from above: a table created anew would hold 0.
    EXPECT_EQ(erpValue("select count(*) from expWebOrders"), "1");
    EXPECT_EQ(erpValue("select count(*) from expWebOrdDetails"), "1");
}

TEST_F(WebOrderTables, NeedAKnownSourceThatOpens) {
    // Three ways to name a source: one whose id holds an apostrophe and which points to the test's
    // ERP database, one that is registered but whose DSN cannot be opened, and one that has no
    // record in PRG_Fonti.
    exec(
        {"insert into PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa, IsGeneric) values "
         "('Ufficio dell''Anna', 'Business', '" +
             LocalConnectionString(erpPath_) + "', 0)",
         "insert into PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa, IsGeneric) values "
         "('Sparita', 'Business', 'Provider=MSDASQL;DSN=corvane_no_such_dsn', 0)"});
    struct Case {
        const char* source;
        bool created;
    };
    const Case cases[] = {{"Ufficio dell'Anna", true}, {"Sparita", false}, {"Nessuna", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CreateWebOrdersTables(QString::fromUtf8(c.source)), c.created) << c.source;
    }
    // A count of 0 also proves that the table exists, as a missing one would give "<error>".
    EXPECT_EQ(erpValue("select count(*) from expWebOrders"), "0")
        << "made for the source with the quote";
}

}  // namespace
