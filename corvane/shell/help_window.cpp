/*
 * Shows a help text in a modal dialog whose text box follows the window's size. ShowHelp fills in
 * the text and caption before exec; showing and each resize then go through fitHelpText, which
 * sizes the box from the outer frame and sets the title.
 */
#include "corvane/shell/help_window.h"

#include <QPlainTextEdit>
#include <QResizeEvent>

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr int kWidthAllowanceTwips = 100;
constexpr int kHeightAllowanceTwips = 400;

int twipsToPixels(int twips, double dotsPerInch) {
    return qRound(twips * dotsPerInch / kTwipsPerInch);
}

}  // namespace

QSize HelpTextSize(QSize outer, QSize current, double dotsPerInch) {
    // At 96 dots per inch 100 twips round to 7 pixels and 400 to 27, so an outer size of 560 by
    // 420 gives a box of 553 by 393.
    const int width = outer.width() - twipsToPixels(kWidthAllowanceTwips, dotsPerInch);
    const int height = outer.height() - twipsToPixels(kHeightAllowanceTwips, dotsPerInch);
    return {width < 0 ? current.width() : width, height < 0 ? current.height() : height};
}

QString CaptionWithoutAccessKey(const QString& buttonCaption) {
    QString caption;
    caption.reserve(buttonCaption.size());
    for (qsizetype i = 0; i < buttonCaption.size(); ++i) {
        if (buttonCaption.at(i) == u'&') {
            // "&Help && tips" becomes "Help & tips"; a single "&" is dropped, also at the very
            // end.
            if (i + 1 < buttonCaption.size() && buttonCaption.at(i + 1) == u'&') {
                caption.append(u'&');
                ++i;
            }
            continue;
        }
        caption.append(buttonCaption.at(i));
    }
    return caption;
}

frmHelp::frmHelp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmHelp"));
    rtbHelp = new QPlainTextEdit(this);
    rtbHelp->setObjectName(QStringLiteral("rtbHelp"));
    rtbHelp->move(0, 0);
    resize(560, 420);
}

void frmHelp::fitHelpText() {
    rtbHelp->move(0, 0);
    rtbHelp->resize(HelpTextSize(frameGeometry().size(), rtbHelp->size(), logicalDpiY()));
    // The help text is there to be read: the operator cannot change it by mistake.
    rtbHelp->setReadOnly(true);
    rtbHelp->viewport()->update();
    setWindowTitle(strCaption);
}

void frmHelp::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitHelpText();
}

void frmHelp::showEvent(QShowEvent* event) {
    fitHelpText();
    QDialog::showEvent(event);
}

void ShowHelp(QWidget* parent, const QString& text, const QString& buttonCaption) {
    frmHelp help(parent);
    help.rtbHelp->setPlainText(text);
    // Set before exec, because showing the window copies strCaption into its title.
    help.strCaption = CaptionWithoutAccessKey(buttonCaption);
    help.exec();
}
