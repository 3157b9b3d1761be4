#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "corvane/scheduler/schedule_task.h"

namespace platform::ado {
class Connection;
}

// The table Scheduler of the configuration database, read and written with bound values
// (names may hold quotes; times always travel with a decimal point). Dates are stored in the
// Jet layer's date form with no time part. None of these functions shows anything unless
// it says so.
namespace schedule_table {

// The key for a new row, a number never given before (schedule_numbers::giveNumber); call it
// inside the transaction that writes the row. nullopt when the table cannot be read.
std::optional<qint32> GetNewSchedulerId(platform::ado::Connection& connection);

// True when the task's number was given before the table kept its numbers: an older version
// may have given its lines under the name without the application folder.
bool namedWithoutFolder(platform::ado::Connection& connection, const ScheduleTask& task);

std::optional<ScheduleTask> readTask(platform::ado::Connection& connection, qint32 id);
// Every row, in Id order; nullopt when the table cannot be read.
std::optional<std::vector<ScheduleTask>> readAllTasks(platform::ado::Connection& connection);
// The tasks of one item of one kind ("s", "c", "k"), in Id order.
std::optional<std::vector<ScheduleTask>> tasksOfItem(platform::ado::Connection& connection,
                                                     const QString& name, const QString& way);

// The copies of the custom group's task `groupTaskId` (FatherId), in Id order.
std::optional<std::vector<ScheduleTask>> copiesOf(platform::ado::Connection& connection,
                                                  qint32 groupTaskId);

// Writes one row exactly as given (its Id included).
bool insertTask(platform::ado::Connection& connection, const ScheduleTask& task);

// Copies the custom group's task `groupTaskId` to every sync of the group `groupName`
// (PRG_Specifiche.GroupNr): each copy gets a new Id, the sync's name, way "s", the group
// task's schedule, run flag, next run and priority, and FatherId = the group task's Id.
bool InsertForCustom(platform::ado::Connection& connection, qint32 groupTaskId,
                     const QString& groupName);

// Saves a task as one unit: removes the row it replaces (with its custom copies), writes
// the new row under a new Id and, for a custom group's task, its copies. Either all of this
// is done or nothing is (the replaced task stays when anything fails). The new Id, or
// nullopt on failure.
std::optional<qint32> saveTask(platform::ado::Connection& connection, ScheduleTask task,
                               std::optional<qint32> replacedId = std::nullopt);

// Deletes one task; a custom group's task goes with its copies. False on failure.
bool deleteTask(platform::ado::Connection& connection, qint32 id);

// True when the row exists and is marked running by the companion program. An unreadable
// table counts as running, so a change is refused rather than made under a running task.
bool IsTaskInExec(platform::ado::Connection& connection, qint32 id);

// Deletes the tasks of one sync ("s") or folder sync ("c"); copies made from custom-group
// tasks stay with their group. False on failure.
bool DeleteTasksForSync(platform::ado::Connection& connection, const QString& name,
                        const QString& way);

// Deletes the custom-group tasks that no copy refers to any more.
bool deleteOrphanGroupTasks(platform::ado::Connection& connection);

// Writes a row's next run.
bool writeNextRun(platform::ado::Connection& connection, qint32 id, const QDate& date, double time);

// Recomputes one row (the overdue rule). True also when the row could not be worked on.
bool SetNextRunForTask(platform::ado::Connection& connection, qint32 id);
// Recomputes every row as the scheduler window does when it opens; a row that cannot be
// worked on is skipped. True.
bool SetNextRunForAllTasks(platform::ado::Connection& connection);
// Recomputes every row whose next run has passed, then removes the broken row
// Id 0 when it has no next date. False after an error, which it shows (information icon, the
// program's title).
bool CheckOverdueTasks(platform::ado::Connection& connection);

// The parent sync of a person-series sync ("P" with a parent set), else nullopt.
std::optional<QString> GetParentSync(platform::ado::Connection& connection, const QString& sync);

}  // namespace schedule_table
