/*
 * Converts between the boxes of the scheduler window and a ScheduleTask, and saves the result.
 * SaveTask has DraftTask check the boxes and work out the first run, writes the row, and then
 * calls CheckOverdueTasks; InputsOfTask goes the other way and fills the boxes from a stored task.
 * DraftTask touches no database: it gives either a task or the text that tells why it was refused.
 * Times are numbers with the hours before the point and the minutes after it, so 14.30 is half
 * past two in the afternoon.
 */
#include "corvane/scheduler/task_form.h"

#include <QLocale>
#include <cmath>

#include "corvane/scheduler/schedule_table.h"
#include "corvane/scheduler/schedule_time.h"
#include "corvane/shared/translation.h"
#include "platform/ado/connection.h"

namespace {

QString invalidValue(const QString& text) {
    return SchedulerText(QStringLiteral("strmess13"), QStringLiteral("Valore non valido: ")) +
           u'"' + text + u'"';
}

// A time box's value: its text with a decimal point, a valid time of day.
std::optional<double> timeOf(QString text) {
    // The comma becomes a point before the check, so "14,30" and "14.30" are the same time. The
    // conversion below has no check of its own and relies on IsValidTime.
    text.replace(u',', u'.');
    if (!IsValidTime(text)) {
        return std::nullopt;
    }
    return QLocale::c().toDouble(text);
}

// Accepts a comma or a point as the decimal mark: "1,5" gives 1.5, while "1.000,5" becomes
// "1.000.5" and is refused. The finite test keeps out "inf" and "nan", which QLocale can read as
// numbers.
std::optional<double> numberOf(QString text) {
    text.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The numbers of the ticked boxes, each followed by a comma: "1,4,".
template <size_t N>
QString listOf(const std::array<bool, N>& ticked) {
    QString list;
    for (size_t i = 0; i < N; ++i) {
        if (ticked[i]) {
            list += QString::number(i + 1) + u',';
        }
    }
    return list;
}

// The reverse of listOf: "1,4," ticks positions 0 and 3. Elements that are not numbers or lie
// outside 1 to N are skipped, and a repeated number ticks the same box again.
template <size_t N>
std::array<bool, N> tickedOf(const QString& list) {
    std::array<bool, N> ticked{};
    for (const QString& element : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = element.trimmed().toInt(&ok);
        if (ok && number >= 1 && number <= static_cast<int>(N)) {
            ticked[static_cast<size_t>(number - 1)] = true;
        }
    }
    return ticked;
}

}  // namespace

QString SchedulerText(const QString& key, const QString& italian) {
    return TranslateString(QStringLiteral("frmscheduler"), QStringLiteral("vars"), key, italian);
}

// The kind is compared exactly, so it must come already trimmed and in lower case, as InputsOfTask
// gives it. Each branch returns, and a task comes back only once every box its kind uses has
// passed.
TaskDraft DraftTask(const TaskInputs& inputs, const QString& sync, const QString& way,
                    const ScheduleNow& now) {
    ScheduleTask task;
    task.sync = sync;
    task.sway = way;
    task.stype = inputs.kind;
    // A task run at startup has no time of its own: the time boxes are not read, and fixed values
    // fill the fields.
    if (inputs.kind == schedule_kind::onstart) {
        task.stime = kOnStartTime;
        task.nextTime = kOnStartTime;
        task.nextDate = onStartDate(now.today);
        return {task, {}};
    }
    QString startText = inputs.startTime;
    if (inputs.kind == schedule_kind::onetime && startText.trimmed().isEmpty()) {
        // An hour from now; after 23:00 the last minute of the day.
        startText = hhmmText(std::min(now.time + 1, 23.59));
    }
    const auto start = timeOf(startText);
    if (!start) {
        return {std::nullopt, invalidValue(inputs.startTime)};
    }
    task.stime = *start;
    task.nextTime = *start;
    if (inputs.kind == schedule_kind::daily || inputs.kind == schedule_kind::weekdays ||
        inputs.kind == schedule_kind::every) {
        double interval = 0;
        if (inputs.kind == schedule_kind::every) {
            const auto value = numberOf(inputs.interval);
            if (!value || *value <= 0 || *value > 24) {
                return {std::nullopt, invalidValue(inputs.interval)};
            }
            interval = *value;
            task.stime2 = interval;
        }
        // For the other two kinds the interval passed is 0. The first run may fall at another time
        // than the start typed, so nextTime is set again while stime keeps the start.
        const FirstRun first = firstRunDaily(inputs.kind, inputs.startDate, *start, interval, now);
        task.nextDate = first.date;
        task.nextTime = first.time;
        return {task, {}};
    }
    if (inputs.kind == schedule_kind::weekly) {
        const QString days = listOf(inputs.days);
        if (days.isEmpty()) {
            return {std::nullopt,
                    SchedulerText(QStringLiteral("strmess11"),
                                  QStringLiteral("Per eseguire questa attività devi selezionare "
                                                 "almeno un giorno!"))};
        }
        const auto weeks = numberOf(inputs.weeks);
        // The range is tested before rounding, so 0.6 is refused; std::rint then takes halves to
        // the even number, 2.5 to 2.
        if (!weeks || *weeks < 1 || *weeks > 32767) {
            return {std::nullopt, invalidValue(inputs.weeks)};
        }
        task.stime2 = std::rint(*weeks);
        task.monthsDays = days;
        task.nextDate = firstRunWeekly(days, *start, static_cast<int>(*task.stime2), now);
        return {task, {}};
    }
    if (inputs.kind == schedule_kind::monthly) {
        const QString months = listOf(inputs.months);
        if (months.isEmpty()) {
            return {std::nullopt,
                    SchedulerText(QStringLiteral("strmess8"),
                                  QStringLiteral("Per eseguire questa attività devi selezionare "
                                                 "almeno un mese!"))};
        }
        const auto day = numberOf(inputs.day);
        // Here the rounded value is tested: 31.4 passes as 31, 31.5 becomes 32 and is refused.
        if (!day || std::rint(*day) < 1 || std::rint(*day) > 31) {
            return {std::nullopt, invalidValue(inputs.day)};
        }
        const QDate first = firstRunMonthly(months, static_cast<int>(std::rint(*day)), *start, now);
        // An invalid date means that no ticked month has the day, such as 30 with February alone.
        if (!first.isValid()) {
            return {std::nullopt,
                    SchedulerText(QStringLiteral("strmess12"),
                                  QStringLiteral("Il giorno scelto non esiste in nessuno dei mesi "
                                                 "selezionati!"))};
        }
        task.monthsDays = months;
        // The day chosen is kept only as the day of this date; InputsOfTask and TaskDescription
        // read it back from there.
        task.nextDate = first;
        return {task, {}};
    }
    if (inputs.kind == schedule_kind::onetime) {
        if (inputs.startDate < now.today) {
            return {std::nullopt,
                    SchedulerText(QStringLiteral("strmess9"),
                                  QStringLiteral("Questa attività non verrà eseguita perché la "
                                                 "data inizio è inferiore alla data corrente!"))};
        }
        // The time matters only for today; a start equal to the current time is still accepted.
        if (inputs.startDate == now.today && *start < now.time) {
            return {std::nullopt,
                    SchedulerText(QStringLiteral("strmess10"),
                                  QStringLiteral("Questa attività non verrà eseguita perché l'ora "
                                                 "inizio è inferiore all'ora corrente!"))};
        }
        task.nextDate = inputs.startDate;
        return {task, {}};
    }
    // A kind none of the branches knows is refused with an empty text.
    return {std::nullopt, {}};
}

TaskInputs InputsOfTask(const ScheduleTask& task) {
    TaskInputs inputs;
    inputs.kind = task.stype.trimmed().toLower();
    // The box gets the time of the next run, not stime, to go with the date below, which is also
    // that of the next run.
    inputs.startTime = task.nextTime ? hhmmClockText(*task.nextTime) : QString();
    inputs.startDate = task.nextDate.value_or(QDate());
    if (inputs.kind == schedule_kind::every && task.stime2) {
        inputs.interval = hhmmClockText(*task.stime2);
    }
    if (inputs.kind == schedule_kind::weekly) {
        inputs.weeks = task.stime2 ? QString::number(std::lround(*task.stime2)) : QString();
        inputs.days = tickedOf<7>(task.monthsDays);
    }
    if (inputs.kind == schedule_kind::monthly) {
        inputs.months = tickedOf<12>(task.monthsDays);
        inputs.day = task.nextDate ? QString::number(task.nextDate->day()) : QString();
    }
    return inputs;
}

SaveResult SaveTask(platform::ado::Connection& connection, const TaskInputs& inputs,
                    const QString& sync, const QString& way, std::optional<qint32> replacedId,
                    const ScheduleNow& now) {
    // Tested before anything is written, so a task that is running keeps its row.
    if (replacedId && schedule_table::IsTaskInExec(connection, *replacedId)) {
        return {false, SchedulerText(QStringLiteral("strmess6"),
                                     QStringLiteral("Questa attività non può essere aggiornata "
                                                    "perché adesso è in esecuzione!"))};
    }
    const TaskDraft draft = DraftTask(inputs, sync, way, now);
    if (!draft.task) {
        return {false, draft.refusal};
    }
    const auto id = schedule_table::saveTask(connection, *draft.task, replacedId);
    if (!id) {
        return {false,
                SchedulerText(QStringLiteral("strmess14"),
                              QStringLiteral("L'attività non è stata salvata: ")) +
                    connection.LastError(),
                0};
    }
    // The parent of a person series runs on the same schedule. Only a new task adds the
    // parent's row: a changed one would otherwise leave the parent a further copy each time.
    if (!replacedId && way == item_way::sync) {
        if (const auto parent = schedule_table::GetParentSync(connection, sync)) {
            // The copy takes the whole draft, first run included, and changes only the sync. It is
            // saved without a replaced id, as a row of its own, and the id returned below stays
            // that of the task asked for.
            ScheduleTask copy = *draft.task;
            copy.sync = *parent;
            schedule_table::saveTask(connection, copy);
        }
    }
    schedule_table::CheckOverdueTasks(connection);
    return {true, {}, *id};
}
