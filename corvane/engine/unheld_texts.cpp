#include "corvane/engine/unheld_texts.h"

#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "platform/codec/cp1252.h"

qint64 glngTextsNotHeld = 0;

namespace {

// A long text is named by its beginning: the log line stays readable.
constexpr qsizetype kUnheldShownCharacters = 80;

QString shownValue(const QString& text) {
    return text.size() <= kUnheldShownCharacters ? text : text.left(kUnheldShownCharacters) + u'…';
}

QString unheldText(const char* key, const QString& italian) {
    return TranslateString(QStringLiteral("modsync"), QStringLiteral("vars"), QLatin1String(key),
                           italian);
}

}  // namespace

void reportUnheldText(const QString& sync, const QString& key, const QString& column,
                      const QString& value) {
    ++glngTextsNotHeld;
    WriteLog(unheldText("strnontenuto",
                        QStringLiteral("Sync %1, %2, colonna %3: il WEB non può contenere tutti i "
                                       "caratteri di «%4» (codifica Windows-1252) e riceve «%5»."))
                 .arg(sync, key, column, shownValue(value),
                      shownValue(platform::fromAnsi(platform::toAnsi(value)))));
}

QString UnheldTextsSummary() {
    return unheldText(
               "strnontenuti",
               QStringLiteral("Valori con caratteri che il WEB non può contenere, sostituiti "
                              "da '?': %1."))
        .arg(glngTextsNotHeld);
}

QString UnheldTextsWarning() {
    return unheldText("strnontenutiavviso",
                      QStringLiteral("Alcuni valori contengono caratteri che il WEB non può "
                                     "contenere. Visualizzare il log per dettagli!"));
}
