#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStackedWidget>
#include <QTableWidget>

#include "tests/support/controls.h"

// Drives the profile wizard's lists and relation grid as the operator does.

// The page the wizard shows.
inline QString WizardPage(QWidget& wizard) {
    return control<QStackedWidget>(wizard, "fmPages").currentWidget()->objectName();
}

// Chooses the entry `text` (letter case ignored) of the list.
inline void Choose(QWidget& wizard, const char* list, const QString& text) {
    auto& combo = control<QComboBox>(wizard, list);
    const int index = combo.findText(text, Qt::MatchFixedString);
    ASSERT_GE(index, 0) << list << ": " << text.toStdString();
    combo.setCurrentIndex(index);
}

// The row of the relation grid for that destination field.
inline int RelationRow(QWidget& wizard, const char* destination) {
    auto& grid = control<QTableWidget>(wizard, "tdbgRel");
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (grid.item(row, 0)->text() == QLatin1String(destination)) {
            return row;
        }
    }
    ADD_FAILURE() << "no relation row " << destination;
    return 0;
}

// The source-field cell of a relation row.
inline QComboBox& SourceCell(QWidget& wizard, int row) {
    return *qobject_cast<QComboBox*>(control<QTableWidget>(wizard, "tdbgRel").cellWidget(row, 3));
}

// Feeds the destination field from that source field.
inline void Pair(QWidget& wizard, const char* destination, const char* source) {
    QComboBox& cell = SourceCell(wizard, RelationRow(wizard, destination));
    cell.setCurrentIndex(cell.findText(QString::fromLatin1(source)));
}

// Ticks or clears the transformation flag of the destination field's row.
inline void SetTransformationFlag(QWidget& wizard, const char* destination, bool on) {
    control<QTableWidget>(wizard, "tdbgRel")
        .item(RelationRow(wizard, destination), 1)
        ->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// From the start page to the destination page with its table chosen.
inline void DriveToDestination(QWidget& wizard, const QString& name, int type,
                               const QString& source, const QString& sourceTable,
                               const QString& destination, const QString& destinationTable) {
    control<QLineEdit>(wizard, "txtProfile").setText(name);
    control<QComboBox>(wizard, "cboType").setCurrentIndex(type);
    click(wizard, "cmdAvanti1");
    Choose(wizard, "cboConns", source);
    Choose(wizard, "cboSource1", sourceTable);
    click(wizard, "cmdAvanti2");
    Choose(wizard, "cboConnD", destination);
    Choose(wizard, "cboDest1", destinationTable);
}
