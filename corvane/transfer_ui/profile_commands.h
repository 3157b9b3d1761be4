#pragma once

// Gives the main window the profile list (docked, shown or hidden by "kVissualizaSync") and
// the command "kNewSync" that opens the profile wizard for a new profile.
void InstallProfileCommands();
