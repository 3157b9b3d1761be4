#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

#include "corvane/shared/config_queries.h"
#include "corvane/transfer_ui/profile_wizard.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/controls.h"
#include "tests/transfer_ui/wizard_driver.h"

// Two SQLite databases stored as connections of SyncDB.mdb: "Negozio" (1) with the table
// articoli and "Magazzino" (2) with the table prodotti keyed by cod.
class ProfileWizardTest : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        SetScriptEditorOpener({});
        // The two columns the program's start-up adds to every normal-sync database.
        for (const char* column : {"gen_Import", "gen_Delete"}) {
            exec(*gcnnSyncDB, QStringLiteral("Alter table App_GeneralData Add Column [%1] byte not "
                                             "null default 0")
                                  .arg(QLatin1String(column)));
        }
        addConnection(1, QStringLiteral("Negozio"),
                      "CREATE TABLE articoli (codice text(10) NOT NULL PRIMARY KEY, nome text(40), "
                      "prezzo double, qta long)");
        addConnection(2, QStringLiteral("Magazzino"),
                      "CREATE TABLE prodotti (cod text(10) NOT NULL PRIMARY KEY, descrizione "
                      "text(40), costo double, nota text(40))");
    }
    void TearDown() override {
        SetScriptEditorOpener({});
        EditorsTest::TearDown();
    }

    void addConnection(int id, const QString& name, const char* table) {
        const QString path = scratchPath(name + QStringLiteral(".db"));
        QFile::remove(path);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        exec(*open(path), QString::fromLatin1(table));
        // A data source of the configuration, stored as a connection of SyncDB.mdb as well.
        if (!gobjGruppi->Elenco().contains(QStringLiteral("Dati"))) {
            gobjGruppi->Crea(QStringLiteral("Dati"));
        }
        gobjGruppi->Item(QStringLiteral("Dati"))
            .FontiDati()
            .Crea(name, QStringLiteral("Dati"), jetString(path), {}, {}, false, QStringLiteral("["),
                  QStringLiteral("]"), QStringLiteral("#"), QStringLiteral("'"),
                  QStringLiteral("Microsoft.Jet.OLEDB.4.0"), true);
        gobjGruppi = std::make_unique<Gruppi>();
        ASSERT_EQ(syncRows("Select max(con_Id) from App_Connections"), std::to_string(id));
    }

    // The rows of a query on SyncDB.mdb, in order, "a|b" for each, one a line.
    static std::string syncRows(const char* sql) {
        return syncColumn(QString::fromLatin1(sql)).join(u'\n').toStdString();
    }
    static QStringList syncColumn(const QString& sql) {
        QStringList values;
        platform::ado::Recordset rs;
        EXPECT_TRUE(rs.Open(sql, *gcnnSyncDB)) << sql.toStdString();
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                row << (rs.Value(i).isNull() ? QStringLiteral("<null>") : rs.Value(i).toString());
            }
            values << row.join(u'|');
        }
        return values;
    }

    // A new two-way profile "Articoli" from articoli to prodotti, driven up to its field page.
    static void driveToDestination(ProfileWizard& wizard, const QString& name, int type = 1) {
        DriveToDestination(wizard, name, type, QStringLiteral("Negozio"),
                           QStringLiteral("articoli"), QStringLiteral("Magazzino"),
                           QStringLiteral("prodotti"));
    }
    static void driveToFieldPage(ProfileWizard& wizard, int type = 1) {
        driveToDestination(wizard, QStringLiteral("Articoli"), type);
        click(wizard, "cmdAvanti3");
        ASSERT_EQ(WizardPage(wizard), QStringLiteral("fmStep2"));
    }

    // A one-way profile "Articoli" stored through the wizard, its key cod fed by codice.
    static void storeOneWayProfile() {
        ProfileWizard wizard;
        wizard.show();
        driveToFieldPage(wizard, 0);
        Pair(wizard, "cod", "codice");
        click(wizard, "cmdFine");
        ASSERT_EQ(wizard.result(), QDialog::Accepted);
    }

    // Stands in for the script editor: stores a script for the current row's destination
    // field through the host and writes its number into the row, as the editor does.
    void installScriptStandIn() {
        SetScriptEditorOpener([this](QWidget*, ScriptEditorHost& host) {
            ++editorOpenings;
            ProfileRelationRow& row = host.relations()[host.currentRelation()];
            TransformationValues values;
            values.script =
                QStringLiteral(
                    "Function %1()\r\n    DTSDestination(\"%1\") = UCase(DTSSource(\"nome\"))\r\n"
                    "    %1 = DTSTransformStat_OK\r\nEnd Function")
                    .arg(row.dest);
            values.forDest = true;
            values.function = row.dest;
            values.kind = 2;
            values.table = host.destinationTable();
            values.field = row.dest;
            row.idTransfDest = host.newTransformation(values);
            row.transf = row.idTransfDest != 0;
            return true;
        });
    }

    int editorOpenings = 0;
};
