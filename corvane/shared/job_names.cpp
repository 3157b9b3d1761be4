#include "corvane/shared/job_names.h"

#include <QList>

#include "corvane/shared/translation.h"
#include "platform/codec/cp1252.h"

namespace {

QString text(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The first character of `text` that is no printable character of the site's code page
// (one it cannot hold, which would travel as "?", or a control character).
std::optional<char32_t> firstNonAnsiCharacter(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if (isControl(c) ||
            (c != U'?' && platform::toAnsi(QString::fromUcs4(&c, 1)) == QByteArrayLiteral("?"))) {
            return c;
        }
    }
    return std::nullopt;
}

// The character as a reader sees it, with its code for the ones that do not show.
QString shown(char32_t c) {
    const QString code =
        QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    if (isControl(c)) {
        return code;
    }
    return QStringLiteral("\"%1\" (%2)").arg(QString::fromUcs4(&c, 1), code);
}

}  // namespace

std::optional<QString> JobNameRefusal(const QString& name) {
    if (name.contains(u'\\') || name.contains(u'/')) {
        return text("strnamesep",
                    "Il nome non può contenere \"\\\" né \"/\": la riga di comando che "
                    "esegue il job li legge come separatori.");
    }
    if (const std::optional<char32_t> c = firstNonAnsiCharacter(name)) {
        return text("strnamechar",
                    "Il nome non può contenere il carattere %1: sono ammessi solo i "
                    "caratteri stampabili della codifica Windows-1252 (lettere accentate "
                    "comprese).")
            .arg(shown(*c));
    }
    return std::nullopt;
}
