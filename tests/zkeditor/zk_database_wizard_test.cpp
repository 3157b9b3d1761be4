// The web-product database-sync wizard driven offscreen: a companies sync and a persons sync
// of the contacts table from a SQLite source, finished and re-opened with their maps.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include "corvane/editors/sync_reset_command.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shared/ui.h"
#include "corvane/zkeditor/default_values.h"
#include "corvane/zkeditor/local_copy.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "corvane/zkeditor/zk_column_map.h"
#include "corvane/zkeditor/zk_database_wizard.h"
#include "platform/jet/catalog.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/scheduler/removal_run.h"
#include "tests/scheduler/scoped_task_teller.h"
#include "tests/support/cut_texts.h"
#include "tests/support/screens.h"
#include "tests/zkeditor/contacts_sync.h"

namespace {

// Drives the wizard frmZKDatabase against a SQLite source file, while two callbacks play the web
// side and give the web table's columns and the contact series. The fixture makes the group
// Vendite, its data source Erp and the table Clienti. A test then stores a bare sync, opens the
// wizard on it, chooses a source, goes to the mapping page with next(), pairs the columns and
// calls finish(). Results are read from the configuration tables, the recorded messages or a
// wizard opened again. The session's language is a global, so tests that switch it set it back to
// Italian.
class ZkWizardTest : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Erp"));
        auto source = open(scratchPath(QStringLiteral("Erp.db")));
        // The columns are chosen for the pairs to come: c_name is also a web column and can be
        // paired by name, codice must be paired by hand, fido is a long against the web's double,
        // and padre holds the link from a person to a company.
        exec(*source,
             QStringLiteral("CREATE TABLE Clienti (codice text(20) NOT NULL, c_name "
                            "text(100), fido long, padre text(20), PRIMARY KEY (codice))"));
        exec(*source, QStringLiteral("INSERT INTO Clienti VALUES ('C1', 'Rossi', 5, NULL)"));
        // The last member marks the web table's own key, here c_id. The contacts syncs have names
        // of their own but must ask for zk_contacts, which the expectation on the table name
        // checks.
        web.structure = [](int, const QString& table, QString*) {
            EXPECT_EQ(table, QStringLiteral("zk_contacts"));
            return std::optional<QList<WebColumnInfo>>({{"c_id", "Long", 0, true},
                                                        {"c_code", "Text", 20, false},
                                                        {"c_name", "Text", 100, false},
                                                        {"c_credit", "Double", 0, false},
                                                        {"tsync1", "Text", 50, false}});
        };
        // The companies get two series and the persons one, and the counts of cboSeries rest on
        // that. The second member is the key column of a series: choosing AZ0 ticks c_code, while
        // WEB brings no key.
        web.series = [](int, bool persons, QString*) {
            return std::optional<QList<ContactSeries>>(
                persons ? QList<ContactSeries>{{"PE", "c_code"}}
                        : QList<ContactSeries>{{"WEB", ""}, {"AZ0", "c_code"}});
        };
    }

    // The source column of a pair is chosen in a combo box that sits in column 1 of the grid; row
    // is the place of the web column in the web table. The result is null where the cell has no
    // such box, so callers pass rows that the web table has.
    static QComboBox* localChoice(frmZKDatabase& w, int row) {
        return qobject_cast<QComboBox*>(w.TDBRel->cellWidget(row, 1));
    }
    // Column 2 of the grid holds the key ticks. Each value sets or clears the tick of its row, and
    // rows past the end of the list keep theirs. The list must not be longer than the grid,
    // because item() gives null for a missing row.
    static void tickKeys(frmZKDatabase& w, const QList<bool>& keys) {
        for (int i = 0; i < keys.size(); ++i) {
            w.TDBRel->item(i, 2)->setCheckState(keys[i] ? Qt::Checked : Qt::Unchecked);
        }
    }

    // SetUp fills in both callbacks. A test that needs another web table replaces web.structure
    // before it builds its wizard.
    ZkWizardWeb web;

    // A web-product sync of the source "Erp" as the new-sync wizard leaves it: of the web
    // table `table`, named `name` when it feeds another sync's table.
    static void newSync(const char* table, int writeBack = 0, const char* name = "") {
        // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop the test as well. The statement SELECT 1 stays in the row until a Finish
        // replaces it, and tests look for it to see that nothing was stored.
        ASSERT_TRUE(gobjGruppi->Item("Vendite")
                        .FontiDati()
                        .Item("Erp")
                        .Specifiche()
                        .Crea(QString::fromLatin1(table), QStringLiteral("Erp"),
                              QStringLiteral("SELECT 1"), writeBack, 0, 0, 0, false, false, true,
                              QString::fromLatin1(name))
                        .Salva());
    }
    // The wizard of the new sync `name` finished on the table Clienti, its key from codice.
    void finishOnClienti(const QString& name) {
        frmZKDatabase w(name, false, nullptr, web);
        w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
        // Next reads the columns of the source and opens the mapping page, so the pair can be
        // chosen only after it. Row 0 is the column code in the web table these syncs use.
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        ASSERT_TRUE(w.chooseLocal(0, QStringLiteral("codice")));
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }

    // The text of the help window the next click opens, which is then closed.
    QString helpShownBy(QPushButton* button) {
        QString text;
        // The help window is modal and click() does not return until it is closed. The handler is
        // therefore set before the click, and it reads the text and closes the window from inside.
        // If no window opens, the text stays empty and the caller's comparison fails.
        whenModal([&text](QWidget* help) {
            EXPECT_EQ(help->objectName(), QStringLiteral("frmHelp"));
            text = help->findChild<QPlainTextEdit*>()->toPlainText();
            help->close();
        });
        button->click();
        return text;
    }
};

// The steps build on one another: the persons sync is linked to the companies sync finished before
// it, and each wizard is opened again to compare what was stored with what was chosen.
TEST_F(ZkWizardTest, CompaniesAndPersonsSyncsAreFinishedAndReopened) {
    // "C" makes a companies sync and "P" a persons sync; the last argument names the companies
    // sync that the persons belong to.
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("aziende", "C", ""));
    {
        // The second argument tells a new sync (false) from a saved one that is opened again
        // (true).
        frmZKDatabase w(QStringLiteral("aziende"), false, nullptr, web);
        EXPECT_EQ(w.cboSeries->count(), 2);
        w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
        w.cboType->setCurrentIndex(1);  // two-way
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        EXPECT_EQ(w.TDBL->rowCount(), 4);
        // Pairs are made by equal names: c_name exists on both sides and is paired, while c_code
        // finds no column of its name and stays empty.
        w.autoMap();
        EXPECT_EQ(localChoice(w, 2)->currentText(), QStringLiteral("c_name"));
        EXPECT_EQ(localChoice(w, 1)->currentText(), QString());
        // A long column cannot take the web's double values in a two-way sync.
        ui.messages.clear();
        EXPECT_FALSE(w.chooseLocal(3, QStringLiteral("fido")));
        EXPECT_EQ(localChoice(w, 3)->currentText(), QString());
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Tipo di dati colonne diverso!")));
        ASSERT_TRUE(w.chooseLocal(1, QStringLiteral("codice")));
        // The column codice now serves both c_code and tsync1, which sets up the refusal of the
        // first Finish further down.
        ASSERT_TRUE(w.chooseLocal(4, QStringLiteral("codice")));
        // An existing series another companies sync serves is refused.
        exec(
            "INSERT INTO PRG_Specifiche (ID_Oggetto, IsZIDuru, ContactSerie, TipoSerie) "
            "VALUES ('altra', 1, 'AZ0', 'C')");
        w.optExistingSeries->setChecked(true);
        w.cboSeries->setCurrentIndex(1);
        ui.messages.clear();
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is emitted by hand to start the check of the series. The refusal leaves the box
        // with nothing chosen, index -1.
        emit w.cboSeries->activated(1);
        EXPECT_EQ(w.cboSeries->currentIndex(), -1);
        ASSERT_EQ(ui.messages.size(), 1);
        // A new series, keyed on the code; the web's own key is left to the web.
        w.optNewSerie->setChecked(true);
        w.txtSerie->setText(QStringLiteral("AZ1"));
        tickKeys(w, {false, true, false, false, false});
        // The same source column for two web columns cannot be written back.
        ui.messages.clear();
        EXPECT_FALSE(w.finish());
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].endsWith(QStringLiteral("(Coloana codice)")));
        // A refused Finish leaves the window usable: with the second use of codice taken away, the
        // same window finishes with the other pairs and ticks as they were.
        w.chooseLocal(4, QString());
        ui.messages.clear();
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
        EXPECT_TRUE(saveScreen(w, QStringLiteral("frmZKDatabase_contacts"), QStringLiteral("it")));
    }
    // A new object given the sync's id shows what the database holds, independently of the objects
    // the wizard worked with.
    Specifica aziende;
    aziende.setID_Specifica(QStringLiteral("aziende"));
    EXPECT_EQ(aziende.ContactsSerie(), QStringLiteral("AZ1"));
    EXPECT_EQ(aziende.WriteBack(), 1);
    // Only the two paired columns are selected. The column codice is renamed to c_code, c_name
    // needs no As because both names agree, and the three unpaired web columns are left out.
    EXPECT_EQ(aziende.StringaSql(),
              QStringLiteral(" Select [codice] As [c_code],[c_name] from [Clienti]"));
    // Its local copy holds the rebuilt query's columns, keyed like the map.
    QString error;
    const auto local = platform::jet::describeTable(gcnnLocale->Database(), "aziende", &error);
    ASSERT_TRUE(local) << error.toStdString();
    QStringList keyed;
    for (const platform::jet::Column& c : local->columns) {
        // A position above 0 marks a column of the primary key. The ticks of the map decide it, so
        // c_code is the key here and not c_id, the web table's own.
        if (c.primaryKeyPosition > 0) {
            keyed.append(c.name);
        }
    }
    EXPECT_EQ(keyed, QStringList{"c_code"});

    // Re-opened: the source, the type and the map come back.
    {
        frmZKDatabase w(QStringLiteral("aziende"), true, nullptr, web);
        EXPECT_TRUE(w.optOneTable->isChecked());
        EXPECT_EQ(w.cboTabelle->currentText(), QStringLiteral("Clienti"));
        EXPECT_EQ(w.cboType->currentIndex(), 1);
        // The series was settled when the sync was saved, so it is not offered again.
        EXPECT_FALSE(w.cboSeries->isVisibleTo(&w));
        ASSERT_TRUE(w.next());
        const QList<ColumnMapRow> map = w.currentMap();
        // The map has a row for each web column, paired or not: five rows here, of which two have
        // a source column.
        ASSERT_EQ(map.size(), 5);
        EXPECT_EQ(map[1].localColumn, QStringLiteral("codice"));
        EXPECT_TRUE(map[1].isKey);
        EXPECT_EQ(map[2].localColumn, QStringLiteral("c_name"));
        EXPECT_FALSE(map[0].isKey);
        EXPECT_TRUE(w.TDBRel->isColumnHidden(2));  // its key stays as saved
    }

    // The persons sync: a query source, publish only, linked to its company.
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("persone", "P", "aziende"));
    // Both columns get a default before the wizard runs and are paired in it, so the checks after
    // Finish can tell that their defaults were removed.
    DefaultValues defaults;
    ASSERT_TRUE(defaults.load(QStringLiteral("persone")));
    defaults.set(QStringLiteral("fido"), QStringLiteral("0"));
    defaults.set(QStringLiteral("padre"), QStringLiteral("'X'"));
    ASSERT_TRUE(defaults.save());
    {
        frmZKDatabase w(QStringLiteral("persone"), false, nullptr, web);
        EXPECT_EQ(w.cboSeries->count(), 1);
        w.optQuerry->setChecked(true);
        // The query carries a line break and a literal with a comma. In the rebuilt statement
        // below a blank stands before from, and the where clause is kept with its literal whole.
        w.rtbQuery->setPlainText(QStringLiteral(
            "select codice, c_name, fido, padre\r\nfrom Clienti where c_name <> 'a, b'"));
        w.cboType->setCurrentIndex(0);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        w.autoMap();
        ASSERT_TRUE(w.chooseLocal(1, QStringLiteral("codice")));
        // A long column may publish into a double one; once mapped it loses its default.
        ASSERT_TRUE(w.chooseLocal(3, QStringLiteral("fido")));
        w.txtSerie->setText(QStringLiteral("PE1"));
        tickKeys(w, {false, true, false, false, false});
        ui.messages.clear();
        EXPECT_FALSE(w.finish());  // no link to the company yet
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("I campi di identificazione")));
        // Pairing padre with tsync1 supplies the missing link: Finish now passes and stores padre
        // as the parent link field of the sync.
        ASSERT_TRUE(w.chooseLocal(4, QStringLiteral("padre")));
        ui.messages.clear();
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
        // The language is set before the next window is built, so that this window comes up in
        // English.
        gstrLanguage = QStringLiteral("english");
        frmZKDatabase en(QStringLiteral("persone"), true, nullptr, web);
        ASSERT_TRUE(en.next());
        EXPECT_TRUE(saveScreen(en, QStringLiteral("frmZKDatabase_contacts"), QStringLiteral("en")));
        EXPECT_EQ(en.currentMap()[4].localColumn, QStringLiteral("padre"));
        gstrLanguage = QStringLiteral("italian");
    }
    Specifica persone;
    persone.setID_Specifica(QStringLiteral("persone"));
    EXPECT_EQ(persone.ContactsSerie(), QStringLiteral("PE1"));
    EXPECT_EQ(persone.LinkFieldsParent(), QStringLiteral("padre"));
    // Entries of a typed query keep their own text, so codice, fido and padre stand without
    // brackets, unlike the names of the one-table sync above. Where both names agree the column is
    // written once, as [c_name].
    EXPECT_EQ(persone.StringaSql(),
              QStringLiteral(" Select codice As [c_code],[c_name],fido As [c_credit],padre As "
                             "[tsync1] from Clienti where c_name <> 'a, b'"));
    ASSERT_TRUE(defaults.load(QStringLiteral("persone")));
    EXPECT_FALSE(defaults.hasDefault(QStringLiteral("fido")));
    EXPECT_FALSE(defaults.hasDefault(QStringLiteral("padre")));

    // Delete removes the sync with its rows.
    {
        frmZKDatabase w(QStringLiteral("persone"), true, nullptr, web);
        EXPECT_TRUE(w.deleteSync());
    }
    EXPECT_TRUE(
        column("select ID_Oggetto from PRG_Specifiche where ID_Oggetto = 'persone'").isEmpty());
    EXPECT_TRUE(column("select WebCol from PRG_As where ID_Oggetto = 'persone'").isEmpty());
}

// A new sync already has its row before the wizard opens, so giving it up must remove that row. A
// sync opened again was there before and must survive the same cancel.
TEST_F(ZkWizardTest, CancelRemovesANewSyncAndKeepsAnOpenedOne) {
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("nuova", "C", ""));
    {
        frmZKDatabase w(QStringLiteral("nuova"), false, nullptr, web);
        w.cancel();
    }
    EXPECT_TRUE(
        column("select ID_Oggetto from PRG_Specifiche where ID_Oggetto = 'nuova'").isEmpty());
    // Closing the window unsaved is a Cancel too.
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("chiusa", "C", ""));
    {
        frmZKDatabase w(QStringLiteral("chiusa"), false, nullptr, web);
        w.show();
        // close() sends the window the same close event as its title-bar button, without going
        // through cancel().
        w.close();
    }
    EXPECT_TRUE(
        column("select ID_Oggetto from PRG_Specifiche where ID_Oggetto = 'chiusa'").isEmpty());
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("tenuta", "C", ""));
    {
        frmZKDatabase w(QStringLiteral("tenuta"), true, nullptr, web);
        w.cancel();
    }
    EXPECT_EQ(column("select ID_Oggetto from PRG_Specifiche where ID_Oggetto = 'tenuta'").size(),
              1);
}

// One window goes through all these states, so each block first sets the query, type or priority
// that it needs and clears the messages it is about to count.
TEST_F(ZkWizardTest, TheSourcePageChecksTheQueryAndExplainsItsRules) {
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("aziende", "C", ""));
    frmZKDatabase w(QStringLiteral("aziende"), false, nullptr, web);
    // The source starts as a table, so there is no query to check yet, and a sync that was never
    // saved has nothing to reset.
    EXPECT_FALSE(w.cmdCheckQuery->isEnabled());
    EXPECT_FALSE(w.cmdReSync->isVisibleTo(&w));
    // Index -1 clears the choice in the box, so Next finds neither a table nor a query.
    w.cboTabelle->setCurrentIndex(-1);
    ui.messages.clear();
    EXPECT_FALSE(w.next());
    EXPECT_EQ(ui.messages, QStringList{"Scegli una tabella oppure aggiungi una query!"});

    w.optQuerry->setChecked(true);
    EXPECT_TRUE(w.cmdCheckQuery->isEnabled());
    struct Case {
        const char* query;
        int type;
        const char* message;
    };
    // The second and third cases use the same query: renaming codice to c_code is valid for type 0
    // and refused for type 1. Without the alias type 1 accepts it too.
    const Case cases[] = {
        {"select codice from Nessuna", 0, "Query invalida!"},
        {"select codice as c_code, c_name from Clienti", 0, "La query è valida!"},
        {"select codice as c_code, c_name from Clienti", 1, "La query non può contenere"},
        {"select codice, c_name from Clienti", 1, "La query è valida!"},
    };
    for (const Case& c : cases) {
        w.rtbQuery->setPlainText(QString::fromUtf8(c.query));
        w.cboType->setCurrentIndex(c.type);
        ui.messages.clear();
        w.cmdCheckQuery->click();
        // ASSERT guards the reading of the first message in the next line, which would be out of
        // range if nothing had been shown.
        ASSERT_EQ(ui.messages.size(), 1) << c.query;
        EXPECT_TRUE(ui.messages[0].startsWith(QString::fromUtf8(c.message)))
            << c.query << ": " << ui.messages[0].toStdString();
    }
    // Next also asks whether the web's changes can be written back through the query.
    w.rtbQuery->setPlainText(QStringLiteral("select codice as c_code from Clienti"));
    w.cboType->setCurrentIndex(1);
    ui.messages.clear();
    EXPECT_FALSE(w.next());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Questa query non può essere")));
    // Page 0 is the source page and page 1 the mapping page; a refused Next must stay on 0.
    EXPECT_EQ(w.pages->currentIndex(), 0);

    EXPECT_TRUE(helpShownBy(w.cmdHelp).startsWith(QStringLiteral("Restrizioni della query")));
    EXPECT_TRUE(saveScreen(w, QStringLiteral("frmZKDatabase_query"), QStringLiteral("it")));
    w.cboType->setCurrentIndex(0);  // a publish-only sync may rename its columns
    ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
    EXPECT_TRUE(helpShownBy(w.cmdInfo).contains(QStringLiteral("tsync1...tsync4")));
    // Default values are offered to the syncs that only bring the web's rows in.
    for (int type = 0; type < 5; ++type) {
        w.cboType->setCurrentIndex(type);
        // Types 0 to 2 publish, alone or in both directions, while 3 and 4 only fetch, so the
        // button must appear from 3 on.
        EXPECT_EQ(w.cmdSolo->isVisibleTo(&w), type >= 3) << type;
    }
    // The type and the priority are explained together; a fetch-only type has one text.
    struct Explained {
        int type;
        int priority;
        const char* start;
    };
    // The publishing types keep the web table's other rows and say so.
    const char* keepsOthers =
        "La tabella Web conterrà una copia identica dei dati della tabella "
        "sorgente, più i record già esistenti in questa tabella.";
    for (const Explained& e :
         {Explained{0, 0, keepsOthers}, Explained{1, 1, keepsOthers}, Explained{2, 1, keepsOthers},
          Explained{4, 1, "Ogni aggiunta, cancellazione"}}) {
        w.cboType->setCurrentIndex(e.type);
        w.cboPriorita->setCurrentIndex(e.priority);
        EXPECT_TRUE(w.lblExplain->text().startsWith(QString::fromUtf8(e.start)))
            << e.type << e.priority << w.lblExplain->text().toStdString();
    }
    w.cboType->setCurrentIndex(2);
    w.cboPriorita->setCurrentIndex(0);
    // The text for priority 0 is kept and compared with the one for priority 1. For this two-way
    // type the two must differ; what they say is not fixed here.
    const QString localWins = w.lblExplain->text();
    w.cboPriorita->setCurrentIndex(1);
    EXPECT_NE(w.lblExplain->text(), localWins);
    gstrLanguage = QStringLiteral("english");
    frmZKDatabase en(QStringLiteral("aziende"), false, nullptr, web);
    EXPECT_TRUE(helpShownBy(en.cmdInfo).startsWith(QStringLiteral("The rows of the table")));
    EXPECT_TRUE(saveScreen(en, QStringLiteral("frmZKDatabase_query"), QStringLiteral("en")));
    gstrLanguage = QStringLiteral("italian");
}

// The columns of table `table` ("name:key" with key 1 for a primary-key column), in order.
QStringList TableColumns(const QSqlDatabase& database, const QString& table) {
    QStringList columns;
    QSqlQuery q(database);
    // For a table that does not exist SQLite reports no error and gives no rows. The list is then
    // empty, and tests compare with an empty list to show that a table was not made.
    EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA table_info([%1])").arg(table)));
    while (q.next()) {
        // Field 1 is the column's name. Field 5 is its place in the primary key, counted from 1
        // and 0 outside the key, so the comparison turns any place into the mark 1.
        columns.append(q.value(1).toString() + u':' + QString::number(q.value(5).toInt() > 0));
    }
    return columns;
}

// With the copy ticked there are no pairs to choose, because the copy takes the web's columns
// under their own names. Next therefore ends the wizard: it makes the copy and the sync's tables,
// moves the sync to the data source of the copy and stores the map.
TEST_F(ZkWizardTest, AFetchOnlySyncCanReadACopyOfTheWebTableInTheProgramsDatabase) {
    // The key stands in the middle and the names are not sorted. The tables made from them are
    // expected in the order of the names: code, description, price.
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>({{"price", "Double", 0, false},
                                                    {"code", "Text", 20, true},
                                                    {"description", "Memo", 0, false}});
    };
    Specifica& own = gobjGruppi->Item("Vendite").FontiDati().Item("Erp").Specifiche().Crea(
        QStringLiteral("listino"), QStringLiteral("Erp"), QStringLiteral("SELECT 1"), 0, 0, 0, 0,
        false, false, true);
    ASSERT_TRUE(own.Salva());
    // An older copy goes with its rows.
    ASSERT_TRUE(CheckIfExistVelmorMDB());
    platform::ado::Connection copy;
    // This connection stays open while the wizard runs and is used again afterwards, when the
    // column old and its row must both be gone.
    ASSERT_TRUE(copy.Open(LocalCopyConnection())) << copy.LastError().toStdString();
    exec(copy, QStringLiteral("CREATE TABLE listino (old text(5))"));
    exec(copy, QStringLiteral("INSERT INTO listino VALUES ('x')"));
    {
        frmZKDatabase w(QStringLiteral("listino"), false, nullptr, web);
        // Offered to the two types that only bring the web's rows in; the tick stays.
        for (int type : {3, 0, 1, 2, 4}) {
            w.cboType->setCurrentIndex(type);
            EXPECT_EQ(w.chkInfoR->isVisibleTo(&w), type >= 3) << type;
            EXPECT_EQ(w.cmdInfoR->isVisibleTo(&w), type >= 3) << type;
            // The box is ticked at type 3, the first of the loop, and is hidden through 0, 1 and
            // 2. At type 4 it must show again with its tick.
            if (type == 3) {
                w.chkInfoR->setChecked(true);
            }
        }
        EXPECT_TRUE(w.chkInfoR->isChecked());
        EXPECT_TRUE(w.chkInfoR->isEnabled());
        const QString help = helpShownBy(w.cmdInfoR);
        EXPECT_TRUE(help.contains(GetAppPath() + QStringLiteral("/AccessData/Velmor.mdb' ")))
            << help.toStdString();
        EXPECT_TRUE(help.endsWith(QStringLiteral(" 'listino'."))) << help.toStdString();
        EXPECT_TRUE(saveScreen(w, QStringLiteral("frmZKDatabase_copy"), QStringLiteral("it")));
        ui.messages.clear();
        // A single Next is enough here: saved() is true after it, without a mapping page or a call
        // of finish().
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        EXPECT_TRUE(w.saved());
        ASSERT_FALSE(ui.messages.isEmpty());
        EXPECT_TRUE(ui.messages.last().startsWith(QStringLiteral("Sync creata con successo!")))
            << ui.messages.last().toStdString();
    }
    // The copy and the sync's two tables hold the web's columns by name, keyed on its key.
    EXPECT_EQ(TableColumns(copy.Database(), QStringLiteral("listino")),
              (QStringList{"code:1", "description:0", "price:0"}));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM [listino]")), QStringList{"0"});
    // The sync's local table has SyncStatus beside the web's columns, and its shadow table
    // Sync_listino has SyncDove as well. Neither extra column is part of the key.
    EXPECT_EQ(TableColumns(gcnnLocale->Database(), QStringLiteral("listino")),
              (QStringList{"SyncStatus:0", "code:1", "description:0", "price:0"}));
    EXPECT_EQ(TableColumns(gcnnLocale->Database(), QStringLiteral("Sync_listino")),
              (QStringList{"SyncDove:0", "SyncStatus:0", "code:1", "description:0", "price:0"}));
    QSqlQuery rows(copy.Database());
    ASSERT_TRUE(rows.exec(QStringLiteral("SELECT count(*) FROM listino")));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 0);
    // The sync reads the copy through its own data source, in the sync's group.
    EXPECT_EQ(column(QStringLiteral("SELECT COD_Fonte || '|' || SoloR || '|' || IsZIDuru || '|' "
                                    "|| WriteBack || '|' || StringaSql FROM PRG_Specifiche WHERE "
                                    "ID_Oggetto = 'listino'")),
              QStringList{"Velmor database|1|1|4|Select * from [listino]"});
    EXPECT_EQ(column(QStringLiteral("SELECT Cod_gruppo FROM Prg_Fonti WHERE ID_fonte = 'Velmor "
                                    "database'")),
              QStringList{"Vendite"});
    // What is stored as the source is the name of the table with a backtick after it, not a
    // statement.
    EXPECT_EQ(column(QStringLiteral("SELECT StringaZK FROM PRG_As_Q WHERE ID_Oggetto = 'listino'")),
              QStringList{"listino`"});
    // Both sides of each pair agree in name, type and size, since the copy was made from the web's
    // columns. IsPk follows the web's key: code is Text of 20 on both sides with a 1, the other
    // two have a 0.
    EXPECT_EQ(column(QStringLiteral("SELECT WebCol || '|' || LocCol || '|' || WebType || '|' || "
                                    "LocType || '|' || WebSize || '|' || LocSize || '|' || IsPk "
                                    "FROM PRG_As WHERE ID_Oggetto = 'listino' ORDER BY WebCol")),
              (QStringList{"code|code|Text|Text|20|20|1", "description|description|Memo|Memo|0|0|0",
                           "price|price|Double|Double|0|0|0"}));

    // Opened again, only its type and priority change.
    gstrLanguage = QStringLiteral("english");
    frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
    EXPECT_TRUE(w.chkInfoR->isChecked());
    EXPECT_TRUE(w.chkInfoR->isVisibleTo(&w));
    // The box still shows the stored choice but can no longer be changed: for a saved sync the
    // copy is settled.
    EXPECT_FALSE(w.chkInfoR->isEnabled());
    EXPECT_TRUE(w.cmdInfoR->isVisibleTo(&w));
    EXPECT_FALSE(w.optQuerry->isEnabled());
    EXPECT_EQ(w.cboTabelle->currentText(), QStringLiteral("listino"));
    EXPECT_EQ(w.cboType->currentIndex(), 4);
    // No mapping page follows for such a sync, so the button that usually leads on is labelled as
    // the end.
    EXPECT_EQ(w.cmdAvanti->text(), QStringLiteral("&End"));
    EXPECT_EQ(w.chkInfoR->text(), QStringLiteral("Put the data from Web in the Corvane database!"));
    EXPECT_TRUE(saveScreen(w, QStringLiteral("frmZKDatabase_copy"), QStringLiteral("en")));
    gstrLanguage = QStringLiteral("italian");
    w.cboType->setCurrentIndex(3);
    ASSERT_TRUE(w.next());
    // The type went from 4 to 3 and was stored by Next, while the mark for the copy is still 1.
    EXPECT_EQ(column(QStringLiteral("SELECT WriteBack || '|' || SoloR FROM PRG_Specifiche WHERE "
                                    "ID_Oggetto = 'listino'")),
              QStringList{"3|1"});
}

// A table with the name of the sync makes the building fail before the end. The operator gets a
// single message, and the shadow table, the data source, the mark and the map must all look as if
// Next had not been pressed.
TEST_F(ZkWizardTest, ALocalCopyThatCannotBeBuiltLeavesTheSyncAsItWas) {
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>({{"code", "Text", 20, true}});
    };
    Specifica& own = gobjGruppi->Item("Vendite").FontiDati().Item("Erp").Specifiche().Crea(
        QStringLiteral("listino"), QStringLiteral("Erp"), QStringLiteral("SELECT 1"), 0, 0, 0, 0,
        false, false, true);
    ASSERT_TRUE(own.Salva());
    // The sync's local table is already there: the shadow table is not made either.
    exec(QStringLiteral("CREATE TABLE listino (x text(5))"));
    frmZKDatabase w(QStringLiteral("listino"), false, nullptr, web);
    w.cboType->setCurrentIndex(3);
    w.chkInfoR->setChecked(true);
    ui.messages.clear();
    EXPECT_FALSE(w.next());
    EXPECT_FALSE(w.saved());
    EXPECT_EQ(ui.messages.size(), 1);
    // The empty list means that there is no table Sync_listino.
    EXPECT_EQ(TableColumns(gcnnLocale->Database(), QStringLiteral("Sync_listino")), QStringList{});
    // The sync still belongs to Erp with SoloR 0, although the copy was ticked in the window.
    EXPECT_EQ(column(QStringLiteral("SELECT COD_Fonte || '|' || SoloR FROM PRG_Specifiche WHERE "
                                    "ID_Oggetto = 'listino'")),
              QStringList{"Erp|0"});
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM PRG_As WHERE ID_Oggetto = 'listino'")),
              QStringList{"0"});
}

// The test saves a sync first, since the button is shown only for a saved one. It then opens the
// sync without and with a reset command in place, and finally after its source table has gone.
TEST_F(ZkWizardTest, ASavedSyncOffersItsResetAndTellsWhenItsSourceChanged) {
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>(
            {{"code", "Text", 20, true}, {"description", "Text", 100, false}});
    };
    Specifica& own = gobjGruppi->Item("Vendite").FontiDati().Item("Erp").Specifiche().Crea(
        QStringLiteral("listino"), QStringLiteral("Erp"), QStringLiteral("SELECT 1"), 0, 0, 0, 0,
        false, false, true);
    ASSERT_TRUE(own.Salva());
    {
        frmZKDatabase w(QStringLiteral("listino"), false, nullptr, web);
        EXPECT_FALSE(w.cmdReSync->isVisibleTo(&w));
        w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        ASSERT_TRUE(w.chooseLocal(0, QStringLiteral("codice")));
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }
    QList<std::pair<int, QString>> resets;
    {
        frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
        EXPECT_TRUE(w.cmdReSync->isVisibleTo(&w));
        EXPECT_FALSE(w.cmdReSync->isEnabled());  // nothing to reset with yet
    }
    // The setter returns the command that was in place before, which is put back after the click.
    // The new command refers to the local list resets, so it must not stay set beyond this test.
    const SyncResetCommand previous =
        SetSyncResetCommand([&resets](short database, const QString& table) {
            resets.append({database, table});
        });
    {
        // A new window is built after the command was set; in the one before, built without a
        // command, the button was disabled.
        frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
        ASSERT_TRUE(w.cmdReSync->isEnabled());
        w.cmdReSync->click();
    }
    SetSyncResetCommand(previous);
    // One click calls the command exactly once, with database 0 and the name of the sync.
    EXPECT_EQ(resets, (QList<std::pair<int, QString>>{{0, "listino"}}));
    // A sync feeding another sync's web table, or the shared contacts table, is not reset.
    for (const ResetFacts& facts : {ResetFacts{true, "listino", "", "", true},
                                    ResetFacts{true, "aziende", "zk_contacts", "", false},
                                    ResetFacts{true, "persone", "", "aziende", false},
                                    ResetFacts{false, "nuova", "", "", false}}) {
        EXPECT_FALSE(OffersReset(facts)) << facts.name.toStdString();
    }

    auto source = open(scratchPath(QStringLiteral("Erp.db")));
    exec(*source, QStringLiteral("DROP TABLE Clienti"));
    ui.messages.clear();
    // Opening the window is enough to notice the change: the stored sync reads Clienti, which has
    // just been dropped, and the message comes before any button is pressed.
    frmZKDatabase changed(QStringLiteral("listino"), true, nullptr, web);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(
        ui.messages[0].startsWith(QStringLiteral("The design of source tables was changed!\r\n")));
    EXPECT_EQ(ui.styles.last(), 16);
}

// A saved sync finished again keeps its local copy and shadow table, with their rows, while
// only its type or priority changed; a changed pair rebuilds them, the local copy with the
// rows it held.
TEST_F(ZkWizardTest, FinishingAgainRebuildsTheTablesOnlyWhenThePairsChanged) {
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>(
            {{"code", "Text", 20, true}, {"description", "Text", 100, false}});
    };
    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    ASSERT_NO_FATAL_FAILURE(finishOnClienti(QStringLiteral("listino")));
    // Gives both row counts as one text: "1/1" is a row in the local copy and one in the shadow
    // table, "1/0" an emptied shadow table.
    const auto rows = [] {
        return column(
            "SELECT (SELECT count(*) FROM listino) || '/' || (SELECT count(*) FROM "
            "Sync_listino)");
    };
    // A row is put into each table by hand, because rows show whether a table was kept or built
    // again.
    exec("INSERT INTO listino (SyncStatus, code) VALUES ('S', 'C1')");
    exec("INSERT INTO Sync_listino (SyncDove, SyncStatus, code) VALUES ('Loc', 'S', 'C1')");
    {
        frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
        w.cboType->setCurrentIndex(2);
        w.cboPriorita->setCurrentIndex(1);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }
    // The type went to 2 and the priority to 1 but the pairs stayed the same, so both rows must
    // still be there.
    EXPECT_EQ(rows(), QStringList{"1/1"});
    EXPECT_EQ(column("SELECT WriteBack || '/' || [Priorità] FROM PRG_Specifiche WHERE ID_Oggetto = "
                     "'listino'"),
              QStringList{"2/1"});
    {
        frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        // This adds a pair, description from c_name, so the tables no longer fit the map and must
        // be built again.
        ASSERT_TRUE(w.chooseLocal(1, QStringLiteral("c_name")));
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }
    // After the rebuild the local copy has its row back, while the shadow table starts empty.
    EXPECT_EQ(rows(), QStringList{"1/0"});
}

// A sync that writes into its source must carry every column of the source table's key; a
// source that cannot be read stops the Finish with the driver's words.
TEST_F(ZkWizardTest, FinishNeedsTheSourcesKeyColumnsAndAReadableSource) {
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>(
            {{"code", "Text", 20, true}, {"description", "Text", 100, false}});
    };
    {
        auto source = open(scratchPath(QStringLiteral("Erp.db")));
        // The key has two columns. The pairs below use rif and nome, so voce is the key column
        // that is missing.
        exec(*source, QStringLiteral("CREATE TABLE Listini (rif text(20) NOT NULL, voce text(20) "
                                     "NOT NULL, nome text(100), PRIMARY KEY (rif, voce))"));
    }
    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    frmZKDatabase w(QStringLiteral("listino"), false, nullptr, web);
    w.cboTabelle->setCurrentText(QStringLiteral("Listini"));
    // Type 2 writes into its source and so falls under the key rule.
    w.cboType->setCurrentIndex(2);
    ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
    ASSERT_TRUE(w.chooseLocal(0, QStringLiteral("rif")));
    ASSERT_TRUE(w.chooseLocal(1, QStringLiteral("nome")));
    ui.messages.clear();
    EXPECT_FALSE(w.finish());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral(
        "Impossibile sincronizzare questa query indietro sul server perchè almeno una colonna")))
        << ui.messages[0].toStdString();

    // With the file renamed the source cannot be read while the window stays open. The name is put
    // back right after the Finish, before the checks, so that a failed ASSERT cannot leave the
    // file under the other name.
    ASSERT_TRUE(QFile::rename(scratchPath(QStringLiteral("Erp.db")),
                              scratchPath(QStringLiteral("Erp-altrove.db"))));
    ui.messages.clear();
    ui.styles.clear();
    EXPECT_FALSE(w.finish());
    QFile::rename(scratchPath(QStringLiteral("Erp-altrove.db")),
                  scratchPath(QStringLiteral("Erp.db")));
    // A single message must come: the failed reading ends the Finish, and the missing key column
    // is not reported on top of it.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.styles, QList<int>{16});
    // SELECT 1 is the statement that newSync stored, so neither of the two refused Finishes has
    // written its own.
    EXPECT_EQ(column("SELECT StringaSql FROM PRG_Specifiche WHERE ID_Oggetto = 'listino'"),
              QStringList{"SELECT 1"});
}

// A sync of the contacts table names the half it serves beside its name, in the session's
// language; a table whose name only looks like it (another letter case) is no contacts sync.
TEST_F(ZkWizardTest, AContactsSyncNamesTheHalfItServes) {
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("aziende", "C", ""));
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("persone", "P", "aziende"));
    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    // The same sync is opened in both languages: its name stays as it is and only the word for the
    // half changes. The sync listino, which serves no half, gets its bare name.
    struct Case {
        const char* sync;
        const char* language;
        const char* label;
    } cases[] = {
        {"aziende", "italian", "Sync: aziende ( aziende )"},
        {"persone", "italian", "Sync: persone ( persone di contatto )"},
        {"aziende", "english", "Sync: aziende ( companies )"},
        {"persone", "english", "Sync: persone ( contact persons )"},
        {"listino", "italian", "Sync: listino"},
    };
    for (const Case& c : cases) {
        gstrLanguage = QString::fromLatin1(c.language);
        frmZKDatabase w(QString::fromLatin1(c.sync), false, nullptr, web);
        EXPECT_EQ(w.lblSync->text(), QString::fromUtf8(c.label)) << c.sync << " " << c.language;
    }
    gstrLanguage = QStringLiteral("italian");
    exec("UPDATE PRG_Specifiche SET ID_Oggettoa = 'ZK_Contacts' WHERE ID_Oggetto = 'aziende'");
    // The callback of the fixture insists on the exact name zk_contacts, so for the changed name
    // it is replaced by one that takes any table and gives no columns.
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>(QList<WebColumnInfo>{});
    };
    frmZKDatabase w(QStringLiteral("aziende"), false, nullptr, web);
    EXPECT_EQ(w.lblSync->text(), QStringLiteral("Sync: aziende"));
}

// The two-column web table of the syncs below.
std::optional<QList<WebColumnInfo>> PriceListTable(int, const QString&, QString*) {
    // This is a plain function with the signature of the callback, so a test can assign it to
    // web.structure. It ignores the table it is asked for, which lets syncs of any name share
    // these two columns, keyed on code.
    return std::optional<QList<WebColumnInfo>>(
        {{"code", "Text", 20, true}, {"description", "Text", 100, false}});
}

// The users' table may publish only the users who ordered: its tick is offered once the sync
// writes back or fetches, and every press of Next stores it. The source page says which
// source, web database and web table the sync joins, and the mapping page its legend.
TEST_F(ZkWizardTest, TheUsersTableStoresItsTickAndThePagesNameWhatTheSyncJoins) {
    web.structure = &PriceListTable;
    ASSERT_NO_FATAL_FAILURE(newSync("Tbl_Users"));
    frmZKDatabase w(QStringLiteral("Tbl_Users"), false, nullptr, web);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblLocD"))->text(),
              QStringLiteral("Database locale"));
    EXPECT_EQ(w.lblLocalDatabase->text(), QStringLiteral("Erp"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblWebD"))->text(),
              QStringLiteral("Database WEB:"));
    EXPECT_EQ(w.lblWebTable->text(), QStringLiteral("Tbl_Users"));
    EXPECT_EQ(w.cmdAggiorna->text(), QStringLiteral("&Aggiorna"));
    EXPECT_EQ(w.lblRed->text(), QStringLiteral("Campi obbligatori"));
    EXPECT_TRUE(w.lblBlue->isHidden());  // no contacts table
    for (const int type : {0, 1, 2, 3, 4}) {
        w.cboType->setCurrentIndex(type);
        // Type 0 only publishes and hides the tick; the four other types write back or fetch and
        // show it.
        EXPECT_EQ(w.chkUsers->isHidden(), type == 0) << type;
    }
    // The stored value is read anew at each call, so the same check serves after each press of
    // Next.
    const auto flag = [] {
        return column("SELECT GeneralFlag FROM PRG_Specifiche WHERE ID_Oggetto = 'Tbl_Users'");
    };
    w.cboType->setCurrentIndex(1);
    w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
    w.chkUsers->setChecked(true);
    ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(flag(), QStringList{"1"});
    // Back on the source page the tick is taken off and Next is pressed again. The stored flag
    // must go from 1 to 0, which shows that Next also stores a missing tick, and does so without a
    // Finish.
    w.back();
    w.chkUsers->setChecked(false);
    ASSERT_TRUE(w.next());
    EXPECT_EQ(flag(), QStringList{"0"});

    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    frmZKDatabase other(QStringLiteral("listino"), false, nullptr, web);
    // Type 2 shows the tick for the users' table, so here it is the web table alone that keeps it
    // hidden.
    other.cboType->setCurrentIndex(2);
    EXPECT_TRUE(other.chkUsers->isHidden());
}

// The refresh reads the source and the web table again: a new sync keeps the pairs chosen,
// a saved one gets its saved pairs back.
TEST_F(ZkWizardTest, TheRefreshReadsBothSidesAgainAndKeepsThePairsItShould) {
    web.structure = &PriceListTable;
    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    {
        frmZKDatabase w(QStringLiteral("listino"), false, nullptr, web);
        w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        ASSERT_TRUE(w.chooseLocal(0, QStringLiteral("codice")));
        {
            // The source gets a fifth column while the window is open. The wizard has already read
            // the table, so the new column can appear in its grid only through the refresh.
            auto source = open(scratchPath(QStringLiteral("Erp.db")));
            exec(*source, QStringLiteral("ALTER TABLE Clienti ADD COLUMN nota text(30)"));
        }
        w.cmdAggiorna->click();
        EXPECT_EQ(w.TDBL->rowCount(), 5);
        EXPECT_EQ(localChoice(w, 0)->currentText(), QStringLiteral("codice"));
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }
    frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
    // A saved sync already has its pairs, so the button for automatic mapping is not offered.
    EXPECT_TRUE(w.cmdAutoMapppig->isHidden());
    ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
    // Both pairs are changed without a Finish. The refresh must undo both: code goes back to
    // codice and description to no column, as they were saved.
    ASSERT_TRUE(w.chooseLocal(1, QStringLiteral("nota")));
    ASSERT_TRUE(w.chooseLocal(0, QString()));
    w.cmdAggiorna->click();
    EXPECT_EQ(localChoice(w, 0)->currentText(), QStringLiteral("codice"));
    EXPECT_EQ(localChoice(w, 1)->currentText(), QString());
}

// A new sync that shares the web table of a sync of the same web database keeps that
// table's type, and makes that sync an explicit alias of itself; the contacts table's own
// sync also becomes publish-only.
TEST_F(ZkWizardTest, ASyncSharingAnothersWebTableKeepsItsTypeAndMakesItAnExplicitAlias) {
    web.structure = &PriceListTable;
    ASSERT_NO_FATAL_FAILURE(newSync("listino", 2));
    // The third argument gives the sync its own name, listino2, while it feeds the web table
    // listino of the sync before it.
    ASSERT_NO_FATAL_FAILURE(newSync("listino", 0, "listino2"));
    {
        frmZKDatabase w(QStringLiteral("listino2"), false, nullptr, web);
        // The type was settled by the sync that had the web table first, so the second one cannot
        // choose another.
        EXPECT_FALSE(w.cboType->isEnabled());
        EXPECT_EQ(w.lblWebTable->text(), QStringLiteral("listino"));
    }
    ASSERT_NO_FATAL_FAILURE(finishOnClienti(QStringLiteral("listino2")));
    // The older sync now carries its own name as its alias. Its type is still 2, unlike that of
    // the contacts table further down.
    EXPECT_EQ(column("SELECT ID_Oggettoa || '/' || WriteBack FROM PRG_Specifiche WHERE "
                     "ID_Oggetto = 'listino'"),
              QStringList{"listino/2"});

    ASSERT_NO_FATAL_FAILURE(newSync("zk_contacts", 2));
    ASSERT_NO_FATAL_FAILURE(CreateContactsSync("aziende", "C", ""));
    // Two syncs of the same web database do not differ. A name without a sync, such as nessuna,
    // counts as different.
    EXPECT_FALSE(SyncDatabasesDiffer(QStringLiteral("zk_contacts"), QStringLiteral("aziende")));
    EXPECT_TRUE(SyncDatabasesDiffer(QStringLiteral("zk_contacts"), QStringLiteral("nessuna")));
    {
        frmZKDatabase w(QStringLiteral("aziende"), false, nullptr, web);
        EXPECT_TRUE(w.cboType->isEnabled());  // the series syncs choose their own
    }
    QString error;
    // The function is called directly here, without a Finish. For zk_contacts it sets the alias
    // and also brings WriteBack from 2 down to 0.
    ASSERT_TRUE(MakeExplicitAlias(QStringLiteral("zk_contacts"), &error)) << error.toStdString();
    EXPECT_EQ(column("SELECT ID_Oggettoa || '/' || WriteBack FROM PRG_Specifiche WHERE "
                     "ID_Oggetto = 'zk_contacts'"),
              QStringList{"zk_contacts/0"});
}

// The wizard's "Elimina", and its cancel of a sync made for it under a name that has tasks,
// name the tasks that go in their question and give the lines that take them out of cron and
// systemd; No to the cancel's question keeps the sync and its tasks.
TEST_F(ZkWizardTest, DeletingOrCancellingASyncWithTasksNamesThemAndGivesTheirRemovalLines) {
    const ScopedTaskTeller teller;
    const char* const kUnsaved =
        "La sync 'contatti' non è stata salvata: eliminarla con le sue attività pianificate? No "
        "la lascia incompleta, e le sue attività falliranno a ogni esecuzione finché la sync non "
        "sarà completata nel suo editor.";
    // The member opened decides two things: how the window is built and which button is pressed,
    // cmdElimina for a saved sync and cmdAnnulla for a new one. The answers are the replies to the
    // questions, and gone tells whether the sync and its task must have disappeared.
    const struct {
        const char* what;
        bool opened;
        QList<bool> answers;
        const char* question;
        bool gone;
    } cases[] = {
        {"Elimina", true, {true}, "Eliminare la sync 'contatti'?", true},
        {"cancel, No", false, {false}, kUnsaved, false},
        {"cancel, Yes", false, {true}, kUnsaved, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM PRG_Specifiche");
        exec("DELETE FROM Scheduler");
        // The groups are built again after the tables were emptied, so that the sync of the case
        // before is not carried over in the old objects.
        gobjGruppi = std::make_unique<Gruppi>();
        ASSERT_NO_FATAL_FAILURE(CreateContactsSync("contatti", "C", ""));
        exec(
            "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
            "(4, 'contatti', 's', 'daily', 2.3, 2.3, '2026-03-06')");
        RemovalShell shell = RemovalShell::withTasks(*gcnnLocale, {4}, {4});
        answers = c.answers;
        questions.clear();
        ui.messages.clear();
        {
            frmZKDatabase w(QStringLiteral("contatti"), c.opened, nullptr, web);
            w.show();
            QTest::mouseClick(c.opened ? w.cmdElimina : w.cmdAnnulla, Qt::LeftButton);
        }
        ASSERT_EQ(questions.size(), 1);
        // The task is listed below the question with its sync and its time in words: the daily
        // task stored with STime 2.3 reads "ogni giorno alle 2.30".
        EXPECT_EQ(questions[0], QString::fromUtf8(c.question) +
                                    "\r\n\r\nViene cancellata anche 1 attività pianificata:\r\n- "
                                    "contatti: ogni giorno alle 2.30");
        EXPECT_EQ(column("SELECT count(*) FROM PRG_Specifiche WHERE ID_Oggetto = 'contatti'"),
                  QStringList{c.gone ? "0" : "1"});
        EXPECT_EQ(column("SELECT count(*) FROM Scheduler"), QStringList{c.gone ? "0" : "1"});
        // After a No nothing was deleted, so there are no removal lines to show and no message may
        // come. The checks after this block do not apply.
        if (!c.gone) {
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'|').toStdString();
            continue;
        }
        ASSERT_FALSE(ui.messages.isEmpty());
        // The lines are taken from the message itself and run, so the test proves that what the
        // operator is told to enter really removes the entries.
        shell.run(removalLinesOf(ui.messages.last()));
        EXPECT_EQ(shell.crontab(), shell.kept);
        EXPECT_FALSE(shell.hasUnits(shell.units[0]));
    }
}

// A sync other syncs are built on (its alias is its own name) cannot be deleted from the
// wizard, as the main window refuses it too; any other sync can, and the last one built on
// it leaves it free to go.
TEST_F(ZkWizardTest, ASyncOtherSyncsAreBuiltOnOffersNoDelete) {
    web.structure = &PriceListTable;
    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    ASSERT_NO_FATAL_FAILURE(newSync("listino", 0, "listino2"));
    // The alias is written Listino with a capital, so the comparison with the sync's own name must
    // not depend on letter case.
    exec("UPDATE PRG_Specifiche SET ID_Oggettoa = 'Listino' WHERE ID_Oggetto = 'listino'");
    {
        frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
        EXPECT_TRUE(w.cmdElimina->isHidden());
        // Hiding the button is not the only barrier: deleteSync() itself refuses as well and
        // leaves the row in place.
        EXPECT_FALSE(w.deleteSync());
    }
    EXPECT_EQ(column("SELECT ID_Oggetto FROM PRG_Specifiche WHERE ID_Oggetto = 'listino'"),
              QStringList{"listino"});
    {
        frmZKDatabase w(QStringLiteral("listino2"), true, nullptr, web);
        // The sync listino2 feeds the table of another sync but none is built on it, so it can be
        // deleted like any other.
        EXPECT_FALSE(w.cmdElimina->isHidden());
        EXPECT_TRUE(w.deleteSync());
    }
    // With the last sync built on it gone, it is a sync like any other again.
    EXPECT_EQ(column("SELECT ID_Oggettoa FROM PRG_Specifiche WHERE ID_Oggetto = 'listino'"),
              QStringList{""});
    frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
    EXPECT_FALSE(w.cmdElimina->isHidden());
}

// Finish builds the sync's tables before it stores anything: when they cannot be built (here
// the source lost its table after Next) the sync, its map and its tables stay as they were
// and the window stays on the mapping page, for a new sync and for a saved one alike.
TEST_F(ZkWizardTest, AFinishWhoseTablesCannotBeBuiltStoresNothingAndStays) {
    web.structure = &PriceListTable;
    // The table is renamed and not dropped, so that calling this with false brings it back with
    // its columns and rows.
    const auto dropClienti = [this](bool drop) {
        auto source = open(scratchPath(QStringLiteral("Erp.db")));
        exec(*source, drop ? QStringLiteral("ALTER TABLE Clienti RENAME TO Altrove")
                           : QStringLiteral("ALTER TABLE Altrove RENAME TO Clienti"));
    };
    // Joins four values: the statement, the rows of the map, those that have a source column, and
    // the rows of the stored source. "SELECT 1|0|0|0" is a sync as newSync leaves it; a text
    // ending in "|2|1|1" has two web columns, one of them paired, and its source stored.
    const auto stored = [] {
        return column(
            "SELECT StringaSql || '|' || (SELECT count(*) FROM PRG_As WHERE ID_Oggetto = "
            "'listino') || '|' || (SELECT count(*) FROM PRG_As WHERE ID_Oggetto = 'listino' AND "
            "LocCol <> '') || '|' || (SELECT count(*) FROM PRG_As_Q WHERE ID_Oggetto = "
            "'listino') FROM PRG_Specifiche WHERE ID_Oggetto = 'listino'");
    };
    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    {
        frmZKDatabase w(QStringLiteral("listino"), false, nullptr, web);
        w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        ASSERT_TRUE(w.chooseLocal(0, QStringLiteral("codice")));
        // The table disappears after Next has read its columns, so the pair still looks valid in
        // the window and the failure comes only when Finish builds the tables.
        dropClienti(true);
        ui.messages.clear();
        EXPECT_FALSE(w.finish());
        EXPECT_FALSE(w.saved());
        EXPECT_EQ(w.pages->currentIndex(), 1);
        EXPECT_EQ(ui.messages.size(), 1) << ui.messages.join('\n').toStdString();
        EXPECT_EQ(stored(), QStringList{"SELECT 1|0|0|0"});
        // No local table may be left behind either, or the second Finish of this window would find
        // it in its way.
        EXPECT_EQ(TableColumns(gcnnLocale->Database(), QStringLiteral("listino")), QStringList{});
        // Once the source has its table again the same window finishes.
        dropClienti(false);
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }
    EXPECT_EQ(stored(), QStringList{" Select [codice] As [code] from [Clienti]|2|1|1"});
    // The row serves as a mark: if the failing Finish below replaced the local copy, the count at
    // the end would no longer be 1.
    exec("INSERT INTO listino (SyncStatus, code) VALUES ('S', 'C1')");
    frmZKDatabase w(QStringLiteral("listino"), true, nullptr, web);
    ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
    // The added pair makes a rebuild necessary. Without it Finish would keep the tables and would
    // have nothing to build.
    ASSERT_TRUE(w.chooseLocal(1, QStringLiteral("c_name")));
    dropClienti(true);
    EXPECT_FALSE(w.finish());
    // The source is put back before the checks, so it is whole again whatever they find.
    dropClienti(false);
    EXPECT_EQ(w.pages->currentIndex(), 1);
    EXPECT_EQ(stored(), QStringList{" Select [codice] As [code] from [Clienti]|2|1|1"});
    EXPECT_EQ(column("SELECT count(*) FROM listino"), QStringList{"1"});
}

// The wizard's fixed texts in each language: the steps of making a sync beside the source
// page, which side is the source and which the destination, and the grids' column names.
// The mapping page names the sync and the source table over their grids.
TEST_F(ZkWizardTest, TheStepsTheSidesAndTheGridColumnsReadInTheSessionsLanguage) {
    web.structure = &PriceListTable;
    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    struct Case {
        const char* control;
        const char* italian;
        const char* english;
    };
    // These texts stand on the source page and are compared before Next. The fifth step is there
    // but has no text in either language, and the last two labels show names, which are the same
    // in both.
    const Case labels[] = {
        {"lblSteps",
         "Step da seguire per la sincronizzazione di una tabella da un server database ed una "
         "tabella Web già esistente :",
         "Steps to follow to synchronize a table from a database server and an existing Web "
         "table:"},
        {"lblStep1", "Scegli la tabella Web", "Select Web table"},
        {"lblStep2", "Seleziona la sorgente (connessione database oppure file testo)",
         "Select data sourse (database connection or text file)"},
        {"lblStep3", "Seleziona la tabella ed i campi della tabella",
         "Select the table and fields from table"},
        {"lblStep4",
         "Per ogni colonna della tabella Web seleziona la colonna corrispondente dalla tabella "
         "sorgente (file testo)",
         "For each column of the Web table set the corresponding column from the source table "
         "(text file)"},
        {"lblStep5", "", ""},
        {"lblWebD", "Database WEB:", "WEB database:"},
        {"Label5", "Tabella WEB", "Web table"},
        {"lblLocD", "Database locale", "Local database"},
        {"lblDestination", "DESTINAZIONE", "DESTINATION"},
        {"lblDestination0", "DESTINAZIONE", "DESTINATION"},
        {"lblSource", "SORGENTE", "SOURCE"},
        {"lblSource0", "SORGENTE", "SOURCE"},
        {"lblSLocDatab", "Il  database sorgente", "Source database"},
        {"lblDLocDatab", "Il database di destinazione", "Destination database"},
        {"lblPSync", "Sincronizza", "Synchronize"},
        {"lblLocalDatabase", "Erp", "Erp"},
        {"lblWebTable", "listino", "listino"},
    };
    // These texts name the sync or the source table and are compared after Next, when the table
    // has been chosen. For a grid the titles of its columns are joined with a bar.
    const Case headers[] = {
        {"TDBW", "Nome campo|Tipo campo|Dimensione campo", "Field name|Field type|Field size"},
        {"TDBL", "Nome campo|Tipo campo|Dimensione campo", "Field name|Field type|Field size"},
        {"TDBRel", "Colonne listino|Colonne corrispondenti|Chiave primaria",
         "Columns listino|Corresponding columns|Primary key"},
        {"lblWebCol", "Struttura della tabella Web listino", "Structure of Web table listino"},
        {"lblLocCol", "Struttura della tabella (query) locale Clienti",
         "Structure of local table (query) Clienti"},
    };
    for (const char* language : {"italian", "english"}) {
        SCOPED_TRACE(language);
        gstrLanguage = QString::fromLatin1(language);
        const bool italian = gstrLanguage == QLatin1String("italian");
        frmZKDatabase w(QStringLiteral("listino"), false, nullptr, web);
        for (const Case& c : labels) {
            const auto* label = w.findChild<QLabel*>(QString::fromLatin1(c.control));
            // The pointer is used in the next line, so a label that is missing must stop the test
            // here, with its name in the message.
            ASSERT_NE(label, nullptr) << c.control;
            EXPECT_EQ(label->text(), QString::fromUtf8(italian ? c.italian : c.english))
                << c.control;
        }
        // Frame1 is visible beside the source page and must be hidden once the mapping page is
        // open, which is checked after Next.
        for (const char* shown : {"Frame1", "Picture1"}) {
            ASSERT_NE(w.findChild<QWidget*>(QString::fromLatin1(shown)), nullptr) << shown;
            EXPECT_TRUE(w.findChild<QWidget*>(QString::fromLatin1(shown))->isVisibleTo(&w));
        }
        w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("Frame1"))->isVisibleTo(&w));
        for (const Case& c : headers) {
            // A name in the table belongs to a grid or to a label. If it is neither, the list
            // stays empty and the comparison fails with the name of the control.
            QStringList texts;
            if (const auto* grid = w.findChild<QTableWidget*>(QString::fromLatin1(c.control))) {
                for (int i = 0; i < grid->columnCount(); ++i) {
                    texts.append(grid->horizontalHeaderItem(i)->text());
                }
            } else if (const auto* label = w.findChild<QLabel*>(QString::fromLatin1(c.control))) {
                texts.append(label->text());
            }
            EXPECT_EQ(texts.join(u'|'), QString::fromUtf8(italian ? c.italian : c.english))
                << c.control;
        }
    }
    gstrLanguage = QStringLiteral("italian");
}

// The rows of the session's language as they are stored: the sync editor's and the new-sync
// wizard's keys count only in lower case, this window's own in any case, and the fourth step
// may have no text.
TEST_F(ZkWizardTest, CaptionRowsAreTakenAsStoredAndTheFourthStepMayBeEmpty) {
    web.structure = &PriceListTable;
    ASSERT_NO_FATAL_FAILURE(newSync("listino"));
    struct Case {
        const char* change;
        const char* control;
        const char* shown;
    };
    // The first case empties a caption, and the label must then be empty. The next two change only
    // the letter case of a key from the other two forms: their rows no longer count, and the texts
    // stay Italian in an English window. The last does the same to a key of this window, which is
    // still found.
    const Case cases[] = {
        {"UPDATE translatestrings SET Capt = NULL WHERE nameform = 'frmnuovaspecifica' AND "
         "objname = 'lblstep3zk'",
         "lblStep4", ""},
        {"UPDATE translatestrings SET objname = 'CmdBack' WHERE nameform = 'frmspecifica' AND "
         "objname = 'cmdback'",
         "cmdBack", "&Indietro"},
        {"UPDATE translatestrings SET objname = 'LblStep1zk' WHERE nameform = "
         "'frmnuovaspecifica' AND objname = 'lblstep1zk'",
         "lblStep1", "Scegli la tabella Web"},
        {"UPDATE translatestrings SET objname = 'OptOneTable' WHERE nameform = 'frmzkdatabase' "
         "AND objname = 'optonetable'",
         "optOneTable", "&Select a table"},
    };
    for (const Case& c : cases) {
        // The condition on the language is added here, so the Italian rows stay untouched.
        exec(QString::fromUtf8(c.change) + QStringLiteral(" AND lang = 'english'"));
    }
    // The language is switched after the rows were changed and before the window is built, so the
    // window reads the changed rows.
    gstrLanguage = QStringLiteral("english");
    frmZKDatabase w(QStringLiteral("listino"), false, nullptr, web);
    for (const Case& c : cases) {
        const QWidget* control = w.findChild<QWidget*>(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        // The controls in the cases are labels or buttons, which have no common text() in their
        // base class. One of the two casts gives null, and the other pointer is used.
        const auto* label = qobject_cast<const QLabel*>(control);
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        EXPECT_EQ(label ? label->text() : button->text(), QString::fromUtf8(c.shown)) << c.control;
    }
    // The rows around them are applied.
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblStep3"))->text(),
              QStringLiteral("Select the table and fields from table"));
    EXPECT_EQ(w.cboType->itemText(4),
              QStringLiteral("Only retrieve data from Web (automatically)"));
    EXPECT_EQ(w.cboPriorita->itemText(1), QStringLiteral("Remote"));
    gstrLanguage = QStringLiteral("italian");
}

// Both pages as an operator reaches them (the source page, then Next) show every text whole
// and no control over another, whatever the length of the sync's name; the pictures are of a
// name of 28 characters.
TEST_F(ZkWizardTest, BothPagesShowEverythingWholeAtAnyLengthOfTheName) {
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>({{"c_code", "Text", 20, true},
                                                    {"c_name", "Text", 100, false},
                                                    {"c_description_long", "Text", 255, false},
                                                    {"c_credit", "Double", 0, false}});
    };
    struct Case {
        const char* name;
        bool pictured;
    };
    // The middle name is the one whose pages are saved as pictures. The shortest and the longest
    // are checked for cut texts instead, so both ends of the range are covered.
    const Case cases[] = {
        {"zk", false},
        {"zk_listino_prezzi_grossisti1", true},                              // 28 characters
        {"zk_listino_prezzi_dei_grossisti_e_dei_rivenditori_ester", false},  // the longest
    };
    for (const char* language : {"italian", "english"}) {
        gstrLanguage = QString::fromLatin1(language);
        const QString tag =
            gstrLanguage == QLatin1String("italian") ? QStringLiteral("it") : QStringLiteral("en");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.name);
            const QString name = QString::fromLatin1(c.name);
            ASSERT_NO_FATAL_FAILURE(newSync(c.name));
            frmZKDatabase w(name, false, nullptr, web);
            w.show();
            w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
            if (c.pictured) {
                EXPECT_TRUE(saveScreen(w, QStringLiteral("frmZKDatabase_source"), tag));
            } else {
                // The list names the texts that do not fit their controls, so it must be empty.
                EXPECT_EQ(CutTexts(w), QStringList());
            }
            w.cmdAvanti->click();
            ASSERT_EQ(w.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
            // Lets the pending layout and paint events run, so that the page is looked at in its
            // final arrangement.
            QApplication::processEvents();
            if (c.pictured) {
                EXPECT_TRUE(saveScreen(w, QStringLiteral("frmZKDatabase"), tag));
            } else {
                EXPECT_EQ(CutTexts(w), QStringList());
            }
            // Cancelling removes the new sync, which lets the second language make a sync of the
            // same name.
            w.cancel();
        }
    }
    gstrLanguage = QStringLiteral("italian");
}

// The mapping page is wider than the source page. Left where the operator had it, the window
// grows to the right and is brought back onto its screen as far as its size allows; at any
// length of the sync's name, in each language, it fits a screen of 1280 by 800.
TEST_F(ZkWizardTest, TheMappingPageStaysOnTheScreenAndFitsA1280By800One) {
    const QRect screen(0, 0, 1280, 800);
    // The right side would reach 141 + 1158 = 1299 on a screen 1280 wide, so the window moves left
    // to 1280 - 1158 = 122. In the next case the left side goes from -30 to 0, and the top from
    // 500 to 800 - 400 = 400. The third rectangle fits and is not moved.
    EXPECT_EQ(KeptOnScreen(QRect(141, 80, 1158, 620), screen), QRect(122, 80, 1158, 620));
    EXPECT_EQ(KeptOnScreen(QRect(-30, 500, 600, 400), screen), QRect(0, 400, 600, 400));
    EXPECT_EQ(KeptOnScreen(QRect(20, 10, 600, 400), screen), QRect(20, 10, 600, 400));
    // At 1400 the window is wider than the screen and cannot fit. Its left side is then held at 0
    // and the right side runs over.
    EXPECT_EQ(KeptOnScreen(QRect(60, 0, 1400, 400), screen), QRect(0, 0, 1400, 400));
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>({{"c_code", "Text", 20, true},
                                                    {"c_name", "Text", 100, false},
                                                    {"c_description_long", "Text", 255, false},
                                                    {"c_credit", "Double", 0, false}});
    };
    for (const char* language : {"italian", "english"}) {
        gstrLanguage = QString::fromLatin1(language);
        for (const char* name : {"zk", "zk_listino_prezzi_dei_grossisti_e_dei_rivenditori_ester"}) {
            SCOPED_TRACE(std::string(language) + " " + name);
            ASSERT_NO_FATAL_FAILURE(newSync(name));
            frmZKDatabase w(QString::fromLatin1(name), false, nullptr, web);
            w.show();
            // The position and the frame are settled by the window system only once the window is
            // on the screen, so the test waits for that before it moves the window.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            const QRect available = w.screen()->availableGeometry();
            // The offsets count from the available area, which need not begin at 0, 0. The 141 is
            // the left side of the first rectangle above.
            w.move(available.left() + 141, available.top() + 20);
            QApplication::processEvents();
            w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
            QTest::mouseClick(w.cmdAvanti, Qt::LeftButton);
            ASSERT_EQ(w.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
            QApplication::processEvents();
            // The frame includes the title bar and the borders. These take room on the screen too,
            // so they count towards the limits of 1280 and 800.
            const QRect frame = w.frameGeometry();
            EXPECT_LE(frame.width(), 1280);
            EXPECT_LE(frame.height(), 800);
            EXPECT_GE(frame.left(), available.left());
            EXPECT_GE(frame.top(), available.top());
            // The right side may pass the edge only when the window already stands at the left
            // edge, as with the rectangle of 1400 above.
            EXPECT_TRUE(frame.right() <= available.right() || frame.left() == available.left())
                << frame.left() << " " << frame.right() << " on " << available.right();
            w.cancel();
        }
    }
    gstrLanguage = QStringLiteral("italian");
}

// A sync that writes back over an ODBC data-source name needs its database's direct provider:
// Avanti asks to move the data source to it. Declined, the wizard says it cannot write back
// over this connection and stays; accepted, the mapping page opens over the direct provider,
// which the data source takes at Termina: Annulla leaves the data source as it was. A sync
// that only publishes goes on without asking.
TEST_F(ZkWizardTest, WritingBackOverAnOdbcNameNeedsTheDirectProvider) {
    web.structure = [](int, const QString&, QString*) {
        return std::optional<QList<WebColumnInfo>>({{"c_code", "Text", 20, true}});
    };
    const QString file = scratchPath(QStringLiteral("Erp.db"));
    // The ODBC name leads to the same SQLite file that the source Erp uses, so Clienti can be read
    // by either way.
    const QString ini = scratchPath(QStringLiteral("erp-odbc.ini"));
    {
        QFile out(ini);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QStringLiteral("[ErpOdbc]\nDriver=SQLite3\nDatabase=%1\n").arg(file).toUtf8());
    }
    // The ODBC driver manager looks up data-source names in the file that this variable names, so
    // it must be set before the first connection through ErpOdbc.
    qputenv("ODBCINI", ini.toUtf8());
    gobjGruppi->Item(QStringLiteral("Vendite"))
        .FontiDati()
        .Crea(QStringLiteral("ErpOdbc"), QStringLiteral("Vendite"),
              QStringLiteral("Provider=MSDASQL;DSN=ErpOdbc"), {}, {}, false, QStringLiteral("["),
              QStringLiteral("]"), QStringLiteral("#"), QStringLiteral("'"),
              QStringLiteral("MSDASQL"), true);
    // The groups are built again after the data source was added, so that they are read with it.
    gobjGruppi = std::make_unique<Gruppi>();
    const auto odbcSync = [](const QString& name) {
        ASSERT_TRUE(gobjGruppi->Item("Vendite")
                        .FontiDati()
                        .Item("ErpOdbc")
                        .Specifiche()
                        .Crea(name, QStringLiteral("ErpOdbc"), QStringLiteral("SELECT 1"), 0, 0, 0,
                              0, false, false, true, {})
                        .Salva());
    };
    // This and the next helper read the stored data source at each call. What the window holds
    // does not show here until it is written.
    const auto connection = [this] {
        return column("select Stringa from PRG_Fonti where ID_Fonte = 'ErpOdbc'");
    };
    const auto provider = [this] {
        return column("select con_Type from PRG_Fonti where ID_Fonte = 'ErpOdbc'");
    };
    const QStringList dsn{QStringLiteral("Provider=MSDASQL;DSN=ErpOdbc")};
    ASSERT_NO_FATAL_FAILURE(odbcSync(QStringLiteral("zk_pubblica")));
    {
        frmZKDatabase w(QStringLiteral("zk_pubblica"), false, nullptr, web);
        w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
        QTest::mouseClick(w.cmdAvanti, Qt::LeftButton);
        EXPECT_EQ(w.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
        // The type was left at publishing only, so the mapping page opens over the ODBC name and
        // no question is asked.
        EXPECT_TRUE(questions.isEmpty());
        w.cancel();
    }
    ASSERT_NO_FATAL_FAILURE(odbcSync(QStringLiteral("zk_indietro")));
    frmZKDatabase w(QStringLiteral("zk_indietro"), false, nullptr, web);
    w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
    w.cboType->setCurrentIndex(2);
    // The first press is answered with No. The question is followed by one message, the page stays
    // at 0 and the stored connection is unchanged.
    answers = {false};
    ui.messages.clear();
    QTest::mouseClick(w.cmdAvanti, Qt::LeftButton);
    EXPECT_EQ(w.pages->currentIndex(), 0);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Per sincronizzare indietro sul server")));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Imposibile sincronizare indietro")))
        << ui.messages[0].toStdString();
    EXPECT_EQ(connection(), QStringList{QStringLiteral("Provider=MSDASQL;DSN=ErpOdbc")});
    answers = {true};
    ui.messages.clear();
    // The same window asks again, since No was no lasting decision. The list of questions is not
    // cleared in between, so it holds 2 now.
    QTest::mouseClick(w.cmdAvanti, Qt::LeftButton);
    ASSERT_EQ(w.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(questions.size(), 2);
    // After the Yes the mapping page already works over the direct provider, but the stored data
    // source still has the ODBC name. The change waits for the Finish, which is why the cancel
    // below has nothing to undo.
    EXPECT_EQ(connection(), dsn);
    QTest::mouseClick(w.cmdAnnulla, Qt::LeftButton);
    EXPECT_FALSE(w.saved());
    EXPECT_EQ(connection(), dsn);
    EXPECT_EQ(provider(), QStringList{QStringLiteral("MSDASQL")});

    // Accepted again and finished: the data source reads the file through the direct provider.
    ASSERT_NO_FATAL_FAILURE(odbcSync(QStringLiteral("zk_indietro")));
    // The cancel above removed the new sync, so it was made again under the same name for this
    // second run.
    frmZKDatabase finished(QStringLiteral("zk_indietro"), false, nullptr, web);
    finished.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
    finished.cboType->setCurrentIndex(2);
    answers = {true};
    QTest::mouseClick(finished.cmdAvanti, Qt::LeftButton);
    ASSERT_EQ(finished.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
    // Accepting and reaching the mapping page has again left the stored connection alone; it
    // changes only after the second press of cmdAvanti.
    EXPECT_EQ(connection(), dsn);
    ASSERT_TRUE(finished.chooseLocal(0, QStringLiteral("codice")));
    tickKeys(finished, {true});
    ui.messages.clear();
    // On the mapping page the same button finishes the sync.
    QTest::mouseClick(finished.cmdAvanti, Qt::LeftButton);
    EXPECT_TRUE(finished.saved()) << ui.messages.join('\n').toStdString();
    // The path in the new connection is the one given as Database in the ODBC file, so the data
    // source keeps reading the same data. The provider stored beside it changes too.
    EXPECT_EQ(connection(),
              QStringList{QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
                          QStringLiteral(";Persist Security Info=False")});
    EXPECT_EQ(provider(), QStringList{QStringLiteral("Microsoft.Jet.OLEDB.4.0")});
}

}  // namespace

namespace {

// The series picked as an operator picks it, with real clicks and keys on the mapping page
// reached through Next: each way of choosing counts as a pick, and Termina, clicked or by
// Enter, makes the sync on the series and with its key.
TEST_F(ZkWizardTest, AnExistingSeriesPickedByMouseKeysOrWheelIsTakenAtTermina) {
    // The ways reach the same entry, AZ0, through different events of the combo box: a click in
    // the open list, arrow keys on the closed box, a typed letter, the wheel, and keys in the open
    // list.
    enum class Way { PopupClick, ArrowKeys, Letter, Wheel, PopupKeys };
    const Way ways[] = {Way::PopupClick, Way::ArrowKeys, Way::Letter, Way::Wheel, Way::PopupKeys};
    for (const Way way : ways) {
        SCOPED_TRACE(static_cast<int>(way));
        // Each way gets a sync of its own, aziende0 to aziende4, because the sync before it has
        // been saved and stays.
        const QString name = QStringLiteral("aziende%1").arg(static_cast<int>(way));
        ASSERT_NO_FATAL_FAILURE(CreateContactsSync(name, "C", ""));
        frmZKDatabase w(name, false, nullptr, web);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.cboTabelle->setCurrentText(QStringLiteral("Clienti"));
        QTest::mouseClick(w.cmdAvanti, Qt::LeftButton);
        ASSERT_EQ(w.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
        ASSERT_TRUE(w.chooseLocal(1, QStringLiteral("codice")));
        // A radio button reacts only to clicks on its mark and its text. The click is aimed near
        // the left edge, since the middle of a wide button can lie beyond the text.
        QTest::mouseClick(w.optExistingSeries, Qt::LeftButton, {},
                          QPoint(5, w.optExistingSeries->height() / 2));
        ASSERT_TRUE(w.cboSeries->isEnabled());
        QComboBox* combo = w.cboSeries;
        // This is the list that the combo box opens. Its visibility tells below whether the box is
        // open or closed.
        QAbstractItemView* list = combo->view();
        switch (way) {
            case Way::PopupClick:
                QTest::mouseClick(combo, Qt::LeftButton);
                // Qt lets a click on the list count only once a double click is no longer
                // possible.
                QTest::qWait(QApplication::doubleClickInterval() + 200);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->model()->index(1, 0)).center());
                break;
            case Way::ArrowKeys:
                combo->setFocus();
                // Two presses lead from no choice to AZ0: the first lands on WEB, the second on
                // the entry after it, which is the last.
                QTest::keyClick(combo, Qt::Key_Down);
                QTest::keyClick(combo, Qt::Key_Down);
                break;
            case Way::Letter:
                combo->setFocus();
                // A typed letter goes to the entry that begins with it; of WEB and AZ0 only the
                // second begins with A.
                QTest::keyClick(combo, Qt::Key_A);
                break;
            case Way::Wheel:
                for (int notch = 0; notch < 2; ++notch) {
                    // An angle of -120 is one notch of the wheel towards the user. As with the
                    // arrow keys, it takes two to pass WEB and reach AZ0.
                    QWheelEvent down(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(),
                                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                     Qt::NoScrollPhase, false);
                    QApplication::sendEvent(combo, &down);
                }
                break;
            case Way::PopupKeys:
                combo->setFocus();
                QTest::keyClick(combo, Qt::Key_Space);
                // The list must be open before it is sent keys, so the test waits for it after the
                // space bar.
                ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
                QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Down);
                QTest::keyClick(list, Qt::Key_Return);
                break;
        }
        // The test goes on only when the list has closed; while it is open, it would take the
        // clicks and keys meant for the window.
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }));
        EXPECT_EQ(combo->currentText(), QStringLiteral("AZ0"));
        EXPECT_EQ(w.TDBRel->item(1, 2)->checkState(), Qt::Checked);  // the series' key
        ui.messages.clear();
        // Termina by its button, or by Enter where the keys left the operator.
        if (way == Way::PopupClick || way == Way::Wheel) {
            QTest::mouseClick(w.cmdAvanti, Qt::LeftButton);
        } else {
            // Enter is sent to the combo box, which has the focus in these cases. It must get
            // through to the window and finish the sync, not be used up by the box.
            QTest::keyClick(combo, Qt::Key_Return);
        }
        EXPECT_TRUE(w.saved()) << ui.messages.join('\n').toStdString();
        // The series is read from the stored sync, so a pick that changed only the display would
        // be noticed here.
        Specifica made;
        made.setID_Specifica(name);
        EXPECT_EQ(made.ContactsSerie(), QStringLiteral("AZ0"));
        // The next way picks the same series again.
        exec("UPDATE PRG_Specifiche SET ContactSerie = ''");
    }
}

}  // namespace
