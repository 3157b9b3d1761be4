#include "corvane/engine/unheld_texts.h"

#include <algorithm>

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

qint64 UnheldTextsCount() {
    return glngTextsNotHeld;
}

void UnheldTextNotes::note(qint64 row, const QString& key, const QString& column,
                           const QString& value) {
    notes_.push_back({row, key, column, value});
}

std::vector<qint64> UnheldTextNotes::rows() const {
    std::vector<qint64> rows;
    rows.reserve(notes_.size());
    for (const Note& n : notes_) {
        rows.push_back(n.row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void UnheldTextNotes::nameSent(const QString& sync, const std::function<bool(qint64)>& sent) {
    if (notes_.empty()) {
        return;
    }
    // The message is looked up once for all the values a run names.
    const QString line = unheldText(
        "strnontenuto", QStringLiteral("Sync %1, %2, colonna %3: il WEB non può contenere tutti i "
                                       "caratteri di «%4» (codifica Windows-1252) e riceve «%5»."));
    // The lines go to the log a block at a time: the cost of a line is then mostly its text.
    constexpr qsizetype kLinesAtOnce = 1000;
    QStringList lines;
    for (const Note& n : notes_) {
        if (!sent(n.row)) {
            continue;
        }
        ++glngTextsNotHeld;
        lines.append(line.arg(sync, n.key, n.column, shownValue(n.value),
                              shownValue(platform::fromAnsi(platform::toAnsi(n.value)))));
        if (lines.size() == kLinesAtOnce) {
            WriteLogLines(lines);
            lines.clear();
        }
    }
    WriteLogLines(lines);
    notes_.clear();
}

void UnheldTextNotes::nameAll(const QString& sync) {
    nameSent(sync, [](qint64) { return true; });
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
