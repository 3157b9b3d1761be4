#pragma once

#include <QString>
#include <QStringList>

#include "corvane/shared/run_tally.h"

// What an unattended run leaves on the standard error: one line, which cron mails to its
// user, when it failed or when it ended well but left something out of the sync. It names
// the job as it was called, what happened and the log file to read. A clean run says nothing.

// "Corvane <command line> non riuscito: <why> (log: <file>)" in the current language; the
// log part only when there is a file. `why` is flattened to one line.
QString JobFailureLine(const QString& commandLine, const QString& why, const QString& logFile);

// Why a run failed, from the newest log texts (oldest first): the newest that is not one of
// the general closing texts in `closing`, whose "%1" to "%9" stand for any text (compared
// without regard to letter case and blanks at the ends).
QString FailureReason(const QStringList& recentTexts, const QStringList& closing);

// Saves the run's log when this process has not saved one yet, then prints the line, the run's
// counts that are not 0 after the reason; without
// `withLogFile` (a run that ends before it uses its application folder) the line alone.
void ReportJobFailure(const QString& commandLine, const QString& why, bool withLogFile = true);

// The counts of `tally` that are not 0, each in its own words in the current language.
QStringList JobTallyCounts(const RunTally& tally);

// "Corvane <command line> terminato con avvisi: <counts> (log: <file>)" in the current
// language, the counts of `tally` that are not 0 each in its own words; the log part only
// when there is a file. "" when the tally is empty.
QString JobTallyLine(const QString& commandLine, const RunTally& tally, const QString& logFile);

// For a job that ended well: prints the line of this process's tally, when it is not empty,
// naming the run's log file (saved first when this process has not saved one yet).
void ReportJobTally(const QString& commandLine);
