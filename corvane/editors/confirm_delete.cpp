/*
 * Asks whether web tables go along with a deletion and leaves the answer in the global
 * gblnDeleteWebTable. The dialog's own result carries nothing: both buttons accept, and what tells
 * them apart is the flag they set. ConfirmWebTableDelete therefore clears the flag before the
 * window or a test's answer can set it.
 */
#include "corvane/editors/confirm_delete.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "corvane/editors/editor_shell.h"
#include "corvane/editors/form_captions.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/translation.h"

namespace {

// Held in a function-local static and returned by reference, so the same call reads the answer and
// replaces it.
std::function<bool()>& answerForTesting() {
    static std::function<bool()> answer;
    return answer;
}

}  // namespace

frmConfirmDel::frmConfirmDel(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfirmDel"));
    setModal(true);
    setWindowTitle(QStringLiteral("Conferma"));
    lblMesaj = new QLabel(QStringLiteral("Do you want to delete WEB table"), this);
    lblMesaj->setObjectName(QStringLiteral("lblMesaj"));
    lblMesaj->setWordWrap(true);
    cmdDelete = new QPushButton(QStringLiteral("&Delete WEB table"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdnotDelete = new QPushButton(QStringLiteral("Do &not delete WEB table"), this);
    cmdnotDelete->setObjectName(QStringLiteral("cmdnotDelete"));
    cmdnotDelete->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdnotDelete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMesaj);
    layout->addLayout(buttons);

    // A No to the second question closes the window as well and keeps the tables; it does not lead
    // back to the first.
    connect(cmdDelete, &QPushButton::clicked, this, [this] {
        // Dropping web tables cannot be undone: a second question, and only Yes drops.
        gblnDeleteWebTable =
            AskYesNo(TranslateString(QStringLiteral("frmcartella"), QStringLiteral("vars"),
                                     QStringLiteral("strmsg3"), QStringLiteral("Sieti sicuri?")),
                     kQuestionNoByDefault);
        accept();
    });
    connect(cmdnotDelete, &QPushButton::clicked, this, [this] {
        gblnDeleteWebTable = false;
        accept();
    });
    translateCaptions();
}

// cmdannulla has no button here, so its key is listed as ignored.
void frmConfirmDel::translateCaptions() {
    CaptionTargets targets;
    targets.add(QStringLiteral("frmconfirmdel"), [this](const QString& t) { setWindowTitle(t); })
        .add(QStringLiteral("lblmesaj"), [this](const QString& t) { lblMesaj->setText(t); })
        .add(QStringLiteral("cmddelete"), [this](const QString& t) { cmdDelete->setText(t); })
        .add(QStringLiteral("cmdnotdelete"), [this](const QString& t) { cmdnotDelete->setText(t); })
        .ignore(QStringLiteral("cmdannulla"));
    TranslateCaptions(QStringLiteral("frmconfirmdel"), CaptionOrder::ByObjectKey, targets);
}

// The close box and Escape run neither click handler, so the False set first stands as their
// answer.
bool ConfirmWebTableDelete(QWidget* parent) {
    gblnDeleteWebTable = false;
    if (answerForTesting()) {
        gblnDeleteWebTable = answerForTesting()();
        return gblnDeleteWebTable;
    }
    frmConfirmDel window(parent);
    window.exec();
    return gblnDeleteWebTable;
}

// Stays in force across calls, so a test has to set an empty function when it ends.
void SetWebTableDeleteAnswerForTesting(std::function<bool()> answer) {
    answerForTesting() = std::move(answer);
}
