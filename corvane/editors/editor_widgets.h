#pragma once

#include <QString>
#include <initializer_list>

class Gruppi;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// Small pieces the editor windows share.

// The configuration model's groups; throws CorvaneError (source `window`) when no
// configuration is loaded.
Gruppi& ConfigurationGroups(const QString& window);

// A label or button under the control's own name (tests and readers find it by that name).
// Buttons do not take Enter unless the window makes one its default.
QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text);
QPushButton* NamedButton(QWidget* parent, const QString& name, const QString& text);

// The row of a window's buttons, at its right.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons);
