/*
 * Builds a real main window over a temporary home with two profiles, reads its menu back, then
 * triggers an entry and checks what reached the destination table. SetUp prepares databases, field
 * maps, the global Gruppi and the transfer jobs; the test itself creates the window afterwards, so
 * the window finds them in place. Control then goes from the triggered action through the
 * installed job to the destination connection, and the refilled menu is read last.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "corvane/model/gruppi.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/main_window.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/transfer_job.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_ui.h"
#include "tests/transfer/profile_fixture.h"

// The main window's normal-sync menu lists the profiles and runs the one chosen.
namespace {

class TransferMenu : public testing::Test {
  protected:
    void SetUp() override {
        // These flags and the language are process-wide globals, so they are set here rather than
        // taken from whatever ran before.
        gblnSilentMode = false;
        gblnSyncIdle = true;
        gblnMailOnSyncError = false;
        gstrLanguage = QStringLiteral("italian");
        const QString source = NewJetFile(QStringLiteral("menu_source.db"));
        const QString destination = NewJetFile(QStringLiteral("menu_destination.db"));
        ASSERT_TRUE(source_.Open(source));
        ASSERT_TRUE(destination_.Open(destination));
        ASSERT_TRUE(source_.Execute(QStringLiteral(
            "CREATE TABLE articoli (codice integer PRIMARY KEY, nome varchar(50))")));
        ASSERT_TRUE(
            source_.Execute(QStringLiteral("INSERT INTO articoli VALUES (1, 'Caffè'), (2, 'Tè')")));
        ASSERT_TRUE(destination_.Execute(QStringLiteral(
            "CREATE TABLE prodotti (cod integer PRIMARY KEY, descrizione varchar(50))")));
        home_.addConnection(1, source, QStringLiteral("["), QStringLiteral("]"));
        home_.addConnection(2, destination, QStringLiteral("["), QStringLiteral("]"));
        home_.addField(7, QStringLiteral("articoli"), QStringLiteral("codice"),
                       QStringLiteral("prodotti"), QStringLiteral("cod"), true);
        home_.addField(7, QStringLiteral("articoli"), QStringLiteral("nome"),
                       QStringLiteral("prodotti"), QStringLiteral("descrizione"), false);
        home_.addProfile(7, QStringLiteral("Listino"), 0, 0);
        // Profile 9 gets no fields at all, yet the test expects it in the menu: listing does not
        // depend on a mapping.
        home_.addProfile(9, QStringLiteral("Vuoto"), 0, 0);
        gobjGruppi = std::make_unique<Gruppi>();
        InstallTransferJobs();
    }
    // The window goes before gobjGruppi, the reverse of the order in which they were made.
    void TearDown() override {
        window_.reset();
        gobjGruppi.reset();
        source_.Close();
        destination_.Close();
    }

    QMenu* menu() { return window_->findChild<QMenu*>(QStringLiteral("kNSync")); }

    RecordingUi ui_;
    ScopedShellUi scopedUi_{ui_};
    ProfileHome home_{QStringLiteral("transfer_menu")};
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(TransferMenu, EachProfileHasItsItemAndTheChosenOneRuns) {
    window_ = std::make_unique<MainWindow>();
    ASSERT_NE(menu(), nullptr);
    QStringList items;
    for (QAction* action : menu()->actions()) {
        items << action->objectName() + u'=' + action->text();
    }
    // The object name is kNSync plus the profile id and the text is its name, so profile 7 gives
    // "kNSync7=Listino".
    EXPECT_EQ(items, (QStringList{"kNSync7=Listino", "kNSync9=Vuoto"}));

    // The rows are read straight after, so the run must be complete when trigger() returns.
    menu()->findChild<QAction*>(QStringLiteral("kNSync7"))->trigger();
    EXPECT_EQ(
        Lines(destination_, QStringLiteral("SELECT cod, descrizione FROM prodotti ORDER BY 1")),
        (QStringList{"1|Caffè", "2|Tè"}));
    // Filled again, with the run's time in the caption.
    QAction* again = menu()->findChild<QAction*>(QStringLiteral("kNSync7"));
    ASSERT_NE(again, nullptr);
    // The time between the parentheses varies, so only the fixed start and end are compared.
    EXPECT_TRUE(again->text().startsWith(QStringLiteral("Listino ( ")) &&
                again->text().endsWith(QStringLiteral(" )")))
        << again->text().toStdString();
}

}  // namespace
