// A web-product sync finished in the wizard over the main window: a new one is in the tree and
// in the "Sync ZK" menu at once, runs from there, and the operator is told that menu's name;
// a saved one finished again is closed without a word.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "corvane/editors/editor_commands.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/specifiche.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/relogin.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/zkeditor/zk_database_wizard.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/zkeditor/contacts_sync.h"

namespace {

// Stands in for the sync engine: records the syncs the menus run.
class RecordingEngine final : public SyncEngine {
  public:
    bool EseguiSincronizzazione(Specifica& sync, qint32&, bool&, QVariant&) override {
        ran.append(sync.ID_Specifica());
        return true;
    }
    QStringList ran;
};

class ZkNewSyncMenu : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        makeGroupWithSource(QStringLiteral("Vendite"), QStringLiteral("Erp"));
        auto source = open(scratchPath(QStringLiteral("Erp.db")));
        exec(*source, QStringLiteral("CREATE TABLE Listino (code text(20) NOT NULL, "
                                     "description text(100), PRIMARY KEY (code))"));
        web.structure = [](int, const QString&, QString*) {
            return std::optional<QList<WebColumnInfo>>(
                {{"code", "Text", 20, true}, {"description", "Text", 100, false}});
        };
        gblnAppRunning = true;
        gblnSilentMode = false;
        gblnSyncIdle = true;
        previousEngine = InstallSyncEngine(&engine);
        InstallEditorCommands();
        InstallZkEditorCommands();
        window = std::make_unique<MainWindow>();
        LoginSetup setup;
        setup.completed = true;
        window->applyLoginSetup(setup);
    }
    void TearDown() override {
        window.reset();
        InstallSyncEngine(previousEngine);
        EditorsTest::TearDown();
    }

    // The wizard of `name` over the main window, driven through its buttons to the end.
    void finishThroughTheButtons(const QString& name, bool opened) {
        frmZKDatabase w(name, opened, window.get(), web);
        w.cboTabelle->setCurrentText(QStringLiteral("Listino"));
        w.cmdAvanti->click();
        ASSERT_EQ(w.pages->currentIndex(), 1) << ui.messages.join('\n').toStdString();
        w.autoMap();
        ui.messages.clear();
        w.cmdAvanti->click();
        EXPECT_TRUE(w.saved()) << ui.messages.join('\n').toStdString();
        EXPECT_FALSE(w.isVisible());
    }

    // The "Sync ZK" menu's run item of the sync, null when the menu has none.
    QAction* runItem(const QString& name) const {
        return window->findChild<QMenu*>(QStringLiteral("kZK"))
            ->findChild<QAction*>(QStringLiteral("kZIDuru") + name);
    }

    ZkWizardWeb web;
    RecordingEngine engine;
    SyncEngine* previousEngine = nullptr;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ZkNewSyncMenu, ANewSyncRunsFromItsMenuAtOnceAndTheOperatorIsToldWhichOne) {
    struct Case {
        const char* language;
        const char* told;
    };
    const Case cases[] = {
        {"italian", "Sync creata con successo! Puoi sincronizzarla dal menu 'Sync ZK'!"},
        {"english",
         "Sync successfully created! You may now synchronize it from the menu 'ZK Sync'!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        gstrLanguage = QString::fromLatin1(c.language);
        const QString name = QStringLiteral("zk_listino_") + gstrLanguage;
        ASSERT_NO_FATAL_FAILURE(CreateWebProductSync(name));
        ASSERT_EQ(runItem(name), nullptr);
        ASSERT_NO_FATAL_FAILURE(finishThroughTheButtons(name, false));
        // Told last, after the window closed (a message before it is the site's, which this
        // test does not start).
        ASSERT_FALSE(ui.messages.isEmpty());
        EXPECT_EQ(ui.messages.last(), QString::fromUtf8(c.told));
        QAction* item = runItem(name);
        ASSERT_NE(item, nullptr);
        engine.ran.clear();
        item->trigger();
        EXPECT_EQ(engine.ran, QStringList{name});
        // The lists refreshed from the View menu keep it, and it still runs.
        QAction* refresh = window->menuItem(QStringLiteral("kAggiorna"));
        ASSERT_NE(refresh, nullptr);
        ASSERT_TRUE(refresh->isEnabled());
        refresh->trigger();
        item = runItem(name);
        ASSERT_NE(item, nullptr);
        engine.ran.clear();
        item->trigger();
        EXPECT_EQ(engine.ran, QStringList{name});

        // Finished again once saved: closed, nothing said.
        ASSERT_NO_FATAL_FAILURE(finishThroughTheButtons(name, true));
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    }
    gstrLanguage = QStringLiteral("italian");
}

}  // namespace
