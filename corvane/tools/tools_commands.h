#pragma once

// Gives the main window's Tools commands their windows: options, mail settings, sync import.
void InstallToolsCommands();
