/*
 * Checks the wait window, which comes and goes through ShowWait and HideWait, and the help window,
 * which is built directly. The first needs a living ShellWindowStandIn, whose interface owns up to
 * one wait window at a time and passes it the log lines. The rules for trimming a log line,
 * fitting the help text and cleaning a caption are plain functions, tested with tables. Two
 * further tests save a picture of each window per language.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QWindow>

#include "corvane/shared/log.h"
#include "corvane/shell/help_window.h"
#include "corvane/shell/wait_window.h"
#include "tests/shell/windows/windows_fixture.h"
#include "tests/support/screens.h"

namespace {

using WaitWindow = ShellWindowsTest;

// The language is read anew at each ShowWait: the second case gets English because HideWait has
// removed the Italian window. Both calls return false even when they succeed, so the outcome is
// read from waitWindow().
TEST_F(WaitWindow, ShowsTheWaitTextOfTheLanguageInUseAndIsUnloadedByHideWait) {
    const struct {
        const char* language;
        const char* text;
    } cases[] = {{"italian", "Attendere!"}, {"english", "Please wait!"}};
    ShellWindowStandIn shell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        gstrLanguage = QString::fromLatin1(c.language);
        EXPECT_FALSE(ShowWait());
        frmWait* wait = shell.ui.waitWindow();
        ASSERT_NE(wait, nullptr);
        EXPECT_TRUE(wait->isVisible());
        EXPECT_FALSE(wait->isModal());
        EXPECT_EQ(wait->Label1->text(), QString::fromLatin1(c.text));
        EXPECT_FALSE(HideWait());
        EXPECT_EQ(shell.ui.waitWindow(), nullptr);
    }
}

TEST_F(WaitWindow, ShowsTheNewestLineOfTheRunningOperation) {
    ShellWindowStandIn shell;
    WriteLog(QStringLiteral("an earlier operation"), true);
    ShowWait();
    frmWait* wait = shell.ui.waitWindow();
    ASSERT_NE(wait, nullptr);
    // The line logged before ShowWait must not appear, so the label starts empty. Later lines show
    // as soon as WriteLog returns, without events being processed.
    EXPECT_TRUE(wait->lblAttivita->text().isEmpty());
    WriteLog(QStringLiteral("Inizio sincronizzazione di Articoli"), true);
    EXPECT_EQ(wait->lblAttivita->text(), QStringLiteral("Inizio sincronizzazione di Articoli"));
    WriteLog(QStringLiteral("142 righe inviate"), true);
    EXPECT_EQ(wait->lblAttivita->text(), QStringLiteral("142 righe inviate"));
    HideWait();
}

TEST_F(WaitWindow, BelongsToTheMainWindowWithoutStayingOnTopOfItsMessageBoxes) {
    ShellWindowStandIn shell;
    // The main window is shown first because a widget has no window handle until its native window
    // is made; there would be no parent to compare with below.
    shell.window.show();
    ShowWait();
    frmWait* wait = shell.ui.waitWindow();
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(wait->windowHandle(), nullptr);
    EXPECT_EQ(wait->windowHandle()->transientParent(), shell.window.windowHandle());
    EXPECT_FALSE(wait->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    HideWait();
}

TEST_F(WaitWindow, UnattendedRunsShowNoWaitWindow) {
    ShellWindowStandIn shell;
    gblnSilentMode = true;
    ShowWait();
    EXPECT_EQ(shell.ui.waitWindow(), nullptr);
}

// Breaks at either end are dropped and inner ones stay: "DirSyncMain:\r\nsome files\r\n" loses its
// last two characters but keeps its two lines. A piece that is only a break becomes empty.
TEST(WaitActivity, DropsOnlyTheLineBreaksThatJoinThePieceToTheLog) {
    const struct {
        const char* written;
        const char* shown;
    } cases[] = {
        {"10:00 - newest\r\n", "10:00 - newest"},
        {"\r\n10:00 - last", "10:00 - last"},
        {"DirSyncMain:\r\nsome files\r\n", "DirSyncMain:\r\nsome files"},
        {"\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WaitActivity(QString::fromLatin1(c.written)), QString::fromLatin1(c.shown))
            << c.written;
    }
}

TEST_F(WaitWindow, PictureInEachLanguage) {
    for (const char* language : {"italian", "english"}) {
        gstrLanguage = QString::fromLatin1(language);
        const bool english = gstrLanguage == QStringLiteral("english");
        frmWait wait;
        // The text is set directly and not through the log, so the time in it is the same in each
        // picture.
        wait.setActivity(
            english ? QStringLiteral("14/12/26 10:00:01 - Sync of Articoli started")
                    : QStringLiteral("14/12/26 10:00:01 - Inizio sincronizzazione di Articoli"));
        EXPECT_TRUE(saveScreen(wait, QStringLiteral("frmWait"),
                               english ? QStringLiteral("en") : QStringLiteral("it")));
    }
}

TEST(HelpWindow, TheTextBoxLeavesTheMarginsOrKeepsADimensionThatWouldBeNegative) {
    // At 96 dots per inch 100 twips are 7 pixels and 400 twips 27.
    const struct {
        QSize outer;
        QSize current;
        QSize fitted;
    } cases[] = {
        {{600, 400}, {10, 10}, {593, 373}},
        {{7, 27}, {50, 60}, {0, 0}},
        {{600, 20}, {50, 60}, {593, 60}},
        {{5, 400}, {50, 60}, {50, 373}},
    };
    // Width and height are judged apart. For 600 by 20 the width becomes 600 - 7 = 593, while 20 -
    // 27 is negative and the current height of 60 stays. A result of exactly zero is used, as 7 by
    // 27 shows.
    for (const auto& c : cases) {
        EXPECT_EQ(HelpTextSize(c.outer, c.current, 96.0), c.fitted)
            << c.outer.width() << "x" << c.outer.height();
    }
}

// A single mark is removed wherever it stands, even at the end, while a doubled one stands for a
// real ampersand and leaves one behind.
TEST(HelpWindow, ButtonCaptionsLoseTheirAccessKeyMark) {
    const struct {
        const char* button;
        const char* caption;
    } cases[] = {
        {"&Aiuto", "Aiuto"}, {"Aiu&to", "Aiuto"}, {"Q&&A", "Q&A"}, {"Help&", "Help"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptionWithoutAccessKey(QString::fromLatin1(c.button)),
                  QString::fromLatin1(c.caption));
    }
}

// The caption is set before show() and must already be the title right after it.
TEST(HelpWindow, BearsTheCallersCaptionFromTheStartAndKeepsTheTextFitted) {
    frmHelp help;
    help.strCaption = CaptionWithoutAccessKey(QStringLiteral("&Guida"));
    help.rtbHelp->setPlainText(QStringLiteral("testo"));
    help.show();
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Guida"));
    // The screen's own resolution is used, since the margins in pixels depend on it.
    const double dpi = help.logicalDpiY();
    for (const QSize size : {QSize(500, 300), QSize(320, 480)}) {
        help.resize(size);
        EXPECT_EQ(help.rtbHelp->pos(), QPoint(0, 0));
        // The fit starts from the frame's outer size, not the client area. QSize() is invalid,
        // with both sides at -1, so a dimension wrongly kept from it could not match a real size.
        EXPECT_EQ(help.rtbHelp->size(), HelpTextSize(help.frameGeometry().size(), QSize(), dpi));
        EXPECT_TRUE(help.rtbHelp->isReadOnly());
    }
}

TEST(HelpWindow, PictureInEachLanguage) {
    const struct {
        const char* language;
        const char* button;
        const char* text;
    } cases[] = {
        {"it", "&Aiuto",
         "Scrivere la query che legge le righe da inviare al sito.\n\n"
         "Le colonne devono avere i nomi dei campi della tabella web."},
        {"en", "&Help",
         "Write the query that reads the rows to send to the site.\n\n"
         "The columns must bear the names of the web table's fields."},
    };
    for (const auto& c : cases) {
        frmHelp help;
        help.strCaption = CaptionWithoutAccessKey(QString::fromLatin1(c.button));
        help.rtbHelp->setPlainText(QString::fromUtf8(c.text));
        EXPECT_TRUE(saveScreen(help, QStringLiteral("frmHelp"), QString::fromLatin1(c.language)));
    }
}

}  // namespace
