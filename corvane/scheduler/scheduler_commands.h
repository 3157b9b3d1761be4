#pragma once

// Gives the main window its scheduler command: a fresh scheduler window, modal, each time.
// Call once at program start, before the main window is built.
void InstallSchedulerCommands();
