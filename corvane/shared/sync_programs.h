#pragma once

#include <QString>

// The two programs the operator can attach to a sync (table PRG_Eseguibile of the
// configuration database): DopoEseg runs at the very start of every run and is waited for,
// Eseg runs after the sync and is not. A stored command line is split into the program and
// its arguments as a process start does (blanks separate, double quotes group) and started
// without a shell.

// Starts the sync's DopoEseg program without a window and waits for its end (exit code not
// looked at). True when there is none or it ran; false, with a log line, when it could not
// be started or the row could not be read.
bool ExecuteEseguibileFirst(const QString& sync);
// The name other units use for it.
inline bool RunDopoEsegProgram(const QString& sync) {
    return ExecuteEseguibileFirst(sync);
}

// Starts the sync's Eseg program on its own and returns after a short pause, without
// waiting for it. In an unattended run (called at its shutdown) the configuration database
// connection is closed first. True when there is none or it started; false, with a log
// line, when it could not be started or the row could not be read.
bool RunEsegProgram(const QString& sync);
