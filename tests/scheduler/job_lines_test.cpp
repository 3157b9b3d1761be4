#include <gtest/gtest.h>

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

const QString kProgram = QStringLiteral("/opt/corvane/bin/corvane");

TEST(JobLines, EachKindOfTaskGetsTheCronAndSystemdTimesItRunsAt) {
    struct Case {
        ScheduleTask task;
        QStringList cron;
        QString calendar;  // the systemd-run options before the command
    };
    const Case cases[] = {
        {task("daily", 2.3),
         {"30 2 * * * /opt/corvane/bin/corvane /Articoli/s"},
         "--on-calendar='*-*-* 02:30:00'"},
        {task("weekdays", 18.05),
         {"5 18 * * 1-5 /opt/corvane/bin/corvane /Articoli/s"},
         "--on-calendar='Mon..Fri *-*-* 18:05:00'"},
        // Sunday is the schedule's day 1, cron's day 0.
        {task("weekly", 7, 1, "1,4,7,"),
         {"0 7 * * 0,3,6 /opt/corvane/bin/corvane /Articoli/s"},
         "--on-calendar='Sun,Wed,Sat *-*-* 07:00:00'"},
        {task("monthly", 23.59, std::nullopt, "1,12,", QDate(2027, 1, 15)),
         {"59 23 15 1,12 * /opt/corvane/bin/corvane /Articoli/s"},
         "--on-calendar='*-01,12-15 23:59:00'"},
        {task("onetime", 9.1, std::nullopt, "", QDate(2026, 12, 24)),
         {"10 9 24 12 * /opt/corvane/bin/corvane /Articoli/s"},
         "--on-calendar='2026-12-24 09:10:00'"},
        // Every 1.30 from 20.15: 20:15, 21:45, 23:15; the minutes differ, so two lines.
        {task("every", 20.15, 1.3),
         {"15 20,23 * * * /opt/corvane/bin/corvane /Articoli/s",
          "45 21 * * * /opt/corvane/bin/corvane /Articoli/s"},
         "--on-calendar='*-*-* 20,23:15:00' --on-calendar='*-*-* 21:45:00'"},
        {task("onstart", 12.12),
         {"@reboot /opt/corvane/bin/corvane /Articoli/s"},
         "--on-startup=1min"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CronLines(c.task, kProgram), c.cron) << c.task.stype.toStdString();
        EXPECT_EQ(SystemdRunLine(c.task, kProgram), "systemd-run --user --unit=corvane-articoli " +
                                                        c.calendar +
                                                        " /opt/corvane/bin/corvane /Articoli/s")
            << c.task.stype.toStdString();
    }
}

TEST(JobLines, NamesAndPathsReachTheShellAndCronAsOneWordEach) {
    const ScheduleTask folder = task("daily", 0, std::nullopt, "", QDate(), "Foto 100% it's", "c");
    EXPECT_EQ(JobCommand(folder, QStringLiteral("/home/a b/corvane")),
              R"('/home/a b/corvane' '/Foto 100% it'\''s/c')");
    EXPECT_EQ(CronLines(folder, QStringLiteral("/usr/bin/corvane")),
              QStringList(R"(0 0 * * * /usr/bin/corvane '/Foto 100\% it'\''s/c')"));
    EXPECT_TRUE(SystemdRunLine(folder, kProgram).contains("--unit=corvane-foto-100--it-s "));
    // A custom group has no command line of its own.
    const ScheduleTask group = task("daily", 2, std::nullopt, "", QDate(), "3", "k");
    EXPECT_TRUE(CronLines(group, kProgram).isEmpty());
    EXPECT_TRUE(SystemdRunLine(group, kProgram).isEmpty());
}

// A job started by cron or systemd finds the session's application folder and settings only
// through what the line sets; the defaults need nothing.
TEST(JobLines, TheLinesCarryWhatFindsTheSessionsFolder) {
    const QString home = QStringLiteral("/home/anna");
    struct Case {
        const char* name;
        QList<std::pair<const char*, const char*>> session;
        const char* cron;     // the words before the program in the cron line
        const char* systemd;  // the options before the command in the systemd-run line
    };
    const Case cases[] = {
        {"the defaults", {}, "", ""},
        {"the default named", {{"CORVANE_HOME", "/home/anna/.local/share/corvane"}}, "", ""},
        {"a folder of its own",
         {{"CORVANE_HOME", "/srv/negozio dati"}, {"XDG_DATA_HOME", "/srv/xdg"}},
         "CORVANE_HOME='/srv/negozio dati' ",
         " --setenv='CORVANE_HOME=/srv/negozio dati'"},
        {"a data folder",
         {{"XDG_DATA_HOME", "/srv/xdg"}},
         "XDG_DATA_HOME=/srv/xdg ",
         " --setenv=XDG_DATA_HOME=/srv/xdg"},
        {"the default data folder", {{"XDG_DATA_HOME", "/home/anna/.local/share/"}}, "", ""},
        {"a settings folder",
         {{"XDG_CONFIG_HOME", "/srv/conf"}, {"CORVANE_HOME", "/srv/c"}},
         "CORVANE_HOME=/srv/c XDG_CONFIG_HOME=/srv/conf ",
         " --setenv=CORVANE_HOME=/srv/c --setenv=XDG_CONFIG_HOME=/srv/conf"},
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
        EXPECT_EQ(CronLines(daily, kProgram, environment),
                  QStringList(QStringLiteral("30 2 * * * ") + QString::fromUtf8(c.cron) +
                              QStringLiteral("/opt/corvane/bin/corvane /Articoli/s")));
        EXPECT_EQ(SystemdRunLine(daily, kProgram, environment),
                  QStringLiteral("systemd-run --user --unit=corvane-articoli") +
                      QString::fromUtf8(c.systemd) +
                      QStringLiteral(" --on-calendar='*-*-* 02:30:00' /opt/corvane/bin/corvane "
                                     "/Articoli/s"));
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
