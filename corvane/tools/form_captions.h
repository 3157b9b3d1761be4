#pragma once

#include <QHash>
#include <QString>

class QWidget;

namespace corvane::tools {

// The caption rows of a form in the current language, keyed by object name in lower case
// (the rows of object "vars" left out). Empty when the table cannot be read.
QHash<QString, QString> ReadFormCaptions(const QString& form);

// Gives a label, button or frame its caption; other widgets are left as they are.
void SetControlCaption(QWidget& control, const QString& caption);

// Gives every control of `form` whose object name (letter case aside) has a row its caption.
void ApplyFormCaptions(QWidget& form, const QHash<QString, QString>& captions);

}  // namespace corvane::tools
