/*
 * Runs the program unattended for the clients module twice and compares the ERP data with the
 * shop's tbl_customers. The first run must create the sync definition, the two ERP order tables
 * and the web rows. Between the runs the test marks one web row, changes one ERP customer and
 * deletes another, so the second run shows which rows it touched.
 */
#include <QSqlRecord>

#include "tests/ecommerce/site/module_site_fixture.h"

namespace {

class ClientsJob : public ModuleSiteTest {
  protected:
    ClientsJob() : ModuleSiteTest(QStringLiteral("ecom_clients")) {}
};

TEST_F(ClientsJob, FirstRunSetsTheModuleUpAndLaterRunsMoveOnlyChanges) {
    QString output;
    // Fatal on failure, since the checks below read what this run has created.
    ASSERT_EQ(runProgram({QStringLiteral("/clients/g")}, output), kExitOk) << output.toStdString();

    EXPECT_EQ(value("select COD_Fonte || '|' || GroupNr || '|' || WriteBack || '|' || TypeS from "
                    "PRG_Specifiche "
                    "where ID_Oggetto = 'tbl_customers'"),
              "Gestionale|clients|13|1");
    EXPECT_TRUE(erpHasTable(QStringLiteral("expWebOrders")));
    EXPECT_TRUE(erpHasTable(QStringLiteral("expWebOrdDetails")));
    EXPECT_EQ(
        web("select cust_code, name, city, email from tbl_customers order by cust_code"),
        (QStringList{QStringLiteral("C0001|Caffè dell'Àngelo S.r.l.|Forlì|info@angelo.it"),
                     QStringLiteral("C0002|L'Òrto di Nicolò|Cantù|<null>"),
                     QStringLiteral("C0003|Müller & Söhne GmbH|Bolzano|ordini@mueller.example")}));

    // The web application's own mark on a row the second run does not touch shows that the
    // run moved only what changed on the ERP side.
    web("update tbl_customers set SyncStatus = 'X' where cust_code = 'C0001'");
    erp(QStringLiteral("update anagra set an_citta = 'Cantù (CO)' where an_conto = 'C0002'"));
    erp(QStringLiteral("delete from anagra where an_conto = 'C0003'"));
    ASSERT_EQ(runProgram({QStringLiteral("/clients/g")}, output), kExitOk) << output.toStdString();
    EXPECT_EQ(value("select count(*) from PRG_Specifiche"), "1") << "no second sync";
    // Expected per customer: C0001 keeps the test's X, C0002 has its new city and the status S,
    // and C0003 no longer appears.
    EXPECT_EQ(web("select cust_code, city, SyncStatus from tbl_customers order by cust_code"),
              (QStringList{QStringLiteral("C0001|Forlì|X"), QStringLiteral("C0002|Cantù (CO)|S")}))
        << "the changed row moved, the deleted one went, the untouched one kept its mark";
}

}  // namespace
