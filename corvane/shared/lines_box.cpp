/*
 * Builds the whole dialog in its constructor: a message with its icon, a read-only box of lines,
 * and the two buttons. OK accepts the dialog, while copying leaves it open. The widgets are
 * created without a parent and become children of the dialog when the layouts are installed on it,
 * so the raw pointers need no delete.
 */
#include "corvane/shared/lines_box.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "corvane/shared/translation.h"

namespace {

// The Italian text is decoded as UTF-8, so it may hold accented letters; the key is read as
// Latin-1.
QString linesText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("frmlines"), QString::fromLatin1(key),
                           QStringLiteral("1"), QString::fromUtf8(italian));
}

}  // namespace

frmLines::frmLines(const QString& prompt, const QStringList& lines, int style, const QString& title,
                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmLines"));
    setWindowTitle(title);
    auto* icon = new QLabel;
    constexpr int kInformation = 64;
    constexpr int kWarning = 48;
    // Any style other than 64 and 48 shows the critical icon, not just 16.
    icon->setPixmap(QApplication::style()
                        ->standardIcon(style == kInformation ? QStyle::SP_MessageBoxInformation
                                       : style == kWarning   ? QStyle::SP_MessageBoxWarning
                                                             : QStyle::SP_MessageBoxCritical)
                        .pixmap(32, 32));
    lblMessage = new QLabel(prompt);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    txtLines = new QPlainTextEdit(lines.join(u'\n'));
    txtLines->setObjectName(QStringLiteral("txtLines"));
    txtLines->setReadOnly(true);
    // Read-only, a text box selects with the mouse alone: the keyboard's arrows, Ctrl+A and
    // Ctrl+C are what an operator copying a command reaches for first.
    txtLines->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Each line stays on one row, so a long command scrolls sideways instead of looking like
    // several.
    txtLines->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtLines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Measured after setFont, as the fixed font has its own metrics. Two spare rows are added to
    // at most 12: 3 lines ask for 5 rows, 40 lines for 14, and the rest scrolls.
    const int shown = std::min<int>(static_cast<int>(lines.size()), 12);
    txtLines->setMinimumHeight(txtLines->fontMetrics().lineSpacing() * (shown + 2));
    int widest = 0;
    for (const QString& line : lines) {
        widest = std::max(widest, txtLines->fontMetrics().horizontalAdvance(line));
    }
    // A longest line of 500 pixels asks for 540; one of 1200 is held to 900 and scrolls.
    txtLines->setMinimumWidth(std::min(widest + 40, 900));
    cmdCopy = new QPushButton(linesText("cmdcopy", "&Copia le righe"));
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    // Push buttons in a dialog are auto-default, so Enter on the focused copy button would press
    // it; with this off, Enter goes to OK.
    cmdCopy->setAutoDefault(false);
    cmdOk = new QPushButton(QStringLiteral("OK"));
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    connect(cmdCopy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(txtLines->toPlainText()); });
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lblMessage, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(txtLines, 1);
    layout->addLayout(buttons);
    // The lines are what the operator came for: the keyboard starts in them.
    txtLines->setFocus();
    // Tab order can only link widgets of the same window, so this comes after the layouts have
    // given them the dialog as parent.
    setTabOrder(txtLines, cmdCopy);
    setTabOrder(cmdCopy, cmdOk);
}
