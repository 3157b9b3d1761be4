/*
 * Runs the editors from the main window, the way an operator reaches them: by menu key or by
 * opening a tree node. The fixture installs the commands, stores one group with one source and
 * only then builds the window, so the tree has both to show. Each test registers a whenModal
 * handler first, because the command that opens the editor returns only after the handler has
 * closed it.
 */
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "corvane/editors/data_source_editor.h"
#include "corvane/editors/editor_commands.h"
#include "corvane/editors/group_editor.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/tree_window.h"
#include "tests/editors/wizard/editors_fixture.h"

namespace {

// The main window of the program with the editors' commands installed, as main() does.
class EditorCommands : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        // SetUp runs before every test, but a static local is initialised once per process, so the
        // commands are installed a single time.
        static const bool installed = [] {
            InstallEditorCommands();
            return true;
        }();
        (void)installed;
        gblnSyncIdle = true;
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Negozio"));
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        // The window goes first, while the state set up by the base fixture still exists.
        window.reset();
        EditorsTest::TearDown();
    }

    QTreeWidget& tree() { return *window->treeWindow()->tree(); }
    // Searches all levels by exact text, so it finds sources as well as groups, and gives null
    // when nothing matches.
    QTreeWidgetItem* groupNode(const QString& name) {
        const auto found = tree().findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(EditorCommands, TheEditorsCommandsAreEnabled) {
    for (const char* key : {"kNewGruppo", "kNewFonte", "kNewSpecifica", "kVisualizzaSteps"}) {
        const auto* action = window->findChild<QAction*>(QString::fromLatin1(key));
        ASSERT_NE(action, nullptr) << key;
        EXPECT_TRUE(action->isEnabled()) << key;
    }
}

TEST_F(EditorCommands, ANewGroupFromTheMenuShowsInTheTree) {
    whenModal([](QWidget* modal) {
        // The cast is unchecked and relies on the command opening this very type of window.
        auto& editor = *static_cast<frmGruppo*>(modal);
        editor.txtGruppo->setText(QStringLiteral("Magazzino"));
        editor.cmdOk->click();
    });
    EXPECT_TRUE(window->uiMenuClick(QStringLiteral("kNewGruppo")));
    EXPECT_NE(groupNode(QStringLiteral("Magazzino")), nullptr);
    EXPECT_TRUE(gobjGruppi->Elenco().contains(QStringLiteral("Magazzino")));
}

TEST_F(EditorCommands, DoubleClickOnGroupsAndSourcesOpensTheirEditors) {
    QTreeWidgetItem* group = groupNode(QStringLiteral("Vendite"));
    ASSERT_NE(group, nullptr);
    QString opened;
    whenModal([&](QWidget* modal) {
        // Read inside the handler, since the editor is closed by the next click and cannot be
        // asked afterwards.
        opened = static_cast<frmGruppo*>(modal)->txtGruppo->text();
        static_cast<frmGruppo*>(modal)->cmdAnnulla->click();
    });
    tree().setCurrentItem(group);
    EXPECT_TRUE(window->openEditor(group));
    EXPECT_EQ(opened, QStringLiteral("Vendite"));

    // Looked up again because a tree rebuilt in the meantime would hold new items and leave the
    // old pointer dangling.
    group = groupNode(QStringLiteral("Vendite"));
    group->setExpanded(true);
    QTreeWidgetItem* source = groupNode(QStringLiteral("Negozio"));
    ASSERT_NE(source, nullptr);
    tree().setCurrentItem(source);
    bool deletable = false;
    whenModal([&](QWidget* modal) {
        auto& editor = *static_cast<frmFonte*>(modal);
        opened = editor.txtFonte->text();
        deletable = editor.cmdElimina->isEnabled();
        editor.cmdAnnulla->click();
    });
    EXPECT_TRUE(window->openEditor(source));
    EXPECT_EQ(opened, QStringLiteral("Negozio"));
    EXPECT_TRUE(deletable);
}

}  // namespace
