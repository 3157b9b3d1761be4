#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/tree_window.h"
#include "corvane/shell/unattended_job.h"
#include "platform/clock/clock.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/screens.h"

namespace {

// Stands in for the sync engine: records the syncs it runs, succeeds, and lets a test act
// while a run is going on.
class RecordingEngine final : public SyncEngine {
  public:
    bool EseguiSincronizzazione(Specifica& sync, qint32&, bool& eCommerce, QVariant&) override {
        ran.append(sync.ID_Specifica() + (eCommerce ? QStringLiteral("/e") : QString()));
        idleDuringRun = idleDuringRun && !gblnSyncIdle;
        if (duringRun) {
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
        gblnAppRunning = true;
        gblnSilentMode = false;
        gblnSyncIdle = true;
        gstrLanguage = QStringLiteral("italian");
        gobjGruppi = std::make_unique<Gruppi>();
        previousEngine = InstallSyncEngine(&engine);
        platform::clock::setNowForTesting(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
        window = std::make_unique<MainWindow>();
    }
    void TearDown() override {
        window.reset();
        platform::clock::setNowForTesting(std::nullopt);
        InstallSyncEngine(previousEngine);
        gobjGruppi.reset();
        gblnAppRunning = false;
        ConfigurationTest::TearDown();
    }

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

    static QStringList texts(const QTreeWidgetItem* node) {
        QStringList list;
        for (int i = 0; i < node->childCount(); ++i) {
            list.append(node->child(i)->text(0));
        }
        return list;
    }

    // The object names of a menu's items and sub-menus, in order.
    static QStringList keys(const QMenu* menu) {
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
    alfa->setExpanded(false);
    alfa->setExpanded(true);
    EXPECT_EQ(texts(alfa), QStringList({"Archivio", "Clienti", "Magazzino"}));
}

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
    for (const char* key : {"kNewGruppo", "kNewFonte", "kOrders", "kOpzioni", "kItalian"}) {
        QAction* action = window->findChild<QAction*>(key);
        ASSERT_NE(action, nullptr) << key;
        EXPECT_FALSE(action->isEnabled()) << key;
        EXPECT_FALSE(window->uiMenuClick(key)) << key;
    }
    EXPECT_TRUE(window->findChild<QAction*>("kAggiorna")->isEnabled());
    EXPECT_FALSE(window->uiMenuClick("kaggiorna")) << "keys are compared with letter case";
    EXPECT_TRUE(window->uiMenuClick("kAggiorna"));
}

TEST_F(MainWindowTest, ClosingTheTreeHidesItAndTheViewCommandShowsItAgain) {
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
    WriteLog(QStringLiteral("prima dell'avvio"));
    window->attachOperatorInterface();
    window->show();
    auto* log = window->findChild<frmVisualizzaLog*>("frmVisualizzaLog");
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->text().contains("prima dell'avvio")) << "the start-up's lines move in";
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

    window.reset();
    EXPECT_TRUE(ui.log.contains("prima dell'avvio")) << ui.log.toStdString();
    EXPECT_TRUE(ui.log.contains("riga della sincronizzazione")) << ui.log.toStdString();
}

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
    EXPECT_EQ(engine.ran.mid(2), QStringList({"Ordini web/e", "Ordini web/e"}));
    EXPECT_EQ(window->findChild<QAction*>("kOrders")->text(), "&Ordini  ( 02-mag-2026 07:05 )");
}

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

TEST_F(MainWindowTest, NoSecondCommandStartsWhileASyncRuns) {
    bool nestedRun = true;
    bool nestedRefresh = true;
    engine.duringRun = [&] {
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
        ran.append(profile + (gblnSyncIdle ? QStringLiteral("/idle") : QString()));
        return true;
    }
    QStringList ran;
};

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
    tree().topLevelItem(0)->child(2)->setExpanded(true);
    tree().topLevelItem(0)->child(2)->child(0)->setExpanded(true);
    EXPECT_TRUE(saveScreen(*window, "frmMain", "it"));

    gstrLanguage = QStringLiteral("english");
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(tree().topLevelItem(0)->text(0), "Sync data");
    EXPECT_EQ(menu("kGrSincronizza")->title(), "&Synchronize syncs");
    EXPECT_EQ(window->findChild<QAction*>("kChiudi")->text(), "E&xit");
    tree().topLevelItem(0)->child(2)->setExpanded(true);
    EXPECT_TRUE(saveScreen(*window, "frmMain", "en"));
}

}  // namespace
