#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <utility>

struct ScheduleTask;

// Variables a job needs to find this session's application folder and settings, as
// name-value pairs: cron and systemd start it without the session's environment, and
// another user's crontab with another home.
using JobEnvironment = QList<std::pair<QString, QString>>;

// What `session` (with home folder `home`) sets that the defaults would not find: CORVANE_HOME
// when it names the application folder, else XDG_DATA_HOME when the folder was found through
// it; XDG_CONFIG_HOME when the settings were. Each only when it is not its default.
JobEnvironment JobEnvironmentOf(const QProcessEnvironment& session, const QString& home);

// The same for this process.
JobEnvironment CurrentJobEnvironment();

// Without the companion program, a task of the schedule still runs at its times from cron or
// from a systemd timer of the user's session. These are the lines that do it, ready to paste:
// the program given runs the task's job unattended ("/NAME/s" for a sync, "/NAME/c" for a
// folder sync).

// The job's command line for the shell: the program and the job argument, each quoted when
// the shell or cron would read it otherwise. Empty for an item without a command line (a
// custom group).
// With `environment`, the variables stand before the program as the shell sets them.
QString JobCommand(const ScheduleTask& task, const QString& program,
                   const JobEnvironment& environment = {});

// The crontab lines that start the job at the task's times (several when the minutes of an
// "every" task differ from run to run). A weekly task every few weeks runs every week from
// cron; a one-time task runs on its day and month. Empty when the task has no command line.
QStringList CronLines(const ScheduleTask& task, const QString& program,
                      const JobEnvironment& environment = {});

// One systemd-run line that plans the same times as a transient timer of the user's session;
// the variables go to the job by --setenv.
QString SystemdRunLine(const ScheduleTask& task, const QString& program,
                       const JobEnvironment& environment = {});
