/*
 * Drives the status bar and the message boxes through the shared calls SetStatusBar and
 * ShowMessage, then reads the result from real widgets. A ShellWindowStandIn has to exist before
 * either call, as it installs the interface they reach. Language and silent mode are globals that
 * the tests change and the fixture puts back. ShowMessage blocks until its box is closed, so the
 * answer is scheduled beforehand on a timer.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "corvane/shared/ui.h"
#include "tests/shell/windows/windows_fixture.h"

namespace {

using StatusBar = ShellWindowsTest;

// Calls `answer` with the next message box once it is shown.
void answerNextBox(const std::function<void(QMessageBox*)>& answer) {
    // The timer fires inside the event loop of the open box. If no box is visible yet, the
    // function arms itself again, so it must be called before the box is opened, and a box must
    // follow.
    QTimer::singleShot(10, [answer] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (box != nullptr && box->isVisible()) {
                answer(box);
                return;
            }
        }
        answerNextBox(answer);
    });
}

// A missing label gives a text that no test expects, so the comparison fails instead of a null
// pointer being followed.
QString statusText(const ShellWindowStandIn& shell) {
    const auto* item = shell.window.findChild<QLabel*>(QStringLiteral("kStatusTesto"));
    return item != nullptr ? item->text() : QStringLiteral("<no text item>");
}

// The steps share one bar and their order matters: code 7 keeps picture 1 left by code 2, and code
// -1 keeps picture 5 left by code 4.
TEST_F(StatusBar, EachCodeShowsItsPictureAndAnEmptyTextSaysTheProgramIsReady) {
    const struct {
        const char* language;
        const char* message;
        long code;
        int picture;
        const char* shown;
    } steps[] = {
        {"italian", "Lettura righe", 1, 3, "Lettura righe"},
        {"italian", "Errore", 2, 1, "Errore"},
        {"italian", "Invio al sito", 7, 1, "Invio al sito"},  // an unknown code keeps the picture
        {"italian", "", 0, 2, "Programma pronto"},
        {"english", "", 3, 4, "Program ready"},
        {"english", "Exploring", 4, 5, "Exploring"},
        {"english", "Still exploring", -1, 5, "Still exploring"},
    };
    ShellWindowStandIn shell;
    EXPECT_NE(shell.window.findChild<QLabel*>(QStringLiteral("kStatusImmagine")), nullptr);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.code);
        gstrLanguage = QString::fromLatin1(step.language);
        SetStatusBar(QString::fromUtf8(step.message), step.code);
        EXPECT_EQ(shell.ui.statusPicture(), step.picture);
        EXPECT_EQ(statusText(shell), QString::fromUtf8(step.shown));
    }
}

// Code 2 would show picture 1, so picture 3 and the old text prove that the second call changed
// nothing.
TEST_F(StatusBar, UnattendedRunsLeaveTheBarAlone) {
    ShellWindowStandIn shell;
    SetStatusBar(QStringLiteral("interactive"), 1);
    gblnSilentMode = true;
    SetStatusBar(QStringLiteral("unattended"), 2);
    EXPECT_EQ(statusText(shell), QStringLiteral("interactive"));
    EXPECT_EQ(shell.ui.statusPicture(), 3);
}

TEST(StatusPictures, EveryPictureOfTheStatusCodesExistsAndOthersAreEmpty) {
    for (int picture = 1; picture <= 5; ++picture) {
        EXPECT_FALSE(StatusPicture(picture).isNull()) << picture;
    }
    EXPECT_TRUE(StatusPicture(0).isNull());
    EXPECT_TRUE(StatusPicture(6).isNull());
}

// Style 0 gives the same critical icon as 16, and an empty title becomes the program's name.
TEST_F(StatusBar, MessagesAreModalBoxesWithTheStyleIconAndTheProgramTitleByDefault) {
    const struct {
        int style;
        const char* title;
        QMessageBox::Icon icon;
        const char* shownTitle;
    } cases[] = {
        {0, "", QMessageBox::Critical, "Corvane"},
        {16, "Cartelle", QMessageBox::Critical, "Cartelle"},
        {64, "", QMessageBox::Information, "Corvane"},
    };
    ShellWindowStandIn shell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        bool modal = false;
        // The box is answered the way an operator would: by pressing its OK button.
        answerNextBox([&](QMessageBox* box) {
            // Everything is copied before the click, because the click closes the box and lets
            // ShowMessage return.
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            modal = box->isModal();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_FALSE(ShowMessage(QStringLiteral("Testo del messaggio"), c.style,
                                 QString::fromLatin1(c.title)));
        EXPECT_TRUE(modal);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(title, QString::fromLatin1(c.shownTitle));
        EXPECT_EQ(text, QStringLiteral("Testo del messaggio"));
    }
}

}  // namespace
