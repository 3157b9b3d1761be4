/*
 * Checks how the inputs of a schedule form become a task. Small builders fill a TaskInputs for one
 * kind of schedule, DraftTask turns it into a task or a refusal text, and InputsOfTask leads back
 * from the task to the inputs. The SaveTaskTest cases go on to the Scheduler table, where a first
 * save makes the row and its id is then passed in to change it. Each draft and save is handed its
 * clock, so the results do not depend on the day the tests run. Times are numbers with the minutes
 * after the point: 9.3 is 9:30.
 */
#include <gtest/gtest.h>

#include "corvane/scheduler/task_form.h"
#include "tests/scheduler/scheduler_fixture.h"

namespace {

// Wednesday 15 May 2024, 10:00 (the fixture's clock).
const ScheduleNow kNow{QDate(2024, 5, 15), 10.0};

// Months are given from 1 and ticked from 0, so November, 11, sets months[10]. A month of 0 would
// wrap round in size_t to an index far out of range.
TaskInputs monthly(const char* day, std::initializer_list<int> months) {
    TaskInputs inputs;
    inputs.kind = schedule_kind::monthly;
    inputs.startTime = QStringLiteral("9.30");
    inputs.day = QString::fromLatin1(day);
    for (int month : months) {
        inputs.months[static_cast<size_t>(month - 1)] = true;
    }
    return inputs;
}

// Days are given from 1, which is Sunday, so 4 is Wednesday and sets days[3]. The 9:00 start is
// already past at kNow.
TaskInputs weekly(std::initializer_list<int> days, const char* weeks = "1") {
    TaskInputs inputs;
    inputs.kind = schedule_kind::weekly;
    inputs.startTime = QStringLiteral("9");
    inputs.weeks = QString::fromLatin1(weeks);
    for (int day : days) {
        inputs.days[static_cast<size_t>(day - 1)] = true;
    }
    return inputs;
}

// The start stays text, so that an empty or impossible time reaches DraftTask as typed.
TaskInputs oneTime(const QDate& date, const char* start) {
    TaskInputs inputs;
    inputs.kind = schedule_kind::onetime;
    inputs.startDate = date;
    inputs.startTime = QString::fromLatin1(start);
    return inputs;
}

TEST(TaskForm, InputsThatCannotRunAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        TaskInputs inputs;
        const char* refusal;
    };
    const Case cases[] = {
        {"monthly without a month", monthly("15", {}), "almeno un mese"},
        {"a day no ticked month has", monthly("31", {4, 6}), "non esiste in nessuno"},
        {"day 30 of February only", monthly("30", {2}), "non esiste in nessuno"},
        {"day 0", monthly("0", {1}), "Valore non valido"},
        {"weekly without a day", weekly({}), "almeno un giorno"},
        {"every 0 weeks", weekly({1}, "0"), "Valore non valido"},
        {"one time yesterday", oneTime(kNow.today.addDays(-1), "11.00"), "data inizio è inferiore"},
        {"one time today, before now", oneTime(kNow.today, "9.59"), "ora inizio è inferiore"},
        {"a start time that is no time", oneTime(kNow.today, "25.00"), "Valore non valido"},
    };
    for (const Case& c : cases) {
        const TaskDraft draft = DraftTask(c.inputs, "Foto", item_way::folder, kNow);
        EXPECT_FALSE(draft.task.has_value()) << c.what;
        // Only a fragment of the refusal is matched. It is read as UTF-8 because some fragments
        // hold accented letters.
        EXPECT_TRUE(draft.refusal.contains(QString::fromUtf8(c.refusal)))
            << c.what << ": " << draft.refusal.toStdString();
    }
}

TEST(TaskForm, RowsOfEachKindCarryTheirListsAndFirstRun) {
    struct Case {
        const char* what;
        TaskInputs inputs;
        QDate nextDate;
        double nextTime;
        QString monthsDays;
    };
    TaskInputs every;
    every.kind = schedule_kind::every;
    every.startTime = "8,00";
    every.interval = "1.30";
    every.startDate = kNow.today;
    TaskInputs atStart;
    atStart.kind = schedule_kind::onstart;
    // The every task steps 8:00, 9:30, 11:00, and 11:00 is the first step after 10:00. Wednesday's
    // 9:00 is past, so that task moves from the 15th to the 22nd. A one-time start equal to the
    // clock is accepted, while 9.59 is refused in the test above.
    const Case cases[] = {
        {"monthly, November only", monthly("9", {11}), QDate(2024, 11, 9), 9.3, "11,"},
        {"weekly, Wednesday after its time", weekly({4}), QDate(2024, 5, 22), 9, "4,"},
        {"one time now", oneTime(kNow.today, "10"), kNow.today, 10, ""},
        {"every 1.30 from 8.00", every, kNow.today, 11, ""},
        {"at start", atStart, kNow.today.addDays(400), 12.12, ""},
    };
    for (const Case& c : cases) {
        const TaskDraft draft = DraftTask(c.inputs, "O'Hara", item_way::sync, kNow);
        // A draft without a task must end the test here, as the lines below dereference it.
        ASSERT_TRUE(draft.task.has_value()) << c.what << ": " << draft.refusal.toStdString();
        EXPECT_EQ(draft.task->nextDate, c.nextDate) << c.what;
        // A missing time becomes -1, which equals no expected time, so the check fails instead of
        // reading an empty optional.
        EXPECT_DOUBLE_EQ(draft.task->nextTime.value_or(-1), c.nextTime) << c.what;
        EXPECT_EQ(draft.task->monthsDays, c.monthsDays) << c.what;
        EXPECT_EQ(draft.task->sync, "O'Hara");
        // What is stored shows again as it was entered.
        const TaskInputs shown = InputsOfTask(*draft.task);
        EXPECT_EQ(shown.kind, c.inputs.kind) << c.what;
        EXPECT_EQ(shown.days, c.inputs.days) << c.what;
        EXPECT_EQ(shown.months, c.inputs.months) << c.what;
    }
}

TEST(TaskForm, AOneTimeTaskWithoutStartTimeStartsAnHourFromNow) {
    const TaskDraft draft = DraftTask(oneTime(kNow.today, ""), "Foto", item_way::folder, kNow);
    ASSERT_TRUE(draft.task.has_value());
    EXPECT_DOUBLE_EQ(*draft.task->stime, 11.0);
    // An hour after 23:40 would fall on the next day while the start date stays today, so the
    // start is held at 23:59.
    const TaskDraft late =
        DraftTask(oneTime(kNow.today, ""), "Foto", item_way::folder, {kNow.today, 23.40});
    ASSERT_TRUE(late.task.has_value()) << "after 23:00 the last minute of the day";
    EXPECT_DOUBLE_EQ(*late.task->stime, 23.59);
}

class SaveTaskTest : public SchedulerTest {};

TEST_F(SaveTaskTest, ARefusedChangeAndARunningTaskKeepTheStoredTask) {
    const SaveResult first = SaveTask(db(), weekly({2}), "Foto", item_way::folder, {}, kNow);
    ASSERT_TRUE(first.saved) << first.refusal.toStdString();
    const QString id = scalar("SELECT Id FROM Scheduler");

    const SaveResult refused =
        SaveTask(db(), weekly({}), "Foto", item_way::folder, id.toInt(), kNow);
    EXPECT_FALSE(refused.saved);
    // One string shows three things at once: no second row, the same id and the first save's day
    // list.
    EXPECT_EQ(scalar("SELECT count(*) || ' ' || Id || ' ' || SMonthsDays FROM Scheduler"),
              "1 " + id + " 2,");

    // The inputs that follow are valid, so only the running mark can cause the refusal.
    execute("UPDATE Scheduler SET IsInExec = 1");
    const SaveResult running =
        SaveTask(db(), weekly({3}), "Foto", item_way::folder, id.toInt(), kNow);
    EXPECT_FALSE(running.saved);
    EXPECT_TRUE(running.refusal.contains("in esecuzione")) << running.refusal.toStdString();
    EXPECT_EQ(scalar("SELECT SMonthsDays FROM Scheduler"), "2,");
}

TEST_F(SaveTaskTest, APersonSeriesSyncsNewTaskIsThereForItsParentAndAChangeAddsNoFurtherCopy) {
    addSync("Persone", {}, "P", "Aziende");
    addSync("Aziende");
    // One save gives two rows, the second for the parent Aziende. The inner ORDER BY fixes the
    // order in which the names are joined.
    ASSERT_TRUE(SaveTask(db(), weekly({2}), "Persone", item_way::sync, {}, kNow).saved);
    EXPECT_EQ(scalar("SELECT group_concat(Sync, ',') FROM (SELECT Sync FROM Scheduler ORDER BY "
                     "Sync)"),
              "Aziende,Persone");
    const int child = scalar("SELECT Id FROM Scheduler WHERE Sync = 'Persone'").toInt();
    ASSERT_TRUE(SaveTask(db(), weekly({3}), "Persone", item_way::sync, child, kNow).saved);
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "2");
    // The row is looked up by its sync, so the check holds whether or not the change kept the
    // child's id.
    EXPECT_EQ(scalar("SELECT SMonthsDays FROM Scheduler WHERE Sync = 'Persone'"), "3,");
}

}  // namespace
