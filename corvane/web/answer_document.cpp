/*
 * Turns the body of a site's answer into an AnswerDocument and converts the numeric texts found in
 * such answers. Parsing does not fail outright: it stops at the first level the body does not meet
 * (XML, then a response root), and the flags show how far it got, with defaultText filled in each
 * case. The number helpers work in sequence, IsNumericText giving the double that WholeNumber
 * rounds and clamps.
 */
#include "corvane/web/answer_document.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace corvane::web {
namespace {

// Only direct children count. An empty element gives an empty string, not nullopt, so it still
// counts as present.
std::optional<QString> childText(const QDomElement& parent, const QString& name) {
    const QDomElement child = parent.firstChildElement(name);
    if (child.isNull()) {
        return std::nullopt;
    }
    return child.text();
}

// The `version` child's attributes; -1 for one that is no whole number.
std::optional<WebFileVersion> versionOf(const QDomElement& parent) {
    const QDomElement child = parent.firstChildElement(QStringLiteral("version"));
    if (child.isNull()) {
        return std::nullopt;
    }
    const auto number = [&](const char* attribute) {
        bool ok = false;
        const qint64 value = child.attribute(QString::fromLatin1(attribute)).toLongLong(&ok);
        // A missing attribute reads as empty text and fails the conversion, so it gives -1 as
        // well, as does a negative number: modif="12" without size gives {12, -1}.
        return ok && value >= 0 ? value : -1;
    };
    return WebFileVersion{number("modif"), number("size")};
}

}  // namespace

AnswerDocument ParseAnswerDocument(const QByteArray& body) {
    AnswerDocument answer;
    QDomDocument document;
    if (!document.setContent(body)) {
        answer.defaultText = QString::fromUtf8(body).trimmed();
        return answer;
    }
    answer.isXml = true;
    const QDomElement root = document.documentElement();
    answer.defaultText = root.text();
    if (root.tagName() != QLatin1String("response")) {
        return answer;
    }
    answer.hasResponse = true;
    answer.number = childText(root, QStringLiteral("number"));
    answer.description = childText(root, QStringLiteral("description"));
    answer.version = versionOf(root);
    return answer;
}

bool IsNumericText(const QString& text, double* value) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!pattern.match(text).hasMatch()) {
        return false;
    }
    bool ok = false;
    // A text can match and still overflow, such as "1e999"; then ok is false and the caller's
    // value stays as it was.
    const double parsed = text.trimmed().toDouble(&ok);
    if (ok && value != nullptr) {
        *value = parsed;
    }
    return ok;
}

qint64 WholeNumber(double value) {
    // The text came from the site: a number beyond the 64-bit range (or no number at all)
    // must not reach the conversion, whose result would be undefined.
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact as a double
    const double whole = std::nearbyint(value);
    // 2^63 itself is one above the largest qint64, hence >= here, while -2^63 still fits and the
    // lower test is a strict <. Infinities are caught by these tests too.
    if (whole >= kLimit) {
        return std::numeric_limits<qint64>::max();
    }
    if (whole < -kLimit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(whole);
}

}  // namespace corvane::web
