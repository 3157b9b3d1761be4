/*
 * Shows the operations log in a dock window and keeps its exact text beside the text box. Each
 * change goes to text_ and to the box's document together, so a new way of changing the log must
 * update both. Keys pressed in the box arrive through the event filter, which moves the focus or
 * emits a signal; the window itself never clears the log on a key.
 */
#include "corvane/shell/log_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "corvane/shared/translation.h"
#include "corvane/shell/focus_cycle.h"

frmVisualizzaLog::frmVisualizzaLog(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("frmVisualizzaLog"));
    setWindowTitle(QString::fromUtf16(kLogWindowDesignCaption));
    eleLog = new QPlainTextEdit(this);
    eleLog->setObjectName(QStringLiteral("eleLog"));
    // The log is written by the program only; the operator reads, selects and copies it.
    eleLog->setReadOnly(true);
    eleLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    eleLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The box has the keyboard focus, not the dock, so its keys are seen here only through a
    // filter.
    eleLog->installEventFilter(this);
    // The text box fills the window.
    setWidget(eleLog);
}

void frmVisualizzaLog::setText(const QString& text) {
    text_ = text;
    eleLog->setPlainText(text);
}

void frmVisualizzaLog::prependText(const QString& text) {
    text_.prepend(text);
    // A separate cursor on the document inserts just the new text, without rebuilding the rest,
    // and works although the box is read-only, which stops only the operator's input.
    QTextCursor cursor(eleLog->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text);
}

void frmVisualizzaLog::appendText(const QString& text) {
    text_.append(text);
    QTextCursor cursor(eleLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

void frmVisualizzaLog::applyCaption() {
    setWindowTitle(TranslateString(QStringLiteral("frmmain"), QStringLiteral("other"),
                                   QStringLiteral("frmvisualizzalog"),
                                   QString::fromUtf16(kLogWindowDesignCaption)));
}

void frmVisualizzaLog::setFocusTargets(const QList<QWidget*>& targets) {
    focusTargets_.clear();
    // The list holds guarded pointers, so a target destroyed later reads as null instead of
    // dangling.
    for (QWidget* target : targets) {
        focusTargets_.append(target);
    }
}

void frmVisualizzaLog::moveFocusOn() {
    FocusFirstVisible(focusTargets_);
}

bool frmVisualizzaLog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eleLog && event->type() == QEvent::KeyRelease) {
        if (IsCtrlTab(event)) {
            moveFocusOn();
            return true;
        }
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            emit clearRequested();
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void frmVisualizzaLog::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
    // Closing never loses the log: the window is only hidden, ready to be shown again.
    event->ignore();
    hide();
    emit closedByUser();
}
