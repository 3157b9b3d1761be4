/*
 * Looks a message up in the translation table at each call, unless it has no key.
 */
#include "corvane/web/web_texts.h"

#include "corvane/shared/translation.h"

namespace corvane::web {

QString WebText::translated() const {
    if (key == nullptr) {
        return defaultText;
    }
    return TranslateString(QStringLiteral("modsupporto"), QStringLiteral("vars"),
                           QString::fromLatin1(key), defaultText);
}

}  // namespace corvane::web
