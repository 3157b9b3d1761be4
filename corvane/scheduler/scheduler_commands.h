#pragma once

// Gives the main window its scheduler command: a fresh scheduler window, modal, each time;
// and tells the windows that delete syncs what becomes of their scheduled tasks.
// Call once at program start, before the main window is built.
void InstallSchedulerCommands();
