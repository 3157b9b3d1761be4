/*
 * Stores scheduled tasks in the [Scheduler] table and reads them back as ScheduleTask values. The
 * arithmetic of next_run.h decides what becomes of a row, and the code here reads the row, asks
 * for that decision and writes or deletes accordingly. A custom group's task is one row plus a
 * copy for each sync of the group, tied to it by [FatherId], so saving and deleting such a task
 * handle both inside one transaction. Times are hh.mm numbers rounded to two decimals on the way
 * in and out.
 */
#include "corvane/scheduler/schedule_table.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

#include "corvane/scheduler/next_run.h"
#include "corvane/scheduler/schedule_time.h"
#include "corvane/shared/schedule_numbers.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/jet/text_table_dates.h"
#include "platform/jet/write_transaction.h"

namespace schedule_table {
namespace {

// The order matters: taskFrom reads these columns by position and insertTask binds its values in
// the same order. A column added or moved here must change in both, along with the number of ?
// marks in the INSERT.
const QString kColumns = QStringLiteral(
    "[Id], [Sync], [SWay], [STime], [SType], [STime2], [SMonthsDays], [IsInExec], [NextTime], "
    "[NextDate], [Prior], [FatherId]");

// An absent time becomes a typed NULL. Rounding keeps the hh.mm value to whole minutes after
// floating-point arithmetic: 9.299999 is stored as 9.3, so later comparisons with the clock do not
// miss by a fraction.
QVariant timeValue(const std::optional<double>& value) {
    if (!value) {
        return QVariant(QMetaType(QMetaType::Double));
    }
    return std::round(*value * 100.0) / 100.0;
}

// An invalid date is stored as NULL just like an absent one; a valid one is written as the text of
// its midnight.
QVariant dateValue(const std::optional<QDate>& date) {
    if (!date || !date->isValid()) {
        return QVariant(QMetaType(QMetaType::QString));
    }
    return platform::jet::storedDateText(QDateTime(*date, QTime(0, 0)));
}

// NULL and text that is no number both read as no time, which the next-run functions tell apart
// from 0, midnight. The rounding matches timeValue, so a value written and read back stays the
// same.
std::optional<double> readTime(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return std::round(number * 100.0) / 100.0;
}

// Blank text counts as no date, like NULL, and so does a value that cannot be read as a date.
std::optional<QDate> readDate(const QVariant& value) {
    if (value.isNull() || value.toString().trimmed().isEmpty()) {
        return std::nullopt;
    }
    const auto dateTime = platform::jet::dateTimeFromValue(value);
    if (!dateTime) {
        return std::nullopt;
    }
    return dateTime->date();
}

// Keeps NULL apart from 0, which matters for [FatherId]: without a value the row is a task of its
// own, with one it is a group's copy.
template <typename T>
std::optional<T> readInt(const QVariant& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return static_cast<T>(number);
}

// The indexes follow kColumns. A NULL or unreadable Id becomes 0, while the optional fields stay
// empty.
ScheduleTask taskFrom(const QSqlQuery& query) {
    ScheduleTask task;
    task.id = readInt<qint32>(query.value(0)).value_or(0);
    task.sync = query.value(1).toString();
    task.sway = query.value(2).toString();
    task.stime = readTime(query.value(3));
    task.stype = query.value(4).toString();
    task.stime2 = readTime(query.value(5));
    task.monthsDays = query.value(6).toString();
    task.isInExec = query.value(7).toLongLong() != 0;
    task.nextTime = readTime(query.value(8));
    task.nextDate = readDate(query.value(9));
    task.prior = readInt<qint16>(query.value(10));
    task.fatherId = readInt<qint32>(query.value(11));
    return task;
}

// The statement must already be prepared; the values fill its ? marks in order.
bool exec(QSqlQuery& query, const QVariantList& values = {}) {
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    return query.exec();
}

// nullopt means the query failed, an empty vector that no row matched. `condition` is a whole
// WHERE clause or nothing, and it goes into the SQL as it is, so values belong in `values`.
std::optional<std::vector<ScheduleTask>> selectTasks(platform::ado::Connection& connection,
                                                     const QString& condition,
                                                     const QVariantList& values) {
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM [Scheduler] ") +
                       condition + QStringLiteral(" ORDER BY [Id]")) ||
        !exec(query, values)) {
        return std::nullopt;
    }
    std::vector<ScheduleTask> tasks;
    while (query.next()) {
        tasks.push_back(taskFrom(query));
    }
    return tasks;
}

// True means the statement ran, not that it touched a row: a DELETE that matches nothing succeeds
// too.
bool run(platform::ado::Connection& connection, const QString& sql,
         const QVariantList& values = {}) {
    QSqlQuery query(connection.Database());
    return query.prepare(sql) && exec(query, values);
}

// Runs `work` inside a transaction of its own, or inside the caller's when one is open.
template <typename Work>
bool inTransaction(platform::ado::Connection& connection, Work work) {
    QSqlDatabase database = connection.Database();
    const bool own = platform::jet::beginWriteTransaction(database);
    const bool done = work();
    // Inside a caller's transaction nothing is committed or rolled back here. The result goes up,
    // and the outer work must return false in its turn for the partial changes to be undone, as
    // saveTask does when deleteTask or InsertForCustom fails.
    if (!own) {
        return done;
    }
    // A commit that fails is handled like failed work: the changes are rolled back and the caller
    // gets false.
    if (done && database.commit()) {
        return true;
    }
    database.rollback();
    return false;
}

// Carries out the decision of the next-run arithmetic. Unchanged counts as success without
// touching the database.
bool applyNextRun(platform::ado::Connection& connection, const ScheduleTask& task,
                  const NextRun& next) {
    switch (next.action) {
        case NextRun::Action::Unchanged:
            return true;
        case NextRun::Action::Delete:
            return run(connection, QStringLiteral("DELETE FROM [Scheduler] WHERE [Id] = ?"),
                       {task.id});
        case NextRun::Action::Write:
            return writeNextRun(connection, task.id, next.nextDate, next.nextTime);
    }
    return false;
}

}  // namespace

std::optional<qint32> GetNewSchedulerId(platform::ado::Connection& connection) {
    return schedule_numbers::giveNumber(connection.Database());
}

// Tasks numbered up to and including the recorded last number have the old names: with 40
// recorded, task 40 gives true and task 41 false. With no number recorded the answer is false.
bool namedWithoutFolder(platform::ado::Connection& connection, const ScheduleTask& task) {
    const auto last = schedule_numbers::lastNumberNamedWithoutFolder(connection.Database());
    return last && task.id <= *last;
}

// A failed query and an Id that is not in the table both give nullopt, so callers cannot tell them
// apart.
std::optional<ScheduleTask> readTask(platform::ado::Connection& connection, qint32 id) {
    const auto tasks = selectTasks(connection, QStringLiteral("WHERE [Id] = ?"), {id});
    if (!tasks || tasks->empty()) {
        return std::nullopt;
    }
    return tasks->front();
}

std::optional<std::vector<ScheduleTask>> readAllTasks(platform::ado::Connection& connection) {
    return selectTasks(connection, {}, {});
}

// insertTask stores the way in lower case, so `way` should be given in lower case to match its
// rows.
std::optional<std::vector<ScheduleTask>> tasksOfItem(platform::ado::Connection& connection,
                                                     const QString& name, const QString& way) {
    return selectTasks(connection, QStringLiteral("WHERE [Sync] = ? AND [SWay] = ?"), {name, way});
}

std::optional<std::vector<ScheduleTask>> copiesOf(platform::ado::Connection& connection,
                                                  qint32 groupTaskId) {
    return selectTasks(connection, QStringLiteral("WHERE [FatherId] = ?"), {groupTaskId});
}

// Way and kind are stored in lower case whatever the task holds. An empty list of days or months
// is stored as NULL and reads back as an empty string.
bool insertTask(platform::ado::Connection& connection, const ScheduleTask& task) {
    return run(connection,
               QStringLiteral("INSERT INTO [Scheduler] (") + kColumns +
                   QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {task.id, task.sync, task.sway.toLower(), timeValue(task.stime),
                task.stype.toLower(), timeValue(task.stime2),
                task.monthsDays.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                          : QVariant(task.monthsDays),
                task.isInExec ? 1 : 0, timeValue(task.nextTime), dateValue(task.nextDate),
                task.prior ? QVariant(*task.prior) : QVariant(QMetaType(QMetaType::Int)),
                task.fatherId ? QVariant(*task.fatherId) : QVariant(QMetaType(QMetaType::Int))});
}

// The copies take over the group task's whole schedule, its next run included, and differ in Id,
// item, way and father. The group task's row must therefore be in the table first. A group without
// syncs succeeds with no copies.
bool InsertForCustom(platform::ado::Connection& connection, qint32 groupTaskId,
                     const QString& groupName) {
    const auto groupTask = readTask(connection, groupTaskId);
    if (!groupTask) {
        return false;
    }
    QSqlQuery syncs(connection.Database());
    syncs.setForwardOnly(true);
    if (!syncs.prepare(
            QStringLiteral("SELECT [ID_Oggetto] FROM [PRG_Specifiche] WHERE [GroupNr] = ?")) ||
        !exec(syncs, {groupName})) {
        return false;
    }
    QStringList names;
    while (syncs.next()) {
        names << syncs.value(0).toString();
    }
    // The names are all read and the cursor closed before the inserts begin, so no SELECT is still
    // open while the transaction writes.
    syncs.finish();
    return inTransaction(connection, [&]() {
        for (const QString& name : names) {
            const auto id = GetNewSchedulerId(connection);
            if (!id) {
                return false;
            }
            ScheduleTask copy = *groupTask;
            copy.id = *id;
            copy.sync = name;
            copy.sway = item_way::sync;
            copy.fatherId = groupTaskId;
            if (!insertTask(connection, copy)) {
                return false;
            }
        }
        return true;
    });
}

// An edited task is not updated in place: its old row goes and a new one comes under a new number,
// so callers must go on with the Id returned. Both happen in one transaction, so when a step fails
// the old row is kept.
std::optional<qint32> saveTask(platform::ado::Connection& connection, ScheduleTask task,
                               std::optional<qint32> replacedId) {
    std::optional<qint32> newId;
    const bool saved = inTransaction(connection, [&]() {
        if (replacedId && !deleteTask(connection, *replacedId)) {
            return false;
        }
        newId = GetNewSchedulerId(connection);
        if (!newId) {
            return false;
        }
        task.id = *newId;
        if (!insertTask(connection, task)) {
            return false;
        }
        // For a custom group `sync` holds the group's name, by which its member syncs are found.
        return task.sway.toLower() != item_way::custom ||
               InsertForCustom(connection, task.id, task.sync);
    });
    // newId may already be set when a later step fails, so it counts only if the whole work was
    // saved.
    return saved ? newId : std::nullopt;
}

// Copies of a custom group go before the group's own row, and both go or neither does. An Id that
// is not in the table gives true, as there is nothing to delete.
bool deleteTask(platform::ado::Connection& connection, qint32 id) {
    const auto task = readTask(connection, id);
    return inTransaction(connection, [&]() {
        if (task && task->sway.trimmed().toLower() == item_way::custom &&
            !run(connection, QStringLiteral("DELETE FROM [Scheduler] WHERE [FatherId] = ?"),
                 {id})) {
            return false;
        }
        return run(connection, QStringLiteral("DELETE FROM [Scheduler] WHERE [Id] = ?"), {id});
    });
}

// When the query fails the task counts as running, the cautious answer. A row that does not exist,
// or whose flag is NULL, counts as not running.
bool IsTaskInExec(platform::ado::Connection& connection, qint32 id) {
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT [IsInExec] FROM [Scheduler] WHERE [Id] = ?")) ||
        !exec(query, {id})) {
        return true;
    }
    return query.next() && query.value(0).toLongLong() != 0;
}

// Copies that belong to a custom group stay, since they have a FatherId; they go with their
// group's task.
bool DeleteTasksForSync(platform::ado::Connection& connection, const QString& name,
                        const QString& way) {
    return run(connection,
               QStringLiteral("DELETE FROM [Scheduler] WHERE [Sync] = ? AND [SWay] = ? AND "
                              "[FatherId] IS NULL"),
               {name, way});
}

bool deleteOrphanGroupTasks(platform::ado::Connection& connection) {
    // Ordinary rows have no FatherId; they must not make the NOT IN list unknown.
    return run(connection,
               QStringLiteral("DELETE FROM [Scheduler] WHERE [SWay] = 'k' AND [Id] NOT IN "
                              "(SELECT [FatherId] FROM [Scheduler] WHERE [FatherId] IS NOT NULL)"));
}

// Changes the two next-run columns only, so the task's own start time and days stay as they were
// planned.
bool writeNextRun(platform::ado::Connection& connection, qint32 id, const QDate& date,
                  double time) {
    return run(
        connection,
        QStringLiteral("UPDATE [Scheduler] SET [NextTime] = ?, [NextDate] = ? WHERE [Id] = ?"),
        {timeValue(time), dateValue(date), id});
}

// True comes back even when the row is gone or could not be written; the result does not tell
// whether the run moved.
bool SetNextRunForTask(platform::ado::Connection& connection, qint32 id) {
    const auto task = readTask(connection, id);
    if (task) {
        applyNextRun(connection, *task, nextRunForTask(*task, scheduleNow()));
    }
    return true;
}

bool SetNextRunForAllTasks(platform::ado::Connection& connection) {
    const auto tasks = readAllTasks(connection);
    if (!tasks) {
        return true;
    }
    // The rows were read into memory beforehand, so a one-time task deleted on the way does not
    // disturb the loop. The clock is read anew for each row.
    for (const ScheduleTask& task : *tasks) {
        applyNextRun(connection, task, nextRunWhenOpening(task, scheduleNow()));
    }
    return true;
}

bool CheckOverdueTasks(platform::ado::Connection& connection) {
    const auto fail = [&]() {
        ShowMessage(QStringLiteral("Scheduler - ") + connection.Database().lastError().text(), 64);
        return false;
    };
    const auto tasks = readAllTasks(connection);
    if (!tasks) {
        return fail();
    }
    for (const ScheduleTask& task : *tasks) {
        const ScheduleNow now = scheduleNow();
        if (!task.nextDate) {
            continue;
        }
        // A run due in the current minute is not overdue yet: at 14.30 a row for 14.29 is moved on
        // and one for 14.30 waits. A row for today without a time is not overdue either, but one
        // of an earlier day is, whatever its time.
        const bool overdue =
            *task.nextDate < now.today ||
            (*task.nextDate == now.today && task.nextTime && *task.nextTime < now.time);
        if (overdue) {
            // The row is read again by its Id, so the new run is worked out from what the table
            // holds now.
            SetNextRunForTask(connection, task.id);
        }
    }
    // The broken row the companion program may leave: Id 0 without a next date. Only that
    // row goes; a dated row 0 and dateless rows of other Ids are left alone.
    if (!run(connection, QStringLiteral("DELETE FROM [Scheduler] WHERE [Id] = 0 AND "
                                        "([NextDate] IS NULL OR trim([NextDate]) = '')"))) {
        return fail();
    }
    return true;
}

// nullopt covers a failed query as well as a sync without a parent. A NULL parent is left out by
// the <> '' test too, since comparing NULL is never true in SQL.
std::optional<QString> GetParentSync(platform::ado::Connection& connection, const QString& sync) {
    QSqlQuery query(connection.Database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral(
            "SELECT [ID_OggettoParent] FROM [PRG_Specifiche] WHERE [ID_Oggetto] = ? AND "
            "[TipoSerie] = 'P' AND [ID_OggettoParent] <> ''")) ||
        !exec(query, {sync})) {
        return std::nullopt;
    }
    if (query.next()) {
        return query.value(0).toString();
    }
    return std::nullopt;
}

}  // namespace schedule_table
