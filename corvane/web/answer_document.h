#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "corvane/web/web_file_version.h"

// The site's answer document: a document element `response` with the children `number`
// (the result code) and `description` (the web side's error text, or a value some
// operations read on success).
namespace corvane::web {

struct AnswerDocument {
    // The body is well-formed XML.
    bool isXml = false;
    // Its document element is `response`.
    bool hasResponse = false;
    // Texts of the first `number` and `description` children of `response`, when present.
    std::optional<QString> number;
    std::optional<QString> description;
    // The version of the file the answer was read from, where the site names one in a child
    // `version` (attributes modif and size). Attributes that are no whole numbers give a
    // version no file has.
    std::optional<WebFileVersion> version;
    // What an invalid-answer message quotes: the document's text when the body is XML,
    // else the body itself.
    QString defaultText;

    bool hasBothChildren() const { return number.has_value() && description.has_value(); }
};

AnswerDocument ParseAnswerDocument(const QByteArray& body);

// A number as the site writes it: blanks around it allowed, an optional sign, digits with
// an optional fraction. `value` receives it.
bool IsNumericText(const QString& text, double* value = nullptr);

// A numeric text converted to a whole number (halves go to the even neighbour); beyond the
// 64-bit range the nearest end of it, and 0 for no number (NaN).
qint64 WholeNumber(double value);

}  // namespace corvane::web
