#pragma once

#include <QString>

// The reset of a database-to-web sync's data, which the sync editors offer and the transfer
// engine provides: installed at program start; until then the editors offer no reset.
using SyncResetCommand = void (*)(short webDatabase, const QString& table);

void SetSyncResetCommand(SyncResetCommand command);
// The installed reset, nullptr when none.
SyncResetCommand InstalledSyncResetCommand();
