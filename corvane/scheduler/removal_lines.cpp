// The shell lines that take a task's cron lines and systemd units out again.
#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/job_times.h"
#include "corvane/scheduler/schedule_task.h"

namespace {

const QString kCorvaneHome = QStringLiteral("CORVANE_HOME");
const QString kDataHome = QStringLiteral("XDG_DATA_HOME");

// The application folder the job of `environment` (JobEnvironmentOf) runs, as a word of the
// shell: CORVANE_HOME, else XDG_DATA_HOME's "corvane", else the default under the home folder.
QString folderWord(const JobEnvironment& environment) {
    QString dataHome;
    for (const auto& [name, value] : environment) {
        if (name == kCorvaneHome) {
            return shellWord(value);
        }
        if (name == kDataHome) {
            dataHome = value;
        }
    }
    return dataHome.isEmpty() ? QStringLiteral("\"$HOME\"/.local/share/corvane")
                              : shellWord(dataHome + QStringLiteral("/corvane"));
}

// sh: `d` becomes the folder a line or service of the old name runs, by what it sets, as the
// program finds its folder; `value NAME` gives what it sets NAME to. The line's or service's
// text is `subject`.
QString folderOf(const QString& subject) {
    return QStringLiteral("case ") + subject +
           QStringLiteral(
               " in *' CORVANE_HOME='*|*'\"CORVANE_HOME='*) d=$(value CORVANE_HOME);; "
               "*' XDG_DATA_HOME='*|*'\"XDG_DATA_HOME='*) "
               "d=$(value XDG_DATA_HOME)/corvane;; *) d=\"$HOME\"/.local/share/corvane;; "
               "esac");
}

// sh: true when `d` and the folder `own` are one folder once their links are resolved, so a
// folder reached through a link and by its own path count as one.
QString sameFolder(const QString& own) {
    return QStringLiteral("[ \"$(realpath -m -- \"$d\" 2>/dev/null)\" = \"$(realpath -m -- ") +
           own + QStringLiteral(")\" ]");
}

// Older versions named a task's lines and units without the folder's tag, so two folders'
// tasks of one item and number had the same name. Their lines are taken out only where they
// run the job of this folder, as what the line sets says; another folder's stay.
QStringList linesNamedWithoutFolder(const ScheduleTask& task, const JobEnvironment& environment) {
    const QString unit = SystemdUnitNameWithoutFolder(task);
    const QString own = folderWord(environment);
    // A line of the old name that runs the task's job: its command ends in the job's word.
    QString job = u' ' + shellWord(u'/' + task.sync + u'/' + task.sway.trimmed().toLower()) +
                  QStringLiteral(" # ") + unit;
    job.replace(u'%', QStringLiteral("\\%"));
    // The value a crontab line sets: a word as the lines give it, quoted or plain; cron's \%
    // read back as %.
    const QString lineValue = QStringLiteral(
        "value() { printf '%s\\n' \"$l\" | sed -n \"s/^.* $1=\\('[^']*'\\|[A-Za-z0-9_./:@+=,-]*\\) "
        ".*/\\1/p\" | sed \"s/^'\\(.*\\)'\\$/\\1/; s/\\\\\\\\%/%/g\"; }; ");
    const QString cronFilter =
        QStringLiteral("crontab -l | { ") + lineValue +
        QStringLiteral("while IFS= read -r l; do case $l in *") + shellWord(job) +
        QStringLiteral(") ") + folderOf(QStringLiteral("$l")) + QStringLiteral("; ") +
        sameFolder(own) +
        QStringLiteral(" && continue;; esac; printf '%s\\n' \"$l\"; done; } | crontab -");
    // The value a service sets, as its Environment= line writes it.
    const QString serviceValue = QStringLiteral(
        "value() { sed -n \"s/^Environment=\\\"$1=\\(.*\\)\\\"\\$/\\1/p\" \"$f.service\" | sed "
        "'s/%%/%/g; s/\\\\\\(.\\)/\\1/g'; }; ");
    return {cronFilter,
            QStringLiteral("f=~/.config/systemd/user/") + unit +
                QStringLiteral("; if [ -f \"$f.service\" ]; then ") + serviceValue +
                folderOf(QStringLiteral("\"$(grep '^Environment=' \"$f.service\")\"")) +
                QStringLiteral("; if ") + sameFolder(own) +
                QStringLiteral("; then systemctl --user disable --now ") + unit +
                QStringLiteral(".timer; rm -f \"$f.service\" \"$f.timer\"; systemctl --user "
                               "daemon-reload; fi; fi")};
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
