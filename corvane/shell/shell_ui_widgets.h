#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <memory>

#include "corvane/shared/ui.h"

class QLabel;
class QStatusBar;
class QWidget;
class frmVisualizzaLog;
class frmWait;

// The shared services' way to the operator in the interactive program: the log goes to the
// log window, the status texts and pictures to the main window's status bar, the wait
// window is shown and unloaded, message boxes are Qt's, in front of the main window.
//
// Installs itself for its lifetime (the main window owns it): the log written before it
// existed (start-up) moves into the log window, and what the log window holds goes back to
// the interface it replaced when it ends, so a log saved after the window is gone is whole.
class ShellUiWidgets final : public ShellUi {
  public:
    // `log` and `statusBar` must outlive this object; `owner` (the main window) is the
    // parent of the message boxes, and the wait window stands in front of it.
    ShellUiWidgets(frmVisualizzaLog& log, QStatusBar& statusBar, QWidget* owner);
    ~ShellUiWidgets() override;
    ShellUiWidgets(const ShellUiWidgets&) = delete;
    ShellUiWidgets& operator=(const ShellUiWidgets&) = delete;

    QString logText() const override;
    void setLogText(const QString& text) override;
    void prependLogText(const QString& text) override;
    void appendLogText(const QString& text) override;
    void setStatusPicture(int picture) override;
    void setStatusText(const QString& text) override;
    void showMessage(const QString& prompt, int style, const QString& title) override;
    void showMessageWithLines(const QString& prompt, const QStringList& lines, int style,
                              const QString& title) override;
    void showWait() override;
    void hideWait() override;
    void processEvents() override;

    // The picture the status bar shows (0 before the first).
    int statusPicture() const { return picture_; }
    // The wait window while it is shown, else nullptr.
    frmWait* waitWindow() const { return wait_.get(); }

  private:
    frmVisualizzaLog& log_;
    QPointer<QWidget> owner_;
    QLabel* pictureItem_ = nullptr;
    QLabel* textItem_ = nullptr;
    int picture_ = 0;
    std::unique_ptr<frmWait> wait_;
    ShellUi* previous_ = nullptr;
};

// The picture of the status bar's picture item: 1 a failure, 2 ready, 3 working through
// rows, 4 talking to the site, 5 exploring folders. A null icon for any other number.
QIcon StatusPicture(int picture);
