/*
 * Works out which rows go when a scheduler task is changed or deleted, and words the messages
 * about them. TasksTouchedBy reads the rows, and its list feeds both DeletionQuestion, before a
 * deletion, and TellTouchedTasks, once the change or deletion is done. The list has to be read
 * while the rows are still in the table, because a task that is not found gives an empty one. The
 * messages name just the rows that run a job, but the whole list goes on to
 * ShowWithRemovalLinesOf.
 */
#include "corvane/scheduler/task_changes.h"

#include <QStringList>
#include <algorithm>

#include "corvane/scheduler/deleted_tasks.h"
#include "corvane/scheduler/schedule_table.h"
#include "corvane/scheduler/task_description.h"
#include "corvane/scheduler/task_form.h"
#include "corvane/shared/ui.h"

namespace {

// The tasks of `touched` that run a job: a custom group's own row runs none.
QStringList runningTasksNamed(const std::vector<ScheduleTask>& touched) {
    QStringList named;
    for (const ScheduleTask& task : touched) {
        // The group's row is left out of the names only and stays in `touched`: a group's task
        // with two copies gives three rows and two names.
        if (task.sway.trimmed().toLower() != item_way::custom) {
            named.append(QStringLiteral("- ") + TaskDescription(task));
        }
    }
    return named;
}

// A fatherId marks a row as the copy of a group's task; one such row is enough to choose the
// wording about copies.
bool hasCopies(const std::vector<ScheduleTask>& touched) {
    return std::any_of(touched.begin(), touched.end(),
                       [](const ScheduleTask& task) { return task.fatherId.has_value(); });
}

}  // namespace

std::vector<ScheduleTask> TasksTouchedBy(platform::ado::Connection& connection, qint32 id) {
    const auto task = schedule_table::readTask(connection, id);
    if (!task) {
        return {};
    }
    std::vector<ScheduleTask> touched{*task};
    // The task comes first and its copies after it. When copiesOf gives nothing, the list holds
    // the task alone, and DeletionQuestion then words it as a task without copies.
    if (task->sway.trimmed().toLower() == item_way::custom) {
        if (const auto copies = schedule_table::copiesOf(connection, id)) {
            touched.insert(touched.end(), copies->begin(), copies->end());
        }
    }
    return touched;
}

QString DeletionQuestion(const QString& question, const std::vector<ScheduleTask>& touched) {
    if (!hasCopies(touched)) {
        // The task itself is named: the window's chooser calls it only "Task1", "Task2"…
        const QStringList named = runningTasksNamed(touched);
        // A custom group's task with no copies ends here with no names, so the question goes back
        // as it came, without a blank line or an empty list after it.
        return named.isEmpty()
                   ? question
                   : question + QStringLiteral("\r\n\r\n") + named.join(QStringLiteral("\r\n"));
    }
    return question + QStringLiteral("\r\n\r\n") +
           SchedulerText(QStringLiteral("strcopiesgo"),
                         QStringLiteral("Con essa vengono cancellate le sue copie nelle sync "
                                        "del gruppo:")) +
           QStringLiteral("\r\n") + runningTasksNamed(touched).join(QStringLiteral("\r\n"));
}

void TellTouchedTasks(const QString& done, TaskChange change, platform::ado::Connection& connection,
                      const std::vector<ScheduleTask>& touched) {
    const QStringList named = runningTasksNamed(touched);
    // With no task that runs, there is nothing to name and no removal lines to introduce, so
    // `done` is shown by itself.
    if (named.isEmpty()) {
        ShowMessage(done, 64);
        return;
    }
    // Counted on the names, not on `touched`: a group's task with a single copy has two rows but
    // one name, and gets the singular texts.
    const bool one = named.size() == 1;
    const bool replaced = change == TaskChange::Replaced;
    // Each of the four cases has its own key, because the ending changes with the number:
    // "sostituita" for one task, "sostituite" for more.
    const QString heading = replaced
                                ? (one ? SchedulerText(QStringLiteral("strtaskreplaced"),
                                                       QStringLiteral("Attività sostituita:"))
                                       : SchedulerText(QStringLiteral("strtasksreplaced"),
                                                       QStringLiteral("Attività sostituite:")))
                                : (one ? SchedulerText(QStringLiteral("strtaskdeleted"),
                                                       QStringLiteral("Attività cancellata:"))
                                       : SchedulerText(QStringLiteral("strtasksdeleted"),
                                                       QStringLiteral("Attività cancellate:")));
    // A changed task's new lines are in the window: for a custom group's task, those of each
    // of its new copies.
    const QString why =
        replaced ? (one ? SchedulerText(QStringLiteral("strmess18"),
                                        QStringLiteral("Le righe nella finestra sostituiscono "
                                                       "quelle date prima per questa attività: se "
                                                       "quelle erano state aggiunte a cron o a "
                                                       "systemd, queste righe le tolgono:"))
                        : SchedulerText(QStringLiteral("strmess23"),
                                        QStringLiteral("Le righe nella finestra sostituiscono "
                                                       "quelle date prima per queste attività: se "
                                                       "quelle erano state aggiunte a cron o a "
                                                       "systemd, queste righe le tolgono:")))
                 : (one ? SchedulerText(QStringLiteral("strmess17"),
                                        QStringLiteral("Se le sue righe erano state aggiunte a "
                                                       "cron o a systemd, queste righe le "
                                                       "tolgono:"))
                        : SchedulerText(QStringLiteral("strmess20"),
                                        QStringLiteral("Se le loro righe erano state aggiunte a "
                                                       "cron o a systemd, queste righe le "
                                                       "tolgono:")));
    ShowWithRemovalLinesOf(done + QStringLiteral("\n\n") + heading + u'\n' + named.join(u'\n'),
                           connection, touched, why);
}
