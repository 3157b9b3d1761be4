#include "corvane/scheduler/typed_date_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <algorithm>

namespace {

bool isSeparator(QChar c) {
    return c == u'/' || c == u'.' || c == u'-';
}

bool isDigit(const QString& text) {
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

}  // namespace

QDate typedDate(const QString& typed, const QDate& base) {
    static const QRegularExpression form(
        QStringLiteral(R"(^([0-9]{1,2})(?:[/.-]([0-9]{1,2})?(?:[/.-]([0-9]{2}|[0-9]{4})?)?)?$)"));
    const auto match = form.match(typed);
    if (!match.hasMatch() || !base.isValid()) {
        return {};
    }
    const auto part = [&](int index, int otherwise) {
        return match.hasCaptured(index) ? match.captured(index).toInt() : otherwise;
    };
    int year = part(3, base.year());
    if (match.hasCaptured(3) && match.capturedLength(3) == 2) {
        year += 2000;
    }
    return QDate(year, part(2, base.month()), part(1, base.day()));
}

TypedDateEdit::TypedDateEdit(QWidget* parent) : QDateEdit(parent) {}

bool TypedDateEdit::startsAtTheBeginning() const {
    const QLineEdit* edit = lineEdit();
    if (edit->text().isEmpty()) {
        return true;
    }
    return edit->hasSelectedText() ? edit->selectionStart() == 0 : edit->cursorPosition() == 0;
}

void TypedDateEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool plain =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::NoModifier;
    const bool digit = isDigit(text);
    const bool separator = text.size() == 1 && isSeparator(text[0]);
    if (plain && !typing_ && digit && startsAtTheBeginning()) {
        typing_ = true;
        typed_.clear();
        before_ = date();
    }
    if (typing_ && plain && (digit || separator) && typed_.size() < 10) {
        typed_ += text;
        showTyped();
        return;
    }
    if (typing_ && plain && event->key() == Qt::Key_Backspace) {
        typed_.chop(1);
        showTyped();
        return;
    }
    if (typing_) {
        endTyping();
    }
    QDateEdit::keyPressEvent(event);
}

// A click (the calendar's button among others) or the wheel acts on the date typed so far.
void TypedDateEdit::mousePressEvent(QMouseEvent* event) {
    if (typing_) {
        endTyping();
    }
    QDateEdit::mousePressEvent(event);
}

void TypedDateEdit::wheelEvent(QWheelEvent* event) {
    if (typing_) {
        endTyping();
    }
    QDateEdit::wheelEvent(event);
}

// Tab after a typed date leaves the box, as it leaves a text box; otherwise it moves from
// part to part as in Qt's box.
bool TypedDateEdit::focusNextPrevChild(bool next) {
    if (!typing_) {
        return QDateEdit::focusNextPrevChild(next);
    }
    endTyping();
    return QWidget::focusNextPrevChild(next);
}

void TypedDateEdit::focusOutEvent(QFocusEvent* event) {
    if (typing_) {
        endTyping();
    }
    QDateEdit::focusOutEvent(event);
}

// The box's date follows what is typed so far; the box shows the keys as typed.
void TypedDateEdit::showTyped() {
    const QDate typed = typedDate(typed_, before_);
    setDate(typed.isValid() ? typed : before_);
    // Qt's box would read the text shown as a date of its own (31/02 as 29/02).
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(typed_);
    lineEdit()->setCursorPosition(static_cast<int>(typed_.size()));
}

// The date typed, shown as the box shows dates; a text that is no date leaves the date the
// box had before.
void TypedDateEdit::endTyping() {
    typing_ = false;
    const QDate typed = typedDate(typed_, before_);
    setDate(typed.isValid() ? typed : before_);
    lineEdit()->setText(textFromDateTime(dateTime()));
    // The keys that follow act on the part the typing ended in.
    const qsizetype parts = std::count_if(typed_.begin(), typed_.end(), isSeparator);
    setCurrentSection(parts == 0   ? QDateTimeEdit::DaySection
                      : parts == 1 ? QDateTimeEdit::MonthSection
                                   : QDateTimeEdit::YearSection);
}
