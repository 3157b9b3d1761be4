/*
 * Runs other programs through QProcess, either waiting for their end or leaving them to run on
 * their own. A waited run fills its result in stages, started before finished before the exit
 * code, and returns at the first stage that fails.
 */
#include "platform/process/process.h"

#include <QProcess>

namespace platform {

ProcessResult runHiddenAndWait(const QString& program, const QStringList& arguments,
                               std::optional<std::chrono::milliseconds> timeout,
                               const QString& workingFolder) {
    ProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    // The child reads end of file at once, so a program that asks for input does not wait on the
    // terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    // -1 makes QProcess wait without limit.
    const int msecs = timeout ? static_cast<int>(timeout->count()) : -1;
    if (!process.waitForFinished(msecs)) {
        // Read before kill(), whose crash would replace the time-out as the reported error. The
        // second wait lets the killed child end before the QProcess object is destroyed.
        result.errorText = process.errorString();
        process.kill();
        process.waitForFinished(-1);
        return result;
    }
    result.finished = true;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
}

bool startDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder, QString* errorText) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    process.setStandardInputFile(QProcess::nullDevice());
    const bool ok = process.startDetached();
    if (!ok && errorText) {
        *errorText = process.errorString();
    }
    return ok;
}

QStringList splitCommandLine(const QString& commandLine) {
    return QProcess::splitCommand(commandLine);
}

}  // namespace platform
