#include "corvane/editors/sync_reset_command.h"

namespace {

SyncResetCommand& installed() {
    static SyncResetCommand command = nullptr;
    return command;
}

}  // namespace

void SetSyncResetCommand(SyncResetCommand command) {
    installed() = command;
}

SyncResetCommand InstalledSyncResetCommand() {
    return installed();
}
