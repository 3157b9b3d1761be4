#pragma once

// Installs the runner of unattended folder-sync runs (command-line type "c"): it loads the
// folder syncs afresh, runs the one the profile names and reports whether it succeeded.
// Call once at start-up, before the unattended job runs.
void InstallFolderSyncJobs();
