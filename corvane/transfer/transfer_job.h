#pragma once

// Installs the unattended job "n" (a data-transfer profile by name) and the main window's
// "kNSync" commands.
void InstallTransferJobs();
