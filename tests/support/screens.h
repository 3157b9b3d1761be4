#pragma once

#include <QString>

class QWidget;

// Saves a picture of `window` as build/screens/<form>_<language>.png, so that a reader can
// look at every window the tests drive, in each language, after the test run. The window is
// shown (offscreen) and its pending events handled first. False when it cannot be saved.
// A text the window does not show whole (see CutTexts), and in "en" a text still in Italian
// (see ItalianTexts), fails the calling test.
bool saveScreen(QWidget& window, const QString& form, const QString& language);
