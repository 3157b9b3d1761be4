#pragma once

// Gives the main window the folder-sync windows: the docked list of folder syncs with its
// view command, the editor for a new folder sync and the deletion of the selected one. Call
// once at program start, before the main window is built.
void InstallFolderWindowCommands();
