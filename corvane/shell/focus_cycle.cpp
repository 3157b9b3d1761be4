/*
 * Hands the keyboard focus to the first visible widget of a list when Ctrl+Tab is released on the
 * watched control, whose child the filter is; a target deleted meanwhile reads as null and is
 * skipped.
 */
#include "corvane/shell/focus_cycle.h"

#include <QKeyEvent>

bool FocusFirstVisible(const QList<QPointer<QWidget>>& targets) {
    for (const QPointer<QWidget>& target : targets) {
        if (target != nullptr && target->isVisible()) {
            target->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

bool IsCtrlTab(const QEvent* event) {
    // The cast is unchecked, so callers pass key events only; eventFilter tests the type first.
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Tab &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

CtrlTabFocus::CtrlTabFocus(QWidget& watched) : QObject(&watched) {
    watched.installEventFilter(this);
}

void CtrlTabFocus::setTargets(const QList<QWidget*>& targets) {
    targets_.clear();
    for (QWidget* target : targets) {
        targets_.append(target);
    }
}

bool CtrlTabFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::KeyRelease && IsCtrlTab(event)) {
        FocusFirstVisible(targets_);
        // The release is consumed even when no target was visible.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
