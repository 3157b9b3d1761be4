/*
 * Pins the text of the SQL that tsqlExplorationDialect builds from one set of names. The
 * statements are built once and compared piece by piece, then built again with remoteWins set. The
 * exact comparisons also fail on a changed blank, line break or column order.
 */
#include "corvane/engine/exploration_sql.h"
#include "engine_fixture.h"

// The SQL Server store cannot run here: its statements are checked on their text.
TEST(SqlServerExploration, StatementsHaveTheStoresUpdateFromJoinForms) {
    ExplorationNames n;
    n.table = QStringLiteral("T");
    n.workTable = QStringLiteral("[__tmp_tmp_tmp__]");
    n.keys = {QStringLiteral("id")};
    n.compared = {{QStringLiteral("Salt and Pepper"), 202, 10},
                  {QStringLiteral("b"), 3, 0},
                  {QStringLiteral("memo"), 203, 0}};
    n.allColumns = {QStringLiteral("b"), QStringLiteral("id"), QStringLiteral("memo"),
                    QStringLiteral("Salt and Pepper"), QStringLiteral("SyncStatus")};
    const ExplorationStatements s = tsqlExplorationDialect().statements(n);
    ASSERT_EQ(s.changedGroups.size(), 1);
    // Shared start of the group's three statements. memo is among the compared columns but is
    // neither set nor tested in this group.
    const QString head = QStringLiteral(
        "update [T] \r\nset [T].SyncStatus = 'U', [T].[Salt and Pepper] = [__tmp_tmp_tmp__].[Salt "
        "and Pepper], "
        "[T].[b] = [__tmp_tmp_tmp__].[b] \r\n FROM [T],[__tmp_tmp_tmp__] where [T].[id] = "
        "[__tmp_tmp_tmp__].[id] \r\n"
        " AND ([T].SyncStatus in ('U','S','W')) and (");
    EXPECT_EQ(
        s.changedGroups[0][0],
        head + QStringLiteral("[T].[Salt and Pepper] <> [__tmp_tmp_tmp__].[Salt and Pepper] or "
                              "[T].[b] <> [__tmp_tmp_tmp__].[b])"));
    // In SQL, <> against a Null is unknown, so the first statement misses a local b of Null facing
    // a work value of 5. This one matches it, and the next takes the opposite case.
    EXPECT_EQ(
        s.changedGroups[0][1],
        head + QStringLiteral("([T].[Salt and Pepper]  Is Null AND NOT  [__tmp_tmp_tmp__].[Salt "
                              "and Pepper] Is Null)"
                              " OR ([T].[b]  Is Null AND NOT  [__tmp_tmp_tmp__].[b] Is Null))"));
    EXPECT_EQ(
        s.changedGroups[0][2],
        head + QStringLiteral("( NOT [T].[Salt and Pepper]  Is Null AND  [__tmp_tmp_tmp__].[Salt "
                              "and Pepper] Is Null)"
                              " OR ( NOT [T].[b]  Is Null AND  [__tmp_tmp_tmp__].[b] Is Null))"));
    EXPECT_TRUE(s.reappearingGroups.value(0).contains(
        QStringLiteral(" AND ([T].SyncStatus in ('A', 'D', 'R')) and ([T].[Salt and Pepper] <> ")))
        << s.reappearingGroups.value(0).toStdString();
    // Local rows without a partner get a Null id from the outer join, which is what marks them as
    // gone.
    EXPECT_EQ(
        s.deleted,
        QStringLiteral("update [T] \r\n set [T].SyncStatus = 'D' \r\n FROM [T] LEFT JOIN "
                       "[__tmp_tmp_tmp__] ON ([T].[id] = [__tmp_tmp_tmp__].[id]) \r\n WHERE "
                       "([__tmp_tmp_tmp__].[id] Is Null) and [T].SyncStatus not in ('W','R')\r\n"));
    // The order counts: work rows whose key is already in [T] go first, so that only the remaining
    // ones are marked 'A' and inserted without repeating a key.
    EXPECT_EQ(
        s.newRows,
        (QStringList{
            QStringLiteral("delete [__tmp_tmp_tmp__] from [T],[__tmp_tmp_tmp__] where [T].[id] = "
                           "[__tmp_tmp_tmp__].[id]"),
            QStringLiteral("update [__tmp_tmp_tmp__] set SyncStatus = 'A' "),
            QStringLiteral(
                "insert into [T] ([b], [id], [memo], [Salt and Pepper], [SyncStatus]) \r\n"
                "select [b], [id], [memo], [Salt and Pepper], [SyncStatus] from "
                "[__tmp_tmp_tmp__]")}));
    EXPECT_EQ(largeTextColumns(n.compared), QStringList{QStringLiteral("[memo]")});

    // With remoteWins the 'W' rows drop out of the status filter, so this update passes them by.
    n.remoteWins = true;
    EXPECT_TRUE(tsqlExplorationDialect().statements(n).changedGroups[0][0].contains(
        QStringLiteral("SyncStatus in ('U','S')")));
}
