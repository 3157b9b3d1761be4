#pragma once

#include <QStringList>

class QWidget;

// The texts `window` shows in Italian although an English session would show them in English:
// a window title, label, button, group box title, tab, column header or menu item whose text
// is the Italian row of a key whose English row says something else (and is no English row of
// any key). One entry each, "<object name or class> \"<text>\"", so that a text still waiting
// for its English row, or a window that never asks for it, shows up by name.
QStringList ItalianTexts(QWidget& window);
