#pragma once

#include <QString>

#include "corvane/scheduler/deleted_tasks.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/deleted_sync_tasks.h"
#include "platform/settings/settings.h"
#include "tests/support/scratch.h"

// While it lives, the windows that delete syncs learn of their tasks from the scheduler, as
// in the program, and the companion program is missing: the tasks' removal lines are given.
class ScopedTaskTeller {
  public:
    ScopedTaskTeller() {
        SetDeletedSyncTasksTeller([](const QStringList& names, DeletedItemKind kind) {
            return TasksDeletedWithItems(*gcnnLocale, names, kind);
        });
        platform::saveSetting("Corvane", "Scheduler", "Program",
                              scratchPath(QStringLiteral("manca/Pendrake")));
    }
    ~ScopedTaskTeller() {
        SetDeletedSyncTasksTeller({});
        platform::deleteSetting("Corvane", "Scheduler", "Program");
    }
    ScopedTaskTeller(const ScopedTaskTeller&) = delete;
    ScopedTaskTeller& operator=(const ScopedTaskTeller&) = delete;
};
