#pragma once

#include <QString>

// Session state of the start-up that no other subsystem holds: flags read from the
// settings and the configuration database, and the work names that only the shell sets.

// The settings value Startup/Bus9 differs from "0".
extern bool gblnBus9;
// Table PRG_Mail asks for a mail when a run fails (column fCorvane greater than 0).
extern bool gblnMailOnSyncError;
// The operator chose to log in later (no login window at start-up).
extern bool gblnLoginLater;
// The e-commerce module commands take their data from text files (the main window's check
// item kWithTxt); false at every start, never stored.
extern bool gblnUseTxtFiles;
// No sync is running in this process.
extern bool gblnSyncIdle;
// The migration added the literal delimiters of the data sources: the sources are then
// copied into the normal-sync database once the configuration model is loaded.
extern bool gblnUpgraded;
// The shared folder of the SQL Server store, without a trailing separator.
extern QString gstrSQLSharedFolder;
// The write-back's and the SQL Server store's work tables, numbered by the run slot in
// unattended runs.
extern QString TMP_TABLE_BACK;
extern QString TMP_TABLE_SERVER;

// The work names of a run: slot 0 with `numbered` false gives the interactive names.
void SetWorkNames(bool numbered, int slot);
