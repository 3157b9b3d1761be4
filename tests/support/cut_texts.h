#pragma once

#include <QStringList>

class QWidget;

// The texts of `window` that do not show whole as the window is drawn now: a label, button,
// check box or radio button narrower (or, wrapped, lower) than its text needs, or reaching
// past the window's edge; a group box narrower than its title; a tab narrower than its
// text; a horizontal header section narrower than its column's name; a tree item its column
// cannot hold; two controls of one parent that overlap (one hides part of the other). One
// entry each,
// "<object name or class> \"<text>\"". Only what is visible counts.
QStringList CutTexts(QWidget& window);
