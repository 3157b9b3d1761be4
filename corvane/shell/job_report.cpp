/*
 * Builds the one-line messages an unattended run prints on standard error. ReportJobFailure and
 * ReportJobTally read the run's current tally, turn its counts into words, make sure a log file is
 * saved when one is to be named, and print the result. The functions that build the lines take all
 * they need as arguments and print nothing. FailureReason stands apart: it picks, from the log
 * texts it is handed, the one that best says why a run failed.
 */
#include "corvane/shell/job_report.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"

namespace {

QString oneLine(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\t]+"));
    return QString(text).replace(breaks, QStringLiteral(" ")).simplified();
}

QString jobText(const char* key, const char* italian) {
    return TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                           QString::fromLatin1(key), QString::fromUtf8(italian));
}

// The path is appended rather than put in through arg, so a percent sign in it is left as it is.
// An empty path adds nothing.
QString namingLogFile(QString line, const QString& logFile) {
    if (!logFile.isEmpty()) {
        line += QStringLiteral(" (log: ") + logFile + QLatin1Char(')');
    }
    return line;
}

// The run's log file, saved now when this process has not saved one yet.
QString runLogFile() {
    if (SavedLogFile().isEmpty()) {
        SaveLogToFile();
    }
    // Still empty when saving yielded no file; the line then goes out without its log part.
    return SavedLogFile();
}

void printLine(const QString& line) {
    // The text is an argument, not the format, so percent signs in it print as they are.
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

}  // namespace

QString JobFailureLine(const QString& commandLine, const QString& why, const QString& logFile) {
    // Both values go into one arg call, which fills the places in a single pass: a "%2" inside the
    // command line is not taken for the place of the reason.
    return namingLogFile(jobText("strjobfailed", "Corvane %1 non riuscito: %2")
                             .arg(oneLine(commandLine), oneLine(why)),
                         logFile);
}

QStringList JobTallyCounts(const RunTally& tally) {
    QStringList counts;
    const auto count = [&counts](qint64 n, const char* key, const char* italian) {
        // Counts of 0 add no text, so an empty list means there is nothing to warn of. The order
        // of the calls below is the order in the printed line.
        if (n > 0) {
            counts.append(jobText(key, italian).arg(n));
        }
    };
    count(tally.rowsLeftOut, "strjobrighe", "record lasciati fuori: %1");
    count(tally.valuesReplaced, "strjobvalori", "valori con caratteri sostituiti da '?': %1");
    count(tally.namesKeptLocal, "strjobnomi", "nomi rimasti solo in locale: %1");
    count(tally.webRowsNotWritten, "strjobwebnonscritti",
          "record del WEB non scritti nella fonte: %1");
    count(tally.namesKeptOnWeb, "strjobnomiweb", "nomi rimasti solo sul WEB: %1");
    count(tally.editsDiscarded, "strjobscartate",
          "modifiche scartate dalla regola dei conflitti: %1");
    count(tally.foldersMovedAside, "strjobspostate",
          "cartelle locali spostate per far posto a un file del WEB: %1");
    count(tally.itemsMovedAside, "strjobspostatialtri",
          "elementi spostati sotto un nome libero in un conflitto: %1");
    count(tally.webMovesFollowed, "strjobmossiweb",
          "file spostati sul WEB seguiti dalla modifica locale: %1");
    count(tally.editsKeptFromMoves, "strjobtenute",
          "modifiche tenute sotto il vecchio nome di un file spostato o rinominato: %1");
    count(tally.sourceChangesWaiting, "strjobinattesa",
          "modifiche o cancellazioni della fonte in attesa di un record del WEB con un segno non "
          "letto: %1");
    count(tally.sentEditsGivenWay, "strjobcedute",
          "modifiche inviate da qui sostituite o cancellate da un'altra installazione: %1");
    return counts;
}

QString JobTallyLine(const QString& commandLine, const RunTally& tally, const QString& logFile) {
    const QStringList counts = JobTallyCounts(tally);
    if (counts.isEmpty()) {
        return {};
    }
    return namingLogFile(jobText("strjobavvisi", "Corvane %1 terminato con avvisi: %2")
                             .arg(oneLine(commandLine), counts.join(QStringLiteral("; "))),
                         logFile);
}

QString FailureReason(const QStringList& recentTexts, const QStringList& closing) {
    QList<QRegularExpression> patterns;
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const QString& text : closing) {
        // The text is cut at its placeholders first and only the pieces are escaped, so
        // punctuation matches literally while the ".*" put between them stays a wildcard. "Sync %1
        // failed." thus matches "sync orders failed." but not "Sync orders failed. Disk full", as
        // the pattern is anchored at both ends.
        QStringList parts = text.trimmed().split(placeholder);
        for (QString& part : parts) {
            part = QRegularExpression::escape(part);
        }
        patterns << QRegularExpression(
            QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
            QRegularExpression::CaseInsensitiveOption |
                QRegularExpression::DotMatchesEverythingOption);
    }
    // Walks from the newest text back and stops at the first that no closing pattern matches.
    for (auto text = recentTexts.crbegin(); text != recentTexts.crend(); ++text) {
        const QString trimmed = text->trimmed();
        const bool general =
            std::any_of(patterns.begin(), patterns.end(),
                        [&](const QRegularExpression& p) { return p.match(trimmed).hasMatch(); });
        if (!general) {
            return oneLine(trimmed);
        }
    }
    // When every text is a general one, the newest of them is still better than no reason; only an
    // empty list gives an empty string.
    return recentTexts.isEmpty() ? QString() : oneLine(recentTexts.last());
}

void ReportJobFailure(const QString& commandLine, const QString& why, bool withLogFile) {
    // What the run left out before it failed is as much to be told as after a run that ended.
    const QStringList counts = JobTallyCounts(CurrentRunTally());
    const QString told =
        counts.isEmpty() ? why : why + QStringLiteral("; ") + counts.join(QStringLiteral("; "));
    printLine(JobFailureLine(commandLine, told, withLogFile ? runLogFile() : QString()));
}

void ReportJobTally(const QString& commandLine) {
    const RunTally tally = CurrentRunTally();
    // Tested before runLogFile is called, so a clean run neither prints a line nor has its log
    // saved here.
    if (!tally.isEmpty()) {
        printLine(JobTallyLine(commandLine, tally, runLogFile()));
    }
}
