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

}  // namespace

QString JobFailureLine(const QString& commandLine, const QString& why, const QString& logFile) {
    QString line = TranslateString(QStringLiteral("modmain"), QStringLiteral("vars"),
                                   QStringLiteral("strjobfailed"),
                                   QStringLiteral("Corvane %1 non riuscito: %2"))
                       .arg(oneLine(commandLine), oneLine(why));
    if (!logFile.isEmpty()) {
        line += QStringLiteral(" (log: ") + logFile + QLatin1Char(')');
    }
    return line;
}

QString FailureReason(const QStringList& recentTexts, const QStringList& closing) {
    QList<QRegularExpression> patterns;
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const QString& text : closing) {
        QStringList parts = text.trimmed().split(placeholder);
        for (QString& part : parts) {
            part = QRegularExpression::escape(part);
        }
        patterns << QRegularExpression(
            QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
            QRegularExpression::CaseInsensitiveOption |
                QRegularExpression::DotMatchesEverythingOption);
    }
    for (auto text = recentTexts.crbegin(); text != recentTexts.crend(); ++text) {
        const QString trimmed = text->trimmed();
        const bool general =
            std::any_of(patterns.begin(), patterns.end(),
                        [&](const QRegularExpression& p) { return p.match(trimmed).hasMatch(); });
        if (!general) {
            return oneLine(trimmed);
        }
    }
    return recentTexts.isEmpty() ? QString() : oneLine(recentTexts.last());
}

void ReportJobFailure(const QString& commandLine, const QString& why, bool withLogFile) {
    if (withLogFile && SavedLogFile().isEmpty()) {
        SaveLogToFile();
    }
    const QString line = JobFailureLine(commandLine, why, withLogFile ? SavedLogFile() : QString());
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}
