/*
 * Finds the tasks that go with deleted items and builds the shell lines that take their cron lines
 * and systemd units out again. The lines reach the operator in a message box or in a returned
 * DeletedSyncTasks. Both routes go through RemovalLinesOfTasks, so neither gives lines while the
 * companion program is installed.
 */
#include "corvane/scheduler/deleted_tasks.h"

#include "corvane/scheduler/companion.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/scheduler/task_description.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"

QStringList RemovalLinesOfTasks(platform::ado::Connection& connection,
                                const std::vector<ScheduleTask>& tasks) {
    if (schedulerProgramInstalled()) {
        return {};
    }
    QStringList lines;
    for (const ScheduleTask& task : tasks) {
        lines += RemovalLines(task, schedule_table::namedWithoutFolder(connection, task));
    }
    return lines;
}

void ShowWithRemovalLinesOf(const QString& message, platform::ado::Connection& connection,
                            const std::vector<ScheduleTask>& tasks, const QString& why) {
    const QStringList removal = RemovalLinesOfTasks(connection, tasks);
    // The list is also empty when no task has a command line, as with custom groups; `why` is then
    // dropped with the lines it introduces.
    if (removal.isEmpty()) {
        ShowMessage(message, 64);
    } else {
        ShowMessageWithLines(message + QStringLiteral("\n\n") + why, removal, 64);
    }
}

DeletedSyncTasks TasksDeletedWithItems(platform::ado::Connection& connection,
                                       const QStringList& names, DeletedItemKind kind) {
    const QString way = kind == DeletedItemKind::FolderSync ? item_way::folder : item_way::sync;
    std::vector<ScheduleTask> deleted;
    for (const QString& name : names) {
        // A name without a result is passed over, so the remaining names still have their tasks
        // told.
        if (const auto tasks = schedule_table::tasksOfItem(connection, name, way)) {
            deleted.insert(deleted.end(), tasks->begin(), tasks->end());
        }
    }
    DeletedSyncTasks told;
    for (const ScheduleTask& task : deleted) {
        told.tasks.append(TaskDescription(task));
    }
    told.removalLines = RemovalLinesOfTasks(connection, deleted);
    return told;
}
