#pragma once

#include <QString>
#include <QStringList>

struct ScheduleTask;

// Without the companion program, a task of the schedule still runs at its times from cron or
// from a systemd timer of the user's session. These are the lines that do it, ready to paste:
// the program given runs the task's job unattended ("/NAME/s" for a sync, "/NAME/c" for a
// folder sync).

// The job's command line for the shell: the program and the job argument, each quoted when
// the shell or cron would read it otherwise. Empty for an item without a command line (a
// custom group).
QString JobCommand(const ScheduleTask& task, const QString& program);

// The crontab lines that start the job at the task's times (several when the minutes of an
// "every" task differ from run to run). A weekly task every few weeks runs every week from
// cron; a one-time task runs on its day and month. Empty when the task has no command line.
QStringList CronLines(const ScheduleTask& task, const QString& program);

// One systemd-run line that plans the same times as a transient timer of the user's session.
QString SystemdRunLine(const ScheduleTask& task, const QString& program);
