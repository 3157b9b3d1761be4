#pragma once

#include <QString>
#include <QStringList>

// What a failed unattended run leaves on the standard error: one line, which cron mails to
// its user. It names the job as it was called, why it failed and the log file to read.

// "Corvane <command line> non riuscito: <why> (log: <file>)" in the current language; the
// log part only when there is a file. `why` is flattened to one line.
QString JobFailureLine(const QString& commandLine, const QString& why, const QString& logFile);

// Why a run failed, from the newest log texts (oldest first): the newest that is not one of
// the general closing texts in `closing`, whose "%1" to "%9" stand for any text (compared
// without regard to letter case and blanks at the ends).
QString FailureReason(const QStringList& recentTexts, const QStringList& closing);

// Saves the run's log when this process has not saved one yet, then prints the line; without
// `withLogFile` (a run that ends before it uses its application folder) the line alone.
void ReportJobFailure(const QString& commandLine, const QString& why, bool withLogFile = true);
