#pragma once

// From now on, in an unattended run, the log is written as it goes: a new dated log file
// gets the lines written so far, and then each line as WriteLog writes it, so that a run
// that hangs or is killed leaves the lines of what it did. SaveLogToFile then has nothing
// left to write. False, with nothing changed, when the file cannot be made; interactively
// it does nothing. Called again once the run has its slot, it gives the file the name that
// holds the slot (the file is followed from before, when the run may have to wait for its
// slot).
bool FollowLogInFile();
