/*
 * Runs the schedule table's functions against a database and checks the rows they leave:
 * numbering, saving and replacing, group copies, deletion, and moving passed runs forward. Tests
 * put rows in through saveTask(), insertTask() or plain SQL, call the function under test, and
 * look at the result through readTask() or, where the stored text or type matters, scalar().
 * Saving over an existing task gives it a new number, so later steps must use the id that
 * saveTask() returned and not the old one.
 */
#include <gtest/gtest.h>

#include "corvane/scheduler/schedule_table.h"
#include "corvane/shared/schedule_numbers.h"
#include "tests/scheduler/scheduler_fixture.h"

namespace {

using namespace schedule_table;

// Leaves the id unset, since saveTask() hands out the number. The start time and next time are the
// same, as for a task that has not yet moved.
ScheduleTask daily(const QString& sync, const QString& way, QDate next, double time = 9.0) {
    ScheduleTask task;
    task.sync = sync;
    task.sway = way;
    task.stype = schedule_kind::daily;
    task.stime = time;
    task.nextTime = time;
    task.nextDate = next;
    return task;
}

// Adds nothing to SchedulerTest; it gives these tests a suite name of their own while they share
// its database and helpers.
class ScheduleTableTest : public SchedulerTest {};

TEST_F(ScheduleTableTest, NewIdsFollowTheLargestId) {
    EXPECT_EQ(GetNewSchedulerId(db()), 1);
    // The larger id is inserted first, so an answer based on the last inserted row would give 4
    // and not 8.
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, NextDate) VALUES (7, 'a', 's', '2024-05-15'), "
        "(3, 'b', 's', '2024-05-15')");
    EXPECT_EQ(GetNewSchedulerId(db()), 8);
}

// A number is never given twice: not to the changed last task, not after the last task is
// deleted. A database of an older version starts from its largest number, and its tasks are
// the ones whose lines may carry the older name.
TEST_F(ScheduleTableTest, ANumberIsNeverGivenTwice) {
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, NextDate) VALUES (5, 'a', 's', '2024-05-15'), "
        "(9, 'b', 's', '2024-05-15')");
    // Setting up takes the largest existing id, 9, both as the point to count on from and as the
    // last number whose lines may carry the older name.
    ASSERT_TRUE(schedule_numbers::setUpNumbering(db().Database()));
    EXPECT_EQ(schedule_numbers::lastNumberNamedWithoutFolder(db().Database()), 9);
    const auto first = saveTask(db(), daily("a", "s", QDate(2024, 5, 16)));
    EXPECT_EQ(first, 10);
    // The third argument names the task to be replaced. The new row gets 11 even though 10 is the
    // largest id and is being given up.
    const auto changed = saveTask(db(), daily("a", "s", QDate(2024, 5, 16), 11.0), 10);
    EXPECT_EQ(changed, 11) << "the changed last task";
    ASSERT_TRUE(deleteTask(db(), 11));
    // With 11 deleted the largest id left is 9, so counting from the table would hand out 10
    // again. Getting 12 shows that the last number is remembered apart from the rows.
    EXPECT_EQ(saveTask(db(), daily("a", "s", QDate(2024, 5, 16))), 12) << "after the last deleted";
    execute("DELETE FROM Scheduler");
    EXPECT_EQ(saveTask(db(), daily("a", "s", QDate(2024, 5, 16))), 13) << "after all deleted";
    // The second call must succeed without starting over: the count goes on to 14, and the
    // older-name limit stays at 9 although higher numbers have been given since.
    ASSERT_TRUE(schedule_numbers::setUpNumbering(db().Database())) << "set up once only";
    EXPECT_EQ(saveTask(db(), daily("a", "s", QDate(2024, 5, 16))), 14);
    ScheduleTask task;
    // Checks both sides of the limit: 9 is the last older number and 10 the first new one.
    for (const auto& [id, older] : {std::pair{9, true}, std::pair{10, false}}) {
        task.id = id;
        EXPECT_EQ(namedWithoutFolder(db(), task), older) << id;
    }
    // A database made since has no task of an older version.
    execute("DELETE FROM PRG_Parametri WHERE ID_Proprietà LIKE 'Sched%'");
    execute("DELETE FROM Scheduler");
    // With the stored numbering and the rows both gone, set-up finds no older task, so even number
    // 1 is not treated as one.
    ASSERT_TRUE(schedule_numbers::setUpNumbering(db().Database()));
    task.id = 1;
    EXPECT_FALSE(namedWithoutFolder(db(), task));
}

TEST_F(ScheduleTableTest, ARowRoundTripsWithItsTimesDatesAndNames) {
    ScheduleTask task;
    task.id = 5;
    task.sync = QStringLiteral("Dell'Ufficio");
    task.sway = QStringLiteral("s");
    task.stype = schedule_kind::weekly;
    task.stime = 9.3;
    task.stime2 = 2;
    task.monthsDays = QStringLiteral("2,4,6,");
    task.nextTime = 9.05;
    task.nextDate = QDate(2024, 2, 29);
    ASSERT_TRUE(insertTask(db(), task));
    const auto read = readTask(db(), 5);
    // Stops here when the row is not found, because the lines below dereference the result.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sync, task.sync);
    EXPECT_DOUBLE_EQ(*read->stime, 9.3);
    EXPECT_DOUBLE_EQ(*read->nextTime, 9.05);
    EXPECT_EQ(*read->nextDate, QDate(2024, 2, 29));
    EXPECT_EQ(read->monthsDays, task.monthsDays);
    EXPECT_FALSE(read->fatherId);
    EXPECT_FALSE(read->isInExec);
    // The companion program reads the time as a number and the date without a time part.
    EXPECT_EQ(scalar("SELECT typeof(STime) FROM Scheduler"), "real");
    EXPECT_TRUE(scalar("SELECT NextDate FROM Scheduler").startsWith("2024-02-29"));
}

// A task of kind 'k' carries a group name in its sync field. Saving it writes that row plus one
// 's' row for each sync in the group, linked by FatherId: here 1 + 2 = 3 rows, as "Clienti"
// belongs to another group.
TEST_F(ScheduleTableTest, ACustomGroupTaskIsCopiedToEachSyncOfTheGroup) {
    addSync("Ordini", "orders");
    addSync("Righe d'ordine", "orders");
    addSync("Clienti", "clients");
    ScheduleTask group = daily("orders", "k", QDate(2024, 5, 16));
    group.prior = 3;
    const auto id = saveTask(db(), group);
    ASSERT_TRUE(id);
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "3");
    EXPECT_EQ(scalar(QString("SELECT count(*) FROM Scheduler WHERE FatherId = %1 AND SWay = 's' "
                             "AND Prior = 3 AND SType = 'daily' AND NextTime = 9")
                         .arg(*id)),
              "2");
    EXPECT_EQ(scalar("SELECT Sync FROM Scheduler WHERE Sync LIKE 'Righe%'"), "Righe d'ordine");

    // Changing the group task replaces the copies; deleting it takes them along.
    ScheduleTask changed = daily("orders", "k", QDate(2024, 5, 17), 11.0);
    // The copies must follow the new number. If the old ones were left behind, the count below
    // would be higher than 3.
    const auto newId = saveTask(db(), changed, *id);
    ASSERT_TRUE(newId);
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "3");
    EXPECT_EQ(scalar(QString("SELECT count(*) FROM Scheduler WHERE FatherId = %1").arg(*newId)),
              "2");
    ASSERT_TRUE(deleteTask(db(), *newId));
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "0");
}

// A replacement is all or nothing: when the new row cannot be written, the old one must still be
// there.
TEST_F(ScheduleTableTest, AFailedSaveKeepsTheTaskItReplaces) {
    const auto id = saveTask(db(), daily("Articoli", "s", QDate(2024, 5, 16)));
    ASSERT_TRUE(id);
    // The trigger refuses only a start time of 11, so it blocks the replacement below without
    // affecting the 9.0 task already saved.
    execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Scheduler WHEN NEW.Sync = 'Articoli' "
        "AND NEW.STime = 11 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(saveTask(db(), daily("Articoli", "s", QDate(2024, 5, 16), 11.0), *id));
    EXPECT_TRUE(readTask(db(), *id));
    EXPECT_EQ(scalar("SELECT count(*) FROM Scheduler"), "1");
}

TEST_F(ScheduleTableTest, DeletingAnItemsTasksLeavesOtherKindsAndGroupCopies) {
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, FatherId, NextDate) VALUES "
        "(1, 'L''Agenda', 's', Null, '2024-05-16'), (2, 'L''Agenda', 'c', Null, '2024-05-16'), "
        "(3, 'grp', 'k', Null, '2024-05-16'), (4, 'L''Agenda', 's', 3, '2024-05-16'), "
        "(5, 'Altro', 's', Null, '2024-05-16')");
    // Only row 1 matches on name and kind and stands alone. Row 2 has another kind, row 4 belongs
    // to group task 3, and row 5 has another name. The apostrophe in the name must reach the query
    // intact.
    ASSERT_TRUE(DeleteTasksForSync(db(), QStringLiteral("L'Agenda"), QStringLiteral("s")));
    // The inner query sorts the ids first, so that the joined text does not depend on the order in
    // which rows are stored.
    EXPECT_EQ(scalar("SELECT group_concat(Id) FROM (SELECT Id FROM Scheduler ORDER BY Id)"),
              "2,3,4,5");
    ASSERT_TRUE(deleteTask(db(), 5));  // an ordinary task goes alone
    EXPECT_EQ(scalar("SELECT group_concat(Id) FROM (SELECT Id FROM Scheduler ORDER BY Id)"),
              "2,3,4");
    execute("DELETE FROM Scheduler WHERE Id = 4");
    // Deleting row 4 by plain SQL leaves group task 3 without copies, so it is removed. Row 2 has
    // no copies either but is not a group task, and stays.
    ASSERT_TRUE(deleteOrphanGroupTasks(db()));
    EXPECT_EQ(scalar("SELECT group_concat(Id) FROM Scheduler"), "2");
}

TEST_F(ScheduleTableTest, RunningTasksAreToldApart) {
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, IsInExec, NextDate) VALUES "
        "(1, 'a', 's', 1, '2024-05-16'), (2, 'b', 's', 0, '2024-05-16')");
    EXPECT_TRUE(IsTaskInExec(db(), 1));
    EXPECT_FALSE(IsTaskInExec(db(), 2));
    // An id that does not exist counts as not running.
    EXPECT_FALSE(IsTaskInExec(db(), 99));
}

TEST_F(ScheduleTableTest, TheOverduePassTouchesOnlyPassedRows) {
    // Now: Wednesday 15 May 2024, 10:00.
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, STime, SType, STime2, NextTime, NextDate) VALUES "
        "(1, 'a', 's', 9, 'daily', Null, 9, '2024-05-15 00:00:00'), "    // passed today
        "(2, 'b', 's', 11, 'daily', Null, 11, '2024-05-15 00:00:00'), "  // later today
        "(3, 'c', 's', 9, 'onetime', Null, 9, '2024-05-14 00:00:00'), "  // passed: goes
        "(4, 'd', 's', 9, 'every', 1, 9, '2024-05-10 00:00:00'), "
        "(5, 'e', 's', 9, 'onetime', Null, 9, '2024-05-20 00:00:00'), "  // ahead: stays
        "(0, 'f', 's', 9, 'daily', Null, 9, Null)");                     // broken row
    ASSERT_TRUE(CheckOverdueTasks(db()));
    // The broken row must not lead to a message for the user.
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(readTask(db(), 1)->nextDate, QDate(2024, 5, 16));
    // Compares the full stored text, time part included, so a needless rewrite in another format
    // would show as well.
    EXPECT_EQ(scalar("SELECT NextDate FROM Scheduler WHERE Id = 2"), "2024-05-15 00:00:00");
    EXPECT_FALSE(readTask(db(), 3));
    EXPECT_EQ(readTask(db(), 4)->nextDate, QDate(2024, 5, 15));
    // The series runs hourly from 9.0, and at 10:00 the 10.0 slot already counts as passed, so
    // 11.0 is next.
    EXPECT_DOUBLE_EQ(*readTask(db(), 4)->nextTime, 11.0);
    EXPECT_TRUE(readTask(db(), 5));
    // A row without a date gives no task here, whereas row 3 of the next test, which lacks only
    // its next time, can still be read.
    EXPECT_FALSE(readTask(db(), 0));
}

TEST_F(ScheduleTableTest, OpeningTheWindowBringsEveryRowUpToDate) {
    execute(
        "INSERT INTO Scheduler (Id, Sync, SWay, STime, SType, STime2, NextTime, NextDate) VALUES "
        "(1, 'a', 's', 9, 'every', 1, 15, '2024-05-01'), "
        "(2, 'b', 's', 12.12, 'onstart', Null, 12.12, '2024-05-01'), "
        "(3, 'c', 's', 9, 'daily', Null, Null, '2024-05-01'), "  // broken: skipped
        "(4, 'd', 's', 9, 'weekdays', Null, 9, '2024-05-14')");
    // Must come before the call, which works out the new runs from this clock. At 11:30 the hourly
    // series from 9.0 has its next slot at 12.0, although the row stored 15.
    setNow(QDate(2024, 5, 15), QTime(11, 30, 59));
    ASSERT_TRUE(SetNextRunForAllTasks(db()));
    EXPECT_DOUBLE_EQ(*readTask(db(), 1)->nextTime, 12.0);
    EXPECT_EQ(readTask(db(), 1)->nextDate, QDate(2024, 5, 15));
    // Counted from the current day and not from the stored 1 May: 15 May 2024 plus 400 days.
    EXPECT_EQ(readTask(db(), 2)->nextDate, QDate(2025, 6, 19));
    EXPECT_EQ(readTask(db(), 3)->nextDate, QDate(2024, 5, 1));
    // Both Tuesday's stored run and Wednesday's 9:00 have passed, so the next working day is
    // Thursday.
    EXPECT_EQ(readTask(db(), 4)->nextDate, QDate(2024, 5, 16));
}

TEST_F(ScheduleTableTest, PersonSeriesSyncsNameTheirParent) {
    addSync("Figlio", {}, "P", "Padre");
    addSync("Orfano", {}, "P", "");
    addSync("Normale", {}, "", "Padre");
    // The lookup ignores case: "figlio" finds "Figlio".
    EXPECT_EQ(GetParentSync(db(), "figlio"), "Padre");
    EXPECT_FALSE(GetParentSync(db(), "Orfano"));
    // A parent name alone is not enough; without the "P" mark it is ignored.
    EXPECT_FALSE(GetParentSync(db(), "Normale"));
    // The name must be compared as plain text. Pasted unescaped into the query, the quotes would
    // turn the condition into one that is true for every row.
    EXPECT_FALSE(GetParentSync(db(), "x' or '1'='1"));
}

}  // namespace
