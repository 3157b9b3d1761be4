// A web-product sync of a table whose columns are SQLite's `text`, of no declared length, made
// in the wizard and run against the reference site: a value longer than its web column is
// never cut; its row is left out of the run and named in the log.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "corvane/zkeditor/zk_database_wizard.h"
#include "tests/zkeditor/site/zk_site_runs.h"

namespace {

class ZkLongTexts : public ZkSiteRuns {
  protected:
    ZkLongTexts() : ZkSiteRuns(QStringLiteral("zk_long_texts")) {}

    void SetUp() override {
        ZkSiteRuns::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Erp"));
        source_ = open(scratchPath(QStringLiteral("Erp.db")));
        exec(*source_, QStringLiteral("CREATE TABLE Iva (vat_code text PRIMARY KEY, description "
                                      "text, rate double)"));
        web("DELETE FROM tbl_iva");
    }
};

// The site's table holds vat_code in 10 characters and description in 100: a longer key or
// description leaves its row out, named with the column too long; a row the web has already
// keeps its web values while its source value is too long, and goes once it is put right.
TEST_F(ZkLongTexts, AValueLongerThanItsWebColumnLeavesItsRowOutNamed) {
    const QString longText = QString(120, QLatin1Char('d'));
    exec(*source_, QStringLiteral("INSERT INTO Iva VALUES ('V10', 'Ridotta', 10)"));
    exec(*source_, QStringLiteral("INSERT INTO Iva VALUES ('V22', '%1', 22)").arg(longText));
    exec(*source_, QStringLiteral("INSERT INTO Iva VALUES ('V4_TROPPO_LUNGO', 'Minima', 4)"));
    ASSERT_NO_FATAL_FAILURE(makeIvaSync(false));
    ui.log.clear();
    run(QStringLiteral("tbl_iva"));
    EXPECT_EQ(webRows("SELECT vat_code, description FROM tbl_iva ORDER BY 1"),
              QStringList{"V10|Ridotta"})
        << ui.log.toStdString();
    EXPECT_TRUE(ui.log.contains(QStringLiteral("vat_code = V22; (description)")))
        << ui.log.toStdString();
    EXPECT_TRUE(ui.log.contains(QStringLiteral("vat_code = V4_TROPPO_LUNGO; (vat_code)")))
        << ui.log.toStdString();
    EXPECT_TRUE(ui.log.contains(QStringLiteral("più lungo di quanto la colonna WEB")))
        << ui.log.toStdString();

    // A row the web holds whose text grows too long stays there as it was.
    exec(*source_,
         QStringLiteral("UPDATE Iva SET description = '%1' WHERE vat_code = 'V10'").arg(longText));
    exec(*source_, QStringLiteral("UPDATE Iva SET description = 'Ordinaria' WHERE vat_code = "
                                  "'V22'"));
    ui.log.clear();
    run(QStringLiteral("tbl_iva"));
    EXPECT_EQ(webRows("SELECT vat_code, description FROM tbl_iva ORDER BY 1"),
              (QStringList{"V10|Ridotta", "V22|Ordinaria"}))
        << ui.log.toStdString();
    EXPECT_TRUE(ui.log.contains(QStringLiteral("vat_code = V10; (description)")))
        << ui.log.toStdString();
}

}  // namespace
