#include "corvane/shell/command_line.h"

// The parse of a command line alone, apart from what a parsed line then sets in motion: it
// reads outside input and is built on its own where that input is tried in bulk.

namespace {

const QString kBackslash = QStringLiteral("\\");

}  // namespace

ParsedCommandLine parseCommandLine(const QString& commandLine) {
    ParsedCommandLine result;
    QString text = commandLine;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));

    qsizetype p = text.indexOf(kBackslash);
    if (p < 0) {
        return result;
    }
    if (text.mid(p + 1).toLower().trimmed() == QStringLiteral("compact")) {
        result.outcome = ParsedCommandLine::Outcome::Compact;
        result.type = QStringLiteral("compact");
        return result;
    }
    if (text.indexOf(kBackslash, p + 1) < 0) {
        return result;
    }

    text = text.trimmed();
    p = text.indexOf(kBackslash);
    const QString rest = text.mid(p + 1);
    // The profile ends at the next backslash searched from the first one's position on, so
    // an empty profile ("\\s") finds none and the line cannot be read.
    const qsizetype q = rest.indexOf(kBackslash, p + 1);
    if (q < 0) {
        result.outcome = ParsedCommandLine::Outcome::Invalid;
        result.error = QStringLiteral("Invalid procedure call or argument");
        return result;
    }
    const QString profile = rest.left(q).trimmed();
    const qsizetype r = rest.indexOf(kBackslash);
    const QString type = rest.mid(r + 1, 1);
    const bool trace = rest.indexOf(kBackslash, r + 1) >= 0;

    const QString lower = type.toLower();
    if (lower != QStringLiteral("s") && lower != QStringLiteral("c") &&
        lower != QStringLiteral("g") && lower != QStringLiteral("n")) {
        return result;
    }
    // The type is one word ("s", or "sync" read as "s"); anything after it other than the
    // third part is an argument the program cannot read, and the job does not run.
    const QString afterType = rest.mid(r + 1);
    qsizetype wordEnd = 0;
    while (wordEnd < afterType.size() && afterType.at(wordEnd) != QLatin1Char('\\') &&
           !afterType.at(wordEnd).isSpace()) {
        ++wordEnd;
    }
    const QString beyond = afterType.mid(wordEnd).trimmed();
    if (!beyond.isEmpty() && !beyond.startsWith(kBackslash)) {
        return result;
    }
    result.outcome = ParsedCommandLine::Outcome::Job;
    result.profile = profile;
    result.type = type;
    result.trace = trace;
    return result;
}
