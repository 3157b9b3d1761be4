#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <optional>

#include "corvane/scheduler/next_run.h"
#include "corvane/scheduler/schedule_task.h"

namespace platform::ado {
class Connection;
}

// What the scheduler window's task frames hold, turned into a task row and back, and the
// Save command's rules, apart from the window.

struct TaskInputs {
    // "daily", "weekdays", "every", "weekly", "monthly", "onetime", "onstart"; "" none.
    QString kind;
    QString startTime;              // the start-time box of the kind's frame, hh.mm
    QString interval;               // "every": hh.mm
    QDate startDate;                // daily kinds: the start date; "onetime": the date
    QString weeks;                  // "weekly": every how many weeks
    std::array<bool, 7> days{};     // "weekly": Sunday first
    std::array<bool, 12> months{};  // "monthly": January first
    QString day;                    // "monthly": the day of the month
};

// A task ready to be written, or why it is refused (the text to show, in the current
// language).
struct TaskDraft {
    std::optional<ScheduleTask> task;
    QString refusal;
};

// The row the inputs describe for the item `sync` of kind `way`, with its first run from
// `now`; its Id is left 0. A one-time task without a start time starts an hour from now.
TaskDraft DraftTask(const TaskInputs& inputs, const QString& sync, const QString& way,
                    const ScheduleNow& now);

// The inputs that show a stored task: the next run's time in the start box and its date in
// the date box, the interval or weeks, the ticked days or months.
TaskInputs InputsOfTask(const ScheduleTask& task);

// What Save did.
struct SaveResult {
    bool saved = false;
    QString refusal;  // shown to the operator when not saved; "" when nothing was to save
    qint32 id = 0;    // the saved task's Id (the item's own row, not a parent's copy)
};

// Saves the task the inputs describe for the item `sync` of kind `way` as one change:
// `replacedId` is the task being changed (refused while the companion runs it; it stays
// when anything is refused or fails). A new task of a person-series sync whose parent is set
// is written for the parent as well. Overdue next runs are brought up to date afterwards.
SaveResult SaveTask(platform::ado::Connection& connection, const TaskInputs& inputs,
                    const QString& sync, const QString& way, std::optional<qint32> replacedId,
                    const ScheduleNow& now);

// The texts of the window's messages (form "frmscheduler", object "vars").
QString SchedulerText(const QString& key, const QString& italian);
