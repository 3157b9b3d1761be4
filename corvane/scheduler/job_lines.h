#pragma once

#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <utility>

#include "platform/appfolder/appfolder.h"

struct ScheduleTask;

// Variables a job needs to find this session's application folder and settings, as
// name-value pairs: cron and systemd start it without the session's environment, and
// another user's crontab with another home.
using JobEnvironment = QList<std::pair<QString, QString>>;

// What `session` (with home folder `home`) sets that the defaults would not find: CORVANE_HOME
// when it names the application folder, else XDG_DATA_HOME when the folder was found through
// it; XDG_CONFIG_HOME when the settings were; ODBCSYSINI and ODBCINSTINI when the ODBC
// drivers were. Each only when it is not its default. ODBCINI whenever it is set.
JobEnvironment JobEnvironmentOf(const QProcessEnvironment& session, const QString& home);

// The same for this process.
JobEnvironment CurrentJobEnvironment();

// The clock the lines are planned on: the time zone whose clock changes they allow for, and
// now, from which a systemd timer lists the coming jumps forward and a start date is still
// to come.
struct JobLinesClock {
    QTimeZone zone;
    QDate today;
    int minuteOfDay = 0;
};
// The system's time zone and the program's clock.
JobLinesClock CurrentJobLinesClock();
// How many years of jumps forward a systemd timer lists.
inline constexpr int kJobLinesYears = 10;

// Without the companion program, a task of the schedule still runs at its times from cron or
// from a systemd timer of the user's session. These are the lines that do it, ready to paste:
// the program given runs the task's job unattended ("/NAME/s" for a sync, "/NAME/c" for a
// folder sync), at the times the schedule's own next-run arithmetic gives, clock changes
// included: on a jump forward a run that falls in the skipped times runs at the first
// minute after it (cron does so by itself for a line of fixed hours), and in the times a
// fall-back repeats no run is made twice.

// The job's command line for the shell: the program and the job argument, each quoted when
// the shell or cron would read it otherwise. Empty for an item without a command line (a
// custom group).
// With `environment`, the variables stand before the program as the shell sets them.
QString JobCommand(const ScheduleTask& task, const QString& program,
                   const JobEnvironment& environment = {});

// The crontab lines that start the job at the task's times. Where cron's fields cannot say
// it, a test on `date` before the job does: the year of a one-time task, the weeks of a task
// every few weeks, the hours of an "every" task. Each line ends in a comment of the shell,
// " # " and the name of the task's units (SystemdUnitName), which tells it apart from the
// lines of the item's other tasks. Empty when the task has no command line, or
// when its times cannot be kept (see JobLinesLimitsOf).
QStringList CronLines(const ScheduleTask& task, const QString& program,
                      const JobEnvironment& environment = {},
                      const JobLinesClock& clock = CurrentJobLinesClock());

// The name of the task's own systemd units: "corvane-", the item's name in lower-case
// letters, digits and dashes, the task's number and the tag of the application folder whose
// schedule holds the task: another folder's task of the same item and number has units of
// its own.
QString SystemdUnitName(const ScheduleTask& task,
                        const QString& folder = platform::appFolderPath());
// The name older versions gave the units: without the folder's tag.
QString SystemdUnitNameWithoutFolder(const ScheduleTask& task);
// Eight hexadecimal digits of the SHA-256 of the folder's path (its links resolved), the same
// in every version.
QString ApplicationFolderTag(const QString& folder);

// The shell lines that take the task's lines out again: its cron lines (each ends in " # "
// and the units' name) and its systemd units. Empty for an item without a command line.
// `namedWithoutFolder`: the task's lines may have been given by an older version, under
// SystemdUnitNameWithoutFolder; those are taken out too, where they run the job of the
// folder `environment` (JobEnvironmentOf) finds, and nowhere else.
QStringList RemovalLines(const ScheduleTask& task, bool namedWithoutFolder = false,
                         const JobEnvironment& environment = CurrentJobEnvironment());

// The shell lines that write the task's service and timer to ~/.config/systemd/user, where
// they outlive the session, enable the timer, and let the user's timers run without a
// session open. Empty as CronLines is.
QStringList SystemdUnitLines(const ScheduleTask& task, const QString& program,
                             const JobEnvironment& environment = {},
                             const JobLinesClock& clock = CurrentJobLinesClock());

// What the lines cannot keep, for the window to say.
struct JobLinesLimits {
    // An "every" task whose interval does not divide the day: its times move from day to day,
    // which neither cron nor a timer can repeat. No lines are given.
    bool intervalOutOfDay = false;
    // The last year whose jumps forward the systemd timer lists, when it lists any (0 when
    // not): after it, the timer needs writing again.
    int timerClockChangesUntil = 0;
};
JobLinesLimits JobLinesLimitsOf(const ScheduleTask& task,
                                const JobLinesClock& clock = CurrentJobLinesClock());
