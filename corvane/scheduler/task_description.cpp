/*
 * Turns a stored task into the one line the operator reads: its sync, a colon and the times in
 * words. TaskDescription picks a translated pattern by the kind of schedule and fills its numbered
 * places with the start time, the days or months and the interval. A missing time or date shows as
 * "?", so a half-filled row still gets a line. The same fields mean different things from kind to
 * kind: monthsDays holds weekdays or months, and stime2 an interval or a number of weeks.
 */
#include "corvane/scheduler/task_description.h"

#include <QStringList>
#include <cmath>

#include "corvane/scheduler/job_times.h"
#include "corvane/scheduler/schedule_task.h"
#include "corvane/scheduler/schedule_time.h"
#include "corvane/scheduler/task_form.h"
#include "corvane/shared/translation.h"

namespace {

// The window's captions of the day and month boxes, in the order of the schedule's numbers.
const std::pair<const char*, const char*> kDayNames[] = {
    {"chksun", "Domenica"}, {"chkmon", "Lunedì"},  {"chktue", "Martedì"}, {"chkwed", "Mercoledì"},
    {"chkthu", "Giovedì"},  {"chkfri", "Venerdì"}, {"chksat", "Sabato"}};
// The position is the month's number less one, so the order must not change: a stored 3 reads
// entry 2, "chkmar".
const std::pair<const char*, const char*> kMonthNames[] = {
    {"chkjan", "Gennaio"}, {"chkfeb", "Febbraio"}, {"chkmar", "Marzo"},
    {"chkapr", "Aprile"},  {"chkmay", "Maggio"},   {"chkjun", "Giugno"},
    {"chkjul", "Luglio"},  {"chkaug", "Agosto"},   {"chksep", "Settembre"},
    {"chkoct", "Ottobre"}, {"chknov", "Novembre"}, {"chkdec", "Dicembre"}};

// N is taken from the array, 7 for the days and 12 for the months, and sets the highest number
// accepted; others are dropped, which keeps the index inside the array. With kDayNames, "2,4,"
// gives "Lunedì, Mercoledì" in Italian.
template <size_t N>
QString namesOf(const QString& stored, const std::pair<const char*, const char*> (&names)[N]) {
    QStringList listed;
    for (const int number : listedNumbers(stored)) {
        if (number >= 1 && static_cast<size_t>(number) <= N) {
            const auto& [key, italian] = names[number - 1];
            listed.append(TranslateString(QStringLiteral("frmscheduler"), QString::fromLatin1(key),
                                          QStringLiteral("1"), QString::fromUtf8(italian)));
        }
    }
    return listed.join(QStringLiteral(", "));
}

QString timeText(const std::optional<double>& time) {
    return time ? hhmmClockText(*time) : QStringLiteral("?");
}

}  // namespace

QString TaskDescription(const ScheduleTask& task) {
    // Trimmed and lowered because the comparisons below are exact.
    const QString kind = task.stype.trimmed().toLower();
    const QString start = timeText(task.stime);
    QString when;
    if (kind == schedule_kind::daily) {
        when = SchedulerText(QStringLiteral("strtaskdaily"), QStringLiteral("ogni giorno alle %1"))
                   .arg(start);
    } else if (kind == schedule_kind::weekdays) {
        when = SchedulerText(QStringLiteral("strtaskweekdays"),
                             QStringLiteral("nei giorni lavorativi alle %1"))
                   .arg(start);
    } else if (kind == schedule_kind::every) {
        // Here stime2 is the step between runs, written as hours and minutes like a time: 1.30 is
        // an hour and a half.
        when = SchedulerText(QStringLiteral("strtaskevery"),
                             QStringLiteral("dalle %1 ogni %2 (oo.mm)"))
                   .arg(start, timeText(task.stime2));
    } else if (kind == schedule_kind::weekly) {
        // For a weekly task stime2 counts weeks, kept as a double. A missing value counts as 1,
        // and anything up to 1 gets the plain "every week" wording.
        const long weeks = task.stime2 ? std::lround(*task.stime2) : 1;
        const QString days = namesOf(task.monthsDays, kDayNames);
        // The start time is %1 in both patterns though it is read after the days: the numbers let
        // each translation place the values in its own order.
        when = weeks > 1 ? SchedulerText(QStringLiteral("strtaskweeks"),
                                         QStringLiteral("%2 alle %1, ogni %3 settimane"))
                               .arg(start, days, QString::number(weeks))
                         : SchedulerText(QStringLiteral("strtaskweekly"),
                                         QStringLiteral("ogni settimana, %2 alle %1"))
                               .arg(start, days);
    } else if (kind == schedule_kind::monthly) {
        // The day of the month is taken from nextDate, since monthsDays is taken up by the months.
        when = SchedulerText(QStringLiteral("strtaskmonthly"),
                             QStringLiteral("il giorno %2 di %3 alle %1"))
                   .arg(start,
                        task.nextDate ? QString::number(task.nextDate->day()) : QStringLiteral("?"),
                        namesOf(task.monthsDays, kMonthNames));
    } else if (kind == schedule_kind::onetime) {
        when = SchedulerText(QStringLiteral("strtaskonetime"), QStringLiteral("il %2 alle %1"))
                   .arg(start, task.nextDate ? task.nextDate->toString(QStringLiteral("dd/MM/yyyy"))
                                             : QStringLiteral("?"));
    } else if (kind == schedule_kind::onstart) {
        when = SchedulerText(QStringLiteral("strtaskonstart"),
                             QStringLiteral("all'avvio della macchina"));
    } else {
        // An unknown kind is shown as it is stored, so the line still says something about the
        // task.
        when = task.stype;
    }
    return task.sync + QStringLiteral(": ") + when;
}
