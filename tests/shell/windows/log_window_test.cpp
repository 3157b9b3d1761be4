/*
 * Checks the log window through what an operator sees and what the services read back. Lines enter
 * with WriteLog, appear in the window's text box and come back through shellUi().logText(), which
 * keeps CR LF where the box shows plain line feeds. ShellWindowStandIn supplies the window: while
 * it lives it holds the log, taking over the text already in `ui.log` and returning it at its end.
 * A loop that builds one on each pass therefore clears `ui.log` first. Further tests cover keys,
 * focus, closing, the caption and a saved picture.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/shared/log.h"
#include "tests/shell/windows/windows_fixture.h"
#include "tests/support/screens.h"

namespace {

// Sends the release without a press, because the window's own keys are tested on release.
// sendEvent delivers before it returns, so the result can be checked right after the call and the
// event can live on the stack.
void releaseKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

using LogWindow = ShellWindowsTest;

TEST_F(LogWindow, WrittenLinesAreShownNewestOnTopInteractivelyAndInOrderUnattended) {
    const struct {
        bool silent;
        const char* firstShown;
        const char* lastShown;
    } cases[] = {
        {false, "second", "first"},
        {true, "first", "second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.silent ? "unattended" : "interactive");
        // The window of the pass before gave its lines back to this log when it ended, and the
        // next window would start with them.
        ui.log.clear();
        ShellWindowStandIn shell;
        gblnSilentMode = c.silent;
        WriteLog(QStringLiteral("first"), true);
        WriteLog(QStringLiteral("second"), true);
        // Reset before the assertions, since a failing ASSERT leaves the test at once and the flag
        // would stay set for later ones.
        gblnSilentMode = false;
        // The text ends with a line break, which would otherwise count as a third, empty line.
        const QStringList shown = shell.log->eleLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown.front(), QString::fromLatin1(c.firstShown));
        EXPECT_EQ(shown.back(), QString::fromLatin1(c.lastShown));
        // What the services read back is the log as written, CR LF and all.
        EXPECT_EQ(shellUi().logText(), c.silent ? QStringLiteral("first\r\nsecond\r\n")
                                                : QStringLiteral("second\r\nfirst\r\n"));
    }
}

TEST_F(LogWindow, TheNewestLineStaysInViewAsLinesArrive) {
    ShellWindowStandIn shell;
    shell.window.show();
    // Far more lines than fit in the window, so the view has to follow the newest one.
    for (int line = 1; line <= 200; ++line) {
        WriteLog(QStringLiteral("line %1").arg(line), true);
    }
    QApplication::processEvents();
    EXPECT_EQ(shell.log->eleLog->cursorForPosition(QPoint(4, 4)).block().text(),
              QStringLiteral("line 200"));
}

TEST_F(LogWindow, TakesOverTheLogWrittenBeforeItAndHandsItBackWhenItEnds) {
    ui.log = QStringLiteral("start-up line\r\n");
    {
        // The window lives only in this block, and its end is what moves the text, including the
        // line written meanwhile, back to `ui.log`.
        ShellWindowStandIn shell;
        EXPECT_EQ(shell.log->eleLog->toPlainText(), QStringLiteral("start-up line\n"));
        WriteLog(QStringLiteral("window line"), true);
    }
    EXPECT_EQ(ui.log, QStringLiteral("window line\r\nstart-up line\r\n"));
}

TEST_F(LogWindow, ClearingTheLogEmptiesTheWindow) {
    ShellWindowStandIn shell;
    WriteLog(QStringLiteral("a line"));
    ASSERT_FALSE(shell.log->eleLog->toPlainText().isEmpty());
    shellUi().setLogText(QString());
    EXPECT_TRUE(shell.log->eleLog->toPlainText().isEmpty());
    EXPECT_TRUE(shellUi().logText().isEmpty());
    // The new line must stand alone: text that comes back here was hidden by the clearing, not
    // removed.
    WriteLog(QStringLiteral("after"), true);
    EXPECT_EQ(shellUi().logText(), QStringLiteral("after\r\n"));
}

TEST_F(LogWindow, DeleteAsksForTheClearCommandWhateverIsHeldOtherKeysDoNot) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int requests;
    } cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, 1},
        {Qt::Key_Delete, Qt::ShiftModifier, 1},
        {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, 1},
        {Qt::Key_Backspace, Qt::NoModifier, 0},
        {Qt::Key_D, Qt::NoModifier, 0},
    };
    // One window serves all the cases, which works because no key changes the log.
    ShellWindowStandIn shell;
    WriteLog(QStringLiteral("kept until the command says otherwise"));
    const QString before = shellUi().logText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        int requests = 0;
        const auto connection = QObject::connect(shell.log, &frmVisualizzaLog::clearRequested,
                                                 [&requests] { ++requests; });
        releaseKey(shell.log->eleLog, c.key, c.modifiers);
        // The handler refers to this pass's counter, so it has to be disconnected before the
        // counter goes out of scope; a later signal would write to a dead variable.
        QObject::disconnect(connection);
        EXPECT_EQ(requests, c.requests);
        // The question and the emptying are the command's: the key itself removes nothing.
        EXPECT_EQ(shellUi().logText(), before);
    }
}

TEST_F(LogWindow, CtrlTabMovesTheFocusToTheFirstVisibleListAndNothingElseDoes) {
    // `profiles` is hidden in all cases. With the tree hidden as well, Ctrl+Tab passes over it to
    // the folders. Shift added to Ctrl, Tab without Ctrl, or no visible list leaves the focus in
    // the log.
    const struct {
        const char* name;
        bool treeShown;
        bool foldersShown;
        Qt::KeyboardModifiers modifiers;
        const char* focused;
    } cases[] = {
        {"all shown", true, true, Qt::ControlModifier, "tree"},
        {"only folders", false, true, Qt::ControlModifier, "folders"},
        {"ctrl shift", false, true, Qt::ControlModifier | Qt::ShiftModifier, "eleLog"},
        {"tab alone", true, true, Qt::NoModifier, "eleLog"},
        {"none shown", false, false, Qt::ControlModifier, "eleLog"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns the lists and the log window as their parent, so they are deleted with it at the
        // end of the pass.
        QWidget host;
        auto* tree = new QTreeWidget(&host);
        tree->setObjectName(QStringLiteral("tree"));
        auto* folders = new QListWidget(&host);
        folders->setObjectName(QStringLiteral("folders"));
        auto* profiles = new QListWidget(&host);
        profiles->setObjectName(QStringLiteral("profiles"));
        auto* log = new frmVisualizzaLog(&host);
        auto* layout = new QVBoxLayout(&host);
        for (QWidget* child : {static_cast<QWidget*>(tree), static_cast<QWidget*>(folders),
                               static_cast<QWidget*>(profiles), static_cast<QWidget*>(log)}) {
            layout->addWidget(child);
        }
        // The order given here is the order of preference: the first visible one gets the focus.
        log->setFocusTargets({tree, folders, profiles});
        profiles->hide();
        // Set before the host is shown: a child hidden explicitly stays hidden when its parent
        // appears.
        tree->setVisible(c.treeShown);
        folders->setVisible(c.foldersShown);
        host.show();
        log->eleLog->setFocus();
        // The host's focusWidget() names the child last given the focus, even if the desktop never
        // makes the window active, so the test does not depend on that.
        ASSERT_EQ(host.focusWidget(), log->eleLog);
        // Qt moves the focus on Tab when the key is pressed, so a release alone exercises only the
        // window's own handling.
        releaseKey(log->eleLog, Qt::Key_Tab, c.modifiers);
        ASSERT_NE(host.focusWidget(), nullptr);
        EXPECT_EQ(host.focusWidget()->objectName(), QString::fromLatin1(c.focused));
    }
}

TEST_F(LogWindow, ClosingOnlyHidesTheWindowAndKeepsItsTextShownAgain) {
    ShellWindowStandIn shell;
    shell.window.show();
    WriteLog(QStringLiteral("before closing"), true);
    int closed = 0;
    QObject::connect(shell.log, &frmVisualizzaLog::closedByUser, [&closed] { ++closed; });
    // Closing must leave the object alive, as the lines below go on using it.
    shell.log->close();
    EXPECT_TRUE(shell.log->isHidden());
    EXPECT_EQ(closed, 1);
    // A hidden window still collects lines, and they must be there when it is shown again.
    WriteLog(QStringLiteral("while hidden"), true);
    shell.log->show();
    EXPECT_FALSE(shell.log->isHidden());
    EXPECT_EQ(shell.log->eleLog->toPlainText(), QStringLiteral("while hidden\nbefore closing\n"));
    EXPECT_EQ(shellUi().logText(), QStringLiteral("while hidden\r\nbefore closing\r\n"));
}

TEST_F(LogWindow, CaptionIsTheDesignOneUntilTheLanguageIsApplied) {
    ShellWindowStandIn shell;
    // The design caption starts with a space and has its words the other way round from the
    // Italian one applied below, so the two cannot be confused.
    EXPECT_EQ(shell.log->windowTitle(), QStringLiteral(" Log Operazioni"));
    const struct {
        const char* language;
        const char* caption;
    } cases[] = {{"english", "Log Operations"}, {"italian", "Operazioni log"}};
    for (const auto& c : cases) {
        gstrLanguage = QString::fromLatin1(c.language);
        shell.log->applyCaption();
        EXPECT_EQ(shell.log->windowTitle(), QString::fromLatin1(c.caption));
    }
}

TEST_F(LogWindow, PictureInEachLanguage) {
    for (const char* language : {"italian", "english"}) {
        gstrLanguage = QString::fromLatin1(language);
        // Otherwise the English picture would also show the Italian lines that the first window
        // handed back.
        ui.log.clear();
        ShellWindowStandIn shell;
        shell.log->applyCaption();
        const bool english = gstrLanguage == QStringLiteral("english");
        WriteLog(english ? QStringLiteral("Sync of Articoli started")
                         : QStringLiteral("Inizio sincronizzazione di Articoli"));
        WriteLog(english ? QStringLiteral("142 rows sent to the site")
                         : QStringLiteral("142 righe inviate al sito"));
        // Docked, the window draws its own caption above the text.
        shell.window.setCentralWidget(new QWidget(&shell.window));
        shell.window.show();
        // Passes when the picture could be saved; its content is not compared here.
        EXPECT_TRUE(saveScreen(*shell.log, QStringLiteral("frmVisualizzaLog"),
                               english ? QStringLiteral("en") : QStringLiteral("it")));
    }
}

}  // namespace
