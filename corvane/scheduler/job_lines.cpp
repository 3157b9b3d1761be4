#include "corvane/scheduler/job_lines.h"

#include <QDir>
#include <QRegularExpression>
#include <map>
#include <vector>

#include "corvane/scheduler/schedule_task.h"
#include "corvane/scheduler/schedule_time.h"

namespace {

struct ClockTime {
    int hour = 0;
    int minute = 0;
};

// A word for a POSIX shell: as it is when it holds only safe characters, else in single
// quotes.
QString shellWord(const QString& word) {
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_./:@+=,-]+$"));
    if (safe.match(word).hasMatch()) {
        return word;
    }
    QString quoted = word;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

ClockTime clockOf(double hhmm) {
    const int minutes = minutesOfDay(hhmm);
    return {minutes / 60 % 24, minutes % 60};
}

// The times of day an "every" task runs: from its start, one interval after the other,
// until midnight.
std::vector<ClockTime> everySlots(const ScheduleTask& task) {
    const double start = task.stime.value_or(0);
    const int step = task.stime2 ? minutesOfDay(*task.stime2) : 0;
    std::vector<ClockTime> times;
    if (step <= 0) {
        times.push_back(clockOf(start));
        return times;
    }
    for (int minute = minutesOfDay(start); minute < 24 * 60; minute += step) {
        times.push_back({minute / 60, minute % 60});
    }
    return times;
}

// Minute -> the hours it runs at, for an "every" task.
std::map<int, QStringList> hoursByMinute(const ScheduleTask& task) {
    std::map<int, QStringList> byMinute;
    for (const ClockTime& slot : everySlots(task)) {
        byMinute[slot.minute].append(QString::number(slot.hour));
    }
    return byMinute;
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The numbers of a stored list ("2,4,6,"), each mapped by `map`, joined by commas.
template <typename Map>
QString mappedList(const QString& stored, Map map) {
    QStringList mapped;
    for (const QString& element : stored.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = element.trimmed().toInt(&ok);
        if (ok) {
            mapped.append(map(number));
        }
    }
    return mapped.join(u',');
}

// Weekdays of the schedule are 1 (Sunday) to 7 (Saturday).
const char* const kSystemdDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

QString systemdDay(int number) {
    return number >= 1 && number <= 7 ? QString::fromLatin1(kSystemdDays[number - 1]) : QString();
}

int monthDay(const ScheduleTask& task) {
    return task.nextDate ? task.nextDate->day() : 1;
}

// The OnCalendar expressions of the task's times.
QStringList calendarSpecs(const ScheduleTask& task) {
    const QString kind = task.stype.trimmed().toLower();
    const ClockTime at = clockOf(task.stime.value_or(0));
    const QString time = twoDigits(at.hour) + u':' + twoDigits(at.minute) + QStringLiteral(":00");
    if (kind == schedule_kind::weekdays) {
        return {QStringLiteral("Mon..Fri *-*-* ") + time};
    }
    if (kind == schedule_kind::every) {
        QStringList specs;
        for (const auto& [minute, hours] : hoursByMinute(task)) {
            QStringList padded;
            for (const QString& hour : hours) {
                padded.append(twoDigits(hour.toInt()));
            }
            specs.append(QStringLiteral("*-*-* ") + padded.join(u',') + u':' + twoDigits(minute) +
                         QStringLiteral(":00"));
        }
        return specs;
    }
    if (kind == schedule_kind::weekly) {
        return {mappedList(task.monthsDays, systemdDay) + QStringLiteral(" *-*-* ") + time};
    }
    if (kind == schedule_kind::monthly) {
        return {QStringLiteral("*-") +
                mappedList(task.monthsDays, [](int month) { return twoDigits(month); }) + u'-' +
                twoDigits(monthDay(task)) + u' ' + time};
    }
    if (kind == schedule_kind::onetime && task.nextDate) {
        return {task.nextDate->toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time};
    }
    return {QStringLiteral("*-*-* ") + time};
}

// A unit name systemd accepts: "corvane-" and the task's name in lower-case letters, digits
// and dashes.
QString unitName(const ScheduleTask& task) {
    QString name;
    for (const QChar c : task.sync.toLower()) {
        name += c.isLetterOrNumber() && c.unicode() < 128 ? c : u'-';
    }
    return QStringLiteral("corvane-") + name;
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
    const QString configHome = set("XDG_CONFIG_HOME");
    if (!configHome.isEmpty() && clean(configHome) != clean(home + QStringLiteral("/.config"))) {
        environment.append({QStringLiteral("XDG_CONFIG_HOME"), clean(configHome)});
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
                      const JobEnvironment& environment) {
    QString command = JobCommand(task, program, environment);
    if (command.isEmpty()) {
        return {};
    }
    // cron turns an unescaped % into a line break.
    command.replace(u'%', QStringLiteral("\\%"));
    const QString kind = task.stype.trimmed().toLower();
    if (kind == schedule_kind::onstart) {
        return {QStringLiteral("@reboot ") + command};
    }
    const ClockTime at = clockOf(task.stime.value_or(0));
    const QString time = QString::number(at.minute) + u' ' + QString::number(at.hour) + u' ';
    if (kind == schedule_kind::every) {
        QStringList lines;
        for (const auto& [minute, hours] : hoursByMinute(task)) {
            lines.append(QString::number(minute) + u' ' + hours.join(u',') +
                         QStringLiteral(" * * * ") + command);
        }
        return lines;
    }
    QString days = QStringLiteral("* * *");
    if (kind == schedule_kind::weekdays) {
        days = QStringLiteral("* * 1-5");
    } else if (kind == schedule_kind::weekly) {
        days = QStringLiteral("* * ") +
               mappedList(task.monthsDays, [](int day) { return QString::number(day - 1); });
    } else if (kind == schedule_kind::monthly) {
        days = QString::number(monthDay(task)) + u' ' +
               mappedList(task.monthsDays, [](int month) { return QString::number(month); }) +
               QStringLiteral(" *");
    } else if (kind == schedule_kind::onetime && task.nextDate) {
        days = QString::number(task.nextDate->day()) + u' ' +
               QString::number(task.nextDate->month()) + QStringLiteral(" *");
    }
    return {time + days + u' ' + command};
}

QString SystemdRunLine(const ScheduleTask& task, const QString& program,
                       const JobEnvironment& environment) {
    const QString command = JobCommand(task, program);
    if (command.isEmpty()) {
        return {};
    }
    QString line = QStringLiteral("systemd-run --user --unit=") + unitName(task);
    for (const auto& [name, value] : environment) {
        line += QStringLiteral(" --setenv=") + shellWord(name + u'=' + value);
    }
    if (task.stype.trimmed().toLower() == schedule_kind::onstart) {
        line += QStringLiteral(" --on-startup=1min");
    } else {
        for (const QString& spec : calendarSpecs(task)) {
            line += QStringLiteral(" --on-calendar=") + shellWord(spec);
        }
    }
    return line + u' ' + command;
}
