#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer_ui/profile_list_window.h"
#include "corvane/transfer_ui/profile_wizard.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/controls.h"
#include "tests/support/recording_ui.h"
#include "tests/transfer/profile_fixture.h"
#include "tests/transfer_ui/wizard_driver.h"

namespace {

// A two-way profile made through the wizard from a SQLite file (articoli) to a MariaDB
// database reached through ODBC (prodotti, other column names), then run as `corvane /NAME/n`.
class WizardEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        gblnSilentMode = false;
        gblnAppRunning = true;
        home_ = std::make_unique<ProfileHome>(QStringLiteral("wizard_end_to_end"));
        SetQuestionBoxForTesting([this](const QString& prompt, int) {
            questions << prompt;
            return true;
        });
        const QString source = NewJetFile(QStringLiteral("wizard_end_to_end.db"));
        QString error;
        const QString odbc = createSourceDatabase(kSources[0], QStringLiteral("wizard"), &error);
        ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
        const QString destination =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        ASSERT_TRUE(source_.Open(source));
        ASSERT_TRUE(destination_.Open(destination)) << destination_.LastError().toStdString();
        exec(source_,
             "CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY KEY, "
             "nome varchar(50), prezzo double)");
        exec(source_, "INSERT INTO articoli VALUES ('A1', 'Vite', 1.5)");
        exec(source_, "INSERT INTO articoli VALUES ('A2', 'Dado àè', 2.25)");
        exec(destination_,
             "CREATE TABLE prodotti (cod varchar(10) NOT NULL PRIMARY KEY, "
             "descrizione varchar(50), costo double, etichetta varchar(80))");
        home_->addConnection(1, source, QStringLiteral("["), QStringLiteral("]"));
        home_->addConnection(2, destination, QStringLiteral("`"), QStringLiteral("`"));
    }
    void TearDown() override {
        SetQuestionBoxForTesting({});
        SetScriptEditorOpener({});
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    static void exec(platform::ado::Connection& c, const char* sql) {
        ASSERT_TRUE(c.Execute(QString::fromUtf8(sql)))
            << sql << ": " << c.LastError().toStdString();
    }
    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
    RecordingUi ui_;
    ScopedShellUi scopedUi_{ui_};
    QStringList questions;
};

TEST_F(WizardEndToEnd, AProfileMadeInTheWizardMovesTheRowsWithItsScriptApplied) {
    // The field's script as the editor stores it: a function named after the field that
    // writes the field and gives back nothing.
    SetScriptEditorOpener([](QWidget*, ScriptEditorHost& host) {
        ProfileRelationRow& row = host.relations()[host.currentRelation()];
        TransformationValues values;
        values.script = QStringLiteral(
            "Function etichetta()\r\n"
            "DTSDestination(\"etichetta\") = UCase(DTSSource(\"nome\")) & \"-\" & "
            "DTSSource(\"codice\")\r\nEnd Function");
        values.function = row.dest;
        values.kind = 2;
        values.table = host.destinationTable();
        values.field = row.dest;
        row.idTransfDest = host.newTransformation(values);
        return true;
    });
    {
        ProfileWizard wizard;
        wizard.show();
        DriveToDestination(wizard, QStringLiteral("Listino"), 1, QStringLiteral("c1"),
                           QStringLiteral("articoli"), QStringLiteral("c2"),
                           QStringLiteral("prodotti"));
        click(wizard, "cmdAvanti3");
        ASSERT_EQ(control<QTableWidget>(wizard, "tdbgRel").rowCount(), 4)
            << ui_.messages.join(u'\n').toStdString();
        Pair(wizard, "cod", "codice");
        Pair(wizard, "descrizione", "nome");
        Pair(wizard, "costo", "prezzo");
        control<QTableWidget>(wizard, "tdbgRel")
            .item(RelationRow(wizard, "etichetta"), 1)
            ->setCheckState(Qt::Checked);
        click(wizard, "cmdFine");
        ASSERT_EQ(wizard.result(), QDialog::Accepted) << ui_.messages.join(u'\n').toStdString();
    }
    ProfileListWindow list;
    auto& profiles = control<QListWidget>(list, "lvwSyncs");
    ASSERT_EQ(profiles.count(), 1);
    EXPECT_EQ(profiles.item(0)->text(), QStringLiteral("Listino"));

    CloseLocalConnections();
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0) << home_->logs().toStdString();
    EXPECT_EQ(Lines(destination_, QStringLiteral("SELECT cod, descrizione, costo, etichetta FROM "
                                                 "prodotti ORDER BY cod"))
                  .join(u'\n')
                  .toStdString(),
              "A1|Vite|1.5|VITE-A1\nA2|Dado àè|2.25|DADO ÀÈ-A2");
}

}  // namespace
