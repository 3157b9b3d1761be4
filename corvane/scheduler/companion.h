#pragma once

#include <QString>

// The companion scheduler program carries out the schedule. The program controls it through
// the settings value Started (section Scheduler), its start, its start-up registration (an
// XDG autostart entry of the user's session) and the settings value SaveAllLogs (section
// Startup).

// The companion program: the settings value Program of section Scheduler, else the program
// file "Pendrake" in the application folder.
QString schedulerProgram();
// True when the companion program is there to be started: an executable file.
bool schedulerProgramInstalled();

// The autostart entry that starts the companion program when the user logs on.
QString autostartEntryPath();
// True when the entry exists and names a program.
bool isSchedulerAtStartup();
// remove false: writes the entry when it is missing (an existing one is left as it is) and
// the companion program is installed; remove true: removes it. Failures are passed over.
void SetSchedulerAtStartup(bool remove);

// A program path as one argument of a desktop entry's Exec line: quoted when it holds
// blanks or reserved characters, with the characters that stay special inside quotes
// escaped.
QString desktopExecArgument(const QString& path);

// Started: a missing value counts as "0", any other value than "0" as started.
bool schedulerStarted();

// What the activation button did.
enum class SchedulerSwitch {
    NoTasks,      // refused: the schedule has no task (Started unchanged)
    Deactivated,  // Started = "0"; the running program finishes its syncs and stops itself
    Activated,    // the program was started, Started = "1"
    StartFailed,  // the program could not be started, Started = "0"
    Missing,      // the program is not installed: nothing started, Started = "0"
    Failed,       // the schedule could not be read
};
// Switches the companion program on or off from the window's view `started`, which it
// updates (it stays false when the start failed), and tells the operator. When the program
// is not installed the message says so and gives `jobLines`, the lines that run the chosen
// task from cron or systemd instead.
SchedulerSwitch switchScheduler(bool& started, const QString& jobLines = QString());

// SaveAllLogs: "s" when set, "" when not.
bool saveAllLogs();
void setSaveAllLogs(bool save);

// The log folder the viewer offers, and opening one log file with the desktop's viewer.
QString logFolder();
bool openLogFile(const QString& file);
