#pragma once

#include <QString>
#include <optional>

// The rules of the new-sync wizard, apart from its window.

// A refusal of the wizard: its message key, the default text and the box's icon (16
// critical, 64 information). The text shown is the translated one (WizardText).
struct WizardRefusal {
    const char* key;
    const char* italian;
    int style;
    // The character the text names in place of "%1", when it names one.
    QChar character = {};
};

// The message of the wizard's key in the current language.
QString WizardText(const WizardRefusal& refusal);

// Whether a text is a number as the program reads numbers: blanks around it, an optional
// sign, digits with one decimal separator ("," or "."), an optional exponent; or a
// hexadecimal ("&H1F") or octal ("&O17") constant.
bool IsNumericName(const QString& text);

// The checks of a web table's name as typed, in their order: the first refusal, or nullopt
// when the name may be used (the caller uses it trimmed).
std::optional<WizardRefusal> WebTableNameRefusal(const QString& typed);

// The first free local name for a sync of the web table `name` when that name is taken on
// another web database: the first 26 characters, "__" and the first number from the count of
// syncs already naming that web table (at least 1) on which no sync is named so. "" when the
// configuration database cannot be read (said in a message).
QString NextLocalName(const QString& name);

// The web database of the existing sync named `name`, or nullopt when there is none. Throws
// when the configuration database cannot be read.
std::optional<int> ExistingSyncWebDatabase(const QString& name);
