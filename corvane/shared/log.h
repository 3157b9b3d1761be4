#pragma once

#include <QString>
#include <QStringList>

// The operations log: the log window's text (through the shell interface of ui.h), the
// trace file CurrentLogs/__Trace.txt of traced unattended runs, and the dated log files
// CurrentLogs/VelmorLog_<date>__<time>[_<slot>].txt under the application folder.

// Adds a line to the log: "dd/mm/yy HH:mm:ss - " + text (the program's regional date and
// time separators), or the bare text when `blnNoTime`. A text of several lines is one
// entry: its later lines are indented as far as the stamp reaches, blank ones left out.
// Interactively the newest entry stands on top; in unattended runs entries follow in the
// order written. While gblnTrace is set the entry is appended to the trace file as well
// (UTF-8, LF line ends). Never fails: errors are ignored.
void WriteLog(const QString& strText, bool blnNoTime = false);

// WriteLog for what must stay on record (what a reset of a sync dropped): the entry goes
// into a new dated log file of its own too, named as SaveLogToFile names them, whether or not
// the runs' logs are saved; in an unattended run that follows its log in a file, into that
// file. False when no file took it, after telling why as SaveLogToFile does (the log window
// has the entry all the same).
bool WriteLogOnRecord(const QString& text);

// WriteLog for each of `texts`, in that order, at once: the lines are stamped with the same
// moment and reach the log window and the log files together, at the cost of one line.
void WriteLogLines(const QStringList& texts);

// WriteLog for a line written from inside a database call (a wait for a lock): the program's
// pending events are left for later, since what handles them may use the same connection.
void WriteLogInsideDatabaseCall(const QString& strText);

// Writes the whole log text to a new dated log file, UTF-8 with LF line ends; a run that
// saves in the same second as another gets a numbered name beside it, never the other's
// file. False after a failure, which it reports itself (message and log line).
bool SaveLogToFile();

// The newest texts given to WriteLog (without their stamps, blank ones left out), oldest
// first; a few at most. An unattended run that fails tells why from them.
QStringList RecentLogTexts();

// The log file SaveLogToFile wrote last in this process; "" before the first.
QString SavedLogFile();

// Reads the logging options of the settings section "Startup" into gblnSaveSyncLogs and
// gblnViewStatementSync: "0" (also a missing key) is false, anything else true.
void ReadStartupSettings();
