/*
 * Places the controls of the script pane and lets the operator resize its columns by dragging two
 * bars. The layout lives in geometry_ in twips and becomes pixels only when set on a widget. Mouse
 * events come in through layoutEvent: moving over a bar shows the sizing pointer and, with the
 * left button held, shifts the bar, while releasing it settles the geometry and places all the
 * controls again.
 */
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "corvane/transfer_ui/script_editor.h"

namespace {

QRect inPixels(const QRect& twips) {
    return {twips.left() / kTwipsPerPixel, twips.top() / kTwipsPerPixel,
            twips.width() / kTwipsPerPixel, twips.height() / kTwipsPerPixel};
}

// The colour goes under Window because that is the background role the bars are given when built.
void paintBar(QFrame* bar, QPalette::ColorRole role) {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(role));
    bar->setPalette(palette);
}

}  // namespace

void ScriptEditorWindow::applyPaneGeometry() {
    const ScriptPaneGeometry& pane = geometry_;
    lblExisting_->setGeometry(inPixels(pane.treeHeading));
    tvwScripts_->setGeometry(inPixels(pane.tree));
    fmleft_->setGeometry(inPixels(pane.leftBar));
    fmTools_->setGeometry(inPixels(pane.tools));
    rtbScript_->setGeometry(inPixels(pane.script));
    cmdCheck_->setGeometry(inPixels(pane.check));
    fmRight_->setGeometry(inPixels(pane.rightBar));
    label11_->setGeometry(inPixels(pane.functionsHeading));
    lvwFunctions_->setGeometry(inPixels(pane.functions));
    label12_->setGeometry(inPixels(pane.destHeading));
    lvwDestTransf_->setGeometry(inPixels(pane.destFields));
    label13_->setGeometry(inPixels(pane.sourceHeading));
    lvwSourceTransf_->setGeometry(inPixels(pane.sourceFields));
}

// Qt stacks override cursors, so each one set needs one restore. The early return keeps repeated
// mouse moves from piling them up.
void ScriptEditorWindow::setSizingPointer(bool sizing) {
    // The pointer is the application's: it must not outlive this window.
    if (sizing == sizingPointer_) {
        return;
    }
    sizingPointer_ = sizing;
    if (sizing) {
        QApplication::setOverrideCursor(Qt::SizeHorCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void ScriptEditorWindow::barMoved(QFrame* bar, int x, Qt::MouseButtons buttons) {
    setSizingPointer(true);
    // An exact comparison: holding a second button along with the left one stops the drag.
    if (buttons != Qt::LeftButton) {
        return;
    }
    bar->raise();
    paintBar(bar, QPalette::Shadow);
    // x counts from the bar's own edge, so the bar's position is added to get a place in the pane.
    if (bar == fmleft_) {
        DragLeftBar(geometry_, geometry_.leftBar.left() + x * kTwipsPerPixel);
    } else {
        DragRightBar(geometry_, geometry_.rightBar.left() + x * kTwipsPerPixel,
                     frameGeometry().width() * kTwipsPerPixel);
    }
    // Only the bar follows the mouse; its neighbours are placed by barReleased.
    bar->setGeometry(inPixels(bar == fmleft_ ? geometry_.leftBar : geometry_.rightBar));
}

void ScriptEditorWindow::barReleased(QFrame* bar) {
    if (bar == fmleft_) {
        ReleaseLeftBar(geometry_);
    } else {
        ReleaseRightBar(geometry_);
    }
    paintBar(bar, QPalette::Button);
    applyPaneGeometry();
}

bool ScriptEditorWindow::layoutEvent(QObject* watched, QEvent* event) {
    const bool bar = watched == fmleft_ || watched == fmRight_;
    if (event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (bar) {
            barMoved(static_cast<QFrame*>(watched), static_cast<int>(mouse->position().x()),
                     mouse->buttons());
            return true;
        }
        setSizingPointer(false);
        return false;
    }
    if (bar && event->type() == QEvent::MouseButtonRelease) {
        barReleased(static_cast<QFrame*>(watched));
        return true;
    }
    return false;
}
