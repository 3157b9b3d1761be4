#pragma once

#include <QString>

class MainWindow;

// Gives the main window's "open a sync" command (a double-click on a sync of the
// configuration tree) the database-sync editor. Called once at program start.
void InstallSyncEditorCommands();

// Opens the database-sync editor on the sync `name`, modal over the main window: an existing
// sync as the tree opens it, or a sync the new-sync wizard has just created (`created`), which
// Cancel takes back. The tree and menus are rebuilt when it closes. False when the sync could
// not be loaded (the reason was shown).
bool OpenSyncEditor(MainWindow& window, const QString& name, bool created);
