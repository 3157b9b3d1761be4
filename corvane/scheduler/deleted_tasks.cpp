#include "corvane/scheduler/deleted_tasks.h"

#include "corvane/scheduler/companion.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/scheduler/task_form.h"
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

QString WithRemovalLinesOf(QString message, platform::ado::Connection& connection,
                           const std::vector<ScheduleTask>& tasks, const QString& why) {
    const QStringList removal = RemovalLinesOfTasks(connection, tasks);
    if (!removal.isEmpty()) {
        message += QStringLiteral("\n\n") + why + QStringLiteral("\n\n") + removal.join(u'\n');
    }
    return message;
}

DeletedSyncTasks TasksDeletedWithSyncs(platform::ado::Connection& connection,
                                       const QStringList& syncs) {
    std::vector<ScheduleTask> deleted;
    for (const QString& sync : syncs) {
        if (const auto tasks = schedule_table::tasksOfItem(connection, sync, item_way::sync)) {
            deleted.insert(deleted.end(), tasks->begin(), tasks->end());
        }
    }
    if (deleted.empty()) {
        return {};
    }
    const QString gone =
        SchedulerText(QStringLiteral("strmess19"),
                      QStringLiteral("Sono state cancellate anche le attività pianificate "
                                     "delle sync: %1."))
            .arg(deleted.size());
    return {static_cast<int>(deleted.size()),
            WithRemovalLinesOf(gone, connection, deleted,
                               SchedulerText(QStringLiteral("strmess20"),
                                             QStringLiteral("Se le loro righe erano state "
                                                            "aggiunte a cron o a systemd, queste "
                                                            "righe le tolgono:")))};
}
