#pragma once

#include <QString>
#include <functional>

// The reset of a database-to-web sync's data (its web rows deleted or marked new again, its
// local copy emptied, after the operator's answers), which the sync editors and the
// web-product wizard offer and the transfer engine provides: installed at program start;
// until then no editor offers a reset.
using SyncResetCommand = std::function<void(short webDatabase, const QString& table)>;

// Installs `command` (empty: none) and returns the one installed before.
SyncResetCommand SetSyncResetCommand(SyncResetCommand command);
// The installed reset, empty when none.
const SyncResetCommand& InstalledSyncResetCommand();
