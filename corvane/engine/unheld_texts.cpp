/*
 * Gathers values while the source is read, then turns those of the travelling rows into log lines
 * and a count. note() puts the texts end to end in one buffer and keeps a small record of offsets
 * for each; rows() and sourceTextsOf() read these records without changing them. nameSent() logs
 * and counts the values its predicate accepts, then empties the notes, so whatever a caller needs
 * from them must be fetched before it. The count is a global that clear() leaves alone, and the
 * closing summary reads it.
 */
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
    // A text of 80 characters stays whole; one of 81 shows its first 80 and an ellipsis.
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

void UnheldTextNotes::note(qint64 row, const QString& column, std::string_view key,
                           std::string_view value) {
    // Searches backwards from the column added last; c ends at -1 when the name is new, and the
    // name then takes the next free index.
    qsizetype c = columns_.size() - 1;
    while (c >= 0 && columns_[c] != column) {
        --c;
    }
    if (c < 0) {
        c = columns_.size();
        columns_.append(column);
    }
    // The offset must be taken before the two appends. With 100 bytes in the buffer, a key of 6
    // and a value of 9 give at = 100; the value then starts at 106 and the buffer ends at 115.
    notes_.push_back({row, c, texts_.size(), key.size(), value.size()});
    texts_.append(key);
    texts_.append(value);
}

void UnheldTextNotes::clear() {
    notes_.clear();
    columns_.clear();
    texts_.clear();
}

std::vector<qint64> UnheldTextNotes::rows() const {
    std::vector<qint64> rows;
    rows.reserve(notes_.size());
    for (const Note& n : notes_) {
        rows.push_back(n.row);
    }
    // A row with two noted columns comes twice, and unique() drops only neighbours, so the sort
    // has to come first: 7, 3, 7 becomes 3, 7.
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
    // The lines go to the log a block at a time (about a megabyte of text): the cost of a
    // line is then mostly its text.
    constexpr qsizetype kLinesAtOnce = 5000;
    QStringList lines;
    for (const Note& n : notes_) {
        if (!sent(n.row)) {
            continue;
        }
        ++glngTextsNotHeld;
        const char* text = texts_.data() + n.at;
        const QString value =
            QString::fromUtf8(text + n.keySize, static_cast<qsizetype>(n.valueSize));
        // One arg() call fills all the places together, so a "%1" inside a key or value stays as
        // it is. The web's text comes from sending the whole value through the code page and back,
        // and is shortened only afterwards.
        lines.append(line.arg(sync, QString::fromUtf8(text, static_cast<qsizetype>(n.keySize)),
                              columns_[n.column], shownValue(value),
                              shownValue(platform::fromAnsi(platform::toAnsi(value)))));
        if (lines.size() == kLinesAtOnce) {
            WriteLogLines(lines);
            lines.clear();
        }
    }
    WriteLogLines(lines);
    clear();
}

QHash<qint64, QString> UnheldTextNotes::sourceTextsOf(const QString& column) const {
    QHash<qint64, QString> texts;
    const qsizetype c = columns_.indexOf(column);
    if (c < 0) {
        return texts;
    }
    for (const Note& n : notes_) {
        if (n.column == c) {
            // insert() replaces, so if a row was noted twice for this column the later text stays.
            texts.insert(n.row, QString::fromUtf8(texts_.data() + n.at + n.keySize,
                                                  static_cast<qsizetype>(n.valueSize)));
        }
    }
    return texts;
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
