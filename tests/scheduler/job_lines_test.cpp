#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "platform/appfolder/appfolder.h"
#include "tests/support/scratch.h"

#include "corvane/scheduler/job_lines.h"
#include "corvane/scheduler/schedule_task.h"
#include "corvane/scheduler/schedule_time.h"

namespace {

ScheduleTask task(const char* kind, double start, std::optional<double> second = std::nullopt,
                  const char* list = "", QDate date = QDate(2026, 12, 20),
                  const char* name = "Articoli", const char* way = "s") {
    ScheduleTask made;
    made.sync = QString::fromUtf8(name);
    made.sway = QString::fromUtf8(way);
    made.stype = QString::fromUtf8(kind);
    made.stime = start;
    made.nextTime = start;
    made.stime2 = second;
    made.monthsDays = QString::fromUtf8(list);
    made.nextDate = date;
    return made;
}

// The task as it stands after runs: its next run at `nextTime`.
ScheduleTask running(ScheduleTask made, double nextTime) {
    made.nextTime = nextTime;
    return made;
}

const QString kProgram = QStringLiteral("/opt/corvane/bin/corvane");

// The lines' own words, on a clock without changes; when they run is played over two years
// of a clock with changes in job_lines_runs_test.
const JobLinesClock kUtc{QTimeZone::utc(), QDate(2026, 12, 20)};

// The lines as given in the tests' application folder: each ends in the folder's tag.
QStringList inThisFolder(QStringList lines) {
    for (QString& line : lines) {
        line += u'-' + ApplicationFolderTag(platform::appFolderPath());
    }
    return lines;
}

// The timer's lines of a task's units.
QStringList timerLines(const ScheduleTask& task) {
    QStringList found;
    for (const QString& line : SystemdUnitLines(task, kProgram, {}, kUtc)) {
        if (line.startsWith(QLatin1String("OnCalendar=")) ||
            line.startsWith(QLatin1String("OnStartupSec="))) {
            found.append(line);
        }
    }
    return found;
}

TEST(JobLines, EachKindOfTaskGetsTheCronAndSystemdTimesItRunsAt) {
    struct Case {
        ScheduleTask task;
        QStringList cron;
        QStringList timer;
    };
    const Case cases[] = {
        {task("daily", 2.3),
         {"30 2 * * * /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0"},
         {"OnCalendar=*-*-* 02:30:00"}},
        {task("weekdays", 18.05),
         {"5 18 * * 1-5 /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0"},
         {"OnCalendar=Mon..Fri *-*-* 18:05:00"}},
        // Sunday is the schedule's day 1, cron's day 0.
        {task("weekly", 7, 1, "1,4,7,"),
         {"0 7 * * 0,3,6 /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0"},
         {"OnCalendar=Sun,Wed,Sat *-*-* 07:00:00"}},
        {task("monthly", 23.59, std::nullopt, "1,12,", QDate(2027, 1, 15)),
         {"59 23 15 1,12 * /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0"},
         {"OnCalendar=*-01,12-15 23:59:00"}},
        {task("onetime", 9.1, std::nullopt, "", QDate(2026, 12, 24)),
         {R"x(10 9 24 12 * [ "$(date +\%Y)" = 2026 ] && /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0)x"},
         {"OnCalendar=2026-12-24 09:10:00"}},
        // Every 1.30 from 20.15 goes on through midnight: 20:15, 21:45, 23:15, 00:45 ... every
        // third hour at :15 and at :45. Its next run is the first time after midnight.
        {running(task("every", 20.15, 1.3), 0.45),
         {R"x(15 * * * * [ $(( $(date +\%-H) \% 3 )) -eq 2 ] && /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0)x",
          R"x(45 * * * * [ $(( $(date +\%-H) \% 3 )) -eq 0 ] && /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0)x"},
         {"OnCalendar=*-*-* 02,05,08,11,14,17,20,23:15:00",
          "OnCalendar=*-*-* 00,03,06,09,12,15,18,21:45:00"}},
        // The same task just saved: its first run, 20:15, comes after its times of the day
        // before it, which the lines leave out.
        {task("every", 20.15, 1.3),
         {R"x(15 * * * * [ "$(date +\%Y\%m\%d\%H\%M)" -ge 202612202015 ] && [ $(( $(date +\%-H) \% 3 )) -eq 2 ] && /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0)x",
          R"x(45 * * * * [ "$(date +\%Y\%m\%d\%H\%M)" -ge 202612202015 ] && [ $(( $(date +\%-H) \% 3 )) -eq 0 ] && /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0)x"},
         {"OnCalendar=*-*-* 02,05,08,11,14,17,20,23:15:00",
          "OnCalendar=*-*-* 00,03,06,09,12,15,18,21:45:00"}},
        {task("onstart", 12.12),
         {"@reboot /opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0"},
         {"OnStartupSec=1min"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CronLines(c.task, kProgram, {}, kUtc), inThisFolder(c.cron))
            << c.task.stype.toStdString();
        EXPECT_EQ(timerLines(c.task), c.timer) << c.task.stype.toStdString();
    }
}

// Each task has units of its own, written as files that outlive the session, and enabled.
TEST(JobLines, EachTaskGetsUnitFilesOfItsOwn) {
    ScheduleTask first = task("daily", 2.3);
    first.id = 7;
    ScheduleTask second = task("every", 9, 1.0);
    second.id = 8;
    // The units' name carries the application folder's tag: another folder's task of the
    // same sync and number has units of its own.
    const QString unit = SystemdUnitName(first);
    EXPECT_EQ(unit, "corvane-articoli-7-" + ApplicationFolderTag(platform::appFolderPath()));
    EXPECT_EQ(SystemdUnitName(second).section(u'-', 0, 2), "corvane-articoli-8");
    const QString daily = SystemdUnitLines(first, kProgram, {}, kUtc).join(u'\n');
    EXPECT_EQ(daily,
              "mkdir -p ~/.config/systemd/user\n"
              "cat > ~/.config/systemd/user/" +
                  unit +
                  ".service <<'EOF'\n"
                  "[Unit]\nDescription=Corvane /Articoli/s\n[Service]\nType=oneshot\n"
                  "ExecStart=/opt/corvane/bin/corvane /Articoli/s\nEOF\n"
                  "cat > ~/.config/systemd/user/" +
                  unit +
                  ".timer <<'EOF'\n"
                  "[Unit]\nDescription=Corvane /Articoli/s\n[Timer]\n"
                  "OnCalendar=*-*-* 02:30:00\nAccuracySec=1s\n[Install]\nWantedBy=timers.target\n"
                  "EOF\n"
                  "systemctl --user daemon-reload\n"
                  "systemctl --user enable --now " +
                  unit +
                  ".timer\n"
                  "loginctl enable-linger");
    // A task every few weeks tests its week when the service starts; systemd's own $ and %
    // are doubled.
    const QStringList fortnightly =
        SystemdUnitLines(task("weekly", 7, 2, "2,"), kProgram, {}, kUtc);
    EXPECT_TRUE(fortnightly.contains(
        R"x(ExecStart=/bin/sh -c "[ $$(( ($$(date -u -d \"$$(date +%%F)\" +%%s) / 86400 + 4) / 7 )x"
        R"x(%% 2 )) -eq 1 ] || exit 0; exec /opt/corvane/bin/corvane /Articoli/s")x"))
        << fortnightly.join(u'\n').toStdString();
}

// An interval that does not divide the day gives times that move from day to day: no line,
// and the window says why.
TEST(JobLines, AnIntervalThatDoesNotDivideTheDayGetsNoLines) {
    const ScheduleTask sevens = task("every", 9, 0.07);
    EXPECT_TRUE(CronLines(sevens, kProgram, {}, kUtc).isEmpty());
    EXPECT_TRUE(SystemdUnitLines(sevens, kProgram, {}, kUtc).isEmpty());
    EXPECT_TRUE(JobLinesLimitsOf(sevens, kUtc).intervalOutOfDay);
    EXPECT_FALSE(JobLinesLimitsOf(task("every", 9, 0.45), kUtc).intervalOutOfDay);
}

TEST(JobLines, NamesAndPathsReachTheShellAndCronAsOneWordEach) {
    const ScheduleTask folder = task("daily", 0, std::nullopt, "", QDate(), "Foto 100% it's", "c");
    EXPECT_EQ(JobCommand(folder, QStringLiteral("/home/a b/corvane")),
              R"x('/home/a b/corvane' '/Foto 100% it'\''s/c')x");
    EXPECT_EQ(
        CronLines(folder, QStringLiteral("/usr/bin/corvane"), {}, kUtc),
        inThisFolder(QStringList(
            R"x(0 0 * * * /usr/bin/corvane '/Foto 100\% it'\''s/c' # corvane-foto-100--it-s-0)x")));
    const QStringList units = SystemdUnitLines(folder, kProgram, {}, kUtc);
    EXPECT_TRUE(units.contains(
        R"x(ExecStart=/bin/sh -c "exec /opt/corvane/bin/corvane '/Foto 100%% it'\\''s/c'")x"))
        << units.join(u'\n').toStdString();
    EXPECT_TRUE(units.contains("systemctl --user enable --now " +
                               inThisFolder({"corvane-foto-100--it-s-0"}).value(0) + ".timer"));
    // A custom group has no command line of its own.
    const ScheduleTask group = task("daily", 2, std::nullopt, "", QDate(), "3", "k");
    EXPECT_TRUE(CronLines(group, kProgram).isEmpty());
    EXPECT_TRUE(SystemdUnitLines(group, kProgram).isEmpty());
}

// A job started by cron or systemd finds the session's application folder and settings only
// through what the line sets; the defaults need nothing.
TEST(JobLines, TheLinesCarryWhatFindsTheSessionsFolder) {
    const QString home = QStringLiteral("/home/anna");
    struct Case {
        const char* name;
        QList<std::pair<const char*, const char*>> session;
        const char* cron;     // the words before the program in the cron line
        const char* systemd;  // the service's lines that set them
    };
    const Case cases[] = {
        {"the defaults", {}, "", ""},
        {"the default named", {{"CORVANE_HOME", "/home/anna/.local/share/corvane"}}, "", ""},
        {"a folder of its own",
         {{"CORVANE_HOME", "/srv/negozio dati"}, {"XDG_DATA_HOME", "/srv/xdg"}},
         "CORVANE_HOME='/srv/negozio dati' ",
         "Environment=\"CORVANE_HOME=/srv/negozio dati\""},
        {"a data folder",
         {{"XDG_DATA_HOME", "/srv/xdg"}},
         "XDG_DATA_HOME=/srv/xdg ",
         "Environment=\"XDG_DATA_HOME=/srv/xdg\""},
        {"the default data folder", {{"XDG_DATA_HOME", "/home/anna/.local/share/"}}, "", ""},
        {"a settings folder",
         {{"XDG_CONFIG_HOME", "/srv/conf"}, {"CORVANE_HOME", "/srv/c"}},
         "CORVANE_HOME=/srv/c XDG_CONFIG_HOME=/srv/conf ",
         "Environment=\"CORVANE_HOME=/srv/c\"\nEnvironment=\"XDG_CONFIG_HOME=/srv/conf\""},
        // The ODBC data sources the session's program found, and their drivers.
        {"a data sources file",
         {{"ODBCINI", "/srv/odbc/sedi.ini"}, {"XDG_CONFIG_HOME", "/srv/conf"}},
         "XDG_CONFIG_HOME=/srv/conf ODBCINI=/srv/odbc/sedi.ini ",
         "Environment=\"XDG_CONFIG_HOME=/srv/conf\"\nEnvironment=\"ODBCINI=/srv/odbc/sedi.ini\""},
        // unixODBC reads the odbc.ini of the account's home, not of the session's HOME: the
        // file set is carried also when it is the session's home's.
        {"the data sources file of the session's home",
         {{"ODBCINI", "/home/anna/.odbc.ini"}},
         "ODBCINI=/home/anna/.odbc.ini ",
         "Environment=\"ODBCINI=/home/anna/.odbc.ini\""},
        {"a data sources file with a blank",
         {{"ODBCINI", "/srv/odbc dati/odbc.ini"}},
         "ODBCINI='/srv/odbc dati/odbc.ini' ",
         "Environment=\"ODBCINI=/srv/odbc dati/odbc.ini\""},
        {"a system folder and drivers file",
         {{"ODBCSYSINI", "/opt/odbc/"}, {"ODBCINSTINI", "driver.ini"}},
         "ODBCSYSINI=/opt/odbc ODBCINSTINI=driver.ini ",
         "Environment=\"ODBCSYSINI=/opt/odbc\"\nEnvironment=\"ODBCINSTINI=driver.ini\""},
        {"the default system folder", {{"ODBCSYSINI", "/etc"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment session;
        session.insert(QStringLiteral("HOME"), home);
        for (const auto& [name, value] : c.session) {
            session.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        }
        const JobEnvironment environment = JobEnvironmentOf(session, home);
        const ScheduleTask daily = task("daily", 2.3);
        EXPECT_EQ(
            CronLines(daily, kProgram, environment, kUtc),
            inThisFolder(QStringList(
                QStringLiteral("30 2 * * * ") + QString::fromUtf8(c.cron) +
                QStringLiteral("/opt/corvane/bin/corvane /Articoli/s # corvane-articoli-0"))));
        const QStringList service = SystemdUnitLines(daily, kProgram, environment, kUtc);
        const qsizetype from = service.indexOf(QStringLiteral("Type=oneshot")) + 1;
        const qsizetype to =
            service.indexOf(QStringLiteral("ExecStart=/opt/corvane/bin/corvane /Articoli/s"));
        ASSERT_GT(to, 0) << service.join(u'\n').toStdString();
        EXPECT_EQ(service.mid(from, to - from).join(u'\n'), QString::fromUtf8(c.systemd));
    }
}

// The lines that take a task out again leave the item's other tasks in the crontab, also one
// whose number begins with this task's.
TEST(JobLines, TheRemovalLinesTakeOutTheTasksOwnCronLinesAlone) {
    ScheduleTask fourth = task("every", 9, 6.0);
    fourth.id = 4;
    ScheduleTask fortieth = task("daily", 2.3);
    fortieth.id = 40;
    const QStringList kept = CronLines(fortieth, kProgram, {}, kUtc) +
                             QStringList{QStringLiteral("0 1 * * * /usr/bin/backup")};
    const QStringList crontab = CronLines(fourth, kProgram, {}, kUtc) + kept;
    ASSERT_EQ(crontab.size(), 3);
    const QStringList removal = RemovalLines(fourth);
    ASSERT_EQ(removal.size(), 4);
    EXPECT_EQ(removal[1], "systemctl --user disable --now " + SystemdUnitName(fourth) + ".timer");
    // The crontab's own command is left out: the filter reads the text given here.
    QString filter = removal[0];
    ASSERT_TRUE(filter.startsWith(QLatin1String("crontab -l | ")) &&
                filter.endsWith(QLatin1String(" | crontab -")))
        << filter.toStdString();
    filter = filter.mid(13).chopped(12);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), filter});
    shell.write((crontab.join(u'\n') + u'\n').toUtf8());
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), kept.join(u'\n') + u'\n');
    EXPECT_TRUE(RemovalLines(task("daily", 2, std::nullopt, "", QDate(), "3", "k")).isEmpty())
        << "a custom group has no lines";
}

// Runs `script` in /bin/sh with `input` and the variables given; its output.
QString runShell(const QString& script, const QString& input,
                 const QList<std::pair<QString, QString>>& variables = {}) {
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : variables) {
        environment.insert(name, value);
    }
    shell.setProcessEnvironment(environment);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    shell.write(input.toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(30000)) {
        return QStringLiteral("<timed out>");
    }
    return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError());
}

// Each application folder names its tasks' units with a tag of its own, the same in every
// version and however the folder is reached.
TEST(JobLines, EachApplicationFolderNamesItsUnitsApart) {
    const QString base = scratchPath(QStringLiteral("folder tags"));
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/negozio")));
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/sede")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/negozio"), base + QStringLiteral("/link")));
    ScheduleTask listino = task("daily", 2.3, std::nullopt, "", QDate(2026, 12, 20), "ListinoWeb");
    listino.id = 2;
    const QString negozio = SystemdUnitName(listino, base + QStringLiteral("/negozio"));
    EXPECT_TRUE(negozio.startsWith(QLatin1String("corvane-listinoweb-2-")))
        << negozio.toStdString();
    EXPECT_NE(negozio, SystemdUnitName(listino, base + QStringLiteral("/sede")));
    EXPECT_EQ(negozio, SystemdUnitName(listino, base + QStringLiteral("/link")));
    EXPECT_EQ(negozio, SystemdUnitName(listino, base + QStringLiteral("/negozio/")));
    // A folder that is not there (yet) is named by its path: the tag never changes.
    EXPECT_EQ(SystemdUnitName(listino, QStringLiteral("/srv/corvane/negozio")),
              "corvane-listinoweb-2-727a7b5f");
}

// A task saved by an older version may have lines named without its folder's tag. Its
// removal lines take those out too, in a crontab and a systemd folder that hold the same
// old name for another application folder's task, which stay, as the user's own lines and
// the task's other lines do.
TEST(JobLines, TheRemovalLinesTakeOutTheOldNamesOfThisFolderAlone) {
    ScheduleTask third = task("daily", 2.3);
    third.id = 3;
    ScheduleTask fourth = task("daily", 4.0);
    fourth.id = 4;
    struct Case {
        const char* what;
        JobEnvironment own;    // how the job finds this folder
        JobEnvironment other;  // how it finds another folder with the same task
        JobEnvironment given;  // how the older version found this folder, when another way
    };
    // A folder and a link to it: one folder, however its lines were given.
    const QString base = scratchPath(QStringLiteral("old names"));
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/negozio/corvane")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/negozio"), base + QStringLiteral("/link")));
    const auto home = [&](const char* folder) {
        return JobEnvironment{{QStringLiteral("CORVANE_HOME"), base + QLatin1String(folder)}};
    };
    const auto data = [&](const char* folder) {
        return JobEnvironment{{QStringLiteral("XDG_DATA_HOME"), base + QLatin1String(folder)}};
    };
    const Case cases[] = {
        {"its folder, given through a link", home("/negozio"), home("/altro"), home("/link")},
        {"a link, given by the folder's path", home("/link/corvane"), home("/negozio"),
         home("/negozio/corvane")},
        {"a data folder, given through a link", data("/negozio"), data("/altro"), data("/link")},
        {"the default folder", {}, {{"CORVANE_HOME", "/srv/altro"}}, {}},
        {"a folder of its own",
         {{"CORVANE_HOME", "/srv/negozio 100%"}, {"XDG_CONFIG_HOME", "/srv/conf"}},
         {},
         {}},
        {"a data folder",
         {{"XDG_DATA_HOME", "/srv/dati.[1]"}},
         {{"CORVANE_HOME", "/srv/altro"}},
         {}},
        {"a data folder beside another",
         {{"XDG_DATA_HOME", "/srv/dati"}},
         {{"XDG_DATA_HOME", "/srv/dati2"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JobEnvironment& given = c.given.isEmpty() ? c.own : c.given;
        // The lines older versions gave: the same words, without the folder's tag.
        const auto untagged = [](const ScheduleTask& made, const JobEnvironment& environment) {
            QStringList lines = CronLines(made, kProgram, environment, kUtc);
            for (QString& line : lines) {
                line.chop(9);
            }
            return lines;
        };
        const QStringList kept =
            untagged(third, c.other) + untagged(fourth, c.own) +
            CronLines(fourth, kProgram, c.own, kUtc) +
            QStringList{QStringLiteral("0 1 * * * /usr/bin/backup # corvane-articoli-3")};
        const QStringList crontab =
            untagged(third, given) + CronLines(third, kProgram, c.own, kUtc) + kept;
        const QStringList removal = RemovalLines(third, true, c.own);
        ASSERT_EQ(removal.size(), 6) << removal.join(u'\n').toStdString();
        QString filtered = crontab.join(u'\n') + u'\n';
        for (const QString& line : removal.filter(QStringLiteral("crontab -l | "))) {
            ASSERT_TRUE(line.endsWith(QLatin1String(" | crontab -"))) << line.toStdString();
            filtered = runShell(line.mid(13).chopped(12), filtered);
        }
        EXPECT_EQ(filtered.toStdString(), (kept.join(u'\n') + u'\n').toStdString())
            << removal.join(u'\n').toStdString();
        EXPECT_EQ(RemovalLines(third, false, c.own).size(), 4) << "a task saved since: its name";

        // The old units: the service tells whose they are; systemctl stands in, and says.
        const QString home = scratchPath(QStringLiteral("old units"));
        const QString bin = scratchPath(QStringLiteral("old units bin"));
        QDir(home).removeRecursively();
        QDir().mkpath(bin);
        {
            QFile systemctl(bin + QStringLiteral("/systemctl"));
            ASSERT_TRUE(systemctl.open(QIODevice::WriteOnly));
            systemctl.write("#!/bin/sh\necho \"systemctl $*\"\n");
            systemctl.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString units = home + QStringLiteral("/.config/systemd/user/");
        const QString old = units + SystemdUnitNameWithoutFolder(third);
        const QString script = removal.filter(QStringLiteral("f=~/")).value(0);
        const QList<std::pair<QString, QString>> variables{
            {QStringLiteral("HOME"), home},
            {QStringLiteral("PATH"), bin + u':' + qEnvironmentVariable("PATH")}};
        for (const auto& [environment, removed] :
             {std::pair{c.other, false}, std::pair{given, true}}) {
            QDir().mkpath(units);
            for (const QString& suffix : {QStringLiteral(".service"), QStringLiteral(".timer")}) {
                QFile file(old + suffix);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                const QStringList lines = SystemdUnitLines(third, kProgram, environment, kUtc);
                const qsizetype from =
                    lines.indexOf(QStringLiteral("cat > ~/.config/systemd/user/") +
                                  SystemdUnitName(third) + suffix + QStringLiteral(" <<'EOF'"));
                ASSERT_GE(from, 0);
                file.write(
                    (lines.mid(from + 1, lines.indexOf(QStringLiteral("EOF"), from) - from - 1)
                         .join(u'\n') +
                     u'\n')
                        .toUtf8());
            }
            const QString said = runShell(script, {}, variables);
            EXPECT_EQ(QFile::exists(old + QStringLiteral(".service")), !removed)
                << said.toStdString();
            EXPECT_EQ(QFile::exists(old + QStringLiteral(".timer")), !removed);
            EXPECT_EQ(said, removed ? "systemctl --user disable --now " +
                                          SystemdUnitNameWithoutFolder(third) +
                                          ".timer\nsystemctl --user daemon-reload\n"
                                    : QString());
        }
    }
}

TEST(JobLines, TimesShowBackWithTwoDigitsOfMinutes) {
    const std::pair<double, const char*> cases[] = {
        {2.3, "2.30"}, {9.05, "9.05"}, {0, "0.00"}, {23.59, "23.59"}, {1, "1.00"}, {12.5, "12.50"}};
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(hhmmClockText(value), QString::fromUtf8(shown)) << value;
    }
}

}  // namespace
