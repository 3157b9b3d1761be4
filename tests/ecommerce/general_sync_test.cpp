/*
 * Runs GeneralSync for single modules of a small model and checks what it asks, stores and
 * reports. A replacement for the source chooser records each request and answers as a cancelled
 * window, so the tests see both the question and the effect of a refusal. The results are read
 * from the configuration database, the ERP database, and the messages and log of the test's user
 * interface.
 */
#include <gtest/gtest.h>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/general_sync.h"
#include "corvane/ecommerce/source_chooser.h"
#include "tests/ecommerce/ecommerce_fixture.h"

namespace {

// Only the "orders" group has a table with its SQL; "clients" has a bare entry, and there is no
// "prices" group, which the last test relies on.
const QByteArray kModel = R"xml(<tables name="Negozio" model="database">
  <table name="tbl_orders_heads" grupname="orders">
    <create sql="CREATE TABLE [tbl_orders_heads] ([SyncStatus] text(1) NOT NULL, [ordernumber] long NOT NULL)"/>
    <createsync sql="CREATE TABLE [Sync_tbl_orders_heads] ([SyncDove] text(3) NOT NULL, [SyncStatus] text(1) NOT NULL, [ordernumber] long NOT NULL)"/>
    <select sql="SELECT [td_webord] AS [ordernumber] FROM [testord]"/>
    <primarykey columns="ordernumber"/>
  </table>
  <table name="tbl_customers" grupname="clients"/>
</tables>)xml";

class ModuleRun : public ECommerceTest {
  protected:
    void SetUp() override {
        ECommerceTest::SetUp();
        useModel(kModel);
        // Leaving source and group empty is the cancel. The mode is still set, so a test can prove
        // that it is not taken over from a cancelled window.
        SetSourceChooserForTesting([this](const SourceChoiceRequest& request) {
            requests.append(request);
            gstrSelectedSource.clear();
            gstrSelectedGroup.clear();
            gintOrderConfirmMode = answerMode;
        });
    }
    void TearDown() override {
        // The replacement holds a pointer to this fixture, so it must be taken out before the
        // fixture ends.
        SetSourceChooserForTesting({});
        gblnSilentMode = false;
        ECommerceTest::TearDown();
    }

    QList<SourceChoiceRequest> requests;
    int answerMode = kConfirmAll;
};

TEST_F(ModuleRun, FirstSetUpCancelledInTheChooserCreatesNothing) {
    EXPECT_FALSE(
        GeneralSync(QStringLiteral("orders"), QStringLiteral("&Ordini  ( 12-dic-2026 10:00 )")));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.first().orders);
    EXPECT_FALSE(requests.first().confirmOnly);
    // Only the tables of the requested group are offered; tbl_customers belongs to another one.
    EXPECT_EQ(requests.first().tables, QStringList{QStringLiteral("tbl_orders_heads")});
    EXPECT_EQ(value("select count(*) from PRG_Specifiche"), "0");
    // erpValue gives "<error>" when the query itself fails, which here shows that the table does
    // not exist; an empty table would give "0".
    EXPECT_EQ(erpValue("select count(*) from expWebOrders"), "<error>")
        << "no table on the ERP database";
}

TEST_F(ModuleRun, CancelOnTheOrdersConfirmationStoresNoNewMode) {
    // With this row the module counts as set up, so the first set-up is passed over. Its source
    // Gestionale and its WriteBack of 11 come back in the request as the source and as
    // kConfirmNotConfirmed.
    exec(
        {"insert into PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, WriteBack, IsTxtSync, "
         "TypeS, "
         "GroupNr) values ('tbl_orders_heads', 'Gestionale', 'select 1', 11, 0, 1, 'orders')"});
    // Differs from the stored mode on purpose: had the cancelled answer been saved, the 11 checked
    // at the end would have changed.
    answerMode = kImportAllWithoutConfirm;
    EXPECT_FALSE(GeneralSync(QStringLiteral("orders"), QString()));
    ASSERT_EQ(requests.size(), 1) << "only the confirmation";
    EXPECT_TRUE(requests.first().confirmOnly);
    EXPECT_EQ(requests.first().source, "Gestionale");
    EXPECT_EQ(requests.first().group, "Business");
    EXPECT_EQ(requests.first().mode, kConfirmNotConfirmed);
    EXPECT_EQ(value("select WriteBack from PRG_Specifiche"), "11");
}

TEST_F(ModuleRun, UnattendedFirstSetUpWithoutOneErpDatabaseSaysTheModuleIsNotSetUp) {
    gblnSilentMode = true;
    // A second source on the ERP database leaves two candidates, so there is no single one to take
    // without asking.
    gobjGruppi->Item(QStringLiteral("Business"))
        .FontiDati()
        .Crea(QStringLiteral("Gestionale2"), QStringLiteral("Business"),
              LocalConnectionString(erpPath_), {}, {}, false, {}, {}, {}, {}, {}, false);
    EXPECT_FALSE(GeneralSync(QStringLiteral("orders"), QString()));
    EXPECT_TRUE(requests.isEmpty()) << "nobody is there to answer a window";
    EXPECT_TRUE(ui.log.contains(QStringLiteral("\"orders\" is not set up")))
        << ui.log.toStdString();
    EXPECT_EQ(value("select count(*) from PRG_Specifiche"), "0");
}

TEST_F(ModuleRun, AModuleTheModelLacksIsReported) {
    EXPECT_FALSE(GeneralSync(QStringLiteral("prices"), QString()));
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Impossibile leggere i dati per Ebussines su WEB!")});
    EXPECT_TRUE(ui.log.contains(QStringLiteral("GeneralSync:Impossibile leggere")));
}

}  // namespace
