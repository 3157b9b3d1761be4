#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "corvane/scheduler/schedule_task.h"
#include "corvane/shell/deleted_sync_tasks.h"

namespace platform::ado {
class Connection;
}

// The lines that take the cron lines and systemd units of `tasks` out again, one task after
// the other; empty when the window gives no lines (the companion program runs the schedule).
QStringList RemovalLinesOfTasks(platform::ado::Connection& connection,
                                const std::vector<ScheduleTask>& tasks);

// `message`, followed, when `tasks` have lines, by `why` and the lines that take them out.
QString WithRemovalLinesOf(QString message, platform::ado::Connection& connection,
                           const std::vector<ScheduleTask>& tasks, const QString& why);

// The tasks that deleting `syncs` deletes (their own and their custom groups' copies), and
// what to tell once they are gone.
DeletedSyncTasks TasksDeletedWithSyncs(platform::ado::Connection& connection,
                                       const QStringList& syncs);
