#include "corvane/scheduler/job_lines.h"

#include <QDir>
#include <QRegularExpression>
#include <map>
#include <vector>

#include "corvane/scheduler/job_guards.h"
#include "corvane/scheduler/job_times.h"
#include "corvane/scheduler/schedule_task.h"
#include "platform/clock/clock.h"

namespace {

// The words of a crontab line after its times: the guards, then the command. cron turns an
// unescaped % into a line break.
QString cronCommand(const QStringList& guards, const QString& command) {
    QString text = guards.isEmpty()
                       ? command
                       : guards.join(QStringLiteral(" && ")) + QStringLiteral(" && ") + command;
    return text.replace(u'%', QStringLiteral("\\%"));
}

QString cronTime(int minuteOfDay) {
    return QString::number(minuteOfDay % 60) + u' ' + QString::number(minuteOfDay / 60);
}

QString joined(const std::vector<int>& numbers, int add = 0) {
    QStringList words;
    for (const int number : numbers) {
        words.append(QString::number(number + add));
    }
    return words.join(u',');
}

// An "every" task's lines run at their minute of every hour ("*"), the hours they keep tested
// in the shell. cron runs such a line by the clock as it reads: a test leaves out the hour a
// fall-back repeats, and the run the scheduler makes after a jump forward has a line of its
// own.
QStringList everyCronLines(const ScheduleTask& task, const std::vector<int>& times,
                           const QString& command, const JobLinesClock& clock) {
    const ClockChanges changes = plannedClockChanges(task, clock);
    std::map<int, std::vector<int>> hoursByMinute;
    for (const int slot : times) {
        hoursByMinute[slot % 60].push_back(slot / 60);
    }
    QStringList lines;
    for (const auto& [minute, hours] : hoursByMinute) {
        QStringList guards = dayGuards(task, clock);
        // The hours of one minute repeat with a period that divides the day.
        const int period = 24 / static_cast<int>(hours.size());
        if (period > 1) {
            guards.append(hourGuard(period, hours.front() % period));
        }
        if (changes.longestRepeat > 0) {
            guards.append(notRepeatedGuard(changes.longestRepeat));
        }
        lines.append(QString::number(minute) + QStringLiteral(" * * * * ") +
                     cronCommand(guards, command));
    }
    QStringList catchUpLines;
    for (const CatchUp& catchUp : catchUps(task, changes)) {
        const QString line =
            cronTime(catchUp.gap.to) + QStringLiteral(" * * * ") +
            cronCommand(dayGuards(task, clock) + QStringList{skippedTimeGuard(catchUp.skippedSlot)},
                        command);
        if (!catchUpLines.contains(line)) {
            catchUpLines.append(line);
        }
    }
    return lines + catchUpLines;
}

// The task's cron lines before their name, for the job `command` ("" for none).
QStringList untaggedCronLines(const ScheduleTask& task, const QString& command,
                              const JobLinesClock& clock) {
    if (command.isEmpty()) {
        return {};
    }
    const QString kind = jobKind(task);
    if (kind == schedule_kind::onstart) {
        return {QStringLiteral("@reboot ") + cronCommand({}, command)};
    }
    if (kind == schedule_kind::every) {
        const auto times = everySlots(task);
        if (!times) {
            return {};
        }
        if (times->size() > 1) {
            return everyCronLines(task, *times, command, clock);
        }
    }
    // A line of fixed hours: cron runs it once when the clock repeats its time, and just
    // after a jump forward over it, as the scheduler does.
    QString days = QStringLiteral("* * *");
    QStringList guards = dayGuards(task, clock);
    if (kind == schedule_kind::weekdays) {
        days = QStringLiteral("* * 1-5");
    } else if (kind == schedule_kind::weekly) {
        // Sunday is the schedule's day 1, cron's day 0.
        days = QStringLiteral("* * ") + joined(listedNumbers(task.monthsDays), -1);
    } else if (kind == schedule_kind::monthly) {
        days = QString::number(task.nextDate ? task.nextDate->day() : 1) + u' ' +
               joined(listedNumbers(task.monthsDays)) + QStringLiteral(" *");
    } else if (kind == schedule_kind::onetime && task.nextDate) {
        days = QString::number(task.nextDate->day()) + u' ' +
               QString::number(task.nextDate->month()) + QStringLiteral(" *");
        guards.append(yearGuard(task.nextDate->year()));
    }
    return {cronTime(startMinute(task)) + u' ' + days + u' ' + cronCommand(guards, command)};
}

// What ends each of the task's cron lines: its units' name, as a comment of the shell.
QString cronTag(const ScheduleTask& task) {
    return QStringLiteral(" # ") + SystemdUnitName(task);
}

}  // namespace

JobEnvironment JobEnvironmentOf(const QProcessEnvironment& session, const QString& home) {
    auto clean = [](const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); };
    auto set = [&](const char* name) { return session.value(QString::fromLatin1(name)); };
    JobEnvironment environment;
    const QString corvaneHome = set("CORVANE_HOME");
    const QString dataHome = set("XDG_DATA_HOME");
    const QString defaultData = clean(home + QStringLiteral("/.local/share"));
    if (!corvaneHome.isEmpty()) {
        if (clean(corvaneHome) != defaultData + QStringLiteral("/corvane")) {
            environment.append({QStringLiteral("CORVANE_HOME"), clean(corvaneHome)});
        }
    } else if (!dataHome.isEmpty() && clean(dataHome) != defaultData) {
        environment.append({QStringLiteral("XDG_DATA_HOME"), clean(dataHome)});
    }
    // The settings, then where unixODBC finds the data sources and their drivers: the user's
    // odbc.ini, the folder of the system's odbc.ini and odbcinst.ini. The user's odbc.ini is
    // carried whenever it is set: without it unixODBC reads the one in the home folder of the
    // user's account, which need not be the session's home.
    const std::pair<const char*, QString> folders[] = {
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"ODBCINI", QString()},
        {"ODBCSYSINI", QStringLiteral("/etc")},
    };
    for (const auto& [name, byDefault] : folders) {
        const QString value = set(name);
        if (!value.isEmpty() && (byDefault.isEmpty() || clean(value) != clean(byDefault))) {
            environment.append({QString::fromLatin1(name), clean(value)});
        }
    }
    // A file name of the drivers' list is read in the system's folder, so it stays as it is.
    const QString driversFile = set("ODBCINSTINI");
    if (!driversFile.isEmpty() && driversFile != QLatin1String("odbcinst.ini")) {
        environment.append({QStringLiteral("ODBCINSTINI"), driversFile});
    }
    return environment;
}

JobEnvironment CurrentJobEnvironment() {
    return JobEnvironmentOf(QProcessEnvironment::systemEnvironment(), QDir::homePath());
}

QString JobCommand(const ScheduleTask& task, const QString& program,
                   const JobEnvironment& environment) {
    const QString way = task.sway.trimmed().toLower();
    if (way != QStringLiteral("s") && way != QStringLiteral("c")) {
        return {};
    }
    QString command;
    for (const auto& [name, value] : environment) {
        command += name + u'=' + shellWord(value) + u' ';
    }
    return command + shellWord(program) + u' ' + shellWord(u'/' + task.sync + u'/' + way);
}

QStringList CronLines(const ScheduleTask& task, const QString& program,
                      const JobEnvironment& environment, const JobLinesClock& clock) {
    QStringList lines = untaggedCronLines(task, JobCommand(task, program, environment), clock);
    // The shell reads the task's name after the job as a comment: it tells the task's lines
    // apart from those of the item's other tasks, which run the same job.
    for (QString& line : lines) {
        line += cronTag(task);
    }
    return lines;
}

JobLinesClock CurrentJobLinesClock() {
    const QDateTime now = platform::clock::now();
    return {QTimeZone::systemTimeZone(), now.date(), now.time().hour() * 60 + now.time().minute()};
}

JobLinesLimits JobLinesLimitsOf(const ScheduleTask& task, const JobLinesClock& clock) {
    JobLinesLimits limits;
    if (jobKind(task) == schedule_kind::every && !everySlots(task)) {
        limits.intervalOutOfDay = true;
        return limits;
    }
    if (jobKind(task) != schedule_kind::onstart &&
        !catchUps(task, plannedClockChanges(task, clock)).empty()) {
        limits.timerClockChangesUntil = clock.today.addYears(kJobLinesYears).year();
    }
    return limits;
}
