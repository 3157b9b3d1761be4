/*
 * Tests the table changes that SQLite's ALTER TABLE cannot make, which are done by rebuilding the
 * table: adding a primary key, dropping it, and altering a column. Each test changes a table
 * through a DDL statement or a direct call, then reads it back with describeTable, schemaOf and
 * plain queries. A successful change must keep the rows and whatever depends on the table, such as
 * indexes, triggers, views and child tables. A refused one must leave the schema as it was and
 * give a reason. The connection must also come back with foreign keys on and no transaction open.
 */
#include <gtest/gtest.h>

#include "platform/jet/catalog.h"
#include "platform/jet/rebuild.h"
#include "tests/platform/jet/jet_test_database.h"

namespace {

using namespace platform::jet;

class RebuildTest : public JetDatabaseTest {
  protected:
    void SetUp() override {
        JetDatabaseTest::SetUp();
        // a sync's local copy as the sync creates it: no key yet, an index, a trigger and a
        // view that depend on it
        jet(
            QStringLiteral("Create table [Listino] ([Codice] text(20) null, [Anno] short null, "
                           "[Prezzo] double null, [Note] memo null)"));
        exec(QStringLiteral("CREATE INDEX [ix_prezzo] ON [Listino] ([Prezzo])"));
        exec(QStringLiteral("CREATE TABLE log (n text)"));
        exec(
            QStringLiteral("CREATE TRIGGER [tr_listino] AFTER INSERT ON [Listino] "
                           "BEGIN INSERT INTO log VALUES (new.Codice); END"));
        exec(QStringLiteral("CREATE VIEW [v_listino] AS SELECT Codice, Prezzo FROM Listino"));
        // The values are chosen for the key tests. Codice alone repeats 'A1', but Codice with Anno
        // is unique, so only the pair can become a key. '007' would lose its zeros if a copy
        // changed the column's type.
        exec(
            QStringLiteral("INSERT INTO Listino VALUES ('007', 2024, 1.5, 'a'), "
                           "('A1', 2024, 2.5, NULL), ('A1', 2023, 3, 'c')"));
        // The inserts above fired the trigger. With the log emptied, whatever it holds later comes
        // from a trigger that fired after this point.
        exec(QStringLiteral("DELETE FROM log"));
    }

    // Sorted, because a rebuild may store the rows in another order and the comparisons before and
    // after must not depend on that.
    QStringList listino() const {
        return rows(QStringLiteral("SELECT * FROM Listino ORDER BY Codice, Anno"));
    }
};

TEST_F(RebuildTest, AddingANamedKeyKeepsRowsColumnsTypesIndexesTriggersAndViews) {
    const QStringList before = listino();
    // Taken before the change, as the reference for the column names and types compared below.
    const auto described = describeTable(db(), QStringLiteral("Listino"));
    jet(QStringLiteral("Alter table Listino ADD CONSTRAINT PRIMARIA PRIMARY KEY (Codice,Anno)"));

    EXPECT_EQ(listino(), before);
    const auto table = describeTable(db(), QStringLiteral("Listino"));
    ASSERT_TRUE(table && table->primaryKey);
    EXPECT_EQ(table->name, QStringLiteral("Listino"));
    EXPECT_EQ(table->primaryKey->name, QStringLiteral("PRIMARIA"));
    EXPECT_EQ(table->primaryKey->columns,
              (QStringList{QStringLiteral("Codice"), QStringLiteral("Anno")}));
    ASSERT_EQ(table->columns.size(), described->columns.size());
    for (int i = 0; i < table->columns.size(); ++i) {
        EXPECT_EQ(table->columns[i].name, described->columns[i].name);
        EXPECT_EQ(table->columns[i].declaredType, described->columns[i].declaredType);
    }
    // The exact list also shows that no temporary table of the rebuild was left behind.
    EXPECT_EQ(tableNames(db()), (QStringList{QStringLiteral("Listino"), QStringLiteral("log")}));
    // schemaOf joins the SQL of the table and everything attached to it, so the index name appears
    // only if the index was created again.
    EXPECT_TRUE(schemaOf(QStringLiteral("Listino")).contains(QStringLiteral("ix_prezzo")));

    exec(QStringLiteral("INSERT INTO Listino VALUES ('B2', 2024, 1, NULL)"));
    // One row, not four: the trigger works on the rebuilt table, and copying the three old rows
    // did not fire it.
    EXPECT_EQ(rows(QStringLiteral("SELECT n FROM log")), QStringList{QStringLiteral("B2")});
    // Three original rows plus the one just inserted, read through the view.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM v_listino")).toInt(), 4);

    // the key now refuses what Jet's would
    QSqlQuery query(db());
    EXPECT_FALSE(query.exec(QStringLiteral("INSERT INTO Listino VALUES ('B2', 2024, 9, NULL)")));
    // Here Codice is Null. SQLite would let that into a text key, so the rebuild must also have
    // made the key's columns NOT NULL.
    EXPECT_FALSE(query.exec(QStringLiteral("INSERT INTO Listino VALUES (NULL, 2024, 9, NULL)")));
}

TEST_F(RebuildTest, KeyColumnsHoldingDuplicatesOrNullsLeaveTheTableUnchanged) {
    // Supplies the Null for the cases below. The other columns stay valid, so Codice is the only
    // key field with a Null in it.
    exec(QStringLiteral("INSERT INTO Listino VALUES (NULL, 2020, 0, NULL)"));
    const QString schema = schemaOf(QStringLiteral("Listino"));
    const QStringList before = listino();

    struct Case {
        QStringList columns;
        // A fragment the error message must contain, so that each case fails for its own reason
        // and not for some other.
        const char* reason;
    };
    // Codice alone holds 'A1' twice. The pairs of Anno and Codice are all distinct, so there only
    // the Null from 2020 stands in the way. The last two cases name a missing field and no field
    // at all.
    const Case kCases[] = {
        {{QStringLiteral("Codice")}, "duplicate"},
        {{QStringLiteral("Anno"), QStringLiteral("Codice")}, "Null"},
        {{QStringLiteral("Codice"), QStringLiteral("Nothing")}, "does not exist"},
        {{}, "no fields"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.columns.join(u',').toStdString());
        QString error;
        EXPECT_FALSE(addPrimaryKey(db(), QStringLiteral("Listino"), QStringLiteral("PRIMARIA"),
                                   c.columns, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(schemaOf(QStringLiteral("Listino")), schema);
        EXPECT_EQ(listino(), before);
        EXPECT_EQ(tableNames(db()),
                  (QStringList{QStringLiteral("Listino"), QStringLiteral("log")}));
    }
    // the connection is left as it was: foreign keys on, no transaction open
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // SQLite does not nest BEGIN, so this would fail if a refused rebuild had left its transaction
    // open.
    exec(QStringLiteral("BEGIN"));
    exec(QStringLiteral("COMMIT"));
}

TEST_F(RebuildTest, ATableThatAlreadyHasAKeyGetsNoSecond) {
    jet(QStringLiteral("Alter table Listino ADD CONSTRAINT PRIMARIA PRIMARY KEY (Codice,Anno)"));
    QString error;
    // Prezzo holds 1.5, 2.5 and 3, with no duplicate or Null, so the existing key is the only
    // reason to refuse.
    EXPECT_FALSE(addPrimaryKey(db(), QStringLiteral("Listino"), QStringLiteral("Other"),
                               {QStringLiteral("Prezzo")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("already has a primary key")));
}

TEST_F(RebuildTest, DroppingTheKeyLetsNullsInAgainButKeepsTheTablesOwnNotNull) {
    // Column a declares its own NOT NULL, while b gets one only from the key. Dropping the key has
    // to tell the two apart.
    jet(
        QStringLiteral("CREATE TABLE k ([a] text(5) NOT NULL, [b] text(5), [c] long, "
                       "CONSTRAINT PRIMARIA PRIMARY KEY ([a], [b]))"));
    exec(QStringLiteral("INSERT INTO k VALUES ('x', 'y', 1)"));
    jet(QStringLiteral("ALTER TABLE k DROP CONSTRAINT PRIMARIA"));

    const auto table = describeTable(db(), QStringLiteral("k"));
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->primaryKey);
    EXPECT_FALSE(table->column(QStringLiteral("a"))->nullable);
    EXPECT_TRUE(table->column(QStringLiteral("b"))->nullable);
    // Both rows repeat 'x' and leave b Null, which a NOT NULL left over from the key would refuse.
    exec(QStringLiteral("INSERT INTO k VALUES ('x', NULL, 2), ('x', NULL, 3)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM k")).toInt(), 3);

    // dropping again, or from a table that never had a key, is no error
    QString error;
    EXPECT_TRUE(dropPrimaryKey(db(), QStringLiteral("k"), &error)) << error.toStdString();
    EXPECT_TRUE(dropPrimaryKey(db(), QStringLiteral("Listino"), &error)) << error.toStdString();
}

TEST_F(RebuildTest, AKeyWrittenOnTheColumnItselfIsDroppedAndAddedBack) {
    // The key is part of the column's definition here, not a separate clause, so dropping it means
    // editing the column itself while keeping its type.
    jet(QStringLiteral("CREATE TABLE c ([id] long CONSTRAINT PRIMARIA PRIMARY KEY, [v] text(5))"));
    exec(QStringLiteral("INSERT INTO c VALUES (1, 'a')"));
    QString error;
    ASSERT_TRUE(dropPrimaryKey(db(), QStringLiteral("c"), &error)) << error.toStdString();
    ASSERT_FALSE(describeTable(db(), QStringLiteral("c"))->primaryKey);
    // The new key reuses the old name on another column, which works only if nothing of the first
    // key remains.
    ASSERT_TRUE(addPrimaryKey(db(), QStringLiteral("c"), QStringLiteral("PRIMARIA"),
                              {QStringLiteral("v")}, &error))
        << error.toStdString();
    EXPECT_EQ(describeTable(db(), QStringLiteral("c"))->primaryKey->columns,
              QStringList{QStringLiteral("v")});
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM c")), QStringList{QStringLiteral("1|a")});
}

TEST_F(RebuildTest, RebuildingAParentLeavesItsChildrenAndTheirCascades) {
    jet(
        QStringLiteral("CREATE TABLE [G] ([ID] text(15) COLLATE NOCASE, [D] text(50), "
                       "CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID]))"));
    jet(
        QStringLiteral("CREATE TABLE [F] ([ID] text(15), [G] text(15) REFERENCES [G] ([ID]) "
                       "ON UPDATE CASCADE ON DELETE CASCADE)"));
    exec(QStringLiteral("INSERT INTO G VALUES ('g1', 'x'), ('g2', 'y')"));
    exec(QStringLiteral("INSERT INTO F VALUES ('f1', 'g1'), ('f2', 'g2')"));

    // dropping the parent table with foreign keys on would delete the children
    jet(QStringLiteral("ALTER TABLE G ALTER COLUMN [D] memo null"));
    // Both children must survive, which shows that the rebuild did not let the delete cascade run.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM F")).toInt(), 2);
    EXPECT_EQ(describeTable(db(), QStringLiteral("G"))->column(QStringLiteral("D"))->declaredType,
              QStringLiteral("memo text"));

    // The child's reference must lead to the rebuilt G: renaming g1 turns f1's value into g9, and
    // deleting g2 takes f2 with it.
    exec(QStringLiteral("UPDATE G SET ID = 'g9' WHERE ID = 'g1'"));
    exec(QStringLiteral("DELETE FROM G WHERE ID = 'g2'"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM F")), QStringList{QStringLiteral("f1|g9")});

    // the parent's key is what the children refer to: it cannot go
    const QString schema = schemaOf(QStringLiteral("G"));
    QString error;
    EXPECT_FALSE(dropPrimaryKey(db(), QStringLiteral("G"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(schemaOf(QStringLiteral("G")), schema);
    // The refused drop must switch enforcement back on too, or later writes on this connection
    // would go unchecked.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST_F(RebuildTest, AlteringAColumnConvertsItsRowsOrChangesNothing) {
    // No Codice is Null in the fixture's rows, so the new NOT NULL can be met and the change goes
    // through.
    jet(QStringLiteral(
        "ALTER TABLE Listino ALTER COLUMN [Codice] varchar(55) not null default ''"));
    const auto table = describeTable(db(), QStringLiteral("Listino"));
    ASSERT_TRUE(table);
    const Column* codice = table->column(QStringLiteral("Codice"));
    EXPECT_EQ(codice->declaredType, QStringLiteral("varchar(55)"));
    EXPECT_FALSE(codice->nullable);
    // The altered column keeps its place. If it moved to the end, inserts that list values without
    // column names would fill the wrong fields.
    EXPECT_EQ(codice->position, 0);

    // With each Note set to Null, no row can satisfy the NOT NULL asked for next, so the
    // conversion has to fail.
    exec(QStringLiteral("UPDATE Listino SET Note = NULL"));
    const QString schema = schemaOf(QStringLiteral("Listino"));
    QString error;
    EXPECT_FALSE(alterColumn(db(), QStringLiteral("Listino"),
                             QStringLiteral("[Note] memo not null"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Note"))) << error.toStdString();
    EXPECT_EQ(schemaOf(QStringLiteral("Listino")), schema);

    // An unknown column and an unknown table are both errors; neither is created on the way.
    EXPECT_FALSE(
        alterColumn(db(), QStringLiteral("Listino"), QStringLiteral("[Nothing] memo"), &error));
    EXPECT_FALSE(alterColumn(db(), QStringLiteral("Nothing"), QStringLiteral("[a] memo"), &error));
}

TEST_F(RebuildTest, ARebuildInsideAnOpenTransactionIsRefused) {
    // SQLite ignores changes to foreign_keys inside a transaction, so a rebuild could not turn off
    // the cascades there and has to refuse. Prezzo would otherwise qualify as a key.
    exec(QStringLiteral("BEGIN"));
    QString error;
    EXPECT_FALSE(addPrimaryKey(db(), QStringLiteral("Listino"), QStringLiteral("PRIMARIA"),
                               {QStringLiteral("Prezzo")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("transaction"))) << error.toStdString();
    // Ends the transaction this test opened itself; the check after it confirms that no key was
    // added.
    exec(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(describeTable(db(), QStringLiteral("Listino"))->primaryKey);
}

}  // namespace
