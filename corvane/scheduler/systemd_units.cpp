#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <map>

#include "corvane/scheduler/job_guards.h"
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/job_times.h"
#include "corvane/scheduler/next_run.h"
#include "corvane/scheduler/schedule_task.h"

// A task's timer and service, written as files of the user's systemd: a timer made by
// systemd-run would be gone at logout or restart while the crontab line stays.

namespace {

QString clockSpec(int minuteOfDay) {
    return twoDigits(minuteOfDay / 60) + u':' + twoDigits(minuteOfDay % 60) + QStringLiteral(":00");
}

// Weekdays of the schedule are 1 (Sunday) to 7 (Saturday).
QString systemdDays(const QString& stored) {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList days;
    for (const int number : listedNumbers(stored)) {
        if (number >= 1 && number <= 7) {
            days.append(QString::fromLatin1(names[number - 1]));
        }
    }
    return days.join(u',');
}

// The OnCalendar expressions of the task's times. systemd skips a time a jump forward takes
// away, so each such day the task has a run in the skipped times gets the first minute after
// them, as the scheduler runs it; a repeated time it runs once, as the scheduler does.
QStringList calendarSpecs(const ScheduleTask& task, const std::vector<int>& times,
                          const JobLinesClock& clock) {
    const QString kind = jobKind(task);
    const QString time = clockSpec(startMinute(task));
    QStringList specs;
    if (kind == schedule_kind::weekdays) {
        specs.append(QStringLiteral("Mon..Fri *-*-* ") + time);
    } else if (kind == schedule_kind::every) {
        std::map<int, QStringList> hoursByMinute;
        for (const int slot : times) {
            hoursByMinute[slot % 60].append(twoDigits(slot / 60));
        }
        for (const auto& [minute, hours] : hoursByMinute) {
            specs.append(QStringLiteral("*-*-* ") + hours.join(u',') + u':' + twoDigits(minute) +
                         QStringLiteral(":00"));
        }
    } else if (kind == schedule_kind::weekly) {
        specs.append(systemdDays(task.monthsDays) + QStringLiteral(" *-*-* ") + time);
    } else if (kind == schedule_kind::monthly) {
        QStringList months;
        for (const int month : listedNumbers(task.monthsDays)) {
            months.append(twoDigits(month));
        }
        specs.append(QStringLiteral("*-") + months.join(u',') + u'-' +
                     twoDigits(task.nextDate ? task.nextDate->day() : 1) + u' ' + time);
    } else if (kind == schedule_kind::onetime && task.nextDate) {
        specs.append(task.nextDate->toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time);
    } else {
        specs.append(QStringLiteral("*-*-* ") + time);
    }
    for (const CatchUp& catchUp : catchUps(task, plannedClockChanges(task, clock))) {
        specs.append(catchUp.gap.date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
                     clockSpec(catchUp.gap.to));
    }
    return specs;
}

// A value of a unit file: systemd reads % as the start of a specifier.
QString unitValue(QString text) {
    return text.replace(u'%', QStringLiteral("%%"));
}

// An ExecStart= that runs `script` with /bin/sh: in double quotes, where systemd reads
// backslash escapes, and $ starts a variable of its own.
QString shellExecStart(const QString& script) {
    QString quoted = script;
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    quoted.replace(u'$', QStringLiteral("$$"));
    return QStringLiteral("ExecStart=/bin/sh -c \"") + unitValue(quoted) + u'"';
}

// The lines that write `text` to the file of the user's units named `file`.
QStringList writeUnitFile(const QString& file, const QStringList& text) {
    return QStringList{QStringLiteral("cat > ~/.config/systemd/user/") + file +
                       QStringLiteral(" <<'EOF'")} +
           text + QStringList{QStringLiteral("EOF")};
}

}  // namespace

QString unitEnvironmentLine(const QString& name, const QString& value) {
    QString assignment = name + u'=' + value;
    assignment.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return QStringLiteral("Environment=\"") + unitValue(assignment) + u'"';
}

QString ApplicationFolderTag(const QString& folder) {
    // The folder's own path, however it is reached: a link to it gives the same tag.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path =
        canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

QString SystemdUnitNameWithoutFolder(const ScheduleTask& task) {
    QString name;
    for (const QChar c : task.sync.toLower()) {
        name += c.isLetterOrNumber() && c.unicode() < 128 ? c : u'-';
    }
    return QStringLiteral("corvane-") + name + u'-' + QString::number(task.id);
}

QString SystemdUnitName(const ScheduleTask& task, const QString& folder) {
    return SystemdUnitNameWithoutFolder(task) + u'-' + ApplicationFolderTag(folder);
}

QStringList SystemdUnitLines(const ScheduleTask& task, const QString& program,
                             const JobEnvironment& environment, const JobLinesClock& clock) {
    const QString command = JobCommand(task, program);
    const auto times =
        jobKind(task) == schedule_kind::every ? everySlots(task) : std::optional(dailySlots(task));
    if (command.isEmpty() || !times) {
        return {};
    }
    const QString name = SystemdUnitName(task);
    const QString description =
        QStringLiteral("Description=") +
        unitValue(QStringLiteral("Corvane ") + u'/' + task.sync + u'/' + task.sway.trimmed());

    QStringList service{QStringLiteral("[Unit]"), description, QStringLiteral("[Service]"),
                        QStringLiteral("Type=oneshot")};
    for (const auto& [variable, value] : environment) {
        service.append(unitEnvironmentLine(variable, value));
    }
    // A calendar has no period of weeks nor a first day: the service tests them when it
    // starts.
    const QStringList guards = dayGuards(task, clock);
    if (!guards.isEmpty()) {
        service.append(shellExecStart(guards.join(QStringLiteral(" && ")) +
                                      QStringLiteral(" || exit 0; exec ") + command));
    } else if (command.contains(u'\'')) {
        service.append(shellExecStart(QStringLiteral("exec ") + command));
    } else {
        service.append(QStringLiteral("ExecStart=") + command);
    }

    QStringList timer{QStringLiteral("[Unit]"), description, QStringLiteral("[Timer]")};
    if (jobKind(task) == schedule_kind::onstart) {
        timer.append(QStringLiteral("OnStartupSec=1min"));
    } else {
        for (const QString& spec : calendarSpecs(task, *times, clock)) {
            timer.append(QStringLiteral("OnCalendar=") + spec);
        }
    }
    timer += QStringList{QStringLiteral("AccuracySec=1s"), QStringLiteral("[Install]"),
                         QStringLiteral("WantedBy=timers.target")};

    return QStringList{QStringLiteral("mkdir -p ~/.config/systemd/user")} +
           writeUnitFile(name + QStringLiteral(".service"), service) +
           writeUnitFile(name + QStringLiteral(".timer"), timer) +
           QStringList{
               QStringLiteral("systemctl --user daemon-reload"),
               QStringLiteral("systemctl --user enable --now ") + name + QStringLiteral(".timer"),
               QStringLiteral("loginctl enable-linger")};
}
