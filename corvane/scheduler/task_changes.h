#pragma once

#include <QString>
#include <vector>

#include "corvane/scheduler/schedule_task.h"

namespace platform::ado {
class Connection;
}

// A task changed or deleted in the scheduler window, in whichever view. A custom group's task
// runs nothing itself: its copies, one in each sync of the group, hold the cron lines and
// units, and they go with it. What the operator is told names the tasks that run and gives
// the lines that take out what they had in cron and systemd.

// The rows changing or deleting the task `id` takes out: the task, and a custom group's task's
// copies. Empty when the task is not there.
std::vector<ScheduleTask> TasksTouchedBy(platform::ado::Connection& connection, qint32 id);

// The question before deleting: `question`, and the task told by its sync and its times, or,
// for a custom group's task, the copies that go with it, each so told.
QString DeletionQuestion(const QString& question, const std::vector<ScheduleTask>& touched);

// What ended: a change (the tasks touched were saved again under new numbers) or a deletion.
enum class TaskChange { Replaced, Deleted };

// Tells the operator that `touched` were replaced or deleted: `done`, the tasks that ran named
// each with its times, and the lines that take their cron lines and units out (none when the
// companion program runs the schedule).
void TellTouchedTasks(const QString& done, TaskChange change, platform::ado::Connection& connection,
                      const std::vector<ScheduleTask>& touched);
