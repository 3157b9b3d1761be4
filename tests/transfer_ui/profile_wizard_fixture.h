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

    static QString page(QWidget& wizard) {
        return control<QStackedWidget>(wizard, "fmPages").currentWidget()->objectName();
    }
    static void choose(QWidget& wizard, const char* list, const QString& text) {
        auto& combo = control<QComboBox>(wizard, list);
        const int index = combo.findText(text);
        ASSERT_GE(index, 0) << list << ": " << text.toStdString();
        combo.setCurrentIndex(index);
    }
    static QComboBox& sourceCell(QWidget& wizard, int row) {
        return *qobject_cast<QComboBox*>(
            control<QTableWidget>(wizard, "tdbgRel").cellWidget(row, 3));
    }
    static int relationRow(QWidget& wizard, const char* destination) {
        auto& grid = control<QTableWidget>(wizard, "tdbgRel");
        for (int row = 0; row < grid.rowCount(); ++row) {
            if (grid.item(row, 0)->text() == QLatin1String(destination)) {
                return row;
            }
        }
        ADD_FAILURE() << "no relation row " << destination;
        return 0;
    }
    static void pair(QWidget& wizard, const char* destination, const char* source) {
        QComboBox& cell = sourceCell(wizard, relationRow(wizard, destination));
        cell.setCurrentIndex(cell.findText(QString::fromLatin1(source)));
    }
    static void setTransformationFlag(QWidget& wizard, const char* destination, bool on) {
        control<QTableWidget>(wizard, "tdbgRel")
            .item(relationRow(wizard, destination), 1)
            ->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    // A new two-way profile "Articoli" from articoli to prodotti, driven up to its field page.
    void driveToFieldPage(ProfileWizard& wizard, int type = 1) {
        control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("Articoli"));
        control<QComboBox>(wizard, "cboType").setCurrentIndex(type);
        click(wizard, "cmdAvanti1");
        choose(wizard, "cboConns", QStringLiteral("Negozio"));
        choose(wizard, "cboSource1", QStringLiteral("articoli"));
        click(wizard, "cmdAvanti2");
        choose(wizard, "cboConnD", QStringLiteral("Magazzino"));
        choose(wizard, "cboDest1", QStringLiteral("prodotti"));
        click(wizard, "cmdAvanti3");
        ASSERT_EQ(page(wizard), QStringLiteral("fmStep2"));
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
