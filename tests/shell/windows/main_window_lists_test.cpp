// The main window with the lists docked beside its tree (folder syncs, data-transfer
// profiles), driven offscreen as the operator would.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <memory>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/folder_window_commands.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/tree_window.h"
#include "corvane/transfer_ui/profile_commands.h"
#include "corvane/transfer_ui/profile_list_window.h"
#include "tests/shell/windows/windows_fixture.h"
#include "tests/support/scratch.h"

namespace {

// A group and a data source over a small SQLite database, nothing else: the configuration of
// a first start. The folder-sync list and the profile list are the program's own.
class MainWindowLists : public ShellWindowsTest {
  protected:
    // The base SetUp comes first because exec() needs its configuration database. The rows go in
    // before Gruppi and the window are made, so the window starts with one group and one source,
    // and with no sync, folder or profile.
    void SetUp() override {
        ShellWindowsTest::SetUp();
        // A static initialiser runs once per process, so the commands are installed one time
        // however many tests use this fixture.
        static const bool installed = [] {
            InstallFolderWindowCommands();
            InstallProfileCommands();
            return true;
        }();
        ASSERT_TRUE(installed);
        QString error;
        // The file of an earlier test would bring its profiles along, so it is removed before the
        // database is opened again.
        QFile::remove(SyncDatabasePath());
        ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
        source_ = scratchPath(QStringLiteral("main_window_lists_source.db"));
        QFile::remove(source_);
        {
            // The block ends the life of both the connection handle and the query before
            // removeDatabase() below. Qt warns, and the connection's resources may leak, when a
            // connection is removed while either still exists.
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("src"));
            db.setDatabaseName(source_);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(
                query.exec("CREATE TABLE Articoli (Codice TEXT PRIMARY KEY, Descrizione TEXT)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("src"));
        // The source names its group through COD_Gruppo, and addSync() names this source in turn,
        // so 'Sede' and 'Negozio' must keep these spellings in step with the tests' menu keys and
        // captions.
        exec({"INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede')",
              "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa, Utente, Pass, IsGeneric) "
              "VALUES ('Negozio', 'Sede', '" +
                  LocalConnectionString(source_) + "', '', '', 0)"});
        gblnAppRunning = true;
        gblnSyncIdle = true;
        // Folder syncs held since an earlier test must not be taken for those of this database.
        gobjCartelli.reset();
        gobjGruppi = std::make_unique<Gruppi>();
        window = std::make_unique<MainWindow>();
        LoginSetup setup;
        setup.completed = true;
        window->applyLoginSetup(setup);
        window->show();
    }
    // The question handler goes first, since a test may have installed one that refers to its own
    // local variables. The window is destroyed before the global objects are reset and before the
    // base class takes down the configuration.
    void TearDown() override {
        SetQuestionBoxForTesting({});
        window.reset();
        gobjCartelli.reset();
        gobjGruppi.reset();
        gblnAppRunning = false;
        ShellWindowsTest::TearDown();
    }

    // Writes only the database row: the window shows the sync after a refresh, which each test
    // asks for in its own way. The name is pasted into the SQL text, so it must hold no single
    // quote.
    void addSync(const QString& name, int typeS = 0) {
        exec(
            {"INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, [Priorità], "
             "MaxRighe, IsZIDuru, TypeS) VALUES ('" +
             name + "', 'Negozio', 'SELECT * FROM Articoli', 1, 0, 0, " + QString::number(typeS) +
             ")"});
    }
    // Runs on the sync database that SetUp opened, apart from the configuration database that
    // exec() writes to. A failed ASSERT leaves only this helper, and the calling test goes on.
    void syncDb(const QString& statement) {
        QSqlQuery query(gcnnSyncDB->Database());
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }

    // The captions a menu shows when the operator opens it from the menu bar (sub-menus by
    // their titles), and closes it again. A menu whose window never reaches the screen shows
    // nothing, whatever items it holds.
    QStringList shown(const QString& key) {
        QMenu* menu = window->menuItem(key)->menu();
        // ASSERT macros need a function that returns void, so a missing menu is recorded here and
        // then answered with an empty list.
        EXPECT_NE(menu, nullptr) << key.toStdString();
        if (menu == nullptr) {
            return {};
        }
        QMenuBar* bar = window->menuBar();
        // The click lands in the middle of the menu's title, so the menu opens through the bar and
        // not by a direct call to popup().
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        QApplication::processEvents();
        // The test for an empty menu stands first, so that a menu without items does not cost the
        // whole two-second wait.
        const bool onScreen =
            !menu->actions().isEmpty() && QTest::qWaitForWindowExposed(menu, 2000);
        QStringList captions;
        // An action counts only if the menu reached the screen and gave the action a place in it.
        // Texts are taken raw, so access-key marks stay in the captions the tests compare.
        for (QAction* action : menu->actions()) {
            if (onScreen && action->isVisible() && !action->isSeparator() &&
                !menu->actionGeometry(action).isEmpty()) {
                captions.append(action->text());
            }
        }
        // Escape closes an open menu; a second one leaves the bar when the menu had nothing
        // on screen to take the key.
        QTest::keyClick(menu->isVisible() ? static_cast<QWidget*>(menu) : bar, Qt::Key_Escape);
        if (bar->activeAction() != nullptr) {
            QTest::keyClick(bar, Qt::Key_Escape);
        }
        QApplication::processEvents();
        return captions;
    }

    // Texts come in row order, so comparing them also checks the order of the list.
    static QStringList entries(const QListWidget* list) {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row) {
            texts.append(list->item(row)->text());
        }
        return texts;
    }

    // Both lists are looked up by object name at each call, and a missing one gives null.
    QListWidget* folders() { return window->findChild<QListWidget*>("lstDirs"); }
    QListWidget* profiles() { return window->findChild<QListWidget*>("lvwSyncs"); }

    // Path of the SQLite file behind 'Negozio', the one its connection string points to.
    QString source_;
    std::unique_ptr<MainWindow> window;
};

// Each of the three kinds goes through the same steps: change the row, call that kind's refresh
// function, then read the menu and the docked list. Opening the menus while they are empty comes
// first, because a menu already opened once must still show what is added later.
TEST_F(MainWindowLists, WhatIsCreatedRenamedOrDeletedShowsAtOnceWhateverWasOpenedBefore) {
    ASSERT_NE(folders(), nullptr);
    ASSERT_NE(profiles(), nullptr);
    for (const char* key : {"kGrSincronizza", "kDirs", "kNSync"}) {
        EXPECT_EQ(shown(key), QStringList()) << key;  // opened while empty
    }

    // Created: each as its editor saves it and tells the program.
    addSync("Articoli");
    RefreshConfigurationTree();
    exec({"INSERT INTO PRG_Cartelli (name, path) VALUES ('Foto', '/tmp/foto')"});
    RefreshFolderList();
    syncDb("INSERT INTO App_GeneralData (gen_Id, gen_ProfileName) VALUES (1, 'Listino')");
    RefreshProfileList();
    // The group appears as a sub-menu under its title. shown() does not open sub-menus, so the
    // source's own menu is found by object name on the next line and its actions are counted.
    EXPECT_EQ(shown("kGrSincronizza"), QStringList({"Sede", "&Tutte le tabelle"}));
    EXPECT_EQ(window->findChild<QMenu*>("kFontiNegozio")->actions().size(), 2);
    EXPECT_EQ(shown("kDirs"), QStringList({"Foto"}));
    EXPECT_EQ(entries(folders()), QStringList({"Foto"}));
    EXPECT_EQ(shown("kNSync"), QStringList({"Listino"}));
    EXPECT_EQ(entries(profiles()), QStringList({"Listino"}));

    // Renamed, then deleted.
    exec({"UPDATE PRG_Specifiche SET ID_Oggetto = 'Prezzi' WHERE ID_Oggetto = 'Articoli'",
          "UPDATE PRG_Cartelli SET name = 'Immagini' WHERE name = 'Foto'"});
    // No WHERE is needed, as the table holds the single profile added above.
    syncDb("UPDATE App_GeneralData SET gen_ProfileName = 'Tariffe'");
    RefreshConfigurationTree();
    RefreshFolderList();
    RefreshProfileList();
    // The action's object name ends with the sync's name, so after the rename it must be found
    // under the new one.
    EXPECT_NE(window->findChild<QAction*>("kSyncPrezzi"), nullptr);
    EXPECT_EQ(shown("kDirs"), QStringList({"Immagini"}));
    EXPECT_EQ(shown("kNSync"), QStringList({"Tariffe"}));
    exec({"DELETE FROM PRG_Specifiche", "DELETE FROM PRG_Cartelli"});
    syncDb("DELETE FROM App_GeneralData");
    RefreshConfigurationTree();
    RefreshFolderList();
    RefreshProfileList();
    // The group 'Sede' and its source are still in the database here. The sync menu is empty all
    // the same, because no sync is left under them.
    for (const char* key : {"kGrSincronizza", "kDirs", "kNSync"}) {
        EXPECT_EQ(shown(key), QStringList()) << key;
    }
    EXPECT_EQ(entries(folders()), QStringList());
    EXPECT_EQ(entries(profiles()), QStringList());
}

// None of the three refresh functions is called here. The rows are written silently, and the
// single command kAggiorna has to bring the tree, the menus and both lists up to date.
TEST_F(MainWindowLists, RefreshRebuildsTheTreeTheMenusAndBothLists) {
    // Another process changes the configuration behind the window's back.
    addSync("Articoli");
    exec({"INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Filiale')",
          "INSERT INTO PRG_Cartelli (name, path) VALUES ('Foto', '/tmp/foto')"});
    syncDb("INSERT INTO App_GeneralData (gen_Id, gen_ProfileName) VALUES (1, 'Listino')");
    EXPECT_TRUE(window->uiMenuClick("kAggiorna"));

    QTreeWidgetItem* root = window->treeWindow()->tree()->topLevelItem(0);
    // The count is asserted because child(0) is used next. 'Filiale' was inserted after 'Sede' and
    // yet stands first, so the tree does not follow the order of insertion.
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "Filiale");
    EXPECT_NE(window->findChild<QAction*>("kSyncArticoli"), nullptr);
    EXPECT_EQ(entries(folders()), QStringList({"Foto"}));
    EXPECT_NE(window->findChild<QAction*>("kCartFoto"), nullptr);
    EXPECT_EQ(entries(profiles()), QStringList({"Listino"}));
    EXPECT_EQ(shown("kNSync"), QStringList({"Listino"}));
}

// Sends the key release alone, since that is the event the focus move is expected on. sendEvent()
// delivers it before returning and does not take ownership, so the event can live on the stack.
void releaseCtrlTab(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, modifiers);
    QApplication::sendEvent(target, &release);
}

// The order is log, tree, folders, profiles and back to the log, passing over hidden docks. From
// the log with the tree hidden the focus lands on the folders; from the tree with both lists
// hidden it lands on the log.
TEST_F(MainWindowLists, CtrlTabGoesOnToTheFirstDockedListShown) {
    QWidget* tree = window->treeWindow()->tree();
    QWidget* log = window->logWindow()->eleLog;
    const auto dock = [this](const char* name) { return window->findChild<QDockWidget*>(name); };
    const struct {
        const char* what;
        QStringList hidden;
        QWidget* from;
        QWidget* focused;
    } cases[] = {
        {"log, all shown", {}, log, tree},
        {"log, tree hidden", {"dockFontiDati"}, log, folders()},
        {"log, only the profiles", {"dockFontiDati", "frmDirs"}, log, profiles()},
        {"tree, all shown", {}, tree, folders()},
        {"tree, folders hidden", {"frmDirs"}, tree, profiles()},
        {"tree, only the log", {"frmDirs", "frmNSync"}, tree, log},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All four docks are set for each case, the shown ones too, so that nothing hidden by the
        // case before carries over.
        for (const char* name : {"dockFontiDati", "frmDirs", "frmNSync", "frmVisualizzaLog"}) {
            dock(name)->setVisible(!c.hidden.contains(QString::fromLatin1(name)));
        }
        // Lets the docks finish showing and hiding before the focus is placed.
        QApplication::processEvents();
        c.from->setFocus();
        releaseCtrlTab(c.from);
        // This is the focus kept by the window itself, which does not depend on the window being
        // the active one, as QApplication::focusWidget() would.
        EXPECT_EQ(window->focusWidget(), c.focused)
            << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "none");
    }
    // Ctrl+Shift+Tab moves nothing.
    tree->setFocus();
    // The docks are still as the last case left them, where a release without Shift moved from the
    // tree to the log. Staying on the tree is therefore due to Shift.
    releaseCtrlTab(tree, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->focusWidget(), tree);
}

TEST_F(MainWindowLists, DeletingFolderSyncsTakesEverySelectedOneInListOrder) {
    exec(
        {"INSERT INTO PRG_Cartelli (name, path, web_path, WebFolder) VALUES ('Archivio', "
         "'/tmp/a', 'a', ''), ('Documenti', '/tmp/d', 'd', 'docs'), ('Foto', '/tmp/f', 'f', "
         "'foto')"});
    RefreshFolderList();
    QStringList questions;
    // The handler records each prompt and answers it: yes to the general question, no to those
    // that contain "WEB" in capitals. It keeps a reference to the local list, so it must not
    // outlive this test; TearDown removes it.
    SetQuestionBoxForTesting([&questions](const QString& prompt, int) {
        questions.append(prompt);
        // Keep both web folders: only the local folder syncs go.
        return !prompt.contains("WEB");
    });

    // Nothing selected: the operator is told, nothing is asked or deleted.
    folders()->clearSelection();
    // True means that the command was recognised, not that something was deleted.
    EXPECT_TRUE(window->uiMenuClick("kEliminaC"));
    EXPECT_EQ(ui.messages, QStringList({"Seleziona prima la cartella!"}));
    EXPECT_EQ(questions, QStringList());

    // The folder syncs as the program holds them once the rows are there.
    gobjCartelli.reset();
    // Row 2 is selected before row 1 on purpose: if the deletion followed the order of selection,
    // the question about 'foto' would come before the one about 'docs'.
    folders()->item(2)->setSelected(true);
    folders()->item(1)->setSelected(true);
    EXPECT_TRUE(window->uiMenuClick("kEliminaC"));
    EXPECT_EQ(questions, QStringList({"Si desidera eliminare la cartella selezionata ?",
                                      "Si desidera eliminare la cartella WEB : 'docs'",
                                      "Si desidera eliminare la cartella WEB : 'foto'"}))
        << "one question for all, then each web folder in list order";
    // group_concat joins the names of all rows, so the bare 'Archivio' proves that the other two
    // are gone, although the questions about their web folders were answered with no.
    EXPECT_EQ(value("SELECT group_concat(name) FROM PRG_Cartelli"), "Archivio");
    EXPECT_EQ(entries(folders()), QStringList({"Archivio"}));
    // The folder's menu action must go together with its row in the list.
    EXPECT_EQ(window->findChild<QAction*>("kCartFoto"), nullptr);
}

}  // namespace
