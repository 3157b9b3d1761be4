#include "corvane/shell/command_line.h"

#include <QRegularExpression>

#include "corvane/shared/globals.h"

// The parse of a command line alone, apart from what a parsed line then sets in motion: it
// reads outside input and is built on its own where that input is tried in bulk.

namespace {

const QString kBackslash = QStringLiteral("\\");

bool isJobWord(const QString& word) {
    return word.contains(QLatin1Char('/')) || word.contains(QLatin1Char('\\'));
}

// The first word before the job or after it that is written as an option; the words between
// the job's first and last are its profile's, whatever they begin with. The options the
// program reads elsewhere are not unknown.
QString unknownOption(const QString& commandLine) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = commandLine.split(blanks, Qt::SkipEmptyParts);
    qsizetype first = 0;
    while (first < words.size() && !isJobWord(words[first])) {
        ++first;
    }
    qsizetype last = words.size() - 1;
    while (last > first && !isJobWord(words[last])) {
        --last;
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        const bool outside = i < first || i > last;
        if (outside && word.startsWith(QLatin1Char('-')) && word != QStringLiteral("--help") &&
            word != QStringLiteral("-h") && word != QLatin1String(kAllowDeletionsOption)) {
            return word;
        }
    }
    return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(const QString& commandLine) {
    ParsedCommandLine result;
    result.unknownOption = unknownOption(commandLine);
    if (!result.unknownOption.isEmpty()) {
        return result;
    }
    QString text = commandLine.trimmed();
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));

    const qsizetype p = text.indexOf(kBackslash);
    // A word before the job is no part of it: the job does not run.
    if (p != 0) {
        return result;
    }
    if (text.mid(p + 1).toLower().trimmed() == QStringLiteral("compact")) {
        result.outcome = ParsedCommandLine::Outcome::Compact;
        result.type = QStringLiteral("compact");
        return result;
    }
    // The name runs from the first backslash to the second; a job needs both, and a name
    // that is more than blanks.
    const QString rest = text.mid(p + 1);
    const qsizetype r = rest.indexOf(kBackslash);
    if (r < 0) {
        result.fault = rest.trimmed().isEmpty() ? ParsedCommandLine::Fault::NoName
                                                : ParsedCommandLine::Fault::NoType;
        return result;
    }
    const QString profile = rest.left(r).trimmed();
    if (profile.isEmpty()) {
        result.fault = ParsedCommandLine::Fault::NoName;
        return result;
    }
    const QString type = rest.mid(r + 1, 1);
    const bool trace = rest.indexOf(kBackslash, r + 1) >= 0;
    if (type.isEmpty() || type == kBackslash) {
        result.fault = ParsedCommandLine::Fault::NoType;
        return result;
    }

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
