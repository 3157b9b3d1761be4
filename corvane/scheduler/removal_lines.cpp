// The shell lines that take a task's cron lines and systemd units out again.
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/job_times.h"
#include "corvane/scheduler/schedule_task.h"

namespace {

const QString kCorvaneHome = QStringLiteral("CORVANE_HOME");
const QString kDataHome = QStringLiteral("XDG_DATA_HOME");

// `text` as a basic regular expression of sed between slashes, every character literal.
QString sedLiteral(const QString& text) {
    QString pattern;
    for (const QChar c : text) {
        if (c.unicode() >= 128 || c.isLetterOrNumber() || QStringLiteral("_-=,:@+~ ").contains(c)) {
            pattern += c;
        } else if (c == u'/' || c == u'^') {
            pattern += u'\\' + c;
        } else if (c == u']') {
            pattern += QStringLiteral("[]]");
        } else {
            pattern += u'[' + c + u']';
        }
    }
    return pattern;
}

// What in `environment` tells the job which application folder is its own: CORVANE_HOME or
// XDG_DATA_HOME, or nothing for the default folder.
std::optional<std::pair<QString, QString>> folderVariable(const JobEnvironment& environment) {
    for (const auto& entry : environment) {
        if (entry.first == kCorvaneHome || entry.first == kDataHome) {
            return entry;
        }
    }
    return std::nullopt;
}

// Older versions named a task's lines and units without the folder's tag, so two folders'
// tasks of one item and number had the same name. Their lines are taken out only where they
// run the job of this folder, as what the line sets says; another folder's stay.
QStringList linesNamedWithoutFolder(const ScheduleTask& task, const JobEnvironment& environment) {
    const QString unit = SystemdUnitNameWithoutFolder(task);
    const auto folder = folderVariable(environment);
    // A line of the old name that runs the task's job: its command ends in the job's word.
    QString job = u' ' + shellWord(u'/' + task.sync + u'/' + task.sway.trimmed().toLower()) +
                  QStringLiteral(" # ") + unit;
    job.replace(u'%', QStringLiteral("\\%"));
    const QString tagged = u'/' + sedLiteral(job) + QStringLiteral("$/");
    QString ownLine;  // sed: delete a line of the old name that runs this folder's job
    QString ownUnit;  // sh: the old service runs this folder's job
    const QString service = QStringLiteral("\"$f.service\"");
    if (!folder) {
        ownLine = tagged + QStringLiteral("{/ CORVANE_HOME=\\| XDG_DATA_HOME=/!d}");
        ownUnit =
            QStringLiteral("! grep -qE '^Environment=\"(CORVANE_HOME|XDG_DATA_HOME)=' ") + service;
    } else {
        QString word = u' ' + folder->first + u'=' + shellWord(folder->second) + u' ';
        word.replace(u'%', QStringLiteral("\\%"));
        const QString deleteOwn = u'/' + sedLiteral(word) + QStringLiteral("/d");
        const QString ownService = QStringLiteral("grep -qxF ") +
                                   shellWord(unitEnvironmentLine(folder->first, folder->second)) +
                                   u' ' + service;
        if (folder->first == kCorvaneHome) {
            ownLine = tagged + u'{' + deleteOwn + u'}';
            ownUnit = ownService;
        } else {
            ownLine =
                tagged + QStringLiteral("{/ CORVANE_HOME=/!{") + deleteOwn + QStringLiteral("}}");
            ownUnit = QStringLiteral("! grep -q '^Environment=\"CORVANE_HOME=' ") + service +
                      QStringLiteral(" && ") + ownService;
        }
    }
    return {
        QStringLiteral("crontab -l | sed ") + shellWord(ownLine) + QStringLiteral(" | crontab -"),
        QStringLiteral("f=~/.config/systemd/user/") + unit +
            QStringLiteral("; if [ -f \"$f.service\" ] && ") + ownUnit +
            QStringLiteral("; then systemctl --user disable --now ") + unit +
            QStringLiteral(".timer; rm -f \"$f.service\" \"$f.timer\"; systemctl --user "
                           "daemon-reload; fi")};
}

}  // namespace

QStringList RemovalLines(const ScheduleTask& task, bool namedWithoutFolder,
                         const JobEnvironment& environment) {
    if (JobCommand(task, QStringLiteral("corvane")).isEmpty()) {
        return {};
    }
    const QString unit = SystemdUnitName(task);
    const QString files = QStringLiteral("~/.config/systemd/user/") + unit;
    QStringList lines{
        QStringLiteral("crontab -l | grep -v ' # ") + unit + QStringLiteral("$' | crontab -"),
        QStringLiteral("systemctl --user disable --now ") + unit + QStringLiteral(".timer"),
        QStringLiteral("rm -f ") + files + QStringLiteral(".service ") + files +
            QStringLiteral(".timer"),
        QStringLiteral("systemctl --user daemon-reload")};
    if (namedWithoutFolder) {
        lines += linesNamedWithoutFolder(task, environment);
    }
    return lines;
}
