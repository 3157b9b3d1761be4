/*
 * Gives the editor windows checked access to the configuration model and builds their labels,
 * buttons and button rows.
 */
#include "corvane/editors/editor_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "corvane/model/gruppi.h"
#include "corvane/shared/errors.h"

Gruppi& ConfigurationGroups(const QString& window) {
    if (!gobjGruppi) {
        throw CorvaneError(window, QStringLiteral("La configurazione non è stata caricata."));
    }
    return *gobjGruppi;
}

QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Qt makes push buttons in a dialog auto-default, so without this Enter could press whichever
    // button has the focus.
    button->setAutoDefault(false);
    return button;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    // The stretch comes first and pushes the buttons to the right.
    row->addStretch();
    for (QWidget* button : buttons) {
        row->addWidget(button);
    }
    return row;
}
