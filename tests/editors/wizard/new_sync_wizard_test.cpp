/*
 * Covers the creation of a sync, from the rules for its name to the finished row in
 * PRG_Specifiche. The NewSyncNames tests call the naming rules directly; the NewSyncWizard tests
 * need the reference site and are skipped without it. In the wizard the same OK button serves both
 * pages: on the first it checks the name against the rules and the web database, on the second it
 * creates the sync for the chosen source. RunNewSyncWizard then hands the new sync to the
 * registered editor, whose result decides whether the sync stays.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "corvane/editors/new_sync_rules.h"
#include "corvane/editors/new_sync_wizard.h"
#include "corvane/editors/sync_editor_entry.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/scheduler/scoped_task_teller.h"
#include "tests/support/screens.h"
#include "tests/support/site_run.h"

namespace {

using NewSyncNames = EditorsTest;

// The first rule that fails decides the message. "2,5" is numeric too but is refused for its
// comma, and "Br[a]ck" is refused for "[" before "]" is looked at. Reserved words and prefixes
// ignore case, yet they match only as a whole word or at the start, so "tablesx" and "mydir_x"
// pass.
TEST_F(NewSyncNames, WebTableNamesAreCheckedInOrderWithTheirMessages) {
    const struct {
        const char* typed;
        const char* italian;  // "" when the name passes
        const char* english;
        // Forbidden characters come with 64; numeric, blank, reserved and prefixed names come with
        // 16.
        int style;
    } cases[] = {
        {"  articoli  ", "", "", 0},
        {"12a", "", "", 0},
        {"tablesx", "", "", 0},
        {"mydir_x", "", "", 0},
        {"Br?ck", "", "", 0},
        {"Br[a]ck", "Il nome della tabella Web non può contenere: [ !",
         "The name of the Web table cannot contain: [ !", 64},
        {"a]b", "Il nome della tabella Web non può contenere: ] !",
         "The name of the Web table cannot contain: ] !", 64},
        {"a`b", "Il nome della tabella Web non può contenere: ` !",
         "The name of the Web table cannot contain: ` !", 64},
        {"a;b", "Il nome della tabella Web non può contenere: ; !",
         "The name of the Web table cannot contain: ; !", 64},
        {"nuovi articoli", "Il nome della tabella Web non può contenere spazi!",
         "The name of the Web table cannot contain spaces!", 64},
        {"a\"b", "Il nome della tabella Web non può contenere apici!",
         "The name of the Web table cannot contain quotation marks!", 64},
        {"a,b", "Il nome della tabella Web non può contenere virgole!",
         "The name of the Web table cannot contain commas!", 64},
        {"l'articolo", "Il nome della tabella Web non può contenere: ' !",
         "The name of the Web table cannot contain quote!", 64},
        {"12", "Il nome della sync non può essere un valore numerico!",
         "The name of the sync cannot be a numerical value!", 16},
        {"1e3", "Il nome della sync non può essere un valore numerico!",
         "The name of the sync cannot be a numerical value!", 16},
        {" -4 ", "Il nome della sync non può essere un valore numerico!",
         "The name of the sync cannot be a numerical value!", 16},
        {"2,5", "Il nome della tabella Web non può contenere virgole!",
         "The name of the Web table cannot contain commas!", 64},
        {"   ", "Nome della sync non valido! Selezionarne un altro!",
         "The sync name is not valid! Please change it!", 16},
        {"TABLES", "Nome della sync non valido! Selezionarne un altro!",
         "The sync name is not valid! Please change it!", 16},
        {"Dir_x", "Nome della sync non valido! (Non può iniziare con questo prefisso).",
         "The sync name is not valid! It cannot begin with this prefix.", 16},
        {"WEB_y", "Nome della sync non valido! (Non può iniziare con questo prefisso).",
         "The sync name is not valid! It cannot begin with this prefix.", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto refusal = WebTableNameRefusal(QString::fromUtf8(c.typed));
        ASSERT_EQ(refusal.has_value(), QString::fromUtf8(c.italian) != QString());
        if (!refusal) {
            continue;
        }
        EXPECT_EQ(refusal->style, c.style);
        // The text is chosen when WizardText is called, not when the refusal is made, so one
        // refusal can be read in both languages.
        gstrLanguage = QStringLiteral("italian");
        EXPECT_EQ(WizardText(*refusal), QString::fromUtf8(c.italian));
        gstrLanguage = QStringLiteral("english");
        EXPECT_EQ(WizardText(*refusal), QString::fromUtf8(c.english));
    }
}

// Comma and point both serve as decimal sign, and spaces count only inside the number: " 12 " is
// numeric, "1 2" is not. An exponent needs digits on both sides, so "1e" and "e3" fail, and "&H1G"
// fails for a digit outside its base.
TEST_F(NewSyncNames, NumbersAreReadAsTheProgramReadsThem) {
    for (const char* number :
         {"12", " 12 ", "-4", "+4", "1e3", "1E-3", "2,5", "2.5", ".5", "&H1F", "&o17"}) {
        EXPECT_TRUE(IsNumericName(QString::fromLatin1(number))) << number;
    }
    for (const char* text : {"12a", "e3", "1e", "&H1G", "--4", "", "1 2"}) {
        EXPECT_FALSE(IsNumericName(QString::fromLatin1(text))) << text;
    }
}

// The rows share one set of syncs. By the third row both "articoli__1" and "articoli__2" exist, so
// the next name is "articoli__3".
TEST_F(NewSyncNames, ALocalNameTakesTheFirstFreeNumberAfterTheSyncsOfThatWebTable) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    Specifiche& syncs = negozioSyncs();
    // Too long to take a suffix as it is: the expected name keeps the first 26 characters and adds
    // "__1", which makes 29 again.
    const QString longName = QStringLiteral("articoli_del_negozio_centrale");  // 29 characters
    const struct {
        QStringList localNames;  // syncs of the web table under a local name, created first
        QString webTable;
        QString next;
    } cases[] = {
        {{}, QStringLiteral("articoli"), QStringLiteral("articoli__1")},
        {{QStringLiteral("articoli__1")},
         QStringLiteral("articoli"),
         QStringLiteral("articoli__2")},
        {{QStringLiteral("articoli__2")},
         QStringLiteral("articoli"),
         QStringLiteral("articoli__3")},
        {{}, longName, QStringLiteral("articoli_del_negozio_centr__1")},
        {{}, QStringLiteral("l'elenco"), QStringLiteral("l'elenco__1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.webTable.toStdString());
        for (const QString& local : c.localNames) {
            // The first argument is the web table and the last is the local name; several syncs
            // can share the former but differ in the latter.
            syncs.Crea(c.webTable, QStringLiteral("Negozio"), QStringLiteral("SELECT * FROM x"), 0,
                       0, 0, 0, false, false, false, local);
        }
        EXPECT_EQ(NextLocalName(c.webTable), c.next);
    }
}

// The wizard on the reference site's account "editors_wizard", with a group holding two
// database sources and a generic one.
class NewSyncWizard : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        // An empty result means that no login took place, so the test is skipped and not failed.
        if (logInToSite(QStringLiteral("editors_wizard")).isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        // Stops here if the login recorded a failure that did not end SetUp by itself.
        ASSERT_FALSE(HasFailure());
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Filiale"));
        gobjGruppi->Crea(QStringLiteral("Acquisti"));
        // Rebuilds the model before any wizard reads it. The tests below count on "Acquisti"
        // coming before "Vendite" and "Filiale" before "Negozio", the reverse of the order in
        // which they are made here.
        gobjGruppi = std::make_unique<Gruppi>();
    }

    // The wizard opened next makes the sync "giacenze" of the first source of "Vendite".
    static void makeGiacenzeInTheNextWizard() {
        whenModal([](QWidget* modal) {
            auto& wizard = *static_cast<frmNuovaSpecifica*>(modal);
            wizard.txtNomeSpecifica->setText(QStringLiteral("giacenze"));
            // This click only moves to the second page; the group and source can be chosen after
            // it, and the second click finishes.
            wizard.cmdOk->click();
            wizard.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
            wizard.eleFonti->topLevelItem(0)->setSelected(true);
            wizard.cmdOk->click();
        });
    }

    void TearDown() override {
        // Editors registered by the tests refer to their local variables, so the registration must
        // not survive into the next test.
        RegisterSyncEditor({});
        EditorsTest::TearDown();
    }

    static QStringList sources(const frmNuovaSpecifica& wizard) {
        QStringList names;
        for (int i = 0; i < wizard.eleFonti->topLevelItemCount(); ++i) {
            names << wizard.eleFonti->topLevelItem(i)->text(0);
        }
        return names;
    }

    // The answer is whether the select runs at all, not whether it finds rows, so an empty table
    // still counts as existing.
    static bool webTableExists(const QString& table, int database) {
        QString err;
        return Remote_DoSqlCmd(QStringLiteral("select 1 from `") + table + QStringLiteral("`"), err,
                               -1, -1, false, true, database);
    }
};

TEST_F(NewSyncWizard, OpensOnTheFirstGroupAndTheSitesWebDatabases) {
    frmNuovaSpecifica wizard;
    // True from the start, so a wizard closed in any way but by finishing counts as cancelled.
    EXPECT_TRUE(wizard.WasCancel);
    EXPECT_FALSE(wizard.onSecondPage());
    EXPECT_FALSE(wizard.cmdOk->isEnabled());
    // The wizard has not been shown, so isVisible would be false for every child. isVisibleTo
    // tells whether the button would appear together with the window.
    EXPECT_FALSE(wizard.cmdBack->isVisibleTo(&wizard));
    EXPECT_EQ(wizard.cboGruppo->currentText(), QStringLiteral("Acquisti"));
    // Other tests choose the entry at index 1, so the account needs at least two web databases.
    EXPECT_GT(wizard.cboWebData->count(), 1);
    EXPECT_TRUE(wizard.cboWebData->isEnabled());
    EXPECT_EQ(glngWebDatabase, GetWebDatabaseNumber(wizard.cboWebData->itemText(0)));
    // One character is enough to enable the button; the rules for the name are applied when it is
    // clicked.
    wizard.txtNomeSpecifica->setText(QStringLiteral("a"));
    EXPECT_TRUE(wizard.cmdOk->isEnabled());
    wizard.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
    EXPECT_EQ(sources(wizard), (QStringList{"Filiale", "Negozio"}));
}

TEST_F(NewSyncWizard, TheTreesSelectedSourcePreselectsItsGroupAndSource) {
    QTreeWidget tree;
    auto* group = new QTreeWidgetItem(&tree, {QStringLiteral("Vendite")});
    // The picture number is what marks a node's kind: 2 for the group here and 4 for the source
    // below.
    group->setData(0, kTreeNodePictureRole, 2);
    auto* source = new QTreeWidgetItem(group, {QStringLiteral("Negozio")});
    source->setData(0, kTreeNodePictureRole, 4);
    // The shell is a pair of functions, the first giving the tree's selected node and the second
    // doing nothing here. The call returns the shell that was in place.
    const EditorShell previous = InstallEditorShell({[source] { return source; }, [] {}});
    frmNuovaSpecifica wizard;
    // Put back before the checks, since a failing ASSERT leaves the test at once. The wizard has
    // already read the selection while it was being built.
    InstallEditorShell(previous);
    EXPECT_EQ(wizard.cboGruppo->currentText(), QStringLiteral("Vendite"));
    ASSERT_EQ(wizard.eleFonti->selectedItems().size(), 1);
    EXPECT_EQ(wizard.eleFonti->selectedItems().first()->text(0), QStringLiteral("Negozio"));
}

TEST_F(NewSyncWizard, FinishCreatesThePublishOnlySyncOfTheChosenSource) {
    frmNuovaSpecifica wizard;
    wizard.show();
    // Deliberately not the preselected entry, so the database number in the stored row proves that
    // the choice was used.
    wizard.cboWebData->setCurrentIndex(1);
    const int database = GetWebDatabaseNumber(wizard.cboWebData->currentText());
    wizard.txtNomeSpecifica->setText(QStringLiteral("  listino "));
    wizard.cmdOk->click();
    // If the first page refuses the name, its messages are printed, as they hold the reason.
    ASSERT_TRUE(wizard.onSecondPage()) << ui.messages.join(u'|').toStdString();
    EXPECT_EQ(wizard.txtNomeSpecifica->text(), QStringLiteral("listino"));
    EXPECT_TRUE(wizard.cmdBack->isVisible());
    // The trial table is gone again.
    EXPECT_FALSE(webTableExists(QStringLiteral("listino"), database));

    // "Acquisti" has no source at all, while "Vendite" has two but none selected, so the two rows
    // get different messages. Neither closes the wizard, which is then finished normally.
    const struct {
        const char* group;
        const char* source;
        const char* message;
    } refusals[] = {
        {"Acquisti", "", "Imposta una nuova fonte per questo gruppo!"},
        {"Vendite", "", "Selezionare una fonte prima di continuare!"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.message);
        ui.messages.clear();
        wizard.cboGruppo->setCurrentText(QString::fromLatin1(r.group));
        wizard.eleFonti->clearSelection();
        wizard.cmdOk->click();
        EXPECT_EQ(ui.messages, QStringList{QString::fromLatin1(r.message)});
        EXPECT_TRUE(wizard.isVisible());
    }
    // "Filiale" is picked by name, so the test does not depend on its position in the list.
    wizard.eleFonti->findItems(QStringLiteral("Filiale"), Qt::MatchExactly)
        .first()
        ->setSelected(true);
    wizard.cmdOk->click();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_FALSE(wizard.WasCancel);
    EXPECT_EQ(wizard.SpecificaName, QStringLiteral("listino"));
    // Joins the columns into one text to compare the row at once: name, source, starting SQL,
    // write-back flag and web database. The 0 for WriteBack is what makes the sync publish-only.
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Oggetto || '|' || COD_Fonte || '|' || StringaSql "
                                    "|| '|' || WriteBack || '|' || SyncDatabase FROM "
                                    "PRG_Specifiche")),
              QStringList{QStringLiteral("listino|Filiale|SELECT * FROM ...|0|%1").arg(database)});
}

// A sync runs as "/NAME/s" and names a web table in the site's code page: a name either
// cannot carry stays on the first page with its reason.
TEST_F(NewSyncWizard, ANameARunCannotCarryIsRefusedOnTheFirstPage) {
    frmNuovaSpecifica wizard;
    wizard.show();
    for (const char* name : {"Ünïcødé漢字", "Emoji😀", "listino/2024", "listino\\2024"}) {
        SCOPED_TRACE(name);
        ui.messages.clear();
        wizard.txtNomeSpecifica->setText(QString::fromUtf8(name));
        wizard.cmdOk->click();
        // A refused name leaves the wizard on its first page and usable, which lets the loop go on
        // with the same window.
        EXPECT_FALSE(wizard.onSecondPage());
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Il nome non può contenere")))
            << ui.messages[0].toStdString();
    }
}

TEST_F(NewSyncWizard, ANameUsedOnAnotherWebDatabaseGetsALocalName) {
    // "articoli" exists on the second web database; the wizard makes one on the first.
    frmNuovaSpecifica first;
    // Serves only to read the number of the second web database. The wizard built after it starts
    // on the first entry again.
    first.cboWebData->setCurrentIndex(1);
    addSync(QStringLiteral("articoli"), GetWebDatabaseNumber(first.cboWebData->currentText()));
    frmNuovaSpecifica wizard;
    wizard.show();
    wizard.txtNomeSpecifica->setText(QStringLiteral("articoli"));
    wizard.cmdOk->click();
    ASSERT_TRUE(wizard.onSecondPage());
    // This message informs and does not refuse: the wizard is already on its second page when it
    // is checked.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral(
                               "Questo nome e gia utilizato! Il tabela web sara denominato: "
                               "articoli pero in Corvane sara utilizato il nome :articoli__1")});
    wizard.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
    wizard.eleFonti->topLevelItem(0)->setSelected(true);
    wizard.cmdOk->click();
    EXPECT_EQ(wizard.SpecificaName, QStringLiteral("articoli__1"));
    // ID_Oggetto holds the local name and ID_OggettoA the web table, so the sync is "articoli__1"
    // here but still publishes to "articoli".
    EXPECT_EQ(column(QStringLiteral("SELECT ID_OggettoA FROM PRG_Specifiche WHERE ID_Oggetto = "
                                    "'articoli__1'")),
              QStringList{QStringLiteral("articoli")});
}

TEST_F(NewSyncWizard, ASyncOfTheSameNameOnTheSameWebDatabaseIsRefusedAtFinish) {
    frmNuovaSpecifica wizard;
    wizard.show();
    // Added after the wizard is built, because by then glngWebDatabase holds the database the
    // wizard has selected. The two syncs therefore meet on the same one.
    addSync(QStringLiteral("ordini"), glngWebDatabase);
    wizard.txtNomeSpecifica->setText(QStringLiteral("ordini"));
    wizard.cmdOk->click();
    // The first page lets the name through; it is the model that refuses the duplicate when the
    // sync is created.
    ASSERT_TRUE(wizard.onSecondPage());
    wizard.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
    wizard.eleFonti->topLevelItem(0)->setSelected(true);
    wizard.cmdOk->click();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_TRUE(wizard.WasCancel);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().startsWith(QStringLiteral("Specifiche: Crea - ")));
    // The one row is the sync added by the test itself, so the failed attempt stored nothing.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM PRG_Specifiche")),
              QStringList{QStringLiteral("1")});
}

TEST_F(NewSyncWizard, AnExistingWebTableIsGivenUpOnlyWithTheOperatorsConsent) {
    QString err;
    // Created only if missing, so a table left by an earlier run does not stop the test.
    ASSERT_TRUE(Remote_DoSqlCmd(QStringLiteral("create table if not exists `clienti` (c int)"), err,
                                -1, -1, false, true, glngWebDatabase))
        << err.toStdString();
    // The refusal comes first because it leaves the table in place for the second round. Consent
    // gives the table up, so the reverse order could leave nothing to ask about.
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        answers = {agree};
        questions.clear();
        frmNuovaSpecifica wizard;
        wizard.show();
        wizard.txtNomeSpecifica->setText(QStringLiteral("clienti"));
        wizard.cmdOk->click();
        EXPECT_EQ(questions.size(), 1);
        EXPECT_EQ(wizard.onSecondPage(), agree);
    }
}

TEST_F(NewSyncWizard, BackKeepsTheChoicesAndCancelCreatesNothing) {
    frmNuovaSpecifica wizard;
    wizard.show();
    wizard.txtNomeSpecifica->setText(QStringLiteral("prezzi"));
    wizard.cmdOk->click();
    ASSERT_TRUE(wizard.onSecondPage());
    wizard.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
    wizard.eleFonti->topLevelItem(1)->setSelected(true);
    wizard.cmdBack->click();
    EXPECT_FALSE(wizard.onSecondPage());
    EXPECT_FALSE(wizard.cmdBack->isVisible());
    // Going forward again repeats the checks of the first page, and the group and source chosen
    // before must survive both moves.
    wizard.cmdOk->click();
    ASSERT_TRUE(wizard.onSecondPage());
    EXPECT_EQ(wizard.cboGruppo->currentText(), QStringLiteral("Vendite"));
    EXPECT_EQ(wizard.eleFonti->selectedItems().size(), 1);
    wizard.cmdAnnulla->click();
    EXPECT_TRUE(wizard.WasCancel);
    // The sync is stored only by the final click, so cancelling on the second page has nothing to
    // undo.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM PRG_Specifiche")),
              QStringList{QStringLiteral("0")});
}

TEST_F(NewSyncWizard, TheEditorOpensOnTheNewSyncAndItsCancelLeavesNoSync) {
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved);
        exec(QStringLiteral("DELETE FROM PRG_Specifiche"));
        // Made anew because the syncs of the previous round were deleted by SQL, without the model
        // knowing.
        gobjGruppi = std::make_unique<Gruppi>();
        QStringList opened;
        // Takes the place of the real editor: it notes the name and the new-sync flag, and its
        // return value says whether the operator saved.
        RegisterSyncEditor([&](QWidget*, const QString& name, bool newSync) {
            opened << name + (newSync ? QStringLiteral(" (new)") : QString());
            return saved;
        });
        makeGiacenzeInTheNextWizard();
        refreshes = 0;
        RunNewSyncWizard(nullptr);
        EXPECT_EQ(opened, QStringList{QStringLiteral("giacenze (new)")});
        // The sync exists before the editor opens, so a false result means that RunNewSyncWizard
        // has to take it back, leaving 0 rows.
        EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM PRG_Specifiche")),
                  QStringList{saved ? "1" : "0"});
        // One refresh is expected in both rounds, whether the sync stays or is removed.
        EXPECT_EQ(refreshes, 1);
    }
}

// The editor's cancel asks about the tasks scheduled under the new sync's name; a sync it
// kept with them is not taken back behind the operator's answer.
TEST_F(NewSyncWizard, ANewSyncTheEditorKeptWithItsTasksStays) {
    const ScopedTaskTeller teller;
    // The task is tied to the sync only by the name "giacenze", so it can be stored before the
    // wizard creates that sync.
    exec(QStringLiteral(
        "INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
        "(9, 'giacenze', 's', 'daily', 2.3, 2.3, '2026-03-06')"));
    // Returns false just like a cancelled editor in the test above. Here the scheduled task makes
    // the difference, and both the sync and the task must remain.
    RegisterSyncEditor([](QWidget*, const QString&, bool) { return false; });
    makeGiacenzeInTheNextWizard();
    RunNewSyncWizard(nullptr);
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Oggetto FROM PRG_Specifiche")),
              QStringList{"giacenze"});
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Scheduler")), QStringList{"9"});
}

TEST_F(NewSyncWizard, ShowsBothPagesInBothLanguages) {
    const struct {
        const char* language;
        const char* form;
        const char* title;
        const char* firstTab;
        const char* nameLabel;
    } cases[] = {
        {"italian", "it", "Nuova sync \u2026", "Impostazioni iniziali", "Nome della tabella WEB"},
        {"english", "en", "New sync \u2026", "Initial Settings", "Name of WEB table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the wizard is built, as its captions are read right after construction.
        gstrLanguage = QString::fromLatin1(c.language);
        frmNuovaSpecifica wizard;
        EXPECT_EQ(wizard.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(wizard.mst->tabText(0), QString::fromUtf8(c.firstTab));
        EXPECT_EQ(wizard.lbl0->text(), QString::fromUtf8(c.nameLabel));
        // Typed before the picture is taken, so the OK button is shown enabled and the click below
        // can lead to the second page.
        wizard.txtNomeSpecifica->setText(QStringLiteral("schermata"));
        EXPECT_TRUE(
            saveScreen(wizard, QStringLiteral("frmNuovaSpecifica"), QString::fromLatin1(c.form)));
        wizard.cmdOk->click();
        wizard.cboGruppo->setCurrentText(QStringLiteral("Vendite"));
        EXPECT_TRUE(saveScreen(wizard, QStringLiteral("frmNuovaSpecifica_page2"),
                               QString::fromLatin1(c.form)));
    }
}

}  // namespace
