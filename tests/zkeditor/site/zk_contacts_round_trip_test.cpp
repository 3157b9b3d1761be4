// A companies sync and a persons sync of the web product's contacts, made in the wizard from a
// SQLite source against the reference site, then run: the web rows carry their series and
// links, and the web's changes come back into the source through the write-back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "corvane/zkeditor/default_values.h"
#include "corvane/zkeditor/zk_database_wizard.h"
#include "tests/zkeditor/contacts_sync.h"
#include "tests/zkeditor/site/zk_site_runs.h"

namespace {

class ZkContactsRoundTrip : public ZkSiteRuns {
  protected:
    ZkContactsRoundTrip() : ZkSiteRuns(QStringLiteral("zk_round_trip")) {}

    void SetUp() override {
        ZkSiteRuns::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        web("DELETE FROM zk_contacts");
        web("DELETE FROM zk_contacts_syncseries");
        // A companies series a sync since deleted left behind, keyed on the code.
        web("INSERT INTO zk_contacts_syncseries VALUES ('AZ1', 'c_code', 'company')");

        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Erp"));
        source_ = open(scratchPath(QStringLiteral("Erp.db")));
        exec(*source_, QStringLiteral("CREATE TABLE Aziende (c_code text(20) NOT NULL, c_name "
                                      "text(100), c_email text(100), rif text(50), PRIMARY KEY "
                                      "(c_code))"));
        exec(*source_, QStringLiteral("CREATE TABLE Persone (c_code text(20) NOT NULL, c_name "
                                      "text(100), c_email text(100), azienda text(50), tipo "
                                      "text(1) NOT NULL, PRIMARY KEY (c_code))"));
        // Each table numbers its rows from 1: companies and persons share codes.
        exec(*source_, QStringLiteral("INSERT INTO Aziende VALUES ('1', 'Rossi spa', "
                                      "'info@rossi.it', 'R1'), ('2', 'Bianchi srl', NULL, 'R2')"));
        exec(*source_, QStringLiteral("INSERT INTO Persone VALUES ('1', 'Mario', NULL, 'R1', "
                                      "'P'), ('2', 'Anna', 'anna@bianchi.it', 'R2', 'P')"));
    }

    static int mapRow(frmZKDatabase& w, const char* webColumn) {
        for (int i = 0; i < w.TDBRel->rowCount(); ++i) {
            if (w.TDBRel->item(i, 0)->text() == QLatin1String(webColumn)) {
                return i;
            }
        }
        ADD_FAILURE() << "no map row " << webColumn;
        return 0;
    }
    static QString mapped(const QList<ColumnMapRow>& map, const char* webColumn) {
        for (const ColumnMapRow& row : map) {
            if (row.webColumn == QLatin1String(webColumn)) {
                return row.localColumn + (row.isKey ? QStringLiteral(" (key)") : QString());
            }
        }
        return QStringLiteral("<none>");
    }
};

TEST_F(ZkContactsRoundTrip, SyncsMadeInTheWizardPublishTheirSeriesAndTakeBackWebChanges) {
    // Companies: the series a deleted sync left, picked from the site's list; written back
    // automatically.
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("aziende", "C", ""));
    {
        frmZKDatabase w(QStringLiteral("aziende"), false);
        const int az1 = w.cboSeries->findText(QStringLiteral("AZ1"));
        ASSERT_GE(az1, 0) << ui.messages.join('\n').toStdString();
        w.cboTabelle->setCurrentText(QStringLiteral("Aziende"));
        w.cboType->setCurrentIndex(2);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        w.autoMap();
        ASSERT_TRUE(w.chooseLocal(mapRow(w, "tsync1"), QStringLiteral("rif")));
        w.optExistingSeries->setChecked(true);
        w.cboSeries->setCurrentIndex(az1);
        emit w.cboSeries->activated(az1);
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }
    {
        frmZKDatabase w(QStringLiteral("aziende"), true);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        const QList<ColumnMapRow> map = w.currentMap();
        EXPECT_EQ(mapped(map, "c_code"), QStringLiteral("c_code (key)"));
        EXPECT_EQ(mapped(map, "c_email"), QStringLiteral("c_email"));
        EXPECT_EQ(mapped(map, "tsync1"), QStringLiteral("rif"));
        EXPECT_EQ(mapped(map, "c_id"), QString());
    }

    // Persons of those companies: a new series keyed on the code, under the same code as the
    // companies' series (a code names one series of each kind); a source column the web
    // does not feed takes its default value.
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("persone", "P", "aziende"));
    DefaultValues defaults;
    ASSERT_TRUE(defaults.load(QStringLiteral("persone")));
    defaults.set(QStringLiteral("tipo"), QStringLiteral("'P'"));
    ASSERT_TRUE(defaults.save());
    {
        frmZKDatabase w(QStringLiteral("persone"), false);
        w.cboTabelle->setCurrentText(QStringLiteral("Persone"));
        w.cboType->setCurrentIndex(2);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        w.autoMap();
        ASSERT_TRUE(w.chooseLocal(mapRow(w, "tsync1"), QStringLiteral("azienda")));
        w.optNewSerie->setChecked(true);
        w.txtSerie->setText(QStringLiteral("AZ1"));
        for (int i = 0; i < w.TDBRel->rowCount(); ++i) {
            w.TDBRel->item(i, 2)->setCheckState(i == mapRow(w, "c_code") ? Qt::Checked
                                                                         : Qt::Unchecked);
        }
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }
    {
        frmZKDatabase w(QStringLiteral("persone"), true);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        EXPECT_EQ(mapped(w.currentMap(), "c_code"), QStringLiteral("c_code (key)"));
        EXPECT_EQ(mapped(w.currentMap(), "tsync1"), QStringLiteral("azienda"));
    }

    ASSERT_TRUE(run(QStringLiteral("aziende"))) << ui.log.toStdString();
    ASSERT_TRUE(run(QStringLiteral("persone"))) << ui.log.toStdString();
    const char* contacts =
        "SELECT c_serie, c_gentype, c_code, c_name, c_email, tsync1, SyncStatus FROM zk_contacts "
        "ORDER BY c_gentype, c_code";
    EXPECT_EQ(webRows(contacts),
              (QStringList{"AZ1|company|1|Rossi spa|info@rossi.it|R1|S",
                           "AZ1|company|2|Bianchi srl|~|R2|S", "AZ1|person|1|Mario|~|R1|S",
                           "AZ1|person|2|Anna|anna@bianchi.it|R2|S"}));
    EXPECT_EQ(webRows("SELECT cs_serie, cs_fields, cs_type FROM zk_contacts_syncseries ORDER BY 3"),
              (QStringList{"AZ1|c_code|company", "AZ1|c_code|person"}));

    // The web application (of the site's current generation, which marks changed rows "V"
    // and new ones "B") changes a company and the person of the same code, and adds a person.
    web("UPDATE zk_contacts SET c_email = 'amm@rossi.it', SyncStatus = 'V' WHERE c_code = '1' "
        "AND c_gentype = 'company'");
    web("UPDATE zk_contacts SET c_name = 'Mario Verdi', SyncStatus = 'V' WHERE c_code = '1' AND "
        "c_gentype = 'person'");
    web("INSERT INTO zk_contacts (SyncStatus, c_serie, c_gentype, c_code, c_name, tsync1) "
        "VALUES ('B', 'AZ1', 'person', '3', 'Luca', 'R1')");
    ASSERT_TRUE(run(QStringLiteral("aziende"))) << ui.log.toStdString();
    ASSERT_TRUE(run(QStringLiteral("persone"))) << ui.log.toStdString();
    EXPECT_EQ(sourceRows(QStringLiteral("SELECT * FROM Aziende ORDER BY c_code")),
              (QStringList{"1|Rossi spa|amm@rossi.it|R1", "2|Bianchi srl|~|R2"}));
    EXPECT_EQ(
        sourceRows(QStringLiteral("SELECT * FROM Persone ORDER BY c_code")),
        (QStringList{"1|Mario Verdi|~|R1|P", "2|Anna|anna@bianchi.it|R2|P", "3|Luca|~|R1|P"}));
    EXPECT_EQ(webRows("SELECT DISTINCT SyncStatus FROM zk_contacts"), QStringList{"S"})
        << ui.log.toStdString();
    EXPECT_EQ(webRows("SELECT COUNT(*) FROM zk_contacts"), QStringList{"5"});
}

}  // namespace

namespace {

// A sync of a web table of its own name: the rows the web table already holds are marked new
// when the sync is made, so its first run brings them into the source.
TEST_F(ZkContactsRoundTrip, ANewSyncOfItsOwnWebTableTakesInTheRowsAlreadyThere) {
    web("DELETE FROM tbl_iva");
    web("INSERT INTO tbl_iva VALUES ('S', 'V22', 'Ordinaria', 22), ('E', 'V04', 'Tolta', 4)");
    exec(*source_, QStringLiteral("CREATE TABLE Iva (vat_code text(10) NOT NULL, description "
                                  "text(100), rate double, PRIMARY KEY (vat_code))"));
    exec(*source_, QStringLiteral("INSERT INTO Iva VALUES ('V10', 'Ridotta', 10)"));
    ASSERT_NO_FATAL_FAILURE(makeIvaSync(true));
    EXPECT_EQ(webRows("SELECT vat_code, SyncStatus FROM tbl_iva ORDER BY 1"),
              (QStringList{"V04|E", "V22|B"}));  // the site's current letter for new
    ASSERT_TRUE(run(QStringLiteral("tbl_iva"))) << ui.log.toStdString();
    EXPECT_EQ(sourceRows(QStringLiteral("SELECT * FROM Iva ORDER BY vat_code")),
              (QStringList{"V10|Ridotta|10", "V22|Ordinaria|22"}));
    EXPECT_EQ(webRows("SELECT vat_code, SyncStatus FROM tbl_iva ORDER BY 1"),
              (QStringList{"V10|S", "V22|S"}));
}

// A saved sync finished again after its column map changed keeps what its local copy knew:
// the rows the source deleted since the last run stay deleted on both sides, and the next
// run sends every row again under the new map.
TEST_F(ZkContactsRoundTrip, AChangedMapKeepsTheSourcesDeletionsSinceTheLastRun) {
    web("DELETE FROM tbl_iva");
    exec(*source_, QStringLiteral("CREATE TABLE Iva (vat_code text(10) NOT NULL, description "
                                  "text(100), rate double, nota text(100), PRIMARY KEY "
                                  "(vat_code))"));
    // Two of five rows deleted: fewer than half, so the run takes them for deletions
    // without asking, as it would not a source read half-filled.
    exec(*source_, QStringLiteral("INSERT INTO Iva VALUES ('V04', 'Minima', 4, 'n4'), ('V05', "
                                  "'Speciale', 5, 'n5'), ('V06', 'Agricola', 6, 'n6'), ('V10', "
                                  "'Ridotta', 10, 'n10'), ('V22', 'Ordinaria', 22, 'n22')"));
    ASSERT_NO_FATAL_FAILURE(makeIvaSync(true));
    ASSERT_TRUE(run(QStringLiteral("tbl_iva"))) << ui.log.toStdString();
    exec(*source_, QStringLiteral("DELETE FROM Iva WHERE vat_code IN ('V04', 'V22')"));
    {
        frmZKDatabase w(QStringLiteral("tbl_iva"), true);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        ASSERT_TRUE(w.chooseLocal(mapRow(w, "description"), QStringLiteral("nota")));
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }
    ASSERT_TRUE(run(QStringLiteral("tbl_iva"))) << ui.log.toStdString();
    EXPECT_EQ(sourceRows(QStringLiteral("SELECT vat_code FROM Iva ORDER BY 1")),
              (QStringList{"V05", "V06", "V10"}))
        << ui.log.toStdString();
    EXPECT_EQ(webRows("SELECT vat_code, description, SyncStatus FROM tbl_iva ORDER BY 1"),
              (QStringList{"V05|n5|S", "V06|n6|S", "V10|n10|S"}))
        << ui.log.toStdString();
}

}  // namespace
