#include "corvane/shared/log.h"
#include "corvane/shared/log_following.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include "corvane/shared/globals.h"
#include "corvane/shared/kill_point.h"
#include "corvane/shared/log_files.h"
#include "corvane/shared/regional_format.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/clock/clock.h"
#include "platform/settings/settings.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// What the run's end report needs of the log: the newest texts and the file last saved.
struct LogMemory {
    QStringList recentTexts;
    QString savedFile;
    QString followingFile;     // the file each line goes to as it is written
    QDateTime followingSince;  // when it was made, as its name tells
    QString followingName;     // the name it was given, before any number that kept it apart
    // That file, open for appending while the process follows it: each line is one write
    // straight to the system, which keeps it however the process ends right after, without
    // the cost of opening and closing the file for every line of a long run. A rename of
    // the file (when the run gets its slot) leaves the open file the same file.
    std::unique_ptr<QFile> following;
};

constexpr qsizetype kRecentTexts = 8;

// The lines of an entry as the log shows them: its first line after `lead` (the stamp, or
// nothing), every later line indented as far as the stamp reaches, so that no line of the
// log looks like an entry of its own without a time; blank lines are left out.
QString entryLines(const QString& lead, const QString& text, qsizetype indent) {
    if (!text.contains(u'\r') && !text.contains(u'\n')) {
        // One line: nothing to split or indent.
        return text.trimmed().isEmpty() ? lead : lead + text;
    }
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    if (lines.isEmpty()) {
        return lead + text.trimmed();
    }
    const QString margin(indent, u' ');
    QString entry = lead + lines.takeFirst();
    for (const QString& line : lines) {
        entry += kCrLf + margin + line;
    }
    return entry;
}

LogMemory& memory() {
    static LogMemory log;
    return log;
}

// Appends a line to the followed file; a file that cannot be written to is opened again
// for the next line.
void appendToFollowingFile(const QByteArray& bytes) {
    LogMemory& log = memory();
    if (!log.following) {
        auto file = std::make_unique<QFile>(log.followingFile);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            return;
        }
        log.following = std::move(file);
    }
    if (log.following->write(bytes) != bytes.size()) {
        log.following.reset();
    }
}

// Adds `texts` to the log, each an entry of its own, with one stamp for them all (they are
// written in the same instant), one change of the log window, one write to each file and
// one look at the program's events. The entries as written, in order.
QString writeLogLines(const QStringList& texts, bool blnNoTime, bool handleEvents) {
    try {
        const QString stamp = RegionalLogStamp(platform::clock::now()) + QStringLiteral(" - ");
        QStringList& recent = memory().recentTexts;
        QStringList lines;
        lines.reserve(texts.size());
        for (const QString& text : texts) {
            LogLinePoint(text);
            if (!text.trimmed().isEmpty()) {
                recent.append(text);
                if (recent.size() > kRecentTexts) {
                    recent.removeFirst();
                }
            }
            lines.append(entryLines(blnNoTime ? QString() : stamp, text, stamp.size()) + kCrLf);
        }
        // Every line ends with its line end, the last one too: a file read by line tools
        // keeps its lines apart and opens with no empty line.
        const QString inOrder = lines.join(QString());
        ShellUi& ui = shellUi();
        if (gblnSilentMode) {
            ui.appendLogText(inOrder);
            if (!memory().followingFile.isEmpty()) {
                appendToFollowingFile(TextForPeople(inOrder));
            }
        } else {
            // The newest entry stands on top.
            std::reverse(lines.begin(), lines.end());
            ui.prependLogText(lines.join(QString()));
        }
        if (gblnTrace) {
            // The log folder is made here when missing, so a traced run never loses its lines.
            if (!CurrentLogsFolder().isEmpty()) {
                WriteOwnerOnlyFile(TraceFilePath(), TextForPeople(inOrder), true);
            }
        }
        if (handleEvents) {
            ui.processEvents();
        }
        return inOrder;
    } catch (...) {
        // The log must never stop the operation that writes to it.
        return {};
    }
}

}  // namespace

void WriteLog(const QString& strText, bool blnNoTime) {
    writeLogLines({strText}, blnNoTime, true);
}

void WriteLogLines(const QStringList& texts) {
    if (!texts.isEmpty()) {
        writeLogLines(texts, false, true);
    }
}

void WriteLogInsideDatabaseCall(const QString& strText) {
    writeLogLines({strText}, false, false);
}

bool FollowLogInFile() {
    if (!gblnSilentMode) {
        return false;
    }
    LogMemory& log = memory();
    if (!log.followingFile.isEmpty()) {
        // A file made before the run had its slot takes the name that holds the slot.
        const QString name = LogFilePath(log.followingSince);
        QString moved;
        if (name != log.followingName && MoveToNewName(log.followingFile, name, &moved)) {
            log.followingFile = moved;
            log.savedFile = moved;
            log.followingName = name;
        }
        return true;
    }
    const QDateTime since = platform::clock::now();
    const QString name = LogFilePath(since);
    QString written;
    if (CurrentLogsFolder().isEmpty() ||
        !WriteNewOwnerOnlyFile(name, TextForPeople(shellUi().logText()), &written)) {
        return false;
    }
    log.followingFile = written;
    log.savedFile = written;
    log.followingSince = since;
    log.followingName = name;
    return true;
}

namespace {

// Writes `content` to a new dated log file, whose path goes to `written`; false after telling
// the operator why it could not (message and log line).
bool SaveNewLogFile(const QString& content, QString* written) {
    const QString path = LogFilePath(platform::clock::now());
    QString description;
    int number = 0;
    if (!CurrentLogsFolder().isEmpty() &&
        WriteNewOwnerOnlyFile(path, TextForPeople(content), written, &description, &number)) {
        return true;
    }
    if (description.isEmpty()) {
        description =
            QStringLiteral("Cannot create the folder %1").arg(path.left(path.lastIndexOf('/')));
    }
    const QString text =
        AppTitle() + QStringLiteral(" - ") + QStringLiteral("SaveVelmorLog :") + kCrLf +
        TranslateString("frmmain", "vars", "strresp2", "Operazione fallita!") + kCrLf +
        description + QStringLiteral(" (") + QString::number(number) + QStringLiteral(")");
    ShowMessage(text, 16);
    WriteLog(text);
    return false;
}

}  // namespace

bool SaveLogToFile() {
    if (!memory().followingFile.isEmpty()) {
        return true;  // every line is there already
    }
    QString written;
    if (!SaveNewLogFile(shellUi().logText(), &written)) {
        return false;
    }
    memory().savedFile = written;
    return true;
}

bool WriteLogOnRecord(const QString& text) {
    const QString entry = writeLogLines({text}, false, true);
    if (!memory().followingFile.isEmpty()) {
        return true;  // the unattended run's file has it already
    }
    QString written;
    return SaveNewLogFile(entry, &written);
}

QStringList RecentLogTexts() {
    return memory().recentTexts;
}

QString SavedLogFile() {
    return memory().savedFile;
}

void ReadStartupSettings() {
    auto flag = [](const char* key) {
        return platform::getSetting(AppTitle(), QStringLiteral("Startup"), QString::fromLatin1(key),
                                    QStringLiteral("0")) != QStringLiteral("0");
    };
    gblnSaveSyncLogs = flag("SaveVelmorLogs");
    gblnViewStatementSync = flag("ViewStatementVelmor");
}
