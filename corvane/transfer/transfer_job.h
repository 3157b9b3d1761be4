#pragma once

// Installs the unattended job "n" (a data-transfer profile by name), the main window's
// "kNSync" commands and the reset of a web sync's data that the sync editors offer.
void InstallTransferJobs();
