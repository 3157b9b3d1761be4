#pragma once

// Gives the main window's commands of the editors their windows (new group, new data source,
// new sync, the steps window, the group and data-source editors of the tree's nodes) and
// connects the editors to the main window's tree. Called once at program start.
void InstallEditorCommands();
