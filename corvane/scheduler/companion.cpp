/*
 * Connects the main program with the separate scheduler program: where it is, whether it starts at
 * log-on, and whether it is switched on. The log-on part is a desktop entry in the user's
 * autostart folder, whose Exec line passes through two layers of escaping. The on/off part is the
 * stored "Started" setting, which switchScheduler keeps in step with the caller's `started` flag.
 * The last functions hold the log options kept in the same settings store.
 */
#include "corvane/scheduler/companion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/appfolder/appfolder.h"
#include "platform/process/process.h"
#include "platform/settings/settings.h"

namespace {

const QString kApp = QStringLiteral("Corvane");
const QString kSection = QStringLiteral("Scheduler");

QString configHome() {
    // An unset variable and an empty one both read as empty, and both lead to ~/.config.
    const QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    return fromEnvironment.isEmpty() ? QDir::homePath() + QStringLiteral("/.config")
                                     : fromEnvironment;
}

// A desktop entry's string value: backslashes doubled, line breaks escaped.
QString desktopString(const QString& text) {
    // Backslashes have to be doubled first; later, the ones added for line breaks and tabs would
    // be doubled as well.
    QString result = text;
    result.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    result.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    result.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    result.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return result;
}

QString message(const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("frmscheduler"), QStringLiteral("vars"), key, italian);
}

}  // namespace

QString schedulerProgram() {
    // A setting of blanks only counts as not configured and gives the default program in the
    // application folder.
    const QString configured =
        platform::getSetting(kApp, kSection, QStringLiteral("Program")).trimmed();
    return configured.isEmpty() ? platform::appFile(QStringLiteral("Pendrake")) : configured;
}

bool schedulerProgramInstalled() {
    const QFileInfo program(schedulerProgram());
    return program.isFile() && program.isExecutable();
}

QString autostartEntryPath() {
    return configHome() + QStringLiteral("/autostart/corvane-scheduler.desktop");
}

bool isSchedulerAtStartup() {
    QFile file(autostartEntryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    // The first Exec line decides: with a command after it the entry counts as present, with
    // nothing after it as absent.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("Exec="))) {
            return !line.mid(5).trimmed().isEmpty();
        }
    }
    return false;
}

// Applies the quoting rules of the Exec key alone; the caller still has to run the result through
// desktopString. For /opt/a$b this returns "/opt/a\$b" in double quotes, and desktopString then
// doubles the backslash. A path without reserved characters comes back unquoted.
QString desktopExecArgument(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped = path;
    // A single % would start a field code in an Exec line. Doubling it adds no reserved character,
    // so the test below can look at the original path.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool needsQuotes = false;
    for (const QChar c : path) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) {
        return escaped;
    }
    QString quoted;
    for (const QChar c : escaped) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Note the sense of the parameter: true deletes the entry, false creates it. Nothing is reported
// to the caller, so isSchedulerAtStartup is the way to learn the outcome.
void SetSchedulerAtStartup(bool remove) {
    const QString path = autostartEntryPath();
    if (remove) {
        QFile::remove(path);
        return;
    }
    if (isSchedulerAtStartup()) {
        return;  // an existing entry stays as it is, also when it names another folder
    }
    if (!schedulerProgramInstalled()) {
        return;  // an entry for a program that is not there would only fail at each log-on
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves no half-written entry. The autostart folder must exist before it is opened.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return;
    }
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Scheduler\n"
                             "Exec=") +
                         desktopString(desktopExecArgument(schedulerProgram())) +
                         QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    file.commit();
}

bool schedulerStarted() {
    // A missing setting reads as "0"; anything else, even an empty text, counts as started.
    return platform::getSetting(kApp, kSection, QStringLiteral("Started"), QStringLiteral("0")) !=
           QStringLiteral("0");
}

// Toggles the scheduler: `started` holds the current state on entry and the new one on return. The
// first two failures and the empty task table leave both the flag and the setting alone; every
// later path writes both, so they agree.
SchedulerSwitch switchScheduler(bool& started, const QString& jobLines) {
    if (!gcnnLocale) {
        return SchedulerSwitch::Failed;
    }
    QSqlQuery count(gcnnLocale->Database());
    if (!count.exec(QStringLiteral("SELECT count(*) FROM [Scheduler]")) || !count.next()) {
        return SchedulerSwitch::Failed;
    }
    // Comes before the look at `started`, so with an empty table the switch neither starts nor
    // stops anything.
    if (count.value(0).toLongLong() == 0) {
        ShowMessage(message(QStringLiteral("strmess1"),
                            QStringLiteral("Per attivare il schedulatore, devi inserire almeno "
                                           "un'attività!")),
                    64);
        return SchedulerSwitch::NoTasks;
    }
    // Switching off only records the new state; no process is ended here, and the message tells
    // the user that running syncs finish first.
    if (started) {
        started = false;
        platform::saveSetting(kApp, kSection, QStringLiteral("Started"), QStringLiteral("0"));
        ShowMessage(message(QStringLiteral("strmess2"),
                            QStringLiteral("Schedulatore disattivato. Dopo aver eseguito le "
                                           "sincronizzazioni in corso, lo schedulatore verrà "
                                           "disattivato automatamente.")),
                    64);
        return SchedulerSwitch::Deactivated;
    }
    // Checked only when switching on, so a scheduler whose program has been removed can still be
    // switched off.
    if (!schedulerProgramInstalled()) {
        started = false;
        platform::saveSetting(kApp, kSection, QStringLiteral("Started"), QStringLiteral("0"));
        QString text = message(QStringLiteral("strmess15"),
                               QStringLiteral("Il programma dello schedulatore non è installato "
                                              "(%1): nessuna attività viene eseguita da esso."))
                           .arg(schedulerProgram());
        // Without job lines a plain message is enough. Otherwise the text goes on to explain the
        // lines and they are passed on one by one.
        if (jobLines.isEmpty()) {
            ShowMessage(text, 48);
        } else {
            // In the box that lets them be copied whole, as the removal lines are.
            ShowMessageWithLines(
                text + QStringLiteral("\n\n") +
                    message(QStringLiteral("strmess16"),
                            QStringLiteral("Queste righe eseguono l'attività scelta alle sue "
                                           "ore da cron (crontab -e) o da systemd; sono anche "
                                           "nella finestra, da copiare:")),
                jobLines.split(u'\n'), 48);
        }
        return SchedulerSwitch::Missing;
    }
    QString error;
    // "1" is stored only after the launch has succeeded, so a failed start never leaves the
    // setting on.
    if (platform::startDetached(schedulerProgram(), {}, {}, &error)) {
        started = true;
        platform::saveSetting(kApp, kSection, QStringLiteral("Started"), QStringLiteral("1"));
        return SchedulerSwitch::Activated;
    }
    // The window must not claim a scheduler that is not running.
    started = false;
    ShowMessage(message(QStringLiteral("strmess3"),
                        QStringLiteral("Il schedulatore non può essere attivato!")),
                16);
    platform::saveSetting(kApp, kSection, QStringLiteral("Started"), QStringLiteral("0"));
    return SchedulerSwitch::StartFailed;
}

bool saveAllLogs() {
    // Any text in the setting means on. The setter below stores "s" for on and an empty text for
    // off.
    return !platform::getSetting(kApp, QStringLiteral("Startup"), QStringLiteral("SaveAllLogs"))
                .isEmpty();
}

void setSaveAllLogs(bool save) {
    platform::saveSetting(kApp, QStringLiteral("Startup"), QStringLiteral("SaveAllLogs"),
                          save ? QStringLiteral("s") : QString());
}

QString logFolder() {
    return platform::appFile(QStringLiteral("CurrentLogs"));
}

bool openLogFile(const QString& file) {
    // An empty name is refused here, so xdg-open is never launched without a file to open.
    if (file.isEmpty()) {
        return false;
    }
    // The file travels as one argument; no shell reads it.
    return platform::startDetached(QStringLiteral("xdg-open"), {file});
}
