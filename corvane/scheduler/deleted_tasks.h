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

// Shows `message` with, when `tasks` have lines, `why` and the lines that take them out in
// the box that lets the operator copy them.
void ShowWithRemovalLinesOf(const QString& message, platform::ado::Connection& connection,
                            const std::vector<ScheduleTask>& tasks, const QString& why);

// The tasks that deleting the syncs or folder syncs `names` deletes (a sync's own and its
// custom groups' copies; a folder sync's own), each told by its item and times, and the lines
// that take them out of cron and systemd.
DeletedSyncTasks TasksDeletedWithItems(platform::ado::Connection& connection,
                                       const QStringList& names, DeletedItemKind kind);
