#pragma once

#include <QString>
#include <QStringList>

// The command line of an unattended run: "\profile\type" (with "/" read as "\"), an
// optional third part that switches the trace file on, or "\compact".

struct ParsedCommandLine {
    enum class Outcome {
        Job,      // profile and type hold the job
        Compact,  // the compaction command
        Usage,    // not a command line of the program: show the usage text
    };
    // With Usage, what a line written as a job lacks.
    enum class Fault {
        None,
        NoName,  // the name between the first two "/" is empty or blanks ("//s", "/ /s")
        NoType,  // no type after the name ("/s", "/Articoli/")
    };
    Outcome outcome = Outcome::Usage;
    QString profile;  // trimmed
    QString type;     // the type letter as written
    bool trace = false;
    Fault fault = Fault::None;
    // With Usage: the first word outside the job that is written as an option and is none of
    // the program's ("--allow-deletion"); "" when there is none.
    QString unknownOption;
};

// Parses a whole command line (arguments joined by blanks). Pure: nothing is run or shown.
ParsedCommandLine parseCommandLine(const QString& commandLine);

// The usage text in the current language.
QString UsageText();

// True for the command lines that ask for the usage: "--help" or "-h" alone.
bool IsHelpRequest(const QStringList& arguments);

// The usage as the answer to a request for it: the usage text without its opening line
// that calls the arguments invalid, with LF line ends.
QString HelpText();

// The line that opens the usage shown for a command line with `option`, an option the
// program does not know: it names it, and the options there are.
QString UnknownOptionLine(const QString& option);

// The line that opens the usage shown for a job line that lacks its name or its type
// (`fault`): it quotes `commandLine` and says what is missing.
QString JobFaultLine(ParsedCommandLine::Fault fault, const QString& commandLine);

// Parses the command line into `strProfile` and `strType` and sets gblnSilentMode and
// gblnTrace. "\compact" runs the compaction and gives the type "compact". A command line
// that is not the program's gives the usage text, after a line that says what is wrong
// where the parse can tell: on the standard error and in the log, never in a box (nobody
// may be there to close it); the result is then false.
bool ParseCommandLine(const QString& commandLine, QString& strProfile, QString& strType);

// The report of a run refused for want of a run slot: Attenzione.txt in the application
// folder (UTF-8, LF line ends) and a log line. False when the file could not be written.
bool ICannotRun();

// The text of Attenzione.txt for a profile and a type.
QString CannotRunReport(const QString& profile, const QString& type);

// The line a run refused for want of a run slot gives the log and the standard error, in the
// settings' language (Attenzione.txt keeps its report as it is).
QString CannotRunLine(const QString& profile, const QString& type);
