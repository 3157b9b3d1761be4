/*
 * Drives the interactive main window through real sync runs started from its menu actions, then
 * checks the log, the wait window, the status bar, the menu captions and the message boxes. The
 * fixture adds a second sync to the configuration, wraps the installed engine in a recording one
 * and only then builds the window. A triggered action returns when its run is over, so tests act
 * during a run through timers and the engine's hook. Installed engine and model are process-wide,
 * so TearDown puts the earlier ones back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/engine_setup.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/tables_modified.h"
#include "platform/settings/settings.h"
#include "tests/shell/runs/site_run_fixture.h"

namespace {

// Runs the real engine, and lets a test act while a sync is going on.
class ObservedEngine final : public SyncEngine {
  public:
    explicit ObservedEngine(SyncEngine& real) : real_(real) {}
    bool EseguiSincronizzazione(Specifica& sync, qint32& priority, bool& eCommerce,
                                QVariant& showResult) override {
        // Recorded before the real engine runs, so a sync that fails still counts as started,
        // while a command refused earlier leaves no entry.
        ran.append(sync.ID_Specifica());
        if (duringRun) {
            // Fires from the events the run lets through once it has started.
            QTimer::singleShot(0, duringRun);
        }
        return real_.EseguiSincronizzazione(sync, priority, eCommerce, showResult);
    }
    // IDs of the syncs that reached the engine, in starting order.
    QStringList ran;
    // Optional hook, empty by default. It is queued again at each sync's start, so in a series it
    // would fire once per sync.
    std::function<void()> duringRun;

  private:
    SyncEngine& real_;
};

// Existence alone is not enough: a hidden window is still listed among the top-level widgets,
// hence the visibility check.
bool waitWindowShown() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("frmWait") && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

// The main window of the interactive program, on a configuration whose data source
// "Negozio" has two syncs of the reference site ("Articoli" and "Listino").
class MainWindowSiteRun : public SiteRunTest {
  protected:
    MainWindowSiteRun() : SiteRunTest(QStringLiteral("main_window_runs")) {}

    void SetUp() override {
        SiteRunTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before going on. TearDown still runs afterwards and must cope with
        // members that were never set.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(configure());
        gcnnLocale = open(locale_);
        QString error;
        ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
        gblnAppRunning = true;
        gblnSilentMode = false;
        gblnSyncIdle = true;
        gstrLanguage = QStringLiteral("italian");
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        // This first model serves only to add "Listino" to the stored configuration; it is
        // replaced below before the window is built.
        gobjGruppi = std::make_unique<Gruppi>();
        Specifiche& syncs = gobjGruppi->Item(QStringLiteral("Vendite"))
                                .FontiDati()
                                .Item(QStringLiteral("Negozio"))
                                .Specifiche();
        syncs.Crea(QStringLiteral("Listino"), QStringLiteral("Negozio"),
                   QStringLiteral("SELECT * FROM Articoli"), 0, 1, 100, 0, false, false, false);
        Specifica& listino = *syncs.Item(QStringLiteral("Listino"));
        ASSERT_TRUE(listino.Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(listino.AggiungiIndice(QStringList{QStringLiteral("Codice")}));
        InstallRunServices();
        // Installing returns the engine that was in place, so passing null is how the real one is
        // fetched for wrapping. No engine is installed until the wrapper goes in a few lines
        // further down.
        SyncEngine* real = InstallSyncEngine(nullptr);
        ASSERT_NE(real, nullptr);
        engine_ = std::make_unique<ObservedEngine>(*real);
        previousEngine_ = real;
        InstallSyncEngine(engine_.get());
        // Replaces the groups used for the setup, so the window starts from freshly built ones.
        // The references syncs and listino belong to the old object and must not be used from here
        // on.
        gobjGruppi = std::make_unique<Gruppi>();
        window_ = std::make_unique<MainWindow>();
        window_->attachOperatorInterface();
        window_->show();
        // Answers the message boxes the runs show, keeping their texts.
        closer_.setInterval(50);
        // A modal box holds up the code that opened it but keeps events going, so this timer still
        // fires and can close it. The texts are taken before accept(), while the run is still
        // waiting on the box.
        QObject::connect(&closer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes_.append(box->text());
                logAtBoxes_.append(logText());
                box->accept();
            }
        });
        closer_.start();
    }

    void TearDown() override {
        // Stopped first because its handler reads the log through window_, which is destroyed
        // next.
        closer_.stop();
        window_.reset();
        // Null when SetUp ended early, in which case there is nothing to undo. The real engine
        // goes back before the fixture's destructor frees the wrapper, or the installed pointer
        // would dangle.
        if (engine_ != nullptr) {
            InstallSyncEngine(previousEngine_);
        }
        gobjGruppi.reset();
        if (previousModel_ != nullptr) {
            InstallConfigurationModel(previousModel_);
        }
        CloseLocalConnections();
        gblnAppRunning = false;
        SiteRunTest::TearDown();
    }

    // Finds a menu anywhere under the window, but an action only among that menu's direct
    // children, so a submenu's action is not matched. Gives null if either is missing.
    QAction* item(const QString& menuKey, const QString& key) {
        QMenu* menu = window_->findChild<QMenu*>(menuKey);
        return menu == nullptr ? nullptr
                               : menu->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
    }

    QString logText() { return window_->logWindow()->eleLog->toPlainText(); }

    std::unique_ptr<ObservedEngine> engine_;
    // Not owned; the engine that engine_ forwards to, so it must outlive the wrapper.
    SyncEngine* previousEngine_ = nullptr;
    ConfigurationModel* previousModel_ = nullptr;
    std::unique_ptr<MainWindow> window_;
    QTimer closer_;
    // Texts of the boxes closed so far, oldest first; entry i matches entry i of logAtBoxes_.
    QStringList boxes_;
    // The log window's text when each box came up.
    QStringList logAtBoxes_;
};

TEST_F(MainWindowSiteRun, ASyncFromTheMenuWritesItsLinesShowsTheWaitWindowAndRefusesOthers) {
    // Each flag starts at the value that fails its check, so the test cannot pass if the hook
    // never fires.
    bool waitShown = false;
    bool secondStarted = true;
    bool menuCommandStarted = true;
    engine_->duringRun = [&] {
        waitShown = waitWindowShown();
        secondStarted = window_->runCommand({RunKind::Sync, QStringLiteral("Listino"), 9});
        menuCommandStarted = window_->uiMenuClick(QStringLiteral("kAggiorna"));
    };
    QAction* articoli = item(QStringLiteral("kFontiNegozio"), QStringLiteral("kSyncArticoli"));
    ASSERT_NE(articoli, nullptr);
    articoli->trigger();

    EXPECT_EQ(engine_->ran, QStringList({"Articoli"})) << "the second command never started";
    EXPECT_TRUE(waitShown) << "the wait window stands in front while the sync runs";
    EXPECT_FALSE(secondStarted);
    EXPECT_FALSE(menuCommandStarted);
    EXPECT_TRUE(gblnSyncIdle);
    const QString log = logText();
    EXPECT_TRUE(log.contains("Inizio procedura di sincronizzazione Articoli")) << log.toStdString();
    EXPECT_TRUE(log.contains("Un'altra operazione è in corso")) << log.toStdString();
    // Looked up again rather than through articoli, so the check holds even if the run rebuilt the
    // menu.
    EXPECT_TRUE(item(QStringLiteral("kFontiNegozio"), QStringLiteral("kSyncArticoli"))
                    ->text()
                    .startsWith("Articoli  ( "))
        << "the menu shows the last run";
    EXPECT_FALSE(waitWindowShown()) << "the wait window goes once the run is over";
}

TEST_F(MainWindowSiteRun, EverySyncOfTheSourceRunsInTurnAndEachIsReported) {
    QAction* all = item(QStringLiteral("kFontiNegozio"), QStringLiteral("kSyncTablesNegozio"));
    ASSERT_NE(all, nullptr);
    all->trigger();

    EXPECT_EQ(engine_->ran, QStringList({"Articoli", "Listino"}));
    const QString log = logText();
    // The log window shows the newest line first.
    const qsizetype first = log.indexOf("Inizio procedura di sincronizzazione Articoli");
    const qsizetype second = log.indexOf("Inizio procedura di sincronizzazione Listino");
    // Needed beside the next check: with "Listino" absent, second would be -1 and any position of
    // "Articoli" would exceed it. A missing "Articoli" fails the next check by itself.
    EXPECT_NE(second, -1) << log.toStdString();
    EXPECT_GT(first, second) << log.toStdString();
    EXPECT_EQ(log.count("Procedura di sincronizzazione terminata con successo"), 2)
        << log.toStdString();
    EXPECT_TRUE(gblnSyncIdle);
    EXPECT_EQ(boxes_, QStringList({"Procedura di sincronizzazione terminata con successo."}))
        << "only the last sync of the series shows its result";
    for (const char* key : {"kSyncArticoli", "kSyncListino"}) {
        EXPECT_TRUE(item(QStringLiteral("kFontiNegozio"), QString::fromLatin1(key))
                        ->text()
                        .contains("  ( "))
            << key << ": each shows its last run";
    }
}

TEST_F(MainWindowSiteRun, TheStatusBarFollowsTheStepsOfTheRunWhileItGoesOn) {
    // What the operator sees: the status bar's text each time the run lets the window
    // repaint.
    const auto* status = window_->findChild<QLabel*>(QStringLiteral("kStatusTesto"));
    ASSERT_NE(status, nullptr);
    QStringList shown;
    QTimer watcher;
    watcher.setInterval(0);
    // With a zero interval this fires whenever events are processed. Only changes are kept, so a
    // text that stays for many ticks appears once.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (shown.isEmpty() || shown.last() != status->text()) {
            shown.append(status->text());
        }
    });
    watcher.start();
    item(QStringLiteral("kFontiNegozio"), QStringLiteral("kSyncArticoli"))->trigger();
    watcher.stop();

    const QStringList steps = {
        "Inizio procedura di sincronizzazione ",
        "Iniziando la procedura di esplorazione della sorgente di dati originale...",
        "Programma pronto",
    };
    // Each search starts where the previous step was found, so the steps must come in this order,
    // though other texts may lie between them. A "Programma pronto" seen before the run therefore
    // does not count. Entries must match whole, including the trailing space of the first step.
    qsizetype at = 0;
    for (const QString& step : steps) {
        at = shown.indexOf(step, at);
        EXPECT_NE(at, -1) << step.toStdString() << " in " << shown.join(" | ").toStdString();
        // Going on with -1 would make indexOf start from the last entry and blur the later
        // results.
        if (at == -1) {
            break;
        }
    }
    EXPECT_EQ(status->text(), "Programma pronto");
}

TEST_F(MainWindowSiteRun, TheRunsCountsAreInTheLogBeforeItsLastBoxComes) {
    item(QStringLiteral("kFontiNegozio"), QStringLiteral("kSyncArticoli"))->trigger();
    // An assertion, not an expectation, because first() below needs a non-empty list.
    ASSERT_EQ(boxes_, QStringList({"Procedura di sincronizzazione terminata con successo."}));
    EXPECT_TRUE(logAtBoxes_.first().contains("Record inviati al WEB: "))
        << logAtBoxes_.first().toStdString();
    EXPECT_FALSE(waitWindowShown());
}

TEST_F(MainWindowSiteRun, TheSitesOnlyAnnouncementIsTheOneNeverShown) {
    const QStringList before = platform::settingKeys(AppTitle(), QStringLiteral("Modified"));
    const QString logBefore = logText();
    ShowTablesModified();
    // A modal box would have held the call until the timer closed it, so its text would already be
    // listed here.
    EXPECT_EQ(boxes_, QStringList());
    EXPECT_EQ(platform::settingKeys(AppTitle(), QStringLiteral("Modified")), before);
    EXPECT_EQ(logText(), logBefore);
}

}  // namespace
