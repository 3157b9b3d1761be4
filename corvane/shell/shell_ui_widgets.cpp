/*
 * Carries log lines, status, messages and the wait window to the interactive program's widgets.
 * The constructor takes over the log so far and installs the object as the interface shellUi()
 * hands out; the destructor puts the earlier interface back and returns the log to it. In between,
 * log lines that are added also update the wait window's activity while one exists.
 */
#include "corvane/shell/shell_ui_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>

#include "corvane/shared/lines_box.h"
#include "corvane/shell/log_window.h"
#include "corvane/shell/wait_window.h"

namespace {

constexpr int kStatusPictureSize = 16;
constexpr int kInformationStyle = 64;

}  // namespace

QIcon StatusPicture(int picture) {
    QStyle* style = QApplication::style();
    switch (picture) {
        case 1:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case 2:
            return style->standardIcon(QStyle::SP_DialogApplyButton);
        case 3:
            return style->standardIcon(QStyle::SP_BrowserReload);
        case 4:
            return style->standardIcon(QStyle::SP_DriveNetIcon);
        case 5:
            return style->standardIcon(QStyle::SP_DirOpenIcon);
        default:
            return {};
    }
}

ShellUiWidgets::ShellUiWidgets(frmVisualizzaLog& log, QStatusBar& statusBar, QWidget* owner)
    : log_(log), owner_(owner) {
    pictureItem_ = new QLabel(&statusBar);
    pictureItem_->setObjectName(QStringLiteral("kStatusImmagine"));
    pictureItem_->setFixedSize(kStatusPictureSize + 4, kStatusPictureSize + 4);
    textItem_ = new QLabel(&statusBar);
    textItem_->setObjectName(QStringLiteral("kStatusTesto"));
    // Plain text, so a status that contains markup characters is shown as written.
    textItem_->setTextFormat(Qt::PlainText);
    statusBar.addWidget(pictureItem_);
    statusBar.addWidget(textItem_, 1);

    // The log is read before installing, because afterwards shellUi() would answer with this
    // object and the earlier interface's text would be missed.
    log_.setText(shellUi().logText());
    previous_ = installShellUi(this);
}

ShellUiWidgets::~ShellUiWidgets() {
    // The earlier interface goes back first, so that the log text lands in it and not in this
    // object.
    installShellUi(previous_);
    shellUi().setLogText(log_.text());
}

QString ShellUiWidgets::logText() const {
    return log_.text();
}

void ShellUiWidgets::setLogText(const QString& text) {
    log_.setText(text);
}

void ShellUiWidgets::prependLogText(const QString& text) {
    log_.prependText(text);
    if (wait_ != nullptr) {
        wait_->setActivity(WaitActivity(text));
    }
}

void ShellUiWidgets::appendLogText(const QString& text) {
    log_.appendText(text);
    if (wait_ != nullptr) {
        wait_->setActivity(WaitActivity(text));
    }
}

void ShellUiWidgets::setStatusPicture(int picture) {
    picture_ = picture;
    // An unknown number gives a null icon, so the picture item goes blank.
    pictureItem_->setPixmap(StatusPicture(picture).pixmap(kStatusPictureSize));
}

void ShellUiWidgets::setStatusText(const QString& text) {
    textItem_->setText(text);
}

void ShellUiWidgets::showMessage(const QString& prompt, int style, const QString& title) {
    // Any style but 64 is shown as an error box; the call returns once the box is closed.
    QMessageBox box(style == kInformationStyle ? QMessageBox::Information : QMessageBox::Critical,
                    title, prompt, QMessageBox::Ok, owner_);
    box.exec();
}

void ShellUiWidgets::showMessageWithLines(const QString& prompt, const QStringList& lines,
                                          int style, const QString& title) {
    frmLines box(prompt, lines, style, title, owner_);
    box.exec();
}

void ShellUiWidgets::showWait() {
    if (wait_ == nullptr) {
        // A window of its own (not a child of the main window), so that this object alone
        // decides when it is unloaded. It belongs to the main window as its transient: in
        // front of it, but behind a message box the operation shows meanwhile.
        wait_ = std::make_unique<frmWait>();
        // The size must be settled before centring uses the rectangle: a main window centred on x
        // = 500 and a wait window 201 wide, with its own centre at 100, give x = 400.
        wait_->adjustSize();
        if (owner_ != nullptr) {
            QWidget* mainWindow = owner_->window();
            const QRect area = mainWindow->frameGeometry();
            wait_->move(area.center() - wait_->rect().center());
            // winId makes Qt create the native window; until then windowHandle() is null and no
            // transient parent could be set.
            wait_->winId();
            if (wait_->windowHandle() != nullptr && mainWindow->windowHandle() != nullptr) {
                wait_->windowHandle()->setTransientParent(mainWindow->windowHandle());
            }
        }
    }
    wait_->show();
    wait_->raise();
}

void ShellUiWidgets::hideWait() {
    // Destroys the window, so the next showWait builds and centres a new one.
    wait_.reset();
}

void ShellUiWidgets::processEvents() {
    // Repaint only: a click must not start a second command in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
