/*
 * Builds a window with a bold wait text above a changing activity line, and cuts log text down to
 * what that line should show. setActivity itself trims nothing.
 */
#include "corvane/shell/wait_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

QString WaitText() {
    return TranslateString(QStringLiteral("frmwait"), QStringLiteral("label1"), QStringLiteral("1"),
                           QStringLiteral("Attendere!"));
}

// Trims only the ends; inner breaks and blanks stay. For "\r\nTable A\r\n" begin stops at 2 and
// end at 9, which leaves the 7 characters "Table A". A text of breaks alone gives "".
QString WaitActivity(const QString& writtenToLog) {
    qsizetype begin = 0;
    qsizetype end = writtenToLog.size();
    auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    while (begin < end && isBreak(writtenToLog.at(begin))) {
        ++begin;
    }
    while (end > begin && isBreak(writtenToLog.at(end - 1))) {
        --end;
    }
    return writtenToLog.mid(begin, end - begin);
}

frmWait::frmWait(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("frmWait"));
    setWindowTitle(AppTitle());
    Label1 = new QLabel(QStringLiteral("Per favore, attesa!"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont font = Label1->font();
    font.setBold(true);
    // The point size is -1 for a font sized in pixels, which then keeps its size; 10 points become
    // 14.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 1.4);
    }
    Label1->setFont(font);
    lblAttivita = new QLabel(this);
    lblAttivita->setObjectName(QStringLiteral("lblAttivita"));
    lblAttivita->setAlignment(Qt::AlignCenter);
    lblAttivita->setWordWrap(true);
    // Log text may contain "<" or "&", which must not be read as markup.
    lblAttivita->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lblAttivita);
    setMinimumWidth(360);
    // Loading the window puts the wait text of the current language in place.
    Label1->setText(WaitText());
}

void frmWait::setActivity(const QString& text) {
    lblAttivita->setText(text);
}
