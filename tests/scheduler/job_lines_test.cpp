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

TEST(JobLines, TimesShowBackWithTwoDigitsOfMinutes) {
    const std::pair<double, const char*> cases[] = {
        {2.3, "2.30"}, {9.05, "9.05"}, {0, "0.00"}, {23.59, "23.59"}, {1, "1.00"}, {12.5, "12.50"}};
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(hhmmClockText(value), QString::fromUtf8(shown)) << value;
    }
}

}  // namespace
