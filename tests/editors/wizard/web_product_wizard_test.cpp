/*
 * Exercises the wizard that makes a sync for a web product, from reading the site's table list to
 * the rows saved in the configuration database. The parser and the parent list are tested without
 * the site; the WebProductWizard tests log in first and are skipped when that yields nothing.
 * Wizard tests drive the widgets directly, then read back widget state, recorded messages and
 * saved rows. The web address, the language and the scripted answers are shared state that a test
 * sets before the call that uses them.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "corvane/editors/new_sync_wizard.h"
#include "corvane/editors/web_product_tables.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/site_run.h"

namespace {

// An empty list and no value are different results. A well-formed response without tables, even
// one carrying an error number, gives an empty list; an HTML page or XML cut short gives no value.
// In the first case the second table has code="zk_items" before name="other", and "zk_items" is
// taken because position decides, not the attribute's name.
TEST(WebProductTables, TheNameIsTheFirstAttributeAndOtherAnswersKeepTheList) {
    const struct {
        const char* answer;
        bool usable;
        QStringList tables;  // name=description
    } cases[] = {
        {"<response><table name=\"zk_contacts\">Contatti</table><table code=\"zk_items\" "
         "name=\"other\">Articoli</table></response>",
         true,
         {"zk_contacts=Contatti", "zk_items=Articoli"}},
        {"<response><number>2</number><description>Login failed</description></response>",
         true,
         {}},
        {"<response/>", true, {}},
        {"<html><body>Service Temporarily Unavailable</body></html>", false, {}},
        {"<response><table name=\"zk_a\">", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const auto tables = ParseWebProductTables(QByteArray(c.answer));
        ASSERT_EQ(tables.has_value(), c.usable);
        if (!tables) {
            continue;
        }
        QStringList seen;
        for (const WebProductTable& table : *tables) {
            seen << table.name + u'=' + table.description;
        }
        EXPECT_EQ(seen, c.tables);
    }
}

using ParentSyncs = EditorsTest;

// Of the four rows only "aziende" passes. The first is of kind "P", the third has no link column
// in its query, and the fourth belongs to another table. The accepted query spells its alias
// "TSync_firm", so the match must ignore case.
TEST_F(ParentSyncs, OnlyCompanySyncsOfTheContactsTableWithLinkColumnsAreOffered) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    Specifiche& syncs = negozioSyncs();
    const struct {
        const char* name;
        const char* local;
        const char* kind;
        const char* query;
    } rows[] = {
        {"zk_contacts", "", "P", "SELECT a AS tsync_firm FROM t"},
        {"zk_contacts", "aziende", "C", "SELECT a As TSync_firm FROM t"},
        {"zk_contacts", "senza_link", "C", "SELECT a FROM t"},
        {"zk_items", "articoli", "C", "SELECT a AS tsync FROM t"},
    };
    for (const auto& r : rows) {
        Specifica& sync = syncs.Crea(QString::fromLatin1(r.name), QStringLiteral("Negozio"),
                                     QString::fromLatin1(r.query), 0, 0, 0, 0, false, false, true,
                                     QString::fromLatin1(r.local));
        sync.setTipoSerie(QString::fromLatin1(r.kind));
        sync.Salva();
    }
    EXPECT_EQ(LoadParentSyncs(), QStringList{QStringLiteral("aziende")});
}

// The wizard in web-product mode on the site's account "editors_product", whose product
// tables are zk_contacts and zk_items.
class WebProductWizard : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        if (logInToSite(QStringLiteral("editors_product")).isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        // A fatal assertion inside a helper returns from that helper only, so a failure recorded
        // during login has to be checked here to stop the set-up.
        ASSERT_FALSE(HasFailure());
        // The tables may remain from an earlier run, hence "if not exists". The table altro is
        // there to be left out: it lacks the zk_ prefix and must not appear in the wizard's list.
        for (const char* statement :
             {"create table if not exists zk_contacts (c_id int) comment 'Contatti'",
              "create table if not exists zk_items (i_id int) comment 'Articoli'",
              "create table if not exists altro (a int)"}) {
            QString err;
            ASSERT_TRUE(
                Remote_DoSqlCmd(QString::fromLatin1(statement), err, -1, -1, false, true, 0))
                << err.toStdString();
        }
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    }
};

TEST_F(WebProductWizard, ListsTheProductsTablesOfItsWebDatabaseAndTheirDescriptions) {
    frmNuovaSpecifica wizard(nullptr, true);
    EXPECT_EQ(wizard.cboWebData->currentText(), GetWebDatabaseName(0));
    QStringList listed;
    for (int i = 0; i < wizard.cboTabelle->count(); ++i) {
        listed << wizard.cboTabelle->itemText(i);
    }
    // The site keeps a table of its own for the contact series.
    EXPECT_EQ(listed, (QStringList{"zk_contacts", "zk_contacts_syncseries", "zk_items"}));
    // No table is chosen yet, so OK stays disabled; choosing one fills in the name and the
    // description and enables it.
    EXPECT_FALSE(wizard.cmdOk->isEnabled());
    wizard.cboTabelle->setCurrentText(QStringLiteral("zk_items"));
    EXPECT_EQ(wizard.txtNomeSpecifica->text(), QStringLiteral("zk_items"));
    EXPECT_EQ(wizard.lblExpl->text(), QStringLiteral("Articoli"));
    EXPECT_TRUE(wizard.cmdOk->isEnabled());
    // The wizard is never shown in this test, so isVisible would be false for every child;
    // isVisibleTo tells whether the combo would appear along with its parent.
    EXPECT_FALSE(wizard.cboZK_contacts->isVisibleTo(&wizard));
}

// Three clicks on OK walk through the wizard. The first is refused with a message because no
// contact type is chosen, the second, after choosing index 1, opens the second page, and the third
// saves. The wizard is shown at the start because the isVisible checks need a window on screen.
TEST_F(WebProductWizard, AContactPersonsSyncFromATextFileGetsTheGenericSourceAndItsType) {
    frmNuovaSpecifica wizard(nullptr, true);
    wizard.show();
    wizard.cboTabelle->setCurrentText(QStringLiteral("zk_contacts"));
    ASSERT_TRUE(wizard.cboZK_contacts->isVisible());
    EXPECT_EQ(wizard.cboZK_contacts->itemText(1), QStringLiteral("Persone di contatto"));
    wizard.cmdOk->click();
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Scegli il tipo di contatti da sincronizzare!")});
    EXPECT_FALSE(wizard.onSecondPage());
    wizard.cboZK_contacts->setCurrentIndex(1);
    EXPECT_TRUE(wizard.blnPersons);
    EXPECT_TRUE(wizard.cboPadre->isVisible());
    wizard.cmdOk->click();
    ASSERT_TRUE(wizard.onSecondPage()) << ui.messages.join(u'|').toStdString();
    EXPECT_TRUE(wizard.fmChoose->isVisible());
    wizard.optTesto->setChecked(true);
    EXPECT_FALSE(wizard.eleFonti->isVisible());
    wizard.cmdOk->click();
    EXPECT_FALSE(wizard.WasCancel) << ui.messages.join(u'|').toStdString();
    EXPECT_TRUE(wizard.blnIsZKText);
    EXPECT_EQ(wizard.strFonte, QStringLiteral("ZK_TxtSyncs"));
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Fonte || '|' || Stringa FROM PRG_Fonti WHERE "
                                    "ID_Fonte = 'ZK_TxtSyncs'")),
              QStringList{QStringLiteral("ZK_TxtSyncs|Generic")});
    // The columns are joined into one text, so a single comparison covers the whole row; a Null in
    // one of them would make the whole text Null and fail the comparison too.
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Oggetto || '|' || COD_Fonte || '|' || TipoSerie || "
                                    "'|' || IsZIDuru || '|' || IsTxtSync || '|' || SyncDatabase "
                                    "FROM PRG_Specifiche")),
              QStringList{QStringLiteral("zk_contacts|ZK_TxtSyncs|P|1|1|0")});
}

TEST_F(WebProductWizard, ShowsItsOwnStepsInBothLanguages) {
    const struct {
        const char* language;
        const char* form;
        const char* firstStep;
    } cases[] = {{"italian", "it", "Scegli la tabella Web"}, {"english", "en", "Select Web table"}};
    for (const auto& c : cases) {
        gstrLanguage = QString::fromLatin1(c.language);
        frmNuovaSpecifica wizard(nullptr, true);
        // The panel tells the web product's steps, three of them.
        EXPECT_EQ(wizard.lblStep[0]->text(), QString::fromLatin1(c.firstStep));
        EXPECT_TRUE(wizard.lblStep[3]->text().isEmpty());
        EXPECT_FALSE(wizard.stepNumbers[3]->isVisibleTo(&wizard));
        // Choosing the contacts table and a contact type first puts both choices into the saved
        // screen.
        wizard.cboTabelle->setCurrentText(QStringLiteral("zk_contacts"));
        wizard.cboZK_contacts->setCurrentIndex(0);
        EXPECT_TRUE(saveScreen(wizard, QStringLiteral("frmNuovaSpecifica_product"),
                               QString::fromLatin1(c.form)));
    }
}

}  // namespace

namespace {

// The site's address is a global, so it is put back at the end. The one fatal check comes before
// the address is changed; the later ones are EXPECTs, which let the test run on to the restoring
// line even when they fail.
TEST_F(WebProductWizard, AFailedListingKeepsTheListAndASilentSiteIsAskedAboutAfterSevenTries) {
    const QString address = gstrWebAddress;
    const auto listed = LoadWebTables(0);
    ASSERT_TRUE(listed.has_value());
    EXPECT_FALSE(listed->isEmpty());

    // A page that is no answer: nothing to list, no question.
    gstrWebAddress = address + QStringLiteral("/fault-zkGetTables-nonxml");
    EXPECT_FALSE(LoadWebTables(0).has_value());
    EXPECT_TRUE(questions.isEmpty());

    // Nobody listens: six silent retries, then the operator is asked; No gives up.
    gstrWebAddress = QStringLiteral("http://127.0.0.1:9");
    // Yes starts another round of tries and No ends it, so two answers mean exactly two questions.
    answers = {true, false};
    EXPECT_FALSE(LoadWebTables(0).has_value());
    EXPECT_EQ(questions.size(), 2);
    gstrWebAddress = address;
}

}  // namespace
