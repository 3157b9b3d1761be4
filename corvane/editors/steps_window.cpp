/*
 * Shows a modal help window with four numbered steps and one button that closes it. The
 * constructor builds the widgets with Italian texts, then TranslateCaptions works through the
 * setters registered in CaptionTargets, and an explicit button caption is applied last.
 * ShowStepsWindow supplies such a caption and runs the window.
 */
#include "corvane/editors/steps_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "corvane/editors/form_captions.h"
#include "corvane/shared/translation.h"

frmSpecifiche::frmSpecifiche(const QString& buttonCaption, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSpecifiche"));
    setModal(true);
    setWindowTitle(QStringLiteral("Manuale"));
    lblSteps = new QLabel(
        QStringLiteral("Step da eseguire per sincronizzare una tabella locale ed una tabella "
                       "Web:"),
        this);
    lblSteps->setObjectName(QStringLiteral("lblSteps"));
    lblSteps->setWordWrap(true);
    QFont heading = lblSteps->font();
    heading.setBold(true);
    lblSteps->setFont(heading);
    const char* designTexts[4] = {"Inserire il nome della tabella web",
                                  "Selezionare il SQL Server e la fonte",
                                  "Selezionare la tabella ed i campi della tabella",
                                  "Scegliere i campi che compongono la chiave primaria"};
    // The grid and the button row start without a parent; addLayout below hands them to the main
    // layout, which then owns them.
    auto* grid = new QGridLayout;
    // The arrays count from 0 but texts and object names from 1: i = 0 gives Step1, Label1 and
    // lblStep1.
    for (int i = 0; i < 4; ++i) {
        stepNumbers[i] = new QLabel(QStringLiteral("Step%1: ").arg(i + 1), this);
        stepNumbers[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        lblStep[i] = new QLabel(QString::fromLatin1(designTexts[i]), this);
        lblStep[i]->setObjectName(QStringLiteral("lblStep%1").arg(i + 1));
        lblStep[i]->setWordWrap(true);
        grid->addWidget(stepNumbers[i], i, 0, Qt::AlignTop);
        grid->addWidget(lblStep[i], i, 1);
    }
    // Spare width goes to the texts, which wrap, and the number column stays narrow.
    grid->setColumnStretch(1, 1);
    cmdAvanti = new QPushButton(QStringLiteral("&Avanti"), this);
    cmdAvanti->setObjectName(QStringLiteral("cmdAvanti"));
    cmdAvanti->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAvanti);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSteps);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(460, 260);
    connect(cmdAvanti, &QPushButton::clicked, this, [this] { accept(); });

    // The setters use the widgets through `this`, so the widgets must exist before
    // TranslateCaptions runs.
    CaptionTargets targets;
    targets.add(QStringLiteral("frmspecifiche"), [this](const QString& t) { setWindowTitle(t); })
        .add(QStringLiteral("lblsteps"), [this](const QString& t) { lblSteps->setText(t); });
    for (int i = 0; i < 4; ++i) {
        // `i` is captured by value because the setter is kept beyond this loop, where a reference
        // to it would dangle.
        targets.add(QStringLiteral("lblstep%1").arg(i + 1),
                    [this, i](const QString& t) { lblStep[i]->setText(t); });
    }
    // The design shows no "do not show again" box: its rows change nothing.
    targets.ignore(QStringLiteral("chknonapare"))
        .add(QStringLiteral("cmdavanti"), [this](const QString& t) { cmdAvanti->setText(t); });
    TranslateCaptions(QStringLiteral("frmspecifiche"), CaptionOrder::AsStored, targets);
    // This has to follow the translation, or a stored caption for the button would overwrite it.
    // The trim serves only the test: a caption of blanks alone leaves the button as it is.
    if (!buttonCaption.trimmed().isEmpty()) {
        cmdAvanti->setText(buttonCaption);
    }
}

void ShowStepsWindow(QWidget* parent) {
    frmSpecifiche window(TranslateString(QStringLiteral("frmmain"), QStringLiteral("menu"),
                                         QStringLiteral("kChiudi"), QStringLiteral("C&hiudi")),
                         parent);
    // exec returns only when the window is closed, so the window can live on the stack; its result
    // is not needed.
    window.exec();
}
