#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_table.h"
#include "platform/ado/connection.h"
#include "tests/support/scratch.h"

// The operator's shell, where the removal lines a window gives are pasted: a crontab kept in
// a file by a stand-in crontab program, a home folder with systemd user units, and a
// systemctl that says what it was asked.
class RemovalShell {
  public:
    explicit RemovalShell(const QStringList& crontab)
        : home_(scratchPath(QStringLiteral("shell home"))) {
        QDir(home_).removeRecursively();
        QDir().mkpath(home_ + QStringLiteral("/bin"));
        QDir().mkpath(unitFolder());
        writeProgram(QStringLiteral("crontab"),
                     "#!/bin/sh\nif [ \"$1\" = -l ]; then cat \"$HOME/crontab\"; "
                     "else cat > \"$HOME/crontab.new\" && mv \"$HOME/crontab.new\" "
                     "\"$HOME/crontab\"; fi\n");
        writeProgram(QStringLiteral("systemctl"), "#!/bin/sh\necho \"systemctl $*\"\n");
        setCrontab(crontab);
    }

    // The user's own line and the cron lines of the stored tasks `ids` in the crontab, their
    // units in the systemd folder. `kept` becomes what is to stay once the tasks `going` are
    // taken out; `units` the tasks' unit names, in the order of `ids`.
    static RemovalShell withTasks(platform::ado::Connection& connection, const QList<qint32>& ids,
                                  const QList<qint32>& going) {
        QStringList crontab{QStringLiteral("0 1 * * * /usr/bin/backup")};
        QStringList kept = crontab;
        QStringList units;
        for (const qint32 id : ids) {
            const auto task = schedule_table::readTask(connection, id);
            const QStringList lines =
                task ? CronLines(*task, QStringLiteral("/usr/bin/corvane")) : QStringList();
            crontab += lines;
            if (!going.contains(id)) {
                kept += lines;
            }
            units.append(task ? SystemdUnitName(*task) : QStringLiteral("<no task %1>").arg(id));
        }
        RemovalShell shell(crontab);
        for (const QString& unit : units) {
            shell.addUnits(unit);
        }
        shell.kept = kept;
        shell.units = units;
        return shell;
    }
    QStringList kept;
    QStringList units;

    QString unitFolder() const { return home_ + QStringLiteral("/.config/systemd/user"); }

    // A service and a timer of the unit `name`, as the window's lines write them.
    void addUnits(const QString& name) {
        for (const char* suffix : {".service", ".timer"}) {
            QFile file(unitFolder() + u'/' + name + QLatin1String(suffix));
            file.open(QIODevice::WriteOnly);
            file.write("[Unit]\nDescription=Corvane\n");
        }
    }
    bool hasUnits(const QString& name) const {
        return QFile::exists(unitFolder() + u'/' + name + QStringLiteral(".service")) ||
               QFile::exists(unitFolder() + u'/' + name + QStringLiteral(".timer"));
    }

    void setCrontab(const QStringList& lines) {
        QFile file(home_ + QStringLiteral("/crontab"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write((lines.join(u'\n') + u'\n').toUtf8());
    }
    QStringList crontab() const {
        QFile file(home_ + QStringLiteral("/crontab"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Runs the text as pasted; what the programs said, or "<timed out>".
    QString run(const QString& pasted) const {
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_);
        environment.insert(QStringLiteral("PATH"), home_ + QStringLiteral("/bin:") +
                                                       environment.value(QStringLiteral("PATH")));
        shell.setProcessEnvironment(environment);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), pasted});
        shell.closeWriteChannel();
        if (!shell.waitForFinished(30000)) {
            return QStringLiteral("<timed out>");
        }
        return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError());
    }

  private:
    void writeProgram(const QString& name, const char* script) {
        QFile file(home_ + QStringLiteral("/bin/") + name);
        file.open(QIODevice::WriteOnly);
        file.write(script);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString home_;
};

// The lines of a message that gives removal lines: those after its last empty line.
inline QString removalLinesOf(const QString& message) {
    return message.section(QStringLiteral("\n\n"), -1);
}
