#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Starting other programs: always an argument vector, never a shell, unless a caller has
// a command line to run by design (then it splits it with splitCommandLine first).
namespace platform {

struct ProcessResult {
    bool started = false;
    bool finished = false;  // false when it was still running at the time-out
    int exitCode = -1;      // valid when finished normally
    bool crashed = false;
    QString errorText;  // why it could not start or did not finish
};

// Starts `program` without a window, with no input, and waits for its end. `timeout`
// empty means no limit.
ProcessResult runHiddenAndWait(const QString& program, const QStringList& arguments,
                               std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                               const QString& workingFolder = {});

// Starts `program` and returns at once; true when it started.
bool startDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder = {}, QString* errorText = nullptr);

// Splits a command line as the system's process start does: blanks separate arguments,
// double quotes group them. The first element is the program.
QStringList splitCommandLine(const QString& commandLine);

}  // namespace platform
