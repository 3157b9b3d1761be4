/*
 * Keeps one process-wide reset command; installing swaps it with the argument, which then carries
 * the previous command back.
 */
#include "corvane/editors/sync_reset_command.h"

#include <utility>

namespace {

SyncResetCommand& installed() {
    static SyncResetCommand command;
    return command;
}

}  // namespace

SyncResetCommand SetSyncResetCommand(SyncResetCommand command) {
    std::swap(installed(), command);
    return command;
}

const SyncResetCommand& InstalledSyncResetCommand() {
    return installed();
}
