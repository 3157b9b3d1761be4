// Web-product syncs made in the wizard over ODBC data sources whose SQL does not take square
// brackets (MariaDB's backquotes, PostgreSQL's double quotes), then run against the reference
// site both ways.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "corvane/zkeditor/zk_database_wizard.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/zkeditor/site/zk_site_runs.h"

namespace {

// The drivers whose servers a test run starts; the SQLite driver takes brackets as well.
const OdbcSource kServers[] = {kSources[0], kSources[2]};

class ZkOdbcSources : public ZkSiteRuns, public ::testing::WithParamInterface<OdbcSource> {
  protected:
    ZkOdbcSources() : ZkSiteRuns(QStringLiteral("zk_odbc_sources")) {}

    void SetUp() override {
        ZkSiteRuns::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QString error;
        const QString connection =
            createSourceDatabase(GetParam(), QStringLiteral("zksite"), &error);
        ASSERT_FALSE(connection.isEmpty()) << error.toStdString();
        source_ = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(source_->Open(connection)) << source_->LastError().toStdString();
        const QString rate = GetParam().server == OdbcSource::Server::Postgres
                                 ? QStringLiteral("double precision")
                                 : QStringLiteral("double");
        exec(*source_, QStringLiteral("CREATE TABLE iva (vat_code varchar(10) NOT NULL PRIMARY "
                                      "KEY, description varchar(100), rate ") +
                           rate + QStringLiteral(", aliquota ") + rate + u')');
        exec(*source_, QStringLiteral("INSERT INTO iva VALUES ('V10', 'Ridotta', 10, 10)"));
        // A data source made in its editor: no marks of its own, the driver's are taken.
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Crea(QStringLiteral("Erp"), QStringLiteral("Vendite"), connection, {}, {}, false, {},
                  {}, QStringLiteral("'"), QStringLiteral("'"), QStringLiteral("MSDASQL"), true);
        gobjGruppi = std::make_unique<Gruppi>();
    }
};

// A table read and written back, then a query whose column takes another name, published: each sync
// is made in the wizard, its stored query names things the source's way, and it runs.
TEST_P(ZkOdbcSources, ATableAndAQueryBecomeSyncsThatRun) {
    const QString quote = QString::fromLatin1(GetParam().quote);
    struct Case {
        const char* what;
        const char* query;  // empty: the table iva
        int type;
        const char* stored;  // %1 the source's identifier quote
        QStringList source;
        QStringList web;
    };
    const Case cases[] = {
        {"table",
         "",
         2,
         " Select %1vat_code%1,%1description%1,%1rate%1 from %1iva%1",
         {"V10|Ridotta|10", "V22|Ordinaria|22"},
         {"V10|S", "V22|S"}},
        {"query",
         "select vat_code, description, aliquota from iva",
         0,
         " Select %1vat_code%1,%1description%1,aliquota As %1rate%1 from iva",
         {"V10|Ridotta|10"},
         {"V10|S", "V22|S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web("DELETE FROM tbl_iva");
        web("INSERT INTO tbl_iva VALUES ('S', 'V22', 'Ordinaria', 22)");
        ASSERT_NO_FATAL_FAILURE(CreateWebProductSync(QStringLiteral("tbl_iva")));
        {
            frmZKDatabase w(QStringLiteral("tbl_iva"), false);
            if (QString::fromLatin1(c.query).isEmpty()) {
                w.cboTabelle->setCurrentText(QStringLiteral("iva"));
            } else {
                w.optQuerry->setChecked(true);
                w.rtbQuery->setPlainText(QString::fromLatin1(c.query));
            }
            w.cboType->setCurrentIndex(c.type);
            ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
            w.autoMap();
            for (int i = 0; i < w.TDBRel->rowCount(); ++i) {
                if (w.TDBRel->item(i, 0)->text() == QLatin1String("rate") &&
                    !QString::fromLatin1(c.query).isEmpty()) {
                    ASSERT_TRUE(w.chooseLocal(i, QStringLiteral("aliquota")));
                }
            }
            ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
        }
        Specifica sync;
        sync.setID_Specifica(QStringLiteral("tbl_iva"));
        EXPECT_EQ(sync.StringaSql(), QString::fromLatin1(c.stored).arg(quote));
        ASSERT_TRUE(run(QStringLiteral("tbl_iva"))) << ui.log.toStdString();
        EXPECT_EQ(
            sourceRows(QStringLiteral("SELECT vat_code, description, rate FROM iva ORDER BY 1")),
            c.source);
        EXPECT_EQ(webRows("SELECT vat_code, SyncStatus FROM tbl_iva ORDER BY 1"), c.web);
        // Opened again, the saved source is read the source's way.
        {
            ui.messages.clear();
            frmZKDatabase w(QStringLiteral("tbl_iva"), true);
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
            EXPECT_TRUE(w.deleteSync());
        }
        exec(*source_, QStringLiteral("DELETE FROM iva WHERE vat_code <> 'V10'"));
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ZkOdbcSources, ::testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
