#pragma once

#include <QStringList>

// The program's entry and end.

inline constexpr int kMajorVersion = 5;
inline constexpr int kMinorVersion = 2;

// Exit statuses of the process.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,      // the job, the start-up or the compaction failed
    kExitUsage = 2,       // the command line is not the program's
    kExitRegional = 3,    // the process locale does not fit the program
    kExitNoSlot = 4,      // five unattended runs are already working
    kExitCompacting = 5,  // the scheduler program is compacting the configuration
    kExitCancelled = 6,   // the operator cancelled the start
};

// True when `arguments` (the program's arguments without its name) start an unattended
// job: a command line is given and the companion scheduler has not taken the start over.
// Such a start never needs a window system.
bool IsUnattendedStart(const QStringList& arguments);

// Prepares the session (language, work names, local databases at their current shape, web
// login) and either runs the unattended job that `arguments` name (the program's arguments
// without its name) and returns its exit status, or shows the main window and returns -1:
// the caller then runs the event loop.
int Main(const QStringList& arguments);

// Ends the session: closes the connections, gives up the instance registration, closes
// every window. Safe to call more than once.
void EndProgram();
