/*
 * Checks the text lists built from a table definition and the removal of bad keys from a work
 * table. The list tests use definitions written by hand or read from the store's catalog. The
 * cleanup tests fill a work table, run the removal, and read back what is left in the tables, the
 * log, the skipped-rows flag or the error text. The log and the flag outlive a call, so a pass
 * that must find them empty resets them first.
 */
#include "corvane/engine/list_builders.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/key_cleanup.h"
#include "corvane/shared/errors.h"
#include "engine_fixture.h"

TEST(ListBuilders, BuildTheColumnAliasKeyAndJoinListsFromTheDefinition) {
    // The two spellings of syncstatus show that leaving the status out goes by exact case: only
    // SyncStatus disappears. A name with a closing bracket is quoted with double quotes instead of
    // brackets.
    SyncTableDefinition t{
        QStringLiteral("T"),
        {{QStringLiteral("id"), 3, 0},
         {QStringLiteral("ln"), 3, 0},
         {QStringLiteral("Ship To"), 202, 30},
         {QStringLiteral("syncstatus"), 202, 1},
         {QStringLiteral("SyncStatus"), 202, 1},
         {QStringLiteral("odd]name"), 202, 5}},
        {{QStringLiteral("PRIMARIA"), 1, {QStringLiteral("id"), QStringLiteral("ln")}}}};
    EXPECT_EQ(GetTableFieldsList(t, true),
              QStringLiteral("[id], [ln], [Ship To], [syncstatus], [SyncStatus], \"odd]name\""));
    EXPECT_EQ(GetTableFieldsList(t, false),
              QStringLiteral("[id], [ln], [Ship To], [syncstatus], \"odd]name\""));
    EXPECT_EQ(GetTablePrimaryKeyFieldsList(t), QStringLiteral("[id], [ln]"));
    // The table is T on both sides, so the markers @# and #@ before its name keep the two sides of
    // the join apart.
    EXPECT_EQ(GetTableJoinClauseTemplate(t, QStringLiteral("PRIMARIA")),
              QStringLiteral("[@#T].[id] = [#@T].[id] AND [@#T].[ln] = [#@T].[ln]"));
    t.columns = {{QStringLiteral("SyncStatus"), 202, 1}, {QStringLiteral("a"), 3, 0}};
    EXPECT_EQ(GetSyncFieldsAliasList(t),
              QStringLiteral("[Sync_T].[SyncStatus] as [SyncStatus], [Sync_T].[a] as [a]"));
}

TEST(ListBuilders, ATableWithoutPrimaryKeyGivesEmptyListsAndOneLogLine) {
    shellUi().setLogText(QString());
    const SyncTableDefinition t{QStringLiteral("T"), {{QStringLiteral("a"), 3, 0}}, {}};
    EXPECT_EQ(GetTablePrimaryKeyFieldsList(t), QString());
    EXPECT_EQ(GetTableJoinClauseTemplate(t, QStringLiteral("PRIMARIA")), QString());
    EXPECT_TRUE(shellUi().logText().contains(QStringLiteral("GetTableJoinClauseTemplate")));
    // A missing key is answered with empty text, but a definition with no columns throws.
    EXPECT_THROW(GetSyncFieldsAliasList(SyncTableDefinition{QStringLiteral("E"), {}, {}}),
                 CorvaneError);
}

TEST_F(StoreTest, TheCatalogDefinitionListsColumnsByNameWhateverTheirStoredOrder) {
    ddl(QStringLiteral(
        "create table [T] ([zeta] long, [SyncStatus] text(1), [Alpha] text(10), [beta] datetime, "
        "constraint [PRIMARIA] primary key ([zeta], [Alpha]))"));
    const SyncTableDefinition t = describe(QStringLiteral("T"));
    // Sorting ignores case: by character code SyncStatus would come before beta. The key list
    // keeps the constraint's order instead, zeta then Alpha.
    EXPECT_EQ(GetTableFieldsList(t, true), QStringLiteral("[Alpha], [beta], [SyncStatus], [zeta]"));
    EXPECT_EQ(GetTablePrimaryKeyFieldsList(t), QStringLiteral("[zeta], [Alpha]"));
    EXPECT_EQ(t.column(QStringLiteral("alpha"))->definedSize, 10);
}

TEST_F(StoreTest, NullAndDuplicateKeysAreLoggedAndEveryRowOfThemRemoved) {
    ddl(QStringLiteral(
        "create table [W] ([SyncStatus] text(1), [id] long, [d] datetime, [v] text(10))"));
    exec(QStringLiteral(
        "insert into [W] values ('', 1, '2005-01-01 10:00:00', 'a'), ('', 1, '2005-01-01 "
        "10:00:00', 'b'),"
        " ('', 1, '2005-01-01 10:00:00', 'c'), ('', 1, '2005-01-01 11:00:00', 'd'),"
        " ('', 2, '2005-01-01 10:00:00', 'e'), ('', 2, '2005-01-01 10:00:00', 'f'),"
        " ('', NULL, '2005-01-01 10:00:00', 'g'), ('', 3, '2005-01-01 10:00:00', 'it''s')"));
    gblnSomeRowsSkipped = false;
    // Returns true although it removes row g; the loss shows in the flag and the log.
    // DeleteDuplicates below answers false when it finds duplicates.
    EXPECT_TRUE(deleteNullKeyRows(store(), QStringLiteral("[W]"), QStringLiteral("id")));
    EXPECT_TRUE(gblnSomeRowsSkipped);
    EXPECT_TRUE(logText().contains(QStringLiteral("id=Null;d=2005-01-01 10:00:00;v=g;")))
        << logText().toStdString();

    EXPECT_FALSE(DeleteDuplicates(store(), {QStringLiteral("id"), QStringLiteral("d")},
                                  QStringLiteral("[W]"), {}));
    // Rows 1 and 2 at 10:00 are duplicated; 1 at 11:00 differs only by its time and stays.
    EXPECT_EQ(rows(QStringLiteral("select v from [W] order by v")),
              (QStringList{QStringLiteral("d"), QStringLiteral("it's")}));
    const QString log = logText();
    // One entry per key, not per row: key 1 at 10:00 has three rows and is logged once.
    EXPECT_EQ(log.count(QStringLiteral("id = 1;d = 2005-01-01 10:00:00;")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("id = 2;d = 2005-01-01 10:00:00;")), 1);
    EXPECT_EQ(log.count(QStringLiteral("valori duplicati")), 1);

    // A second pass over the two remaining rows finds nothing, so both calls return true and leave
    // flag and log untouched.
    shellUi().setLogText(QString());
    gblnSomeRowsSkipped = false;
    EXPECT_TRUE(DeleteDuplicates(store(), {QStringLiteral("id"), QStringLiteral("d")},
                                 QStringLiteral("[W]"), {}));
    EXPECT_TRUE(deleteNullKeyRows(store(), QStringLiteral("[W]"), QStringLiteral("id")));
    EXPECT_FALSE(gblnSomeRowsSkipped);
    EXPECT_EQ(logText(), QString());
}

TEST_F(StoreTest, TheLocalRowsOfADuplicatedKeyTakeThePlaceOfItsSourceRows) {
    // Column order differs between the two tables; the status of a copy is left empty.
    ddl(
        QStringLiteral("create table [T] ([v] text(10), [SyncStatus] text(1), [id] text(10), "
                       "constraint [PRIMARIA] primary key ([id]))"));
    ddl(QStringLiteral("create table [W] ([SyncStatus] text(1), [id] text(10), [v] text(10))"));
    // Keys match without regard to case or blanks at the end: local 'B' stands for the source's 'b
    // ' and 'b'.
    exec(
        QStringLiteral("insert into [T] values ('locale a', 'S', 'a'), ('locale b', 'W', 'B'),"
                       " ('locale c', 'S', 'c')"));
    exec(
        QStringLiteral("insert into [W] values ('', 'a', 'uno'), ('', 'a', 'due'),"
                       " ('', 'b ', 'tre'), ('', 'b', 'quattro'), ('', 'c', 'nuovo'),"
                       " ('', 'd', 'x'), ('', 'd', 'y')"));
    // With the local table named, the two source rows of a give way to its one local row. c occurs
    // once, so its source value stays. The result is false even though the replacement worked.
    EXPECT_FALSE(DeleteDuplicates(store(), {QStringLiteral("id")}, QStringLiteral("[W]"),
                                  {QStringLiteral("id")}, QStringLiteral("T")));
    // "d" has no local row: it is only left out.
    EXPECT_EQ(rows(QStringLiteral("select SyncStatus, id, v from [W] order by id")),
              (QStringList{QStringLiteral("|B|locale b"), QStringLiteral("|a|locale a"),
                           QStringLiteral("|c|nuovo")}));
    // The source's rows of those keys are kept for the run's exchange, and nothing else.
    EXPECT_EQ(rows(QStringLiteral("select name from temp.sqlite_master")),
              QStringList{QStringLiteral("SyncGemelli_T")});
    // The six rows set aside keep the source's spelling, so 'b ' still has its blank. c was not
    // duplicated and is absent.
    EXPECT_EQ(
        rows(QStringLiteral("select id, v from temp.[SyncGemelli_T] order by v")),
        (QStringList{QStringLiteral("a|due"), QStringLiteral("b|quattro"), QStringLiteral("b |tre"),
                     QStringLiteral("a|uno"), QStringLiteral("d|x"), QStringLiteral("d|y")}));
}

TEST_F(StoreTest, ADuplicatedKeyWhoseLocalRowsCannotBePutBackLeavesTheTableWhole) {
    // The local copy lacks a column of the work table.
    ddl(QStringLiteral("create table [T] ([SyncStatus] text(1), [id] text(10))"));
    ddl(QStringLiteral("create table [W] ([SyncStatus] text(1), [id] text(10), [v] text(10))"));
    exec(QStringLiteral("insert into [T] values ('S', 'a')"));
    exec(QStringLiteral("insert into [W] values ('', 'a', 'uno'), ('', 'a', 'due')"));
    QString error;
    // [T] has no v to give back, so the replacement fails. False is also the answer for duplicates
    // handled well; the error text tells the two apart.
    EXPECT_FALSE(DeleteDuplicates(store(), {QStringLiteral("id")}, QStringLiteral("[W]"), {},
                                  QStringLiteral("T"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("DeleteDuplicates"))) << error.toStdString();
    // Both rows are still there: a removal without its replacement would have lost the key from
    // the work table.
    EXPECT_EQ(rows(QStringLiteral("select v from [W] order by v")),
              (QStringList{QStringLiteral("due"), QStringLiteral("uno")}));
}
