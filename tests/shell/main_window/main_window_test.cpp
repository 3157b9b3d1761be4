/*
 * Drives the main window as an operator would, through its tree, menus, pop-up and log window, and
 * checks what reaches the engine, the configuration database, the messages and the settings.
 * MainWindowTest fills a small configuration, puts a recording engine in place of the real one,
 * stops the clock and builds the window last; TreeCommandsTest adds a question box that records
 * and answers. Menu items are found by object name and triggered, which runs the command to its
 * end before the check. Much state is global, such as gblnSyncIdle, gstrLanguage and the installed
 * runners, so tests put back what they change.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/compaction.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/module_commands.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/sync_menus.h"
#include "corvane/shell/tree_window.h"
#include "corvane/shell/unattended_job.h"
#include "platform/clock/clock.h"
#include "platform/settings/settings.h"
#include "tests/scheduler/scoped_task_teller.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/modal_window.h"
#include "tests/support/scratch.h"
#include "tests/support/screens.h"

namespace {

// Stands in for the sync engine: records the syncs it runs, succeeds, and lets a test act
// while a run is going on.
class RecordingEngine final : public SyncEngine {
  public:
    // The name is noted before the action runs, so a run that ends in an exception is in the list
    // as well. The mark "/e" tells a sync that was started as e-commerce from one started as a
    // database sync.
    bool EseguiSincronizzazione(Specifica& sync, qint32&, bool& eCommerce, QVariant&) override {
        ran.append(sync.ID_Specifica() + (eCommerce ? QStringLiteral("/e") : QString()));
        // Stays true as long as the runs so far found gblnSyncIdle false, that is, the program
        // busy. One run started without marking the program busy turns it false for good.
        idleDuringRun = idleDuringRun && !gblnSyncIdle;
        if (duringRun) {
            // Taken out of the member before it is called, so that it serves one run only: neither
            // a run the action starts itself nor one that follows an exception calls it again.
            auto action = std::move(duringRun);
            action();
        }
        return true;
    }
    QStringList ran;
    bool idleDuringRun = true;
    std::function<void()> duringRun;
};

// Three groups, four data sources, six database syncs (one of them e-commerce, one whose
// name starts like the key of a data source's all-syncs item), a ZK sync, two folder syncs.
class MainWindowTest : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        // One group name holds a single quote, so the tests that go through this group also check
        // that names are quoted in the SQL and kept whole in menu keys.
        exec({
            "INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Sede d''Alfa'), ('Beta'), ('Gamma')",
            "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo) VALUES ('Clienti', 'Sede d''Alfa'), "
            "('Magazzino', 'Sede d''Alfa'), ('Vendite', 'Beta'), ('Vuota', 'Gamma')",
        });
        exec({"UPDATE PRG_Fonti SET Stringa = 'DSN=demo', Utente = '', Pass = '', IsGeneric = 0"});
        addSync("anagrafica", "Clienti");
        addSync("contatti", "Clienti");
        addSync("Ordini web", "Clienti", "TypeS = 1, GroupNr = 'orders'");
        addSync("giacenze", "Magazzino");
        addSync("articoli", "Magazzino");
        addSync("TablesMagazzino", "Vendite");
        addSync("zk_prodotti", "Vendite", "IsZIDuru = 1");
        exec(
            {"INSERT INTO PRG_Cartelli (name, path) VALUES ('Foto', '/tmp/foto'), "
             "('Documenti', '/tmp/documenti')"});
        // These globals are what the window's commands look at. With gblnSyncIdle false they would
        // be refused, and a value left by another test would show up here.
        gblnAppRunning = true;
        gblnSilentMode = false;
        gblnSyncIdle = true;
        gstrLanguage = QStringLiteral("italian");
        gobjGruppi = std::make_unique<Gruppi>();
        // The engine that was installed is kept, because the recording one is a member of the
        // fixture and must be taken out again before the fixture goes.
        previousEngine = InstallSyncEngine(&engine);
        // A fixed time makes the last-run suffixes predictable: a run in these tests shows as
        // 05-mar-2026 09:07 until a test moves the clock.
        platform::clock::setNowForTesting(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
        // Built last, since the tree and the menus are filled from the rows, the language and the
        // group object set up above.
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        // The window goes first, while the database, the groups and the engine it was built on are
        // still there; the rest follows in the reverse order of the set-up.
        window.reset();
        platform::clock::setNowForTesting(std::nullopt);
        InstallSyncEngine(previousEngine);
        gobjGruppi.reset();
        gblnAppRunning = false;
        ConfigurationTest::TearDown();
    }

    // The row starts as a plain database sync, with TypeS and IsZIDuru 0; the third argument is
    // the SET part of an UPDATE that makes it another kind. Names go into the SQL as they stand,
    // so they must not hold a single quote.
    void addSync(const QString& name, const QString& source, const QString& set = {}) {
        exec(
            {"INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, [Priorità], "
             "MaxRighe, TypeS, IsZIDuru) VALUES ('" +
             name + "', '" + source + "', 'select * from " + name + "', 1, 0, 0, 0)"});
        if (!set.isEmpty()) {
            exec({"UPDATE PRG_Specifiche SET " + set + " WHERE ID_Oggetto = '" + name + "'"});
        }
    }

    QTreeWidget& tree() { return *window->treeWindow()->tree(); }

    // The menus as an operator sees them once logged in.
    void logIn() {
        LoginSetup setup;
        setup.completed = true;
        window->applyLoginSetup(setup);
    }

    static QStringList texts(const QTreeWidgetItem* node) {
        QStringList list;
        for (int i = 0; i < node->childCount(); ++i) {
            list.append(node->child(i)->text(0));
        }
        return list;
    }

    // The object names of a menu's items and sub-menus, in order.
    static QStringList keys(const QMenu* menu) {
        // A sub-menu is listed by the name of its menu, an item by the name of its action, so that
        // one list can describe both levels. Separators are left out.
        QStringList list;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            list.append(action->menu() != nullptr ? action->menu()->objectName()
                                                  : action->objectName());
        }
        return list;
    }

    QMenu* menu(const QString& key) { return window->findChild<QMenu*>(key); }
    // Only direct children count, because one key can occur in two menus: kSyncTablesMagazzino is
    // the all-syncs item under Magazzino and the sync TablesMagazzino under Vendite. A missing
    // menu or item gives nullptr.
    QAction* item(const QString& menuKey, const QString& key) {
        QMenu* parent = menu(menuKey);
        return parent == nullptr ? nullptr
                                 : parent->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
    }

    RecordingEngine engine;
    SyncEngine* previousEngine = nullptr;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, TreeShowsGroupsAndLoadsTheirContentWhenExpanded) {
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree().topLevelItem(0);
    EXPECT_EQ(root->text(0), "Dati sync");
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(texts(root), QStringList({"Beta", "Gamma", "Sede d'Alfa"}));
    QTreeWidgetItem* alfa = root->child(2);
    EXPECT_EQ(texts(alfa), QStringList({""})) << "a placeholder until the group is expanded";

    // The content is loaded while setExpanded runs, so it can be read on the next line. Child
    // nodes are taken only after the expansion, which puts them in the place of the placeholder.
    alfa->setExpanded(true);
    EXPECT_EQ(texts(alfa), QStringList({"Clienti", "Magazzino"}));
    QTreeWidgetItem* clienti = alfa->child(0);
    EXPECT_FALSE(clienti->isExpanded());
    clienti->setExpanded(true);
    EXPECT_EQ(texts(clienti), QStringList({"Ordini web", "anagrafica", "contatti"}))
        << "e-commerce syncs first, then the others, each in name order";
    struct Node {
        QTreeWidgetItem* node;
        QString tag;
        int picture;
        QColor colour;
    } nodes[] = {
        {root, "Pri", 1, {}},
        {alfa, "Grp", 2, {}},
        {clienti, "Fnt", 4, {}},
        {clienti->child(0), "SpeE", 6, QColor(221, 48, 4)},
        {clienti->child(1), "Spe", 5, QColor(0, 0, 255)},
    };
    for (const Node& n : nodes) {
        EXPECT_EQ(n.node->data(0, Qt::UserRole).toString(), n.tag) << n.tag.toStdString();
        EXPECT_EQ(n.node->data(0, kTreeNodePictureRole).toInt(), n.picture) << n.tag.toStdString();
        EXPECT_FALSE(n.node->icon(0).isNull()) << n.tag.toStdString();
        // An invalid colour in the table stands for a node whose colour is not checked.
        if (n.colour.isValid()) {
            EXPECT_EQ(n.node->foreground(0).color(), n.colour) << n.tag.toStdString();
        }
    }

    QTreeWidgetItem* beta = root->child(0);
    beta->setExpanded(true);
    beta->child(0)->setExpanded(true);
    EXPECT_EQ(texts(beta->child(0)), QStringList({"TablesMagazzino", "zk_prodotti"}));
    EXPECT_EQ(beta->child(0)->child(1)->data(0, Qt::UserRole).toString(), "ZK");

    // Expanding again reads the database anew: a data source added meanwhile shows.
    exec(
        {"INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) VALUES ('Archivio', 'Sede "
         "d''Alfa', 'DSN=demo')"});
    // The child nodes fetched above are not used after this point, because expanding again loads
    // the children anew.
    alfa->setExpanded(false);
    alfa->setExpanded(true);
    EXPECT_EQ(texts(alfa), QStringList({"Archivio", "Clienti", "Magazzino"}));
}

// Groups and sources come in name order, with the all-syncs item last in the top menus but first
// in a source's menu. Syncs are sorted without regard to letter case and without putting
// e-commerce first, unlike the tree. ZK syncs are found only under kZK, so zk_prodotti is not in
// kFontiVendite.
TEST_F(MainWindowTest, SynchroniseMenusListTheSyncsByGroupAndSource) {
    struct Case {
        QString menu;
        QStringList keys;
    } cases[] = {
        {"kGrSincronizza", {"kGruppiBeta", "kGruppiSede d'Alfa", "kGruppiTables"}},
        {"kGruppiSede d'Alfa", {"kFontiClienti", "kFontiMagazzino"}},
        {"kFontiClienti",
         {"kSyncTablesClienti", "kSyncanagrafica", "kSynccontatti", "kSyncOrdini web"}},
        {"kFontiMagazzino", {"kSyncTablesMagazzino", "kSyncarticoli", "kSyncgiacenze"}},
        {"kFontiVendite", {"kSyncTablesVendite", "kSyncTablesMagazzino"}},
        {"kZK", {"kZKGruppiBeta", "kZKGruppiTables"}},
        {"kZKFontiVendite", {"kZIDuruTablesVendite", "kZIDuruzk_prodotti"}},
        {"kDirs", {"kCartDocumenti", "kCartFoto"}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(menu(c.menu), nullptr) << c.menu.toStdString();
        EXPECT_EQ(keys(menu(c.menu)), c.keys) << c.menu.toStdString();
    }
    EXPECT_EQ(menu("kGruppiGamma"), nullptr) << "a group without syncs has no menu";
    EXPECT_EQ(item("kFontiClienti", "kSyncTablesClienti")->text(), "Tutte &queste tabelle");
    EXPECT_EQ(item("kFontiClienti", "kSyncanagrafica")->text(), "anagrafica")
        << "a sync that never ran has no suffix";
}

TEST_F(MainWindowTest, CommandsWithoutTheirWindowAreThereAndDisabled) {
    for (const char* key : {"kNewGruppo", "kNewFonte", "kOrders", "kOpzioni", "kMail"}) {
        QAction* action = window->findChild<QAction*>(key);
        ASSERT_NE(action, nullptr) << key;
        EXPECT_FALSE(action->isEnabled()) << key;
        // A command without a handler is refused with false even when it is called by key, past
        // the disabled menu item.
        EXPECT_FALSE(window->uiMenuClick(key)) << key;
    }
    EXPECT_TRUE(window->findChild<QAction*>("kAggiorna")->isEnabled());
    EXPECT_FALSE(window->uiMenuClick("kaggiorna")) << "keys are compared with letter case";
    EXPECT_TRUE(window->uiMenuClick("kAggiorna"));
}

TEST_F(MainWindowTest, ClosingTheTreeHidesItAndTheViewCommandShowsItAgain) {
    // A dock reports itself visible only while the window around it is shown, so the checks below
    // need the window on the screen.
    window->show();
    auto* dock = window->findChild<QDockWidget*>("dockFontiDati");
    QAction* view = window->findChild<QAction*>("kVisualizza");
    ASSERT_TRUE(view->isChecked());
    dock->close();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(view->isChecked());
    view->trigger();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(view->isChecked());
}

TEST_F(MainWindowTest, TheLogWindowShowsTheRunsLinesAndGivesTheLogBackWhenTheWindowGoes) {
    // Written before the window has a log of its own, so the text can only arrive there by being
    // moved when the operator interface is attached.
    WriteLog(QStringLiteral("prima dell'avvio"));
    window->attachOperatorInterface();
    window->show();
    auto* log = window->findChild<frmVisualizzaLog*>("frmVisualizzaLog");
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->text().contains("prima dell'avvio")) << "the start-up's lines move in";
    // Written in the middle of a run, to show that a sync's lines reach the window that is open.
    engine.duringRun = [] { WriteLog(QStringLiteral("riga della sincronizzazione")); };
    item("kFontiClienti", "kSyncanagrafica")->trigger();
    EXPECT_TRUE(log->eleLog->toPlainText().contains("riga della sincronizzazione"))
        << log->text().toStdString();

    // Its close button only hides it; the view command takes its tick off and shows it again.
    QAction* viewLog = window->findChild<QAction*>("kVisualizzaLog");
    ASSERT_TRUE(viewLog->isEnabled());
    log->close();
    EXPECT_FALSE(log->isVisible());
    EXPECT_FALSE(viewLog->isChecked());
    viewLog->trigger();
    EXPECT_TRUE(log->isVisible());

    // With the window gone, both lines must be in the fixture's recording log: what the log window
    // held is handed back and not lost with it.
    window.reset();
    EXPECT_TRUE(ui.log.contains("prima dell'avvio")) << ui.log.toStdString();
    EXPECT_TRUE(ui.log.contains("riga della sincronizzazione")) << ui.log.toStdString();
}

TEST_F(MainWindowTest, ClearingTheLogAsksFirstAndOnlyYesEmptiesIt) {
    window->attachOperatorInterface();
    auto* log = window->findChild<frmVisualizzaLog*>("frmVisualizzaLog");
    QStringList asked;
    bool answer = false;
    // The answer is read at each call, so setting the variable later changes what the next
    // question gets. The function refers to local variables and is therefore taken out again at
    // the end of the test.
    SetQuestionBoxForTesting([&](const QString& prompt, int) {
        asked.append(prompt);
        return answer;
    });
    EXPECT_TRUE(window->uiMenuClick("kSvuotaLog"));
    EXPECT_TRUE(asked.isEmpty()) << "an empty log asks nothing";

    WriteLog(QStringLiteral("da tenere"));
    EXPECT_TRUE(window->uiMenuClick("kSvuotaLog"));
    EXPECT_EQ(asked, QStringList({"Svuotare il log?"}));
    EXPECT_TRUE(log->text().contains("da tenere")) << "No keeps the log";

    // Delete in the log window asks the same question.
    answer = true;
    // Only the release is sent, since that is the event the log window acts on.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(log->eleLog, &release);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(log->text().isEmpty());
    EXPECT_TRUE(log->eleLog->toPlainText().isEmpty());
    SetQuestionBoxForTesting({});
}

// The suffix is replaced at each run: first 05-mar-2026 09:07, then, with the clock moved on,
// 21-apr-2026 18:40 alone. The action is looked up again after each run, so the check does not
// depend on the old action still being there.
TEST_F(MainWindowTest, RunFromTheMenuShowsTheLastRunReplacedNeverStacked) {
    item("kFontiClienti", "kSyncanagrafica")->trigger();
    EXPECT_EQ(engine.ran, QStringList({"anagrafica"}));
    EXPECT_TRUE(engine.idleDuringRun) << "the program is busy while the sync runs";
    EXPECT_TRUE(gblnSyncIdle);
    EXPECT_EQ(item("kFontiClienti", "kSyncanagrafica")->text(),
              "anagrafica  ( 05-mar-2026 09:07 )");

    platform::clock::setNowForTesting(QDateTime(QDate(2026, 4, 21), QTime(18, 40)));
    item("kFontiClienti", "kSyncanagrafica")->trigger();
    EXPECT_EQ(item("kFontiClienti", "kSyncanagrafica")->text(),
              "anagrafica  ( 21-apr-2026 18:40 )");

    // The e-commerce sync runs as one, and its group's command shows the last run.
    item("kFontiClienti", "kSyncOrdini web")->trigger();
    platform::clock::setNowForTesting(QDateTime(QDate(2026, 5, 2), QTime(7, 5)));
    item("kFontiClienti", "kSyncOrdini web")->trigger();
    // The first two entries are the runs of anagrafica and are skipped. The last run was in May,
    // and the group's command shows that date, not the April one of the run before.
    EXPECT_EQ(engine.ran.mid(2), QStringList({"Ordini web/e", "Ordini web/e"}));
    EXPECT_EQ(window->findChild<QAction*>("kOrders")->text(), "&Ordini  ( 02-mag-2026 07:05 )");
}

// Keys are built from a prefix and a name, so two different items can share one: under Vendite the
// key runs the sync TablesMagazzino, under Magazzino the same key runs articoli and giacenze. What
// an item runs must therefore not be worked out from its key alone.
TEST_F(MainWindowTest, ItemsRunWhatTheyNameWhateverTheNameLooksLike) {
    struct Case {
        QString menu;
        QString key;
        QStringList ran;
    } cases[] = {
        // A sync named like the all-syncs key of another data source runs itself alone.
        {"kFontiVendite", "kSyncTablesMagazzino", {"TablesMagazzino"}},
        {"kFontiMagazzino", "kSyncTablesMagazzino", {"articoli", "giacenze"}},
        {"kZKFontiVendite", "kZIDuruzk_prodotti", {"zk_prodotti"}},
    };
    for (const Case& c : cases) {
        engine.ran.clear();
        QAction* action = item(c.menu, c.key);
        ASSERT_NE(action, nullptr) << c.key.toStdString();
        action->trigger();
        EXPECT_EQ(engine.ran, c.ran) << c.menu.toStdString() << " " << c.key.toStdString();
    }
}

// Sorted by plain character codes, "Ordini web" and "TablesMagazzino" would come before
// "anagrafica", as capitals have the lower codes; the expected list mixes them in by letter. The
// ZK sync is left to its own menu and is not part of the first series.
TEST_F(MainWindowTest, EverySyncOfAKindRunsInNameOrderWhateverTheLetterCase) {
    const struct {
        const char* menu;
        const char* key;
        QStringList ran;
    } cases[] = {
        // Each sync runs as its own kind: one series mixes e-commerce and database runs.
        {"kGrSincronizza",
         "kGruppiTables",
         {"anagrafica", "articoli", "contatti", "giacenze", "Ordini web/e", "TablesMagazzino"}},
        {"kZK", "kZKGruppiTables", {"zk_prodotti"}},
    };
    for (const auto& c : cases) {
        engine.ran.clear();
        QAction* all = item(c.menu, c.key);
        ASSERT_NE(all, nullptr) << c.key;
        all->trigger();
        EXPECT_EQ(engine.ran, c.ran) << c.key;
    }
}

TEST_F(MainWindowTest, NoSecondCommandStartsWhileASyncRuns) {
    // Both start as true, the value that fails, so the test does not pass when the action is never
    // called.
    bool nestedRun = true;
    bool nestedRefresh = true;
    engine.duringRun = [&] {
        // Runs inside the engine, while the first sync is still on the stack. A run asked for by
        // code and a menu command are both turned down, and neither reaches the engine.
        nestedRun = window->runCommand({RunKind::Sync, QStringLiteral("contatti"), 9});
        nestedRefresh = window->uiMenuClick(QStringLiteral("kAggiorna"));
    };
    item("kFontiClienti", "kSyncanagrafica")->trigger();
    EXPECT_FALSE(nestedRun);
    EXPECT_FALSE(nestedRefresh);
    EXPECT_EQ(engine.ran, QStringList({"anagrafica"}));
    EXPECT_TRUE(ui.log.contains("Un'altra operazione è in corso")) << ui.log.toStdString();
    // Once the run is over, commands start again.
    EXPECT_TRUE(window->runCommand({RunKind::Sync, QStringLiteral("contatti"), 9}));
    EXPECT_EQ(engine.ran, QStringList({"anagrafica", "contatti"}));
}

// Stands in for the folder-sync runner.
class RecordingFolderRunner final : public JobRunner {
  public:
    bool run(const QString& profile) override {
        // The mark "/idle" is added when the program was not marked busy during the run, so a bare
        // name in the list proves that it was.
        ran.append(profile + (gblnSyncIdle ? QStringLiteral("/idle") : QString()));
        return true;
    }
    QStringList ran;
};

// Rows with IsInExec 1 stand for runs held by another process. A held sync asked for by itself is
// refused with a message; within a series it is skipped with a line in the log and the others go
// on. That is why giacenze appears once in the messages although it was asked for twice, and only
// articoli reaches the engine.
TEST_F(MainWindowTest, SyncsAnotherRunHoldsAreRefusedOrSkipped) {
    exec(
        {"INSERT INTO Scheduler (Id, Sync, IsInExec) VALUES (1, 'giacenze', 1), "
         "(2, 'Foto', 1)"});
    RecordingFolderRunner folders;
    JobRunner* previous = InstallJobRunner(JobKind::FolderSync, &folders);
    item("kFontiMagazzino", "kSyncgiacenze")->trigger();
    item("kDirs", "kCartFoto")->trigger();
    item("kDirs", "kCartDocumenti")->trigger();
    item("kFontiMagazzino", "kSyncTablesMagazzino")->trigger();
    // Put back before the checks, because the runner is a local object and must not stay installed
    // after the test.
    InstallJobRunner(JobKind::FolderSync, previous);

    const QString refusal =
        " non può essere sincronizzato perchè in questo momento è "
        "sincronizzato dal schedulatore. Riprova più tardi!";
    EXPECT_EQ(ui.messages, QStringList({"giacenze" + refusal, "Foto" + refusal}));
    EXPECT_EQ(folders.ran, QStringList({"Documenti"})) << "run while the program is busy";
    EXPECT_EQ(engine.ran, QStringList({"articoli"}));
    EXPECT_TRUE(ui.log.contains("giacenze" + refusal)) << "the series logs the skipped sync";
}

TEST_F(MainWindowTest, AFailedRunIsReportedAndLeavesTheProgramIdle) {
    // The exception leaves the engine in the middle of the run. The command has to catch it,
    // report it once and set the program idle again, or the refresh at the end would be refused as
    // if a sync were still going on.
    engine.duringRun = [] {
        throw CorvaneError(QStringLiteral("Sincronizza"), QStringLiteral("rete assente"));
    };
    item("kFontiClienti", "kSynccontatti")->trigger();
    EXPECT_TRUE(gblnSyncIdle);
    EXPECT_EQ(ui.messages, QStringList({"uiMenù_Click:rete assente"}));
    EXPECT_TRUE(ui.log.contains("Sincronizza - uiMenù_Click:rete assente")) << ui.log.toStdString();
    EXPECT_TRUE(window->uiMenuClick("kAggiorna")) << "commands start again";
}

TEST_F(MainWindowTest, ScreensInBothLanguages) {
    logIn();
    tree().topLevelItem(0)->child(2)->setExpanded(true);
    tree().topLevelItem(0)->child(2)->child(0)->setExpanded(true);
    EXPECT_TRUE(saveScreen(*window, "frmMain", "it"));

    gstrLanguage = QStringLiteral("english");
    // The new window is built before the assignment destroys the old one, so for a moment both
    // exist. The language has to be set before this line, as the captions are made during
    // construction.
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(tree().topLevelItem(0)->text(0), "Sync data");
    EXPECT_EQ(menu("kGrSincronizza")->title(), "&Synchronize syncs");
    EXPECT_EQ(window->findChild<QAction*>("kChiudi")->text(), "E&xit");
    logIn();
    tree().topLevelItem(0)->child(2)->setExpanded(true);
    EXPECT_TRUE(saveScreen(*window, "frmMain", "en"));
}

// The tree's delete commands, the editors it opens and the language switch.
class TreeCommandsTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Replaces the question box for each test of this class: it notes the text and the style
        // and gives whatever answer holds at that moment, Yes unless the test says No.
        SetQuestionBoxForTesting([this](const QString& prompt, int style) {
            questions.append(prompt);
            questionStyles.append(style);
            return answer;
        });
    }
    void TearDown() override {
        // Taken out before the base class ends the window, as the function points to this fixture.
        SetQuestionBoxForTesting({});
        MainWindowTest::TearDown();
    }

    // Selects the node at the path of texts from the root, expanding what it passes.
    QTreeWidgetItem* select(const QStringList& path) {
        // An empty path selects the root. Each node on the way is expanded before its children are
        // searched, because they are loaded only then; the last node is selected but not expanded.
        // When a text is not found the result is nullptr and the selection stays as it was.
        QTreeWidgetItem* node = tree().topLevelItem(0);
        for (const QString& text : path) {
            node->setExpanded(true);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < node->childCount() && next == nullptr; ++i) {
                if (node->child(i)->text(0) == text) {
                    next = node->child(i);
                }
            }
            if (next == nullptr) {
                return nullptr;
            }
            node = next;
        }
        tree().setCurrentItem(node);
        return node;
    }

    // The object name of the one visible item of the tree's pop-up, "" without a pop-up.
    QString popupItem() {
        QMenu* popup = window->treePopup();
        if (popup == nullptr) {
            return {};
        }
        QStringList shown;
        for (QAction* action : popup->actions()) {
            if (action->isVisible()) {
                shown.append(action->objectName());
            }
        }
        // If more than one item were visible, the names would be joined by a comma and would not
        // equal any single expected name.
        return shown.join(u',');
    }

    // The condition goes into the query as it stands, so "1 = 1" counts the whole table.
    int count(const QString& table, const QString& where) {
        return value("SELECT COUNT(*) FROM " + table + " WHERE " + where).toInt();
    }

    // How many rows of each table meet the condition.
    struct Rows {
        QString table;
        QString where;
        int count;
    };
    void expectRows(std::initializer_list<Rows> rows) {
        for (const Rows& r : rows) {
            EXPECT_EQ(count(r.table, r.where), r.count)
                << r.table.toStdString() << " " << r.where.toStdString();
        }
    }

    QStringList questions;
    QList<int> questionStyles;
    bool answer = true;
};

// The root has no pop-up at all, which popupItem() gives as an empty text. Plain, e-commerce and
// ZK syncs share one delete item.
TEST_F(TreeCommandsTest, PopUpOffersTheDeleteOfTheSelectedNodesKind) {
    struct Case {
        QStringList path;
        QString item;
    } cases[] = {
        {{}, ""},
        {{"Beta"}, "mnuDelG"},
        {{"Beta", "Vendite"}, "mnuDelF"},
        {{"Sede d'Alfa", "Clienti", "anagrafica"}, "mnuDelS"},
        {{"Sede d'Alfa", "Clienti", "Ordini web"}, "mnuDelS"},
        {{"Beta", "Vendite", "zk_prodotti"}, "mnuDelS"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(select(c.path), nullptr) << c.path.join('/').toStdString();
        EXPECT_EQ(popupItem(), c.item) << c.path.join('/').toStdString();
    }
}

// The context-menu key brings the pop-up up only on its own; the mouse's other buttons with
// any key held. Its sync item reads as the tree window names it.
TEST_F(TreeCommandsTest, TheMenuKeyWithShiftCtrlOrAltBringsNoPopUp) {
    ASSERT_NE(select({"Beta", "Vendite", "zk_prodotti"}), nullptr);
    struct Case {
        QContextMenuEvent::Reason reason;
        Qt::KeyboardModifiers held;
        bool shown;
    };
    const Case cases[] = {
        {QContextMenuEvent::Keyboard, Qt::NoModifier, true},
        {QContextMenuEvent::Keyboard, Qt::ShiftModifier, false},
        {QContextMenuEvent::Keyboard, Qt::ControlModifier, false},
        {QContextMenuEvent::Keyboard, Qt::AltModifier, false},
        {QContextMenuEvent::Mouse, Qt::NoModifier, true},
        {QContextMenuEvent::Mouse, Qt::ShiftModifier, true},
    };
    auto* popup = window->findChild<QMenu*>("mnuDelete");
    ASSERT_NE(popup, nullptr);
    for (const Case& c : cases) {
        // The key speaks to the focused tree, the mouse to the part under it.
        QWidget* receiver = c.reason == QContextMenuEvent::Keyboard ? static_cast<QWidget*>(&tree())
                                                                    : tree().viewport();
        // The event carries the position twice, within the receiver and on the screen, and both
        // have to name the same point.
        QContextMenuEvent asked(c.reason, QPoint(5, 5), receiver->mapToGlobal(QPoint(5, 5)),
                                c.held);
        // The handler runs before sendEvent returns, so the pop-up can be checked on the next
        // line; this needs a pop-up that opens without waiting for a choice.
        QApplication::sendEvent(receiver, &asked);
        EXPECT_EQ(popup->isVisible(), c.shown) << c.reason << " " << c.held.toInt();
        // Hidden after each row, or a pop-up left open would count as shown for the next one.
        popup->hide();
    }
    for (const char* language : {"italian", "english"}) {
        // Only the global changes here, not the window's own language. The caption is read after
        // popupItem(), whose call to treePopup() brings it into the current language.
        gstrLanguage = QString::fromLatin1(language);
        EXPECT_EQ(popupItem(), QStringLiteral("mnuDelS"));
        EXPECT_EQ(window->findChild<QAction*>("mnuDelS")->text(),
                  gstrLanguage == QLatin1String("italian")
                      ? QStringLiteral("Elimina la sync selezionata")
                      : QStringLiteral("Delete selected sync"));
    }
    gstrLanguage = QStringLiteral("italian");
}

TEST_F(TreeCommandsTest, DeletingASyncFromItsPopUpRemovesItEverywhereAndNothingElse) {
    // Each table that names syncs gets a row for the one to be deleted and one for another sync,
    // so that deleting too little and too much both show. The alias "listino" is given to two
    // syncs to see what happens to the one that stays.
    exec({
        "INSERT INTO Scheduler (Id, Sync, IsInExec) VALUES (1, 'zk_prodotti', 0), "
        "(2, 'contatti', 0)",
        "INSERT INTO PRG_As (ID_Oggetto, WebCol) VALUES ('zk_prodotti', 'w'), ('contatti', 'w')",
        "INSERT INTO PRG_As_Q (ID_Oggetto) VALUES ('zk_prodotti'), ('contatti')",
        "INSERT INTO PRG_Eseguibile (ID_Oggetto) VALUES ('zk_prodotti'), ('contatti')",
        "UPDATE PRG_Specifiche SET ID_Oggettoa = 'listino' WHERE ID_Oggetto IN ('zk_prodotti', "
        "'TablesMagazzino')",
    });
    ASSERT_NE(select({"Beta", "Vendite", "zk_prodotti"}), nullptr);

    // Answered No: nothing goes.
    answer = false;
    window->treePopup()->findChild<QAction*>("mnuDelS")->trigger();
    EXPECT_EQ(count("PRG_Specifiche", "ID_Oggetto = 'zk_prodotti'"), 1);

    answer = true;
    // Asked for anew instead of keeping the first pop-up, since the tree window prepares it for
    // the node selected now.
    window->treePopup()->findChild<QAction*>("mnuDelS")->trigger();
    EXPECT_EQ(questions,
              QStringList({"Eliminare sync 'zk_prodotti' ?", "Eliminare sync 'zk_prodotti' ?"}));
    // Seven syncs were set up, so six must be left in PRG_Specifiche. The two rows about "listino"
    // and TablesMagazzino go together: the sync stays, but its alias is cleared.
    expectRows({
        {"PRG_Specifiche", "ID_Oggetto = 'zk_prodotti'", 0},
        {"Scheduler", "Sync = 'zk_prodotti'", 0},
        {"PRG_As", "ID_Oggetto = 'zk_prodotti'", 0},
        {"PRG_As_Q", "ID_Oggetto = 'zk_prodotti'", 0},
        {"PRG_Eseguibile", "ID_Oggetto = 'zk_prodotti'", 0},
        // What names another sync stays.
        {"PRG_Specifiche", "1 = 1", 6},
        {"Scheduler", "Sync = 'contatti'", 1},
        {"PRG_As", "ID_Oggetto = 'contatti'", 1},
        {"PRG_As_Q", "ID_Oggetto = 'contatti'", 1},
        {"PRG_Eseguibile", "ID_Oggetto = 'contatti'", 1},
        // The alias the deleted sync shared is no longer held by the one left.
        {"PRG_Specifiche", "ID_Oggetto = 'TablesMagazzino' AND ID_Oggettoa = 'listino'", 0},
    });
    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(menu("kZKFontiVendite"), nullptr) << "the ZK menu is rebuilt";
    EXPECT_EQ(menu("kZK")->findChild<QMenu*>("kZKGruppiBeta"), nullptr);
    // The node is searched for again, because the tree may have been filled anew by the deletion
    // and an older pointer may no longer be valid.
    QTreeWidgetItem* vendite = select({"Beta", "Vendite"});
    ASSERT_NE(vendite, nullptr);
    vendite->setExpanded(true);
    EXPECT_EQ(texts(vendite), QStringList({"TablesMagazzino"}));
}

// Deleting a sync with scheduled tasks says so first, and then gives the lines that take
// the tasks' cron lines out again, as deleting a task does; a folder sync of the same name
// keeps its task, and the crontab keeps the other tasks' and the user's own lines.
TEST_F(TreeCommandsTest, DeletingASyncWithTasksSaysSoAndGivesTheirRemovalLines) {
    // Tasks 4 and 5 belong to the database sync giacenze, 6 to another sync, and 7 has the same
    // name but the way "c" of a folder sync. A deletion that looked at the name alone would take 7
    // as well.
    const ScopedTaskTeller teller;
    exec(
        {"INSERT INTO Scheduler (Id, Sync, SWay, SType, STime, NextTime, NextDate) VALUES "
         "(4, 'giacenze', 's', 'daily', 2.3, 2.3, '2026-03-06'), "
         "(5, 'giacenze', 's', 'onstart', 12.12, 12.12, '2027-04-09'), "
         "(6, 'articoli', 's', 'daily', 2.3, 2.3, '2026-03-06'), "
         "(7, 'giacenze', 'c', 'daily', 2.3, 2.3, '2026-03-06')"});
    QStringList crontab{QStringLiteral("0 1 * * * /usr/bin/backup")};
    QStringList kept = crontab;
    // Builds the crontab the machine would have, from the lines of all four tasks after a line of
    // the user's own. The copy in kept gets only tasks 6 and 7, and so holds what must be left in
    // the end.
    for (const qint32 id : {4, 5, 6, 7}) {
        const auto task = schedule_table::readTask(*gcnnLocale, id);
        ASSERT_TRUE(task);
        const QStringList lines = CronLines(*task, QStringLiteral("/usr/bin/corvane"));
        ASSERT_FALSE(lines.isEmpty());
        crontab += lines;
        if (id > 5) {
            kept += lines;
        }
    }
    ASSERT_NE(select({"Sede d'Alfa", "Magazzino", "giacenze"}), nullptr);
    EXPECT_TRUE(window->uiMenuClick("kEliminaS"));
    // Two tasks of one sync: the question counts tasks, and names each by its sync and time.
    EXPECT_EQ(questions, QStringList({"Eliminare sync 'giacenze' ?\r\n\r\nVengono cancellate anche "
                                      "2 attività pianificate:\r\n- giacenze: ogni giorno alle "
                                      "2.30\r\n- giacenze: all'avvio della macchina"}));
    EXPECT_EQ(questionStyles, QList<int>{32 + 256}) << "the question's icon, No by default";
    // Tasks 4 and 5 are gone from the table, while the folder sync's task with the same name is
    // still there.
    EXPECT_EQ(value("SELECT group_concat(Id) FROM Scheduler"), "6,7");
    ASSERT_EQ(ui.messages.size(), 1);
    const QStringList notice = ui.messages[0].split(u'\n');
    EXPECT_EQ(notice.value(0), "Sono state cancellate anche 2 attività pianificate.");
    // The notice gives one command for each deleted task, so two lines must start with reading the
    // crontab.
    const QStringList filters = notice.filter(QStringLiteral("crontab -l | "));
    ASSERT_EQ(filters.size(), 2) << ui.messages[0].toStdString();
    for (const QString& filter : filters) {
        QProcess shell;
        // Cuts the 13 characters of "crontab -l | " from the front and 12 from the end, which
        // leaves the filter in the middle. The shell then runs that filter on the test's list
        // through its standard input instead of on the account's crontab.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), filter.mid(13).chopped(12)});
        shell.write((crontab.join(u'\n') + u'\n').toUtf8());
        // The filter reads until its input ends; with the channel left open it would wait for more
        // and the test would run into the time limit.
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished(30000));
        // The result of one filter is the input of the next, so after the loop both tasks' lines
        // must be gone and the others must stand in their old order.
        crontab = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    EXPECT_EQ(crontab, kept);
}

// Deleting a data source or a group deletes its syncs' tasks: the question says so and the
// lines that take them out follow the outcome.
TEST_F(TreeCommandsTest, DeletingASourceOrAGroupGivesItsSyncsTasksRemovalLines) {
    const ScopedTaskTeller teller;
    // Two tasks hang on Magazzino, one on a source of the group Beta, and task 7 on a sync that is
    // not touched. With two and one the question has to use the plural and the singular form.
    exec(
        {"INSERT INTO Scheduler (Id, Sync, SWay, SType) VALUES (4, 'giacenze', 's', 'onstart'), "
         "(5, 'articoli', 's', 'onstart'), (6, 'TablesMagazzino', 's', 'onstart'), "
         "(7, 'anagrafica', 's', 'onstart')"});
    ASSERT_NE(select({"Sede d'Alfa", "Magazzino"}), nullptr);
    window->treePopup()->findChild<QAction*>("mnuDelF")->trigger();
    ASSERT_NE(select({"Beta"}), nullptr);
    window->treePopup()->findChild<QAction*>("mnuDelG")->trigger();
    ASSERT_EQ(questions.size(), 2);
    for (const char* said :
         {"\r\n\r\nVengono cancellate anche 2 attività pianificate:",
          "\r\n- giacenze: all'avvio della macchina", "\r\n- articoli: all'avvio della macchina"}) {
        EXPECT_TRUE(questions[0].contains(said)) << questions[0].toStdString();
    }
    EXPECT_TRUE(
        questions[1].endsWith("\r\n\r\nViene cancellata anche 1 attività pianificata:"
                              "\r\n- TablesMagazzino: all'avvio della macchina"))
        << questions[1].toStdString();
    // Each deletion leaves two messages, so the second and the fourth hold the lines to run. Their
    // marks combine the sync's name in small letters with the task's number, as in
    // "corvane-tablesmagazzino-6-".
    ASSERT_EQ(ui.messages.size(), 4);
    for (const auto& [message, unit] :
         {std::pair{ui.messages[1], QStringLiteral("corvane-articoli-5-")},
          std::pair{ui.messages[3], QStringLiteral("corvane-tablesmagazzino-6-")}}) {
        EXPECT_TRUE(message.contains(QStringLiteral("crontab -l | grep -v ' # ") + unit))
            << message.toStdString();
    }
    // Only the task of anagrafica is left, whose data source was not deleted.
    EXPECT_EQ(value("SELECT group_concat(Id) FROM Scheduler"), "7");
}

// Every question whose Yes drops or changes what is stored has No as its default button, so
// that Enter keeps things as they are: the compaction at start, clearing the log, and the
// tree's deletions of a sync, a data source and a group. Answered No, each keeps everything.
TEST_F(TreeCommandsTest, QuestionsWhoseYesDropsDataHaveNoAsTheirDefault) {
    window->attachOperatorInterface();
    const struct {
        const char* name;
        std::function<void()> ask;
    } kQuestions[] = {
        {"compaction at start", [] { EXPECT_TRUE(AskAndCompactAtStartup()); }},
        {"clearing the log",
         [this] {
             // An empty log is cleared without a question, so a line has to be there for the
             // question to come up.
             WriteLog(QStringLiteral("da tenere"));
             EXPECT_TRUE(window->uiMenuClick("kSvuotaLog"));
         }},
        {"a sync",
         [this] {
             ASSERT_NE(select({"Beta", "Vendite", "zk_prodotti"}), nullptr);
             window->treePopup()->findChild<QAction*>("mnuDelS")->trigger();
         }},
        {"a data source",
         [this] {
             ASSERT_NE(select({"Sede d'Alfa", "Magazzino"}), nullptr);
             window->treePopup()->findChild<QAction*>("mnuDelF")->trigger();
         }},
        {"a group",
         [this] {
             ASSERT_NE(select({"Beta"}), nullptr);
             window->treePopup()->findChild<QAction*>("mnuDelG")->trigger();
         }},
    };
    answer = false;
    const QString before = value("SELECT COUNT(*) FROM PRG_Specifiche");
    for (const auto& q : kQuestions) {
        SCOPED_TRACE(q.name);
        // Emptied for each row, so that the check for exactly one question does not count those of
        // earlier rows.
        questionStyles.clear();
        q.ask();
        ASSERT_EQ(questionStyles.size(), 1);
        // The style is a sum of flags; only the one that makes No the default is tested, whatever
        // icon the question has.
        EXPECT_NE(questionStyles[0] & 256, 0) << "style " << questionStyles[0];
    }
    // All rows were answered No, so the number of syncs must be the same as before the loop.
    EXPECT_EQ(value("SELECT COUNT(*) FROM PRG_Specifiche"), before);
}

TEST_F(TreeCommandsTest, AnECommerceSyncIsAskedAboutOnTwoLines) {
    ASSERT_NE(select({"Sede d'Alfa", "Clienti", "Ordini web"}), nullptr);
    answer = false;
    EXPECT_TRUE(window->uiMenuClick("kEliminaS"));
    // The warning about the web table comes first and the usual question follows on a line of its
    // own; both are one prompt, so the operator answers once.
    EXPECT_EQ(questions, QStringList({"La ricreazione e la sincronizzazione di questa tabella "
                                      "puo sovrascrivere i dati nella tabella WEB!\r\n"
                                      "Eliminare sync 'Ordini web' ?"}));
}

// Each row pairs a delete command with a selected node of another kind. The command still returns
// true, since it was handled, but it ends with a hint before any question; the counts of 7, 4 and
// 3 are those of the set-up.
TEST_F(TreeCommandsTest, ACommandOnANodeOfAnotherKindDeletesNothing) {
    struct Case {
        QStringList path;
        QString key;
        QString message;
    } cases[] = {
        {{"Beta", "Vendite"}, "kEliminaS", "Selezionare la sync da cancellare!"},
        {{"Beta"}, "kEliminaS", "Selezionare la sync da cancellare!"},
        {{}, "kEliminaS", "Selezionare la sync da cancellare!"},
        {{"Sede d'Alfa", "Clienti", "anagrafica"},
         "kEliminaF",
         "Seleziona la fonte da cancellare!"},
        {{"Beta", "Vendite"}, "kEliminaG", "Seleziona il gruppo da cancellare!"},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        ASSERT_NE(select(c.path), nullptr);
        EXPECT_TRUE(window->uiMenuClick(c.key));
        EXPECT_EQ(ui.messages, QStringList({c.message}))
            << c.key.toStdString() << " " << c.path.join('/').toStdString();
    }
    EXPECT_EQ(questions, QStringList());
    EXPECT_EQ(value("SELECT COUNT(*) FROM PRG_Specifiche"), "7");
    EXPECT_EQ(value("SELECT COUNT(*) FROM PRG_Fonti"), "4");
    EXPECT_EQ(value("SELECT COUNT(*) FROM PRG_Gruppi"), "3");
}

TEST_F(TreeCommandsTest, DeletingASourceOrAGroupTakesWhatHangsOnIt) {
    exec({"INSERT INTO Scheduler (Id, Sync, IsInExec) VALUES (1, 'giacenze', 0)"});
    ASSERT_NE(select({"Sede d'Alfa", "Magazzino"}), nullptr);
    window->treePopup()->findChild<QAction*>("mnuDelF")->trigger();
    ASSERT_NE(select({"Beta"}), nullptr);
    window->treePopup()->findChild<QAction*>("mnuDelG")->trigger();

    EXPECT_EQ(questions,
              QStringList({"Eliminare la fonte dati (Magazzino) se in questo modo verranno "
                           "cancellate tutte le sync ad essa associate?",
                           "Eliminare il gruppo (Beta) con tutte le sue fonti e le loro sync?"}));
    EXPECT_EQ(ui.messages, QStringList({"Operazione riuscita!", "Operazione riuscita!"}));
    // Magazzino and Vendite hold two syncs each, so 3 of 7 are left, with 2 of 4 sources and 2 of
    // 3 groups. The task of giacenze goes too, although it is tied to the sync only by name.
    expectRows({
        {"PRG_Fonti", "ID_Fonte IN ('Magazzino', 'Vendite')", 0},
        {"PRG_Specifiche", "COD_Fonte IN ('Magazzino', 'Vendite')", 0},
        {"Scheduler", "Sync = 'giacenze'", 0},
        {"PRG_Gruppi", "ID_Gruppo = 'Beta'", 0},
        {"PRG_Fonti", "1 = 1", 2},
        {"PRG_Specifiche", "1 = 1", 3},
        {"PRG_Gruppi", "1 = 1", 2},
    });
    EXPECT_EQ(texts(tree().topLevelItem(0)), QStringList({"Gamma", "Sede d'Alfa"}));
    // Gamma is still in the tree but not in the menu, since a group without syncs gets no menu of
    // its own.
    EXPECT_EQ(keys(menu("kGrSincronizza")), QStringList({"kGruppiSede d'Alfa", "kGruppiTables"}));
}

TEST_F(TreeCommandsTest, DoubleClickOpensTheNodesEditorOnceItIsBuilt) {
    struct Case {
        QStringList path;
        QString editor;
    } cases[] = {
        {{"Beta"}, "kApriGruppo"},
        {{"Beta", "Vendite"}, "kApriFonte"},
        {{"Sede d'Alfa", "Clienti", "anagrafica"}, "kApriSpecifica"},
        {{"Sede d'Alfa", "Clienti", "Ordini web"}, "kApriSpecificaE"},
        {{"Beta", "Vendite", "zk_prodotti"}, "kApriZK"},
        {{}, ""},
    };
    // No editor is built: the entries are there, without a handler, and nothing happens.
    for (const Case& c : cases) {
        QTreeWidgetItem* node = select(c.path);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(window->openEditor(node)) << c.path.join('/').toStdString();
        if (!c.editor.isEmpty()) {
            ASSERT_NE(window->commands().find(c.editor), nullptr) << c.editor.toStdString();
            EXPECT_FALSE(window->commands().find(c.editor)->handler) << c.editor.toStdString();
        }
    }
    EXPECT_EQ(ui.messages, QStringList());

    QStringList opened;
    for (const char* key : {"kApriGruppo", "kApriFonte", "kApriSpecifica", "kApriSpecificaE",
                            "kApriZK", "kApriZKTxt"}) {
        // The key is copied into the handler as a pointer to a literal, which stays valid after
        // the loop; the list is taken by reference and lives until the end of the test.
        window->enableCommand(key, [&opened, key] { opened.append(key); });
    }
    for (const Case& c : cases) {
        QTreeWidgetItem* node = select(c.path);
        // The signal is sent by hand, so the test does not depend on whether the desktop activates
        // items with one click or two. The root sends it too and must open nothing, which leaves
        // five entries for six rows.
        emit tree().itemActivated(node, 0);
    }
    EXPECT_EQ(opened, QStringList({"kApriGruppo", "kApriFonte", "kApriSpecifica", "kApriSpecificaE",
                                   "kApriZK"}));

    // While a sync runs no editor opens.
    gblnSyncIdle = false;
    EXPECT_FALSE(window->openEditor(select({"Beta"})));
    // Put back at once, as it was set by hand and no run is there to end and clear it.
    gblnSyncIdle = true;
    EXPECT_EQ(opened.size(), 5);
}

TEST_F(TreeCommandsTest, WhatAnotherProcessDeletedMeanwhileIsReportedAndLogged) {
    struct Case {
        QStringList path;
        const char* popupItem;
        QString deletedMeanwhile;
        QString message;
        QString logged;
    } cases[] = {
        {{"Sede d'Alfa", "Clienti", "contatti"},
         "mnuDelS",
         "DELETE FROM PRG_Specifiche WHERE ID_Oggetto = 'contatti'",
         "Specifiche - La sync non esiste più.",
         "Specifiche - EliminaSpec:La sync non esiste più."},
        {{"Sede d'Alfa", "Magazzino"},
         "mnuDelF",
         "DELETE FROM PRG_Fonti WHERE ID_Fonte = 'Magazzino'",
         "Operazione fallita!",
         "EliminaFonte:"},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        ASSERT_NE(select(c.path), nullptr);
        // The row is deleted behind the window's back, after the node was selected, so the tree
        // still offers something the database no longer has.
        exec({c.deletedMeanwhile});
        window->treePopup()->findChild<QAction*>(c.popupItem)->trigger();
        ASSERT_EQ(ui.messages.size(), 1) << c.popupItem;
        EXPECT_TRUE(ui.messages.first().startsWith(c.message)) << ui.messages.first().toStdString();
        // The log is searched for the place where the failure was noticed, which for the data
        // source is not part of the short message shown to the operator.
        EXPECT_TRUE(ui.log.contains(c.logged)) << ui.log.toStdString();
    }
    // Only contatti is missing. The syncs of Magazzino are still there, although their source was
    // removed by hand: a deletion that fails must not take them along.
    EXPECT_EQ(count("PRG_Specifiche", "1 = 1"), 6) << "nothing else is deleted";
}

// Keeps the status bar's text as well.
class StatusUi final : public RecordingUi {
  public:
    void setStatusText(const QString& text) override {
        // Keeps the latest text only, and stores it before the extra action is called, so that the
        // action already sees it.
        status = text;
        if (duringStatus) {
            duringStatus();
        }
    }
    QString status;
    std::function<void()> duringStatus;
};

TEST_F(TreeCommandsTest, LanguageSwitchRecaptionsEverythingBothWaysAndIsKeptAfterARestart) {
    StatusUi statusUi;
    // Declared after statusUi and so destroyed before it, which keeps the order right when the
    // test ends.
    ScopedShellUi scopedStatus{statusUi};
    // Gives the command kOrders a last run before the language changes, so that the test can see
    // the date being kept and its month being renamed, from mar to Mar.
    item("kFontiClienti", "kSyncOrdini web")->trigger();
    QTreeWidgetItem* alfa = select({"Sede d'Alfa"});
    ASSERT_NE(alfa, nullptr);
    alfa->setExpanded(true);

    struct Caption {
        const char* what;
        std::function<QString()> shown;
        QString italian;
        QString english;
    };
    // Each caption is fetched by a function at the moment of the check and not when the table is
    // built. The same table therefore serves before and after the switch, and also after the
    // window has been replaced by a new one.
    const std::vector<Caption> captions = {
        {"View menu", [&] { return menu("tVisualizza")->title(); }, "&Visualizza", "&View"},
        {"sync menu", [&] { return menu("kGrSincronizza")->title(); }, "&Sincronizza specifiche",
         "&Synchronize syncs"},
        {"exit", [&] { return window->findChild<QAction*>("kChiudi")->text(); }, "C&hiudi",
         "E&xit"},
        {"pop-up", [&] { return window->findChild<QAction*>("mnuDelS")->text(); },
         "Elimina la sync selezionata", "Delete selected sync"},
        {"all syncs of a source",
         [&] { return item("kFontiClienti", "kSyncTablesClienti")->text(); },
         "Tutte &queste tabelle", "&All these tables"},
        {"last run kept", [&] { return window->findChild<QAction*>("kOrders")->text(); },
         "&Ordini  ( 05-mar-2026 09:07 )", "&Orders  ( 05-Mar-2026 09:07 )"},
        {"tree window",
         [&] { return window->findChild<QDockWidget*>("dockFontiDati")->windowTitle(); },
         "Gestione sync", "Management of Sync"},
        {"tree root", [&] { return tree().topLevelItem(0)->text(0); }, "Dati sync", "Sync data"},
        {"log window",
         [&] { return window->findChild<QDockWidget*>("frmVisualizzaLog")->windowTitle(); },
         "Operazioni log", "Log Operations"},
        {"status bar", [&] { return statusUi.status; }, "Pronto", "Ready"},
        {"type caption", [] { return gstrFieldDouble; }, "Doppia", "Double"},
        {"ticked",
         [&] {
             return window->findChild<QAction*>("kItalian")->isChecked() ? QStringLiteral("italian")
                    : window->findChild<QAction*>("kEnglish")->isChecked()
                        ? QStringLiteral("english")
                        : QString();
         },
         "italian", "english"},
    };
    // Qt's own translation is checked only where its file is installed; elsewhere its texts would
    // stay English and the Italian half would fail without any fault in the switch.
    const bool qtTranslated =
        QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_it.qm");
    const auto expectAll = [&](bool english, const char* when) {
        for (const Caption& c : captions) {
            EXPECT_EQ(c.shown(), english ? c.english : c.italian) << when << ": " << c.what;
        }
        EXPECT_EQ(platform::getSetting(AppTitle(), "Startup", "Language"),
                  english ? "english" : "italian")
            << when;
        if (qtTranslated) {
            EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                      english ? "Cancel" : "Annulla")
                << when;
        }
    };

    // The status bar lets events through: a language item chosen meanwhile does nothing.
    bool nestedSwitch = true;
    statusUi.duringStatus = [&] {
        statusUi.duringStatus = {};
        nestedSwitch = window->uiMenuClick("kItalian");
    };
    EXPECT_TRUE(window->uiMenuClick("kEnglish"));
    EXPECT_FALSE(nestedSwitch);
    expectAll(true, "switched to English");
    // The same node pointer is used as before the switch: the captions are changed in place and
    // the tree is not filled anew.
    EXPECT_TRUE(alfa->isExpanded()) << "the tree keeps what the operator opened";
    EXPECT_EQ(texts(alfa), QStringList({"Clienti", "Magazzino"}));
    logIn();
    EXPECT_TRUE(saveScreen(*window, "frmMain", "en"));

    // A restart reads the language kept in the settings.
    window.reset();
    // The fallback is Italian, so English after this line can only come from the setting that the
    // switch has saved.
    gstrLanguage = platform::getSetting(AppTitle(), "Startup", "Language", "italian");
    window = std::make_unique<MainWindow>();
    expectAll(true, "after a restart");

    EXPECT_TRUE(window->uiMenuClick("kItalian"));
    expectAll(false, "switched back to Italian");
    logIn();
    EXPECT_TRUE(saveScreen(*window, "frmMain", "it"));
}

// Closing asks a different question when a sync is running. A No leaves everything as it is; a Yes
// during a run first lets the run come to its end and only then closes the window and the local
// connection.
TEST_F(TreeCommandsTest, ClosingAsksFirstAndNeverEndsTheProgramUnderARunningSync) {
    const struct {
        const char* what;
        bool duringRun;
        bool answer;
        const char* question;
        bool closed;
    } cases[] = {
        {"exit command, yes", false, true, "Conferma l'uscita?", true},
        {"closed during a run, no", true, false, "I dati possono essere persi", false},
        {"closed during a run, yes", true, true, "I dati possono essere persi", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A row that ended the program has closed the connection, so it is opened again for the
        // next one; after a No it is still open.
        if (gcnnLocale == nullptr) {
            ASSERT_TRUE(OpenLocaleConnection());
        }
        gblnAppRunning = true;
        window = std::make_unique<MainWindow>();
        window->show();
        questions.clear();
        answer = c.answer;
        // Starts as false, so the check after the run also fails when the action was never called.
        bool connectionDuringRun = false;
        bool runningAfterClose = true;
        engine.duringRun = [&] {
            window->close();
            // The run goes on to its end with what it works on; it only learns it must stop.
            connectionDuringRun = gcnnLocale != nullptr;
            runningAfterClose = gblnAppRunning;
        };
        if (c.duringRun) {
            item("kFontiClienti", "kSyncanagrafica")->trigger();
            EXPECT_TRUE(connectionDuringRun) << "the program was not ended under the sync";
            EXPECT_EQ(runningAfterClose, !c.answer) << "the run is told to stop";
        } else {
            // No run takes the action here, and it refers to variables of this row, so it is
            // removed and cannot be called by a later one.
            engine.duringRun = {};
            EXPECT_TRUE(window->uiMenuClick("kChiudi"));
        }
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].startsWith(QString::fromUtf8(c.question)))
            << questions[0].toStdString();
        EXPECT_EQ(window->isVisible(), !c.closed) << "the window closes once the run is over";
        // The connection being gone is taken as the sign that the program has ended, and it has to
        // agree with the window being closed.
        EXPECT_EQ(gcnnLocale == nullptr, c.closed) << "and the program ends";
    }
}

TEST_F(MainWindowTest, TheTextFilesItemOffersTheTextOnlyModulesAndTakesThemBack) {
    const auto shown = [this](const char* key) {
        return window->findChild<QAction*>(QString::fromLatin1(key))->isVisible();
    };
    window->offerBeforeLogin();
    QAction* withTxt = window->findChild<QAction*>("kWithTxt");
    // Shown by hand, as a login to a site with this module would leave it, to see that the
    // text-files item does not hide what it did not show.
    window->findChild<QAction*>("kIva")->setVisible(true);
    EXPECT_FALSE(withTxt->isChecked());
    // One click turns the mode on and the next turns it off, so the order of the two values
    // matters.
    for (const bool textFiles : {true, false}) {
        SCOPED_TRACE(textFiles);
        withTxt->trigger();
        EXPECT_EQ(withTxt->isChecked(), textFiles);
        EXPECT_EQ(gblnUseTxtFiles, textFiles);
        for (const char* key : {"kAgents", "kPromotions", "kSpareparts"}) {
            EXPECT_EQ(shown(key), textFiles) << key;
        }
        EXPECT_TRUE(shown("kIva")) << "the site's modules keep their items";
        EXPECT_TRUE(shown("kOther"));
    }
}

TEST_F(MainWindowTest, AModuleCommandHandsItsModuleAndWholeCaptionToTheWayTheTextFilesItemSays) {
    addSync("clienti web", "Clienti", "TypeS = 1, GroupNr = 'clients'");
    // The sync was added after the window was built, so the menus have to be filled again before
    // its item can be found.
    window->AggiornaElenco();
    item("kFontiClienti", "kSyncclienti web")->trigger();
    const QString caption = "&Clienti  ( 05-mar-2026 09:07 )";
    ASSERT_EQ(window->findChild<QAction*>("kClients")->text(), caption);

    QStringList calls;
    const auto recorder = [&calls](const char* way) {
        return [&calls, way](QString& module, QString& text) {
            calls.append(QString::fromLatin1(way) + ' ' + module + ' ' + text);
            // The text comes by reference, so this cuts the caller's string to "&Clienti  ". If
            // the window passed the caption of the menu item itself, the item would lose its date,
            // which the check on the item's text would show.
            text = text.left(text.indexOf('('));  // as the text-file run cuts its caption
            return false;
        };
    };
    EnableModuleCommands(*window, recorder("database"), recorder("text"));
    for (const auto& [key, module] : ModuleCommands()) {
        EXPECT_TRUE(window->commands().find(key)->handler) << key.toStdString();
    }
    QAction* clients = window->findChild<QAction*>("kClients");
    clients->trigger();
    window->findChild<QAction*>("kWithTxt")->trigger();
    clients->trigger();
    window->findChild<QAction*>("kOther")->trigger();
    // The first click goes the database way, and after the text-files item is ticked the same
    // click goes the text way. kOther has never run, so its caption carries no date.
    EXPECT_EQ(calls, QStringList({"database clients " + caption, "text clients " + caption,
                                  "text other &Altri tabelle"}));
    EXPECT_EQ(clients->text(), caption) << "the item keeps its whole caption";
    EXPECT_TRUE(gblnUseTxtFiles) << "a failed module run leaves the text-file mode";
    // The global is put back by hand, because the failed runs left it on and later tests start
    // without it.
    gblnUseTxtFiles = false;
}

TEST_F(MainWindowTest, TheLoginCommandLeftWithoutALoginChangesNoMenu) {
    const auto shown = [this](const QString& key) { return window->menuItem(key)->isVisible(); };
    window->offerBeforeLogin();
    for (const char* button : {"btnCancel", "cmdDoNotLogin"}) {
        SCOPED_TRACE(button);
        bool windowShown = false;
        // The operator leaves the login window by the button.
        WhenModalShown(QStringLiteral("frmLogin"), [&](QWidget& login) {
            windowShown = true;
            login.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        // The login window holds this call until it is left, so the click on its button had to be
        // arranged beforehand. Without the check on windowShown the test would also pass if no
        // window had come up.
        EXPECT_TRUE(window->uiMenuClick("kLogin"));
        EXPECT_TRUE(windowShown);
        EXPECT_TRUE(shown("kLogin"));
        for (const QString& key : LoginCommandKeys()) {
            EXPECT_FALSE(shown(key)) << key.toStdString();
        }
    }
}

TEST_F(TreeCommandsTest, ASyncOtherSyncsAreBuiltOnIsKeptByBothDeleteCommands) {
    // Both syncs get the alias anagrafica, which is the first one's own name. That makes contatti
    // a sync built on it, while the row that names itself does not count: once contatti is gone,
    // anagrafica can be deleted.
    exec(
        {"UPDATE PRG_Specifiche SET ID_Oggettoa = 'anagrafica' WHERE ID_Oggetto IN "
         "('anagrafica', 'contatti')"});
    const QString refusal =
        "Sulla base di tale sync sono creati altri sync. Per poter cancellare questo sync è "
        "necessario cancellare prima gli appositi sync!";
    const std::function<void()> commands[] = {
        [this] { window->treePopup()->findChild<QAction*>("mnuDelS")->trigger(); },
        [this] { EXPECT_TRUE(window->uiMenuClick("kEliminaS")); },
    };
    for (const auto& remove : commands) {
        ui.messages.clear();
        ASSERT_NE(select({"Sede d'Alfa", "Clienti", "anagrafica"}), nullptr);
        remove();
        // The menu command and the pop-up must refuse in the same words, so neither offers a way
        // round the rule.
        EXPECT_EQ(ui.messages, QStringList({refusal}));
        EXPECT_EQ(questions, QStringList()) << "refused before any question";
        EXPECT_EQ(count("PRG_Specifiche", "ID_Oggetto = 'anagrafica'"), 1);
    }
    // The sync built on it goes; then nothing is built on the first any more.
    ASSERT_NE(select({"Sede d'Alfa", "Clienti", "contatti"}), nullptr);
    EXPECT_TRUE(window->uiMenuClick("kEliminaS"));
    ASSERT_NE(select({"Sede d'Alfa", "Clienti", "anagrafica"}), nullptr);
    EXPECT_TRUE(window->uiMenuClick("kEliminaS"));
    EXPECT_EQ(questions,
              QStringList({"Eliminare sync 'contatti' ?", "Eliminare sync 'anagrafica' ?"}));
    EXPECT_EQ(count("PRG_Specifiche", "ID_Oggetto IN ('anagrafica', 'contatti')"), 0);
}

TEST_F(TreeCommandsTest, TheStoredWebAddressIsForgottenOnlyAfterYesAndAlone) {
    exec({"UPDATE PRG_Parametri SET Valore = 'http://sito.example' WHERE ID_Proprietà = 'ConRem'",
          "UPDATE PRG_Parametri SET Valore = 'conto' WHERE ID_Proprietà = 'Conto'"});
    QList<int> styles;
    // Takes the place of the fixture's question box in this test, to collect the styles in a list
    // of its own; the answer still comes from the same variable.
    SetQuestionBoxForTesting([&](const QString& prompt, int style) {
        questions.append(prompt);
        styles.append(style);
        return answer;
    });
    ASSERT_TRUE(window->findChild<QAction*>("kEliminaRemota")->isEnabled());
    // No comes first, while the address is still there to be kept; the Yes that follows removes
    // it, and the account's row must survive both.
    for (const bool yes : {false, true}) {
        answer = yes;
        EXPECT_TRUE(window->uiMenuClick("kEliminaRemota"));
        EXPECT_EQ(count("PRG_Parametri", "ID_Proprietà = 'ConRem'"), yes ? 0 : 1) << yes;
    }
    EXPECT_EQ(count("PRG_Parametri", "ID_Proprietà = 'Conto' AND Valore = 'conto'"), 1);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions[0].startsWith("Al prossimo avvio del programma verrà richesta"))
        << questions[0].toStdString();
    EXPECT_TRUE(questions[0].endsWith(
        "prima di procedere esegui e ricontrolla ogni sync dopo l'impostazione di una nuova "
        "fonte dati remota. Procedere con l'eliminazione?"))
        << questions[0].toStdString();
    EXPECT_EQ(styles, QList<int>({48 + 256, 48 + 256})) << "exclamation, No by default";
}

TEST_F(TreeCommandsTest, ALanguageWithoutTypeCaptionsShowsTheItalianOnesNotThePrevious) {
    window->ChangeLanguage("english");
    EXPECT_EQ(gstrFieldDouble, "Double");
    window->ChangeLanguage("tedesco");
    // This language has no type captions. What shows is a built-in Italian text, which differs
    // from the "Doppia" that choosing Italian gives, and not the "Double" left by the English one.
    EXPECT_EQ(gstrFieldDouble, "Precisione Doppia");
    EXPECT_EQ(gstrFieldLongVarChar, "Note");
    EXPECT_EQ(gstrFieldBinario, "Binario");
    window->ChangeLanguage("italian");
    EXPECT_EQ(gstrFieldDouble, "Doppia");
}

TEST_F(MainWindowTest, RunMenusShowGroupsAndSourcesWithTheTreesPictures) {
    // Icons cannot be compared with each other in Qt, so both are drawn at 16 pixels and the
    // images are compared.
    const auto image = [](const QIcon& icon) { return icon.pixmap(16).toImage(); };
    const struct {
        const char* menu;
        int treePicture;
    } cases[] = {{"kGruppiSede d'Alfa", 2},
                 {"kFontiClienti", 4},
                 {"kZKGruppiBeta", 2},
                 {"kZKFontiVendite", 4}};
    for (const auto& c : cases) {
        ASSERT_NE(menu(c.menu), nullptr) << c.menu;
        EXPECT_EQ(image(menu(c.menu)->menuAction()->icon()), image(ShellPicture(c.treePicture)))
            << c.menu;
    }
    // Without this the checks would also pass if the two pictures were the same, for example both
    // empty.
    EXPECT_NE(image(ShellPicture(2)), image(ShellPicture(4)));
    EXPECT_EQ(image(window->findChild<QAction*>("kNewGruppo")->icon()), image(ShellPicture(2)));
    EXPECT_EQ(image(window->findChild<QAction*>("kNewFonte")->icon()), image(ShellPicture(4)));
}

// Stands in for the runners of folder syncs and data-transfer profiles: writes the status
// bar as a folder run does when told to, and gives the result it is told.
class OutcomeRunner final : public JobRunner {
  public:
    bool run(const QString&) override {
        // With no text set, the runner leaves the status bar alone, so that whatever it shows
        // afterwards comes from the window.
        if (!statusText.isEmpty()) {
            SetStatusBar(statusText, 0);
        }
        return result;
    }
    QString statusText;
    bool result = true;
};

TEST_F(MainWindowTest, EachRunLeavesItsOwnOutcomeOnTheStatusBarNeverAnEarlierRunsText) {
    StatusUi statusUi;
    ScopedShellUi scopedStatus{statusUi};
    OutcomeRunner folders;
    folders.statusText = "Fine corretta della procedura di sincronizzazione di cartella.";
    OutcomeRunner profiles;
    JobRunner* previousFolders = InstallJobRunner(JobKind::FolderSync, &folders);
    JobRunner* previousProfiles = InstallJobRunner(JobKind::TransferProfile, &profiles);
    QString duringRun;
    // Notes the status bar in the middle of the database sync, the only row that reaches the
    // engine; it is compared after the loop.
    engine.duringRun = [&] { duringRun = statusUi.status; };

    const struct {
        const char* what;
        std::function<void()> run;
        QString after;
    } cases[] = {
        {"profile",
         [&] {
             window->runCommand({RunKind::TransferProfile, "Listino", 0});
         },
         "Programma pronto"},
        {"failed profile",
         [&] {
             // The result stays false from here on, which does no harm because the row after it
             // does not use this runner.
             profiles.result = false;
             window->runCommand({RunKind::TransferProfile, "Listino", 0});
         },
         "Operazione fallita!"},
        {"database sync", [&] { item("kFontiClienti", "kSyncanagrafica")->trigger(); },
         "Programma pronto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder sync runs before each row and leaves its own closing text on the bar, so a run
        // that writes no outcome of its own would be caught showing this one.
        item("kDirs", "kCartFoto")->trigger();
        ASSERT_EQ(statusUi.status, folders.statusText);
        c.run();
        EXPECT_EQ(statusUi.status, c.after);
    }
    EXPECT_EQ(duringRun, "Sincronizzazione in corso: anagrafica");
    // Both runners are local objects, so the earlier ones are installed again before these go out
    // of scope.
    InstallJobRunner(JobKind::FolderSync, previousFolders);
    InstallJobRunner(JobKind::TransferProfile, previousProfiles);
}

}  // namespace
