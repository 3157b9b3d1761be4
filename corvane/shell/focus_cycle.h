#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Ctrl+Tab between the main window's docked windows: the focus goes to the first of a list
// of controls that is shown. None shown: it stays where it is.

// Gives the focus to the first visible target. False when none is visible.
bool FocusFirstVisible(const QList<QPointer<QWidget>>& targets);

// Watches a control (its parent): Ctrl alone held while Tab is released moves the focus on
// to the first visible target.
class CtrlTabFocus final : public QObject {
  public:
    explicit CtrlTabFocus(QWidget& watched);
    void setTargets(const QList<QWidget*>& targets);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QList<QPointer<QWidget>> targets_;
};

// Whether a key event is Tab with Ctrl alone held (the keypad flag aside).
bool IsCtrlTab(const QEvent* event);
