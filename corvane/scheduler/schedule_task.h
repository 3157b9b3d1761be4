#pragma once

#include <QDate>
#include <QString>
#include <optional>

// One row of the table Scheduler, shared with the companion scheduler program.
struct ScheduleTask {
    qint32 id = 0;
    QString sync;                 // what runs: a sync's name, a folder sync's name or a group value
    QString sway;                 // "s" sync, "c" folder sync, "k" custom group
    std::optional<double> stime;  // start time, hh.mm
    QString stype;                // "daily", "weekdays", "every", "weekly", "monthly",
                                  // "onetime", "onstart"
    std::optional<double> stime2;  // "every": interval hh.mm; "weekly": weeks between runs
    QString monthsDays;            // "weekly": weekdays "2,4,6,"; "monthly": months "1,7,12,"
    bool isInExec = false;
    std::optional<double> nextTime;  // hh.mm
    std::optional<QDate> nextDate;
    std::optional<qint16> prior;
    std::optional<qint32> fatherId;  // on a custom group's copy: the group task's Id
};

// Kinds of schedule and kinds of item, as stored.
namespace schedule_kind {
inline const QString daily = QStringLiteral("daily");
inline const QString weekdays = QStringLiteral("weekdays");
inline const QString every = QStringLiteral("every");
inline const QString weekly = QStringLiteral("weekly");
inline const QString monthly = QStringLiteral("monthly");
inline const QString onetime = QStringLiteral("onetime");
inline const QString onstart = QStringLiteral("onstart");
}  // namespace schedule_kind

namespace item_way {
inline const QString sync = QStringLiteral("s");
inline const QString folder = QStringLiteral("c");
inline const QString custom = QStringLiteral("k");
}  // namespace item_way

// The placeholder time of an at-start task, and how far ahead its date is kept.
inline constexpr double kOnStartTime = 12.12;
inline constexpr int kOnStartDaysAhead = 400;
