#pragma once

#include <QString>

// Qt's own texts (the standard buttons of every box, the file dialogs) in the program's
// language ("italian" or "english"), from Qt's translation files. Called at start-up and on
// each language switch; English is Qt's own, and a missing translation file leaves Qt's
// texts in English without a word.
void LoadQtTranslations(const QString& language);
