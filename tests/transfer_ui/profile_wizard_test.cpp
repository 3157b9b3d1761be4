/*
 * Drives the profile wizard, the profile list and the main window's sync menus through widgets
 * looked up by object name, then checks the rows in gcnnSyncDB, the DBn work folders and the text
 * shown. Forward travel in the wizard runs fmStart, fmStep1, fmDestinationTable, fmStep2 by
 * cmdAvanti1 to cmdAvanti3, and cmdFine saves. Messages gather in ui.messages and yes/no questions
 * in questions, so a test clears the messages before a step whose first message it reads, and
 * fills answers before a step that asks. An action that opens a modal window blocks until the
 * window closes, so WhenModalShown is registered before that action.
 */
#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "corvane/shared/ui.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/transfer_menu.h"
#include "corvane/transfer_ui/profile_commands.h"
#include "corvane/transfer_ui/profile_list_window.h"
#include "corvane/transfer_ui/profile_store.h"
#include "tests/support/modal_window.h"
#include "tests/support/screens.h"
#include "tests/transfer_ui/profile_wizard_fixture.h"

namespace {

// A profile runs as "/NAME/n": a name that line or the site's code page cannot carry stays on
// the first page with its reason.
TEST_F(ProfileWizardTest, ANameARunCannotCarryIsRefusedOnTheFirstPage) {
    // One wizard serves all the names: a refused name leaves it on fmStart, ready for the next
    // one.
    ProfileWizard wizard;
    wizard.show();
    for (const char* name : {"Ünïcødé 漢字", "Emoji 😀", "Articoli/web", "Articoli\\web"}) {
        SCOPED_TRACE(name);
        // Without the clearing, the message for the previous name would still be first in the list
        // and would satisfy the check for this one.
        ui.messages.clear();
        control<QLineEdit>(wizard, "txtProfile").setText(QString::fromUtf8(name));
        click(wizard, "cmdAvanti1");
        // value(0) yields an empty string when no message came, so a name wrongly accepted shows
        // up as a failed check and not as an out-of-range access.
        EXPECT_TRUE(ui.messages.value(0).startsWith(QStringLiteral("Il nome non può contenere")))
            << ui.messages.join(u'|').toStdString();
        EXPECT_EQ(WizardPage(wizard), QStringLiteral("fmStart"));
    }
    // The refusal must not extend to everything outside ASCII: the accented letter and the euro
    // sign here pass, and the wizard moves on to fmStep1 without a message.
    ui.messages.clear();
    control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("Prezzi più €"));
    click(wizard, "cmdAvanti1");
    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(WizardPage(wizard), QStringLiteral("fmStep1"));
}

// Follows one profile from the first page to the stored rows. Table articoli of Negozio feeds
// prodotti of Magazzino: codice to cod, nome to descrizione, prezzo to costo, while nota gets its
// value from a transformation and has no source column. Refused steps are tried on the way, each
// before the valid choice that lets the wizard go on.
TEST_F(ProfileWizardTest, ANewTwoWayProfileIsStoredWithItsMapTransformationAndWorkTables) {
    // Every test here that sets a transformation flag makes this call first, since setting the
    // flag opens the script editor.
    installScriptStandIn();
    ProfileWizard wizard;
    wizard.show();
    ASSERT_EQ(WizardPage(wizard), QStringLiteral("fmStart"));
    EXPECT_EQ(control<QLineEdit>(wizard, "txtProfile").maxLength(), 150);
    EXPECT_TRUE(control<QLabel>(wizard, "Label4").isHidden());

    // A name of blanks is refused on the first page.
    control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("   "));
    click(wizard, "cmdAvanti1");
    EXPECT_EQ(ui.messages.value(0),
              QStringLiteral("Inserisci il nome del sync prima di continuare."));
    EXPECT_EQ(WizardPage(wizard), QStringLiteral("fmStart"));
    ui.messages.clear();

    // Two ways: the priority shows and a query cannot be the source.
    control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("Articoli"));
    // Index 1 is the two-way type and index 0 the one-way type. The same number is stored, so
    // gen_Type is expected to be 1 further down.
    control<QComboBox>(wizard, "cboType").setCurrentIndex(1);
    EXPECT_FALSE(control<QLabel>(wizard, "Label4").isHidden());
    EXPECT_TRUE(control<QLabel>(wizard, "lblDescr")
                    .text()
                    .contains(QStringLiteral("sorgente avrà la priorità")));
    click(wizard, "cmdAvanti1");
    ASSERT_EQ(WizardPage(wizard), QStringLiteral("fmStep1"));
    EXPECT_TRUE(control<QRadioButton>(wizard, "optQuery").isHidden());
    EXPECT_TRUE(control<QRadioButton>(wizard, "optManyTables").isHidden());

    // Next is pressed with no source chosen, to show that the page refuses it. The message is then
    // cleared so that later checks on the first message do not read it.
    click(wizard, "cmdAvanti2");
    EXPECT_EQ(ui.messages.value(0),
              QStringLiteral("Prima di continuare selezionare la tabella sorgente!"));
    ui.messages.clear();
    // The connection is chosen before the table, because articoli can be listed only once its
    // connection is known.
    Choose(wizard, "cboConns", QStringLiteral("Negozio"));
    Choose(wizard, "cboSource1", QStringLiteral("articoli"));
    click(wizard, "cmdAvanti2");
    ASSERT_EQ(WizardPage(wizard), QStringLiteral("fmDestinationTable"));

    // The table's own key comes ticked.
    click(wizard, "cmdAvanti3");
    EXPECT_EQ(ui.messages.value(0),
              QStringLiteral("Prima di continuare selezionare la tabella destinazione."));
    Choose(wizard, "cboConnD", QStringLiteral("Magazzino"));
    Choose(wizard, "cboDest1", QStringLiteral("prodotti"));
    auto& keys = control<QListWidget>(wizard, "lvwPKDest");
    // One entry is expected for each column of prodotti: the key cod and the three plain ones. A
    // wrong count stops the test here, before item(0) and item(1) are dereferenced.
    ASSERT_EQ(keys.count(), 4);
    EXPECT_EQ(keys.item(0)->text(), QStringLiteral("cod"));
    EXPECT_EQ(keys.item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(keys.item(1)->checkState(), Qt::Unchecked);
    ui.messages.clear();
    click(wizard, "cmdAvanti3");
    ASSERT_EQ(WizardPage(wizard), QStringLiteral("fmStep2"))
        << ui.messages.join(u'\n').toStdString();

    // In the source grid, column 0 holds the field name, column 1 the type and column 2 the size.
    // Row 1 is nome, a Text of 40, and row 3 is qta, a Long.
    auto& sourceGrid = control<QTableWidget>(wizard, "tdbgS");
    auto& destinationGrid = control<QTableWidget>(wizard, "tdbgD");
    ASSERT_EQ(sourceGrid.rowCount(), 4);
    EXPECT_EQ(sourceGrid.item(1, 1)->text(), QStringLiteral("Text"));
    EXPECT_EQ(sourceGrid.item(1, 2)->text(), QStringLiteral("40"));
    EXPECT_EQ(sourceGrid.item(3, 1)->text(), QStringLiteral("Long"));
    // The key column cod is told apart by its red name; the next column must not be red.
    EXPECT_EQ(destinationGrid.item(0, 0)->foreground().color(), QColor(Qt::red));
    EXPECT_NE(destinationGrid.item(1, 0)->foreground().color(), QColor(Qt::red));

    // Pair takes the destination field first and the source field second, so this feeds cod from
    // codice.
    Pair(wizard, "cod", "codice");
    Pair(wizard, "descrizione", "nome");
    // Two ways, different types: the operator is asked and No leaves the cell empty.
    answers = {false};
    Pair(wizard, "costo", "qta");
    // costo is a Double and qta a Long, and in a two-way profile values travel in both directions.
    // Exactly one question also proves that the two pairings before it, between equal types, asked
    // nothing.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Tipo di dati colonne diverso!")));
    EXPECT_EQ(SourceCell(wizard, RelationRow(wizard, "costo")).currentText(), QString());
    // The cell left empty by No can be filled again. prezzo is a Double like costo, and this is
    // the pairing that the stored rows must show.
    Pair(wizard, "costo", "prezzo");
    // The transformation flag opens the editor, which stores the field's script.
    SetTransformationFlag(wizard, "nota", true);
    EXPECT_EQ(editorOpenings, 1);
    // The relation row keeps the number of the stored script, which is 1 for the first one of a
    // profile. The same number must appear as fie_IdTransfDest and tra_Id after Finish.
    EXPECT_EQ(wizard.relations()[RelationRow(wizard, "nota")].idTransfDest, 1);
    EXPECT_EQ(
        control<QTableWidget>(wizard, "tdbgRel").item(RelationRow(wizard, "nota"), 1)->checkState(),
        Qt::Checked);

    ui.messages.clear();
    click(wizard, "cmdFine");
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Sync creata con successo! È possibile "
                                                      "sincronizzarla dal menu Sync")});
    EXPECT_EQ(wizard.result(), QDialog::Accepted);

    // Read in column order: profile 1, Articoli, from connection 1 to connection 2, type 1 for two
    // ways, priority 0, one-many 0. gen_Select holds a single blank when the source is a table,
    // hence the space between two bars.
    EXPECT_EQ(syncRows("Select gen_Id, gen_ProfileName, gen_IdConnSource, gen_IdConnDestination, "
                       "gen_Type, gen_Priority, gen_OneMany, gen_Select, gen_Import, gen_Delete "
                       "from App_GeneralData"),
              "1|Articoli|1|2|1|0|0| |0|0");
    // A field fed by its transformation alone has no source field, type or size.
    EXPECT_EQ(
        syncRows("Select fie_FldName, fie_FldNameDest, fie_Table, fie_TableDest, fie_FldType, "
                 "fie_FldTypeDest, fie_FldSize, fie_FldSizeDest, fie_IdTransf, "
                 "fie_IdTransfDest, fie_GenericType, fie_PK from App_Fields where "
                 "fie_IdFather = 1 order by fie_FldNameDest"),
        "codice|cod|articoli|prodotti|Text|Text|10|10|0|0|String|1\n"
        "prezzo|costo|articoli|prodotti|Double|Double|0|0|0|0|Numeric|0\n"
        "nome|descrizione|articoli|prodotti|Text|Text|40|40|0|0|String|0\n"
        "|nota|articoli|prodotti||Text|0|40|0|1||0");
    // Profile 1 has script 1, marked as meant for the destination, and its function bears the name
    // of the field it fills.
    EXPECT_EQ(syncRows("Select tra_Profile, tra_Id, tra_ForDest, tra_ScriptFunction, tra_Using "
                       "from App_Transformations"),
              "1|1|1|nota|2");
    // The work database holds the work tables of the mapped columns.
    auto work = open(GetAppPath() + QStringLiteral("/DB1/DB.mdb"));
    // Opening tbl_source proves more than the existence of the file: the work tables must have
    // been created inside it by Finish.
    platform::ado::Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("Select * from tbl_source"), *work))
        << rs.LastError().toStdString();
    EXPECT_EQ(rs.FieldCount(), 5);
}

// The script of a field is stored as soon as its flag is set, before the profile has a row in
// App_GeneralData. It goes under the number the profile would get, here 5 because the highest
// stored is 4. Leaving without Finish must therefore delete those rows, or the next profile to
// take number 5 would inherit them.
TEST_F(ProfileWizardTest, LeavingANewProfileUnsavedLeavesNothingStoredUnderItsNumber) {
    installScriptStandIn();
    // A profile already stored keeps everything it has.
    exec(*gcnnSyncDB,
         QStringLiteral(
             "INSERT INTO App_GeneralData (gen_Id, gen_ProfileName) VALUES (4, 'Vecchio')"));
    exec(*gcnnSyncDB,
         QStringLiteral("INSERT INTO App_Transformations (tra_Profile, tra_Id) VALUES (4, 1)"));
    // Both ways out are tried, the Cancel button and closing the window. The second pass meets
    // number 5 again, because the first one stored no profile.
    for (const char* leave : {"cmdCancel", "close box"}) {
        // What an earlier unsaved profile left under the number is removed with it.
        exec(*gcnnSyncDB,
             QStringLiteral("INSERT INTO App_DefaultValues (def_Id, def_IdConn, def_FldName, "
                            "def_TableName) VALUES (5, 2, 'nota', 'prodotti')"));
        ProfileWizard wizard;
        wizard.show();
        driveToFieldPage(wizard);
        SetTransformationFlag(wizard, "nota", true);
        // The script row must be there before leaving; otherwise its absence afterwards would
        // prove nothing.
        ASSERT_EQ(
            syncColumn("Select tra_Profile, tra_Id from App_Transformations where tra_Profile = 5"),
            QStringList{QStringLiteral("5|1")});
        // Wrapping both sides in QLatin1String compares the characters; comparing the plain char
        // pointers would compare addresses.
        if (QLatin1String(leave) == QLatin1String("cmdCancel")) {
            click(wizard, "cmdCancel");
        } else {
            wizard.close();
        }
        EXPECT_FALSE(wizard.isVisible()) << leave;
        // What is left is the script of profile 4, so the clean-up has to be limited to the number
        // of the unsaved profile.
        EXPECT_EQ(syncColumn("Select tra_Profile from App_Transformations"), QStringList{"4"})
            << leave;
        EXPECT_EQ(syncColumn("Select def_Id from App_DefaultValues"), QStringList{}) << leave;
        EXPECT_EQ(syncColumn("Select gen_Id from App_GeneralData"), QStringList{"4"}) << leave;
    }
}

// Clearing the flag is destructive, so it asks first. After Yes the script row is deleted and
// idTransfDest goes back to 0, which stands for no transformation.
TEST_F(ProfileWizardTest, ClearingTheFlagAsksAndDeletesTheTransformation) {
    installScriptStandIn();
    ProfileWizard wizard;
    wizard.show();
    // The second argument is the type index as in cboType, so 0 drives a one-way profile to the
    // field page.
    driveToFieldPage(wizard, 0);
    SetTransformationFlag(wizard, "nota", true);
    ASSERT_EQ(syncColumn("Select tra_Id from App_Transformations"), QStringList{"1"});
    answers = {true};
    SetTransformationFlag(wizard, "nota", false);
    EXPECT_EQ(questions, QStringList{QStringLiteral("Cancellare le trasformazioni esistenti?")});
    EXPECT_EQ(syncColumn("Select tra_Id from App_Transformations"), QStringList{});
    EXPECT_EQ(wizard.relations()[RelationRow(wizard, "nota")].idTransfDest, 0);
    // The next one takes number 1 again: numbers follow the highest one stored.
    SetTransformationFlag(wizard, "descrizione", true);
    EXPECT_EQ(syncColumn("Select tra_Id, tra_FieldName from App_Transformations"),
              QStringList{QStringLiteral("1|descrizione")});
}

// Covers a profile's whole life after creation: stored one way, reopened from the list with the
// Return key, renamed, given one more field and finally deleted from the pop-up.
TEST_F(ProfileWizardTest, OneWayTypesWidenAndAStoredProfileReopensFromTheList) {
    installScriptStandIn();
    {
        // The inner block destroys this wizard before the list opens a second one, so the later
        // checks read what was stored and not what this window still held.
        ProfileWizard wizard;
        wizard.show();
        driveToFieldPage(wizard, 0);
        Pair(wizard, "cod", "codice");
        // One way: a long fits a double; a double does not fit a text.
        Pair(wizard, "costo", "qta");
        // qta is a Long and costo a Double, which takes it without loss, so nothing is said. The
        // next pair goes from the Double prezzo to the Text descrizione and is refused by a
        // message, with no question offered, and the cell stays empty.
        EXPECT_TRUE(ui.messages.isEmpty());
        Pair(wizard, "descrizione", "prezzo");
        EXPECT_TRUE(ui.messages.value(0).startsWith(
            QStringLiteral("Il tipo di dati delle colonne è diverso!")));
        EXPECT_EQ(SourceCell(wizard, RelationRow(wizard, "descrizione")).currentText(), QString());
        SetTransformationFlag(wizard, "nota", true);
        click(wizard, "cmdFine");
        ASSERT_EQ(wizard.result(), QDialog::Accepted);
    }
    ProfileListWindow list;
    list.show();
    auto& items = control<QListWidget>(list, "lvwSyncs");
    ASSERT_EQ(items.count(), 1);
    EXPECT_EQ(items.item(0)->text(), QStringLiteral("Articoli"));
    items.setCurrentRow(0);
    // The checks inside the handler run only if the window appears. This flag, asserted after the
    // key event, keeps the test from passing when the wizard was never opened.
    bool opened = false;
    WhenModalShown(QStringLiteral("frmSync"), [&](QWidget& shown) {
        opened = true;
        // The cast is unchecked and relies on the window named frmSync being a ProfileWizard.
        auto& wizard = static_cast<ProfileWizard&>(shown);
        EXPECT_EQ(control<QLineEdit>(wizard, "txtProfile").text(), QStringLiteral("Articoli"));
        // Once a profile is stored, its destination connection can no longer be changed and the
        // choice of key columns is not offered.
        EXPECT_FALSE(control<QComboBox>(wizard, "cboConnD").isEnabled());
        EXPECT_TRUE(control<QListWidget>(wizard, "lvwPKDest").isHidden());
        EXPECT_EQ(wizard.relations()[RelationRow(wizard, "costo")].source, QStringLiteral("qta"));
        EXPECT_TRUE(wizard.relations()[RelationRow(wizard, "nota")].transf);
        // A stored profile keeps its name; another's is refused.
        exec(*gcnnSyncDB,
             QStringLiteral(
                 "INSERT INTO App_GeneralData (gen_Id, gen_ProfileName) VALUES (9, 'Altro')"));
        // The name differs from the stored Altro in case alone, so the duplicate check must ignore
        // case. The wizard stays on fmStart and can be given another name.
        control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("altro"));
        click(wizard, "cmdAvanti1");
        EXPECT_EQ(WizardPage(wizard), QStringLiteral("fmStart"));
        control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("Articoli 2"));
        click(wizard, "cmdAvanti1");
        click(wizard, "cmdAvanti2");
        click(wizard, "cmdAvanti3");
        ASSERT_EQ(WizardPage(wizard), QStringLiteral("fmStep2"));
        Pair(wizard, "descrizione", "nome");
        click(wizard, "cmdFine");
    });
    // The event is sent synchronously: the call returns after the wizard has closed, so the
    // references captured by the handler are still valid while it runs.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&items, &enter);
    ASSERT_TRUE(opened);
    // Cancelling a stored profile deleted nothing; its new field was added.
    EXPECT_EQ(syncColumn("Select gen_ProfileName from App_GeneralData where gen_Id = 1"),
              QStringList{QStringLiteral("Articoli 2")});
    EXPECT_EQ(syncColumn("Select fie_FldNameDest from App_Fields where fie_IdFather = 1 order by "
                         "fie_FldNameDest"),
              (QStringList{"cod", "costo", "descrizione", "nota"}));
    // The transformation of nota must survive the second save without being duplicated.
    EXPECT_EQ(syncColumn("Select count(*) from App_Transformations"), QStringList{"1"});

    // The pop-up deletes the selected profile after Yes.
    items.setCurrentRow(0);
    answers = {true};
    // The first action of the pop-up is the deletion. It asks with the profile's name, which here
    // must be the new one, Articoli 2.
    list.popup()->actions().first()->trigger();
    EXPECT_EQ(questions.last().toStdString(), "Eliminare la sync selezionata 'Articoli 2'?");
    EXPECT_EQ(syncColumn("Select gen_Id from App_GeneralData"), QStringList{"9"});
    EXPECT_EQ(syncColumn("Select count(*) from App_Fields"), QStringList{"0"});
    // The remaining entry is Altro, inserted as number 9 while the wizard was open. The deletion
    // took the field rows of profile 1 along with it.
    EXPECT_EQ(items.count(), 1);
}

TEST_F(ProfileWizardTest, EveryPageIsPicturedInBothLanguages) {
    for (const char* language : {"italian", "english"}) {
        // The language is set before the windows are built, so that their captions come out in it.
        // The tag derived from it names the pictures and selects the expected captions.
        gstrLanguage = QString::fromLatin1(language);
        const QString tag =
            gstrLanguage == QLatin1String("english") ? QStringLiteral("en") : QStringLiteral("it");
        ProfileWizard wizard;
        wizard.show();
        EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Sync"));
        EXPECT_EQ(control<QPushButton>(wizard, "cmdAvanti1").text(),
                  tag == QLatin1String("en") ? QStringLiteral("&Next") : QStringLiteral("A&vanti"));
        EXPECT_EQ(control<QPushButton>(wizard, "cmdCheck").text(),
                  tag == QLatin1String("en") ? QStringLiteral("&Check query")
                                             : QStringLiteral("&Controlla query"));
        control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("Articoli"));
        // Each page is filled in before it is pictured and pictured before Next is pressed, so the
        // picture shows the choices made on it.
        EXPECT_TRUE(saveScreen(wizard, QStringLiteral("frmSync-fmStart"), tag));
        click(wizard, "cmdAvanti1");
        Choose(wizard, "cboConns", QStringLiteral("Negozio"));
        Choose(wizard, "cboSource1", QStringLiteral("articoli"));
        EXPECT_TRUE(saveScreen(wizard, QStringLiteral("frmSync-fmStep1"), tag));
        click(wizard, "cmdAvanti2");
        Choose(wizard, "cboConnD", QStringLiteral("Magazzino"));
        Choose(wizard, "cboDest1", QStringLiteral("prodotti"));
        EXPECT_TRUE(saveScreen(wizard, QStringLiteral("frmSync-fmDestinationTable"), tag));
        click(wizard, "cmdAvanti3");
        Pair(wizard, "cod", "codice");
        EXPECT_EQ(control<QTableWidget>(wizard, "tdbgRel").horizontalHeaderItem(1)->text(),
                  tag == QLatin1String("en") ? QStringLiteral("Transformation")
                                             : QStringLiteral("Transformazione"));
        EXPECT_TRUE(saveScreen(wizard, QStringLiteral("frmSync-fmStep2"), tag));
        click(wizard, "cmdCancel");

        // The table is emptied first because the loop runs twice; otherwise the English pass would
        // insert profiles 1 and 2 a second time.
        exec(*gcnnSyncDB, QStringLiteral("DELETE FROM App_GeneralData"));
        exec(*gcnnSyncDB, QStringLiteral("INSERT INTO App_GeneralData (gen_Id, gen_ProfileName) "
                                         "VALUES (1, 'Articoli'), (2, 'Clienti verso il sito')"));
        ProfileListWindow list;
        list.resize(260, 160);
        EXPECT_TRUE(saveScreen(list, QStringLiteral("frmNSync"), tag));
    }
}

}  // namespace

namespace {

// Check query must give a verdict without changing any data, and a query chosen for a one-way
// profile must not survive a change to two ways.
TEST_F(ProfileWizardTest,
       ASourceQueryIsCheckedWithoutChangingTheSourceAndNeverFeedsATwoWayProfile) {
    ProfileWizard wizard;
    wizard.show();
    control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("Query"));
    click(wizard, "cmdAvanti1");
    Choose(wizard, "cboConns", QStringLiteral("Negozio"));
    click(wizard, "optQuery");
    auto& query = control<QTextEdit>(wizard, "rtbQuery");
    // Counts the rows of the source table over a connection of its own, so the result does not
    // depend on what the wizard has open.
    const auto articles = [] {
        auto source = open(scratchPath(QStringLiteral("Negozio.db")));
        platform::ado::Recordset rs;
        EXPECT_TRUE(rs.Open(QStringLiteral("Select count(*) from articoli"), *source));
        return rs.Value(0).toInt();
    };
    // A row is needed for the delete case: on an empty table the count would be 0 whether the
    // statement ran or not.
    exec(*open(scratchPath(QStringLiteral("Negozio.db"))),
         QStringLiteral("INSERT INTO articoli VALUES ('A1', 'Vite', 1.5, 3)"));
    // The cases are a valid select, a statement that would change data, and a select that fails on
    // an unknown column. The last two get the same answer.
    const struct {
        const char* sql;
        const char* answer;
    } cases[] = {
        {"select codice, nome from articoli", "La query è valida!"},
        {"delete from articoli", "Query invalida!"},
        {"select nosuch from articoli", "Query invalida!"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        query.setPlainText(QString::fromLatin1(c.sql));
        click(wizard, "cmdCheck");
        EXPECT_EQ(ui.messages.join(u'\n').toStdString(), c.answer) << c.sql;
    }
    // The count is still 1, so the delete was refused without being executed.
    EXPECT_EQ(articles(), 1);

    // Made two-way afterwards, the profile reads a table again.
    click(wizard, "cmdIndietro");
    control<QComboBox>(wizard, "cboType").setCurrentIndex(1);
    click(wizard, "cmdAvanti1");
    EXPECT_TRUE(control<QRadioButton>(wizard, "optQuery").isHidden());
    // Hiding the query option is not enough. If it stayed selected while hidden, the page would go
    // on reading the query, so the choice must fall back to the single table and its list must
    // show again.
    EXPECT_TRUE(control<QRadioButton>(wizard, "optOneTable").isChecked());
    EXPECT_FALSE(control<QComboBox>(wizard, "cboSource1").isHidden());
}

// A save is all or nothing. The new name and the new field go in together, and when the field
// cannot be written the name must stay as it was too.
TEST_F(ProfileWizardTest, AFailedSaveKeepsTheStoredProfileAsItWas) {
    storeOneWayProfile();
    // This SQLite trigger makes one insert fail on purpose: the field row for nota. Other fields
    // can still be stored, so the failure strikes in the middle of a save.
    exec(*gcnnSyncDB, QStringLiteral("CREATE TRIGGER no_nota BEFORE INSERT ON App_Fields WHEN "
                                     "new.fie_FldNameDest = 'nota' BEGIN SELECT RAISE(ABORT, "
                                     "'nota refused'); END"));
    ProfileWizard wizard;
    // The stored profile is loaded into the wizard before it is shown. Its only mapped field is
    // cod, so pairing nota below calls for the insert that the trigger aborts.
    wizard.OpenExistingData(1);
    wizard.show();
    control<QLineEdit>(wizard, "txtProfile").setText(QStringLiteral("Rinominato"));
    click(wizard, "cmdAvanti1");
    click(wizard, "cmdAvanti2");
    click(wizard, "cmdAvanti3");
    Pair(wizard, "nota", "nome");
    ui.messages.clear();
    click(wizard, "cmdFine");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("frmSync - SaveUpdateFields:")));
    // The wizard stays open after the failure, so the entries are not lost.
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(syncRows("Select gen_ProfileName from App_GeneralData"), "Articoli");
    EXPECT_EQ(syncRows("Select fie_FldNameDest from App_Fields"), "cod");
    click(wizard, "cmdCancel");
    // Cancelling an existing profile must keep it, unlike a new one, whose rows are removed.
    EXPECT_EQ(syncRows("Select gen_Id from App_GeneralData"), "1");
}

// The Create button opens the query window with a statement derived from the source table. The
// operator may edit it, and a table made there must be listed when the wizard regains control.
TEST_F(ProfileWizardTest, TheNewTableButtonSuggestsTheStatementAndListsTheTableMade) {
    ProfileWizard wizard;
    wizard.show();
    driveToDestination(wizard, QStringLiteral("Nuova"), 0);
    QString suggested;
    QString source;
    WhenModalShown(QStringLiteral("frmQuery"), [&](QWidget& window) {
        auto& text = control<QTextEdit>(window, "rtbSQL");
        suggested = text.toPlainText();
        source = control<QComboBox>(window, "cboConns").currentText();
        // The brackets limit the replacement to the table name. The statement executed then makes
        // nuova, a name that the suggestion did not contain.
        text.setPlainText(
            QString(suggested).replace(QStringLiteral("[articoli]"), QStringLiteral("[nuova]")));
        answers = {true};
        click(window, "cmdExecute");
        // The click on cmdCreate does not return until this window is closed.
        window.close();
    });
    click(wizard, "cmdCreate");
    // The statement is to run against the destination, so the window must open on Magazzino and
    // not on the source connection.
    EXPECT_EQ(source, QStringLiteral("Magazzino"));
    // Named after the source table, whose key it takes.
    EXPECT_EQ(suggested.toStdString(),
              "Create table [articoli] \n ( [codice] Text(10) not null,  [nome] Text(40) null,  "
              "[prezzo] double null,  [qta] Long null, PRIMARY KEY ([codice]) )");
    auto& tables = control<QComboBox>(wizard, "cboDest1");
    EXPECT_GE(tables.findText(QStringLiteral("nuova")), 0);
    // The list is refilled but no table is selected for the operator. Next refuses an empty choice
    // on this page, so one has to be picked.
    EXPECT_EQ(tables.currentIndex(), -1);
}

}  // namespace

namespace {

// The main window's profile list, wizard command and menu of normal syncs, given once to
// every main window of the test program.
void InstallProfileWindowsOnce() {
    // The initialiser of a function-local static runs on the first call and not again. Several
    // tests can therefore call this in any order without installing the commands twice.
    static const bool installed = [] {
        InstallProfileCommands();
        InstallTransferMenu();
        return true;
    }();
    (void)installed;
}

// The installation has to come before the main window is built, as its profile list and menu
// entries are looked up right after construction.
TEST_F(ProfileWizardTest, TheMainWindowOpensTheWizardAndShowsOrHidesTheList) {
    InstallProfileWindowsOnce();
    gblnSyncIdle = true;
    MainWindow main;
    auto* list = main.findChild<ProfileListWindow*>(QStringLiteral("frmNSync"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(main.findChild<QAction*>(QStringLiteral("kNewSync"))->isEnabled());
    WhenModalShown(QStringLiteral("frmSync"), [this](QWidget& shown) {
        auto& wizard = static_cast<ProfileWizard&>(shown);
        driveToFieldPage(wizard, 0);
        Pair(wizard, "cod", "codice");
        click(wizard, "cmdFine");
    });
    // The call returns after the wizard has finished, so the list can be checked at once.
    EXPECT_TRUE(main.uiMenuClick(QStringLiteral("kNewSync")));
    // Finish refreshed the docked list.
    EXPECT_EQ(control<QListWidget>(*list, "lvwSyncs").count(), 1);

    QAction* view = main.findChild<QAction*>(QStringLiteral("kVissualizaSync"));
    ASSERT_TRUE(view->isCheckable());
    EXPECT_TRUE(view->isChecked());
    // A user's click on a checkable action changes its mark before the command is sent. The test
    // does the same in two steps, first the mark and then the command.
    view->setChecked(false);
    EXPECT_TRUE(main.uiMenuClick(QStringLiteral("kVissualizaSync")));
    EXPECT_TRUE(list->isHidden());
    view->setChecked(true);
    EXPECT_TRUE(main.uiMenuClick(QStringLiteral("kVissualizaSync")));
    EXPECT_FALSE(list->isHidden());

    // Ctrl+Tab on the list goes on to the log window, or to the next docked window shown.
    main.show();
    auto& items = control<QListWidget>(*list, "lvwSyncs");
    // The list reacts to the release of Tab with Ctrl held, so a release event alone is enough. It
    // is sent straight to the list, whichever widget has the focus.
    const auto ctrlTab = [&items] {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::ControlModifier);
        QApplication::sendEvent(&items, &release);
    };
    // focusWidget() on the window gives the child that last asked for the focus, even when the
    // window is not active, so the check does not depend on the desktop. No such child gives an
    // empty name.
    const auto focused = [&main] {
        return main.focusWidget() == nullptr ? QString() : main.focusWidget()->objectName();
    };
    ctrlTab();
    EXPECT_EQ(focused(), QStringLiteral("eleLog"));
    // With the log window hidden, Ctrl+Tab must skip it and reach the data sources, not put the
    // focus in a window that cannot be seen.
    main.logWindow()->hide();
    ctrlTab();
    EXPECT_EQ(focused(), QStringLiteral("eleFontiDati"));
}

}  // namespace

namespace {

// The menu of normal syncs lists the profiles stored by Finish, loses one deleted from the
// list, and on Refresh shows one stored meanwhile by other means.
TEST_F(ProfileWizardTest, TheMenuOfNormalSyncsFollowsFinishDeletionAndRefresh) {
    InstallProfileWindowsOnce();
    gblnSyncIdle = true;
    MainWindow main;
    // Reads the menu afresh at each call and turns every action into name=text. Profile 90 called
    // Listino thus gives kNSync90=Listino, which shows that the profile number is part of the
    // action's name.
    const auto items = [&main] {
        QStringList names;
        for (QAction* item : main.findChild<QMenu*>(QStringLiteral("kNSync"))->actions()) {
            names << item->objectName() + u'=' + item->text();
        }
        return names;
    };
    ASSERT_EQ(items(), QStringList());
    WhenModalShown(QStringLiteral("frmSync"), [](QWidget& shown) {
        auto& wizard = static_cast<ProfileWizard&>(shown);
        driveToFieldPage(wizard, 0);
        Pair(wizard, "cod", "codice");
        click(wizard, "cmdFine");
    });
    ASSERT_TRUE(main.uiMenuClick(QStringLiteral("kNewSync")));
    const QString id = QString::fromStdString(syncRows("Select gen_Id from App_GeneralData"));
    EXPECT_EQ(items(), QStringList{QStringLiteral("kNSync") + id + QStringLiteral("=Articoli")});

    // The row is written directly to the database, so no window is told of it. It appears in the
    // menu after the Refresh command.
    exec(*gcnnSyncDB, QStringLiteral("Insert into App_GeneralData (gen_Id, gen_ProfileName, "
                                     "gen_IdConnSource, gen_IdConnDestination, gen_Type, "
                                     "gen_Priority, gen_OneMany, gen_Select) values (90, "
                                     "'Listino', 1, 2, 0, 0, 0, ' ')"));
    EXPECT_TRUE(main.uiMenuClick(QStringLiteral("kAggiorna")));
    EXPECT_EQ(items().size(), 2);
    EXPECT_TRUE(items().contains(QStringLiteral("kNSync90=Listino")));

    auto* list = main.findChild<ProfileListWindow*>(QStringLiteral("frmNSync"));
    auto& rows = control<QListWidget>(*list, "lvwSyncs");
    // The row is found by its text because the test does not rely on the order of the profiles.
    const QList<QListWidgetItem*> found =
        rows.findItems(QStringLiteral("Articoli"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    rows.setCurrentItem(found.first());
    answers = {true};
    EXPECT_TRUE(list->deleteSelected());
    // Deleting from the list updates the menu without another Refresh, and the entry of the other
    // profile stays.
    EXPECT_EQ(items(), QStringList{QStringLiteral("kNSync90=Listino")});
}

// The refusal depends on three things together: the field is part of the key, the profile writes
// to the side in question, and that side sends row by row. The test changes one at a time, first
// the field and then the type of profile.
TEST_F(ProfileWizardTest, AKeyFieldTakesNoTransformationWhenASideSendsRowByRow) {
    installScriptStandIn();
    ProfileWizard wizard;
    wizard.show();
    driveToFieldPage(wizard, 1);
    // The destination now sends one statement per row (an ODBC source).
    exec(*gcnnSyncDB,
         QStringLiteral("UPDATE App_Connections SET con_Type = 'MSDASQL' WHERE con_Id = 2"));
    // The connection type was changed after the field page was already open, so the wizard has to
    // look it up when the flag is set.
    SetTransformationFlag(wizard, "cod", true);
    EXPECT_EQ(ui.messages.join(u'\n').toStdString(),
              "Non è possibile utilizzare trasformazioni per i campi che compongono la chiave "
              "primaria per questo tipo di connessione.");
    // The refusal comes before the editor opens, and the tick is taken back so that the grid does
    // not show a transformation that does not exist.
    EXPECT_EQ(editorOpenings, 0);
    EXPECT_EQ(
        control<QTableWidget>(wizard, "tdbgRel").item(RelationRow(wizard, "cod"), 1)->checkState(),
        Qt::Unchecked);
    // Other fields still take one; so does the key of a profile that only publishes.
    SetTransformationFlag(wizard, "nota", true);
    EXPECT_EQ(editorOpenings, 1);
    // Three steps back lead to fmStart, where the type can be changed to one way. The three steps
    // forward then pass through the pages again with the earlier choices.
    click(wizard, "cmdIndietro1");
    click(wizard, "cmdIndietro2");
    click(wizard, "cmdIndietro");
    control<QComboBox>(wizard, "cboType").setCurrentIndex(0);
    click(wizard, "cmdAvanti1");
    click(wizard, "cmdAvanti2");
    click(wizard, "cmdAvanti3");
    // Going back and forth kept the relation rows and their transformation.
    EXPECT_EQ(wizard.relations()[RelationRow(wizard, "nota")].idTransfDest, 1);
    SetTransformationFlag(wizard, "cod", true);
    // The count goes from 1 to 2: once for nota and now once for the key cod, with the same
    // connection type as before.
    EXPECT_EQ(editorOpenings, 2);
}

}  // namespace

namespace {

TEST_F(ProfileWizardTest, TheWorkDatabaseIsMadeAnewOnlyWhenTheMappedFieldsChange) {
    exec(*gcnnSyncDB, QStringLiteral("INSERT INTO App_GeneralData (gen_Id, gen_ProfileName) "
                                     "VALUES (4, 'Vecchio')"));
    storeOneWayProfile();
    // The new profile took the next free number, and its work folder that number.
    EXPECT_EQ(syncRows("Select gen_Id from App_GeneralData where gen_ProfileName = 'Articoli'"),
              "5");
    // The marker is a file of no meaning to the program. If the work folder is made anew it
    // disappears, so its presence tells whether the folder was kept.
    const QString marker = GetAppPath() + QStringLiteral("/DB5/kept-by-a-run");
    // The first pass saves without a change and must keep the folder. The second maps descrizione,
    // which changes the columns of the work tables, and must replace it.
    for (const bool newField : {false, true}) {
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ProfileWizard wizard;
        wizard.OpenExistingData(5);
        wizard.show();
        click(wizard, "cmdAvanti1");
        click(wizard, "cmdAvanti2");
        click(wizard, "cmdAvanti3");
        if (newField) {
            Pair(wizard, "descrizione", "nome");
        }
        click(wizard, "cmdFine");
        ASSERT_EQ(wizard.result(), QDialog::Accepted);
        // Kept when no field was added, gone when one was; the work database itself must exist in
        // both cases.
        EXPECT_EQ(QFile::exists(marker), !newField);
        EXPECT_TRUE(QFile::exists(GetAppPath() + QStringLiteral("/DB5/DB.mdb")));
    }
}

}  // namespace

namespace {

// A connection can be created from inside the wizard. The connection lists are then refilled, and
// this must not lose what was already chosen on either page.
TEST_F(ProfileWizardTest, ANewConnectionIsListedAndTheChoicesStay) {
    ProfileWizard wizard;
    wizard.show();
    driveToDestination(wizard, QStringLiteral("Articoli"));
    const QString path = scratchPath(QStringLiteral("Archivio.db"));
    // A file left by an earlier run is removed, so that the creation starts without one.
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
    WhenModalShown(QStringLiteral("frmFonte"), [&](QWidget& editor) {
        control<QLineEdit>(editor, "txtFonte").setText(QStringLiteral("Archivio"));
        Choose(editor, "cboGruppo", QStringLiteral("Dati"));
        control<QPlainTextEdit>(editor, "txtStringa").setPlainText(jetString(path));
        click(editor, "cmdOk");
    });
    click(wizard, "cmdNewD");
    auto& destinations = control<QComboBox>(wizard, "cboConnD");
    QStringList listed;
    for (int i = 0; i < destinations.count(); ++i) {
        listed << destinations.itemText(i);
    }
    // The new connection comes first in the expected list because the names are in alphabetical
    // order, not in order of creation.
    EXPECT_EQ(listed.join(u',').toStdString(), "Archivio,Magazzino,Negozio");
    // The new connection is listed but not selected: Magazzino and its table prodotti stay, and so
    // do the source connection and table chosen on the page before.
    EXPECT_EQ(destinations.currentText(), QStringLiteral("Magazzino"));
    EXPECT_EQ(control<QComboBox>(wizard, "cboDest1").currentText(), QStringLiteral("prodotti"));
    EXPECT_EQ(control<QComboBox>(wizard, "cboConns").currentText(), QStringLiteral("Negozio"));
    EXPECT_EQ(control<QComboBox>(wizard, "cboSource1").currentText(), QStringLiteral("articoli"));
}

}  // namespace
