/*
 * Drives the group editor and the web table confirmation window through their real widgets, then
 * checks the stored rows. Each test prepares groups through the model, opens a frmGruppo,
 * optionally loads a group with setGruppo, and clicks its buttons. The fixture supplies the
 * operator's side: answers is filled before a click, while questions, ui.messages and refreshes
 * record what the click caused. These records and the database outlive a single table row, so the
 * loops reset what the next row must not inherit.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "corvane/editors/group_editor.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/screens.h"

namespace {

using GroupEditor = EditorsTest;

// Keeps the order of the rows on screen, so a comparison with it checks the sorting as well as the
// content.
QStringList listed(const frmGruppo& editor) {
    QStringList names;
    for (int i = 0; i < editor.eleGruppi->topLevelItemCount(); ++i) {
        names << editor.eleGruppi->topLevelItem(i)->text(0);
    }
    return names;
}

// The rows build on each other: the second stores "Acquisti", which is why the third expects two
// groups. The third also shows that names are compared without regard to case, since "VENDITE"
// collides with "Vendite".
TEST_F(GroupEditor, SavingANewGroupChecksTheNameAndLetsTheModelCreateIt) {
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    const struct {
        const char* typed;
        QStringList groups;
        QString message;
        bool closes;
    } cases[] = {
        {"   ", {"Vendite"}, "Nome gruppo invalido!", false},
        {"  Acquisti ", {"Acquisti", "Vendite"}, "", true},
        {"VENDITE",
         {"Acquisti", "Vendite"},
         "Gruppo: Crea - Il gruppo indicato da creare esiste già. (-2147221503)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ui.messages.clear();
        refreshes = 0;
        frmGruppo editor;
        editor.show();
        // No group has been loaded, so there is nothing to delete yet.
        EXPECT_FALSE(editor.cmdElimina->isEnabled());
        editor.txtGruppo->setText(QString::fromUtf8(c.typed));
        editor.cmdOk->click();
        EXPECT_EQ(column(QStringLiteral("SELECT ID_Gruppo FROM PRG_Gruppi ORDER BY ID_Gruppo")),
                  c.groups);
        EXPECT_EQ(ui.messages.join(u'|'), c.message);
        EXPECT_EQ(editor.isVisible(), !c.closes);
        // Trimming applies to the stored name only: "  Acquisti " is saved as "Acquisti" while the
        // box keeps its spaces.
        EXPECT_EQ(editor.txtGruppo->text(), QString::fromUtf8(c.typed));
        // The tree follows every close, and only a close.
        EXPECT_EQ(refreshes, c.closes ? 1 : 0);
    }
}

TEST_F(GroupEditor, ListsTheGroupsAndTakesNoMoreThanFifteenCharacters) {
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    gobjGruppi->Crea(QStringLiteral("Acquisti"));
    frmGruppo editor;
    // The groups appear in the order they were created, not by name.
    EXPECT_EQ(listed(editor), (QStringList{"Vendite", "Acquisti"}));
    // The limit cuts the text and does not reject it: "Magazzino" and the space take ten
    // characters, which leaves five for "centr".
    editor.txtGruppo->insert(QStringLiteral("Magazzino centrale nord"));
    EXPECT_EQ(editor.txtGruppo->text(), QStringLiteral("Magazzino centr"));
}

TEST_F(GroupEditor, RenamesTheLoadedGroupWithItsSources) {
    makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
    frmGruppo editor;
    // Loading ignores case, and the box then shows the stored spelling, not the one passed in.
    editor.setGruppo(QStringLiteral("vendite"));
    EXPECT_EQ(editor.txtGruppo->text(), QStringLiteral("Vendite"));
    EXPECT_TRUE(editor.cmdElimina->isEnabled());
    editor.show();
    editor.txtGruppo->setText(QStringLiteral("Negozi"));
    editor.cmdOk->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Gruppo FROM PRG_Gruppi")),
              QStringList{QStringLiteral("Negozi")});
    // A source refers to its group by name, so a rename has to reach PRG_Fonti too, or "Negozio"
    // would be left pointing at a group that is gone.
    EXPECT_EQ(column(QStringLiteral("SELECT COD_Gruppo FROM PRG_Fonti")),
              QStringList{QStringLiteral("Negozi")});
}

TEST_F(GroupEditor, AGroupThatCannotBeLoadedLeavesTheEditorForANewOne) {
    frmGruppo editor;
    editor.setGruppo(QStringLiteral("Sparito"));
    // A failed load reports one message and leaves no loaded group, so the window behaves as if
    // opened for a new one.
    EXPECT_TRUE(editor.loadedGroup().isEmpty());
    EXPECT_FALSE(editor.cmdElimina->isEnabled());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.styles.value(0), 16);
}

TEST_F(GroupEditor, DeletingAsksAboutWebTablesOnlyForOrdinaryDatabaseSyncs) {
    // kind of the group's only sync: 0 none, 1 database, 2 e-commerce, 3 web product.
    const struct {
        // Turned into two flags for addSync below: 2 sets the first, 3 sets the second, and 1 sets
        // neither.
        int syncKind;
        QList<bool> operatorAnswers;  // the deletion question, then "are you sure?"
        int webTableAnswer;           // -1: the confirmation is not to be shown
        bool groupGone;
        const char* message;
    } cases[] = {
        {0, {false}, -1, false, ""},
        {0, {true}, -1, true, ""},
        {2, {true}, -1, true, ""},
        {3, {true}, -1, true, ""},
        {1, {true}, 0, true, ""},
        // Dropping needs the site: when it does not answer the deletion stops before anything
        // local is touched.
        {1, {true}, 1, false, "Gruppo: Elimina"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.syncKind);
        SCOPED_TRACE(c.webTableAnswer);
        exec(QStringLiteral("DELETE FROM PRG_Specifiche"));
        exec(QStringLiteral("DELETE FROM PRG_Gruppi"));
        // The rows were deleted by SQL, past the model, so a new model is made to keep groups of
        // the previous case out of this one.
        gobjGruppi = std::make_unique<Gruppi>();
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
        if (c.syncKind > 0) {
            addSync(QStringLiteral("articoli"), 1, c.syncKind == 2, c.syncKind == 3);
        }
        int confirmations = 0;
        // The callback stands in for the confirmation window and counts its calls. It refers to
        // variables of this iteration, so each case installs its own before the deletion.
        SetWebTableDeleteAnswerForTesting([&] {
            ++confirmations;
            return c.webTableAnswer == 1;
        });
        // A local port where no server is expected to listen, so an attempt to drop the web table
        // fails without leaving the machine.
        gstrWebAddress = QStringLiteral("http://127.0.0.1:9");
        answers = c.operatorAnswers;
        questions.clear();
        ui.messages.clear();
        frmGruppo editor;
        editor.setGruppo(QStringLiteral("Vendite"));
        editor.show();
        editor.cmdElimina->click();
        // A row with -1 must never reach the callback; 0 and 1 must both reach it exactly once.
        EXPECT_EQ(confirmations, c.webTableAnswer < 0 ? 0 : 1);
        EXPECT_EQ(column(QStringLiteral("SELECT ID_Gruppo FROM PRG_Gruppi")).isEmpty(),
                  c.groupGone);
        EXPECT_EQ(editor.isVisible(), !c.groupGone);
        // Only the part before the first " - " is compared, because the rest carries the reason of
        // the failure. "Gruppo: Elimina - reason" becomes "Gruppo: Elimina".
        EXPECT_EQ(ui.messages.join(u'|').section(QStringLiteral(" - "), 0, 0),
                  QString::fromLatin1(c.message));
        EXPECT_EQ(questions.value(0), QStringLiteral("Eliminare il gruppo selezionato e di "
                                                     "conseguenza tutti i suoi contenuti?"));
    }
}

TEST_F(GroupEditor, ConfirmationWindowSetsTheAnswerForTheDeletion) {
    // button pressed, answer to "are you sure?", web tables dropped
    const struct {
        const char* button;
        bool sure;
        bool drop;
    } cases[] = {
        {"cmdDelete", true, true},
        {"cmdDelete", false, false},
        {"cmdnotDelete", true, false},
        {"", true, false},  // the close box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Starts as true so that the rows expecting false prove that the call clears the flag and
        // does not just leave it alone.
        gblnDeleteWebTable = true;
        answers = {c.sure};
        questions.clear();
        // Has to be set up before the call below, which does not return until the modal window has
        // been closed.
        whenModal([&](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), QStringLiteral("frmConfirmDel"));
            if (QString::fromLatin1(c.button).isEmpty()) {
                modal->close();
            } else {
                modal->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
            }
        });
        EXPECT_EQ(ConfirmWebTableDelete(nullptr), c.drop);
        EXPECT_EQ(gblnDeleteWebTable, c.drop);
        // Only the delete button leads to the second question. A "no" to it, as in the second row,
        // has the same result as choosing to keep the tables.
        EXPECT_EQ(questions, QString::fromLatin1(c.button) == QLatin1String("cmdDelete")
                                 ? QStringList{QStringLiteral("Sei sicuro?")}
                                 : QStringList{});
    }
}

TEST_F(GroupEditor, WindowsShowTheirCaptionsInBothLanguages) {
    gobjGruppi->Crea(QStringLiteral("Vendite"));
    const struct {
        const char* language;
        const char* title;
        const char* nameLabel;
        const char* header;
        const char* confirmTitle;
        const char* dropButton;
    } cases[] = {
        {"it", "Gruppo", "Nome Gruppo", "Descrizione", "Conferma", "&Elimina tabelle WEB"},
        {"en", "Group", "Group Name", "Description", "Confirm", "&Delete WEB table(s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The short code names the saved picture, while the program's language setting takes the
        // full word. It is set before either window is built, so both start in the language of the
        // row.
        gstrLanguage = QString::fromLatin1(c.language) == QLatin1String("it")
                           ? QStringLiteral("italian")
                           : QStringLiteral("english");
        frmGruppo editor;
        editor.setGruppo(QStringLiteral("Vendite"));
        EXPECT_EQ(editor.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(editor.lbl1->text(), QString::fromUtf8(c.nameLabel));
        EXPECT_EQ(editor.eleGruppi->headerItem()->text(0), QString::fromUtf8(c.header));
        // "&Ok" has no key of its own.
        EXPECT_EQ(editor.cmdOk->text(), QStringLiteral("&Ok"));
        EXPECT_TRUE(
            saveScreen(editor, QStringLiteral("frmGruppo"), QString::fromLatin1(c.language)));
        frmConfirmDel confirm;
        EXPECT_EQ(confirm.windowTitle(), QString::fromUtf8(c.confirmTitle));
        EXPECT_EQ(confirm.cmdDelete->text(), QString::fromUtf8(c.dropButton));
        EXPECT_TRUE(
            saveScreen(confirm, QStringLiteral("frmConfirmDel"), QString::fromLatin1(c.language)));
    }
}

}  // namespace
