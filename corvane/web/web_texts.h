#pragma once

#include <QString>

// The web client's messages live under the form key "modsupporto" and the object key
// "vars" of the translation table; each operation passes its own default text.
namespace corvane::web {

struct WebText {
    // nullptr for the few texts that are never translated.
    const char* key;
    QString defaultText;

    // The text in the current language (one look-up, at the moment it is needed).
    QString translated() const;
};

// A text shown as it stands, in every language.
inline WebText Untranslated(const QString& text) {
    return WebText{nullptr, text};
}

inline QString Tr(const char* key, const QString& defaultText) {
    return WebText{key, defaultText}.translated();
}

}  // namespace corvane::web
