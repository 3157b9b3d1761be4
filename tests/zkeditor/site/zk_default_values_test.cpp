// A web-product sync whose default values bound the web's changes to its shop's rows, run
// against the reference site after its configuration lost the default-values table.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "corvane/shared/failure_for_user.h"
#include "corvane/shell/migration.h"
#include "corvane/zkeditor/default_values.h"
#include "corvane/zkeditor/default_values_editor.h"
#include "tests/zkeditor/site/zk_site_runs.h"

namespace {

class ZkDefaultValues : public ZkSiteRuns {
  protected:
    ZkDefaultValues() : ZkSiteRuns(QStringLiteral("zk_default_values")) {}
};

// The table made again at the next start holds none of the values the write-back relied on:
// the sync takes no web change into its source (a change of another shop's row is not
// applied), names why and what to do, and the changes wait on the web, through later starts.
// Once the user has saved the default values in their editor, the write-back runs bounded
// by them again.
TEST_F(ZkDefaultValues, ATableMadeAgainStopsTheWriteBackUntilTheUserSavesTheValues) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Erp"));
    source_ = open(scratchPath(QStringLiteral("Erp.db")));
    exec(*source_, QStringLiteral("CREATE TABLE Iva (vat_code text(10) PRIMARY KEY, description "
                                  "text(100), rate double, negozio text(5))"));
    exec(*source_, QStringLiteral("INSERT INTO Iva VALUES ('V10', 'Ridotta', 10, 'N1'), ('V22', "
                                  "'Ordinaria', 22, 'N2')"));
    web("DELETE FROM tbl_iva");
    ASSERT_NO_FATAL_FAILURE(makeIvaSync(true));
    DefaultValues defaults;
    ASSERT_TRUE(defaults.load(QStringLiteral("tbl_iva")));
    defaults.set(QStringLiteral("negozio"), QStringLiteral("'N1'"));
    ASSERT_TRUE(defaults.save());
    ASSERT_TRUE(run(QStringLiteral("tbl_iva"))) << ui.log.toStdString();
    ASSERT_EQ(webRows("SELECT vat_code FROM tbl_iva ORDER BY 1"), (QStringList{"V10", "V22"}));

    exec(QStringLiteral("DROP TABLE PRG_SoloPrelievo"));
    // Two starts: the note of what waits outlives the first.
    ASSERT_TRUE(CreateTable_ForOptions());
    ASSERT_TRUE(CreateTable_ForOptions());
    web("UPDATE tbl_iva SET description = 'web', SyncStatus = 'V'");
    const QString source = QStringLiteral("SELECT vat_code, description, negozio FROM Iva ORDER BY 1");
    ui.log.clear();
    run(QStringLiteral("tbl_iva"));
    EXPECT_EQ(sourceRows(source), (QStringList{"V10|Ridotta|N1", "V22|Ordinaria|N2"}))
        << ui.log.toStdString();
    EXPECT_EQ(webRows("SELECT DISTINCT SyncStatus FROM tbl_iva"), QStringList{"V"});
    EXPECT_TRUE(ui.log.contains(QStringLiteral("La sincronizzazione tbl_iva non riporta nella "
                                               "fonte le modifiche del web")))
        << ui.log.toStdString();
    EXPECT_TRUE(ui.log.contains(QStringLiteral("Apri i valori predefiniti"))) << ui.log.toStdString();
    // An unattended run's line says the same: the sync, why and what to do.
    EXPECT_TRUE(FailureForUser().startsWith(
        QStringLiteral("La sincronizzazione tbl_iva non riporta nella fonte le modifiche del web")))
        << FailureForUser().toStdString();
    EXPECT_TRUE(FailureForUser().contains(QStringLiteral("Apri i valori predefiniti")))
        << FailureForUser().toStdString();

    // The user opens the sync's default values from its own wizard, whose two-way type offers
    // them while they wait, puts the shop back and saves.
    {
        frmZKDatabase w(QStringLiteral("tbl_iva"), true);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        ASSERT_EQ(w.cboType->currentIndex(), 2);
        ASSERT_TRUE(w.cmdSolo->isVisibleTo(&w));
        bool saved = false;
        whenModal([&saved](QWidget* modal) {
            auto& editor = *static_cast<frmSoloPrelievo*>(modal);
            ASSERT_EQ(editor.objectName(), QStringLiteral("frmSoloPrelievo"));
            ASSERT_EQ(editor.TDBcampi->rowCount(), 4);
            EXPECT_TRUE(editor.lblExpl->text().contains(QStringLiteral("creata di nuovo")));
            EXPECT_TRUE(editor.setValue(3, QStringLiteral("'N1'")));
            saved = editor.save();
            if (editor.isVisible()) {
                editor.reject();
            }
        });
        w.cmdSolo->click();
        EXPECT_TRUE(saved);
        EXPECT_FALSE(w.cmdSolo->isVisibleTo(&w)) << "nothing waits any more";
        w.cancel();
    }
    ui.log.clear();
    run(QStringLiteral("tbl_iva"));
    EXPECT_EQ(sourceRows(source), (QStringList{"V10|web|N1", "V22|Ordinaria|N2"}))
        << ui.log.toStdString();
    EXPECT_EQ(webRows("SELECT vat_code, SyncStatus FROM tbl_iva ORDER BY 1"),
              (QStringList{"V10|S", "V22|V"}))
        << ui.log.toStdString();
}

}  // namespace
