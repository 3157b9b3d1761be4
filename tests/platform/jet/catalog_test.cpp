/*
 * Creates tables, an index and a view with SQL, then checks what the catalog functions report
 * about them. tableNames, viewNames and tableExists answer what is there; describeTable returns
 * one table's columns, primary key, indexes and foreign keys, or a false result when there is no
 * such table, so the tests assert that result before looking inside. The fixture's schema is
 * shared by the tests, and some add a table of their own for a case it lacks.
 */
#include <gtest/gtest.h>

#include "platform/jet/catalog.h"
#include "tests/platform/jet/jet_test_database.h"

namespace {

using namespace platform::jet;
using namespace platform::ado;

class CatalogTest : public JetDatabaseTest {
  protected:
    void SetUp() override {
        JetDatabaseTest::SetUp();
        jet(
            QStringLiteral("CREATE TABLE [PRG_Gruppi] ([ID_Gruppo] text(15) COLLATE NOCASE, "
                           "[Descrizione] text(50), "
                           "CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Gruppo]))"));
        // The key lists COD_Gruppo before ID_Fonte, the reverse of the column order, so a catalog
        // that sorted key columns by position would be caught. COD_Gruppo also has no NOT NULL of
        // its own, which makes its nullability depend on the key.
        jet(QStringLiteral(
            "CREATE TABLE [PRG_Fonti] ([ID_Fonte] text(15) COLLATE NOCASE NOT NULL, "
            "[COD_Gruppo] text(15) COLLATE NOCASE REFERENCES [PRG_Gruppi] ([ID_Gruppo]) "
            "ON UPDATE CASCADE ON DELETE CASCADE, [Stringa] memo, [IsGeneric] byte default 0, "
            "[dDate] datetime NOT NULL DEFAULT '', "
            "CONSTRAINT PRIMARIA PRIMARY KEY ([COD_Gruppo], [ID_Fonte]))"));
        exec(QStringLiteral("CREATE INDEX [ix_stringa] ON [PRG_Fonti] ([Stringa], [IsGeneric])"));
        exec(QStringLiteral("CREATE VIEW [Fonti di gruppo] AS SELECT * FROM PRG_Fonti"));
        // a table that makes SQLite keep its own bookkeeping table
        exec(QStringLiteral("CREATE TABLE a_counter (id integer PRIMARY KEY AUTOINCREMENT)"));
        exec(QStringLiteral("INSERT INTO a_counter DEFAULT VALUES"));
    }
};

TEST_F(CatalogTest, ListsUserTablesAndViewsButNotSqlitesOwn) {
    // Proves that SQLite's table really exists, so its absence from the list below comes from
    // filtering.
    EXPECT_TRUE(tableExists(db(), QStringLiteral("sqlite_sequence")));
    // The expected order ignores case: by plain character codes "P" sorts before "a", and
    // a_counter would come last.
    EXPECT_EQ(tableNames(db()),
              (QStringList{QStringLiteral("a_counter"), QStringLiteral("PRG_Fonti"),
                           QStringLiteral("PRG_Gruppi")}));
    EXPECT_EQ(viewNames(db()), QStringList{QStringLiteral("Fonti di gruppo")});
    EXPECT_TRUE(tableExists(db(), QStringLiteral("prg_fonti")));
    // A view does not count as a table here, even though its name is taken in the same schema.
    EXPECT_FALSE(tableExists(db(), QStringLiteral("Fonti di gruppo")));
}

// A run keeps its work tables as the connection's temporary tables; they are described
// like any other.
TEST_F(CatalogTest, TheConnectionsTemporaryTablesAreDescribedToo) {
    exec(QStringLiteral("CREATE TEMP TABLE [__work] ([SyncStatus] text(1), [id] long)"));
    // Found in another case than it was created with, as for the stored tables.
    EXPECT_TRUE(tableExists(db(), QStringLiteral("__WORK")));
    const auto table = describeTable(db(), QStringLiteral("__work"));
    ASSERT_TRUE(table);
    QStringList names;
    for (const auto& column : table->columns) {
        names.append(column.name);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("SyncStatus"), QStringLiteral("id")}));
    // tableNames leaves out a table that tableExists and describeTable both find, so its list
    // cannot be used to decide whether a name can be described.
    EXPECT_FALSE(tableNames(db()).contains(QStringLiteral("__work")));
}

TEST_F(CatalogTest, ColumnsComeInStoredOrderWithTheirJetAndAdoTypes) {
    const auto table = describeTable(db(), QStringLiteral("prg_fonti"));
    ASSERT_TRUE(table);
    // Asked for in lower case, the table answers with its name as it was created.
    EXPECT_EQ(table->name, QStringLiteral("PRG_Fonti"));

    // A size of 0 stands for a type written without a length, and an empty collation for a column
    // that declares none.
    struct Expected {
        const char* name;
        const char* jetWord;
        DataType type;
        int size;
        bool nullable;
        const char* defaultValue;  // nullptr: none
        const char* collation;
    };
    // Defaults are compared as SQL text, not as values: DEFAULT '' is expected as the two quote
    // characters, and default 0 as the string "0".
    const Expected kColumns[] = {
        {"ID_Fonte", "text", adVarWChar, 15, false, nullptr, "NOCASE"},
        {"COD_Gruppo", "text", adVarWChar, 15, false, nullptr, "NOCASE"},  // key: not null
        {"Stringa", "memo", adLongVarWChar, 0, true, nullptr, ""},
        {"IsGeneric", "byte", adUnsignedTinyInt, 0, true, "0", ""},
        {"dDate", "datetime", adDate, 0, false, "''", ""},
    };
    // Stops before the loop when the counts differ, since the loop indexes kColumns by the table's
    // own columns.
    ASSERT_EQ(table->columns.size(), std::size(kColumns));
    for (int i = 0; i < table->columns.size(); ++i) {
        const Column& column = table->columns[i];
        const Expected& expected = kColumns[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(column.position, i);
        EXPECT_EQ(column.name.toStdString(), expected.name);
        EXPECT_EQ(column.type.jetWord.toStdString(), expected.jetWord);
        EXPECT_EQ(column.type.adoType, expected.type);
        EXPECT_EQ(column.type.definedSize, expected.size);
        EXPECT_EQ(column.nullable, expected.nullable);
        // No default is a null string, not an empty one; converted to std::string the two would
        // look the same, so nullness is checked first.
        EXPECT_EQ(column.defaultValue.isNull(), expected.defaultValue == nullptr);
        if (expected.defaultValue) {
            EXPECT_EQ(column.defaultValue.toStdString(), expected.defaultValue);
        }
        EXPECT_EQ(column.collation.toStdString(), expected.collation);
    }
    // Lookup by name ignores case, and an unknown column gives a false result instead of failing.
    EXPECT_TRUE(table->column(QStringLiteral("stringa")));
    EXPECT_FALSE(table->column(QStringLiteral("nothing")));
}

TEST_F(CatalogTest, ThePrimaryKeyKeepsItsNameAndColumnOrder) {
    const auto fonti = describeTable(db(), QStringLiteral("PRG_Fonti"));
    ASSERT_TRUE(fonti && fonti->primaryKey);
    EXPECT_EQ(fonti->primaryKey->name, QStringLiteral("PRIMARIA"));
    // Columns follow the constraint, not the table: ID_Fonte is column 0 yet second in the key.
    EXPECT_EQ(fonti->primaryKey->columns,
              (QStringList{QStringLiteral("COD_Gruppo"), QStringLiteral("ID_Fonte")}));

    const auto gruppi = describeTable(db(), QStringLiteral("PRG_Gruppi"));
    ASSERT_TRUE(gruppi && gruppi->primaryKey);
    EXPECT_EQ(gruppi->primaryKey->name, QStringLiteral("PrimaryKey"));

    // The fixture's tables all have a primary key, so the case without one needs a table of its
    // own.
    jet(QStringLiteral("CREATE TABLE nokey (a text(5))"));
    const auto nokey = describeTable(db(), QStringLiteral("nokey"));
    ASSERT_TRUE(nokey);
    EXPECT_FALSE(nokey->primaryKey);
}

TEST_F(CatalogTest, IndexesIncludeThePrimaryKeyUnderItsName) {
    const auto table = describeTable(db(), QStringLiteral("PRG_Fonti"));
    ASSERT_TRUE(table);
    // The key's index and ix_stringa; the foreign key on COD_Gruppo adds none.
    ASSERT_EQ(table->indexes.size(), 2);
    const Index* key = nullptr;
    const Index* other = nullptr;
    // Sorts the two by their flag, so the test does not depend on the order of the list. If both
    // or neither were flagged, one pointer would stay null and the assertion after the loop would
    // fail. The pointers lead into table->indexes and are good only while `table` lives.
    for (const Index& index : table->indexes) {
        (index.primaryKey ? key : other) = &index;
    }
    ASSERT_TRUE(key && other);
    EXPECT_EQ(key->name, QStringLiteral("PRIMARIA"));
    EXPECT_TRUE(key->unique);
    EXPECT_EQ(key->columns,
              (QStringList{QStringLiteral("COD_Gruppo"), QStringLiteral("ID_Fonte")}));
    EXPECT_EQ(other->name, QStringLiteral("ix_stringa"));
    EXPECT_FALSE(other->unique);
    EXPECT_EQ(other->columns,
              (QStringList{QStringLiteral("Stringa"), QStringLiteral("IsGeneric")}));

    // the row id key has no index of its own and is listed all the same
    const auto counter = describeTable(db(), QStringLiteral("a_counter"));
    // The size is tested in the same condition, so front() below is not called on an empty list.
    ASSERT_TRUE(counter && counter->indexes.size() == 1);
    EXPECT_TRUE(counter->indexes.front().primaryKey);
    EXPECT_EQ(counter->indexes.front().columns, QStringList{QStringLiteral("id")});
}

TEST_F(CatalogTest, ForeignKeysNameTheParentAndTheirCascades) {
    // One key leaves out the parent's columns and the other names two, and neither states an
    // action, which covers what the fixture's single cascading key does not.
    jet(QStringLiteral(
        "CREATE TABLE [Figli] ([k] text(15), [f] text(15), "
        "FOREIGN KEY ([k]) REFERENCES [PRG_Gruppi], "
        "FOREIGN KEY ([k], [f]) REFERENCES [PRG_Fonti] ([COD_Gruppo], [ID_Fonte]))"));
    const auto fonti = describeTable(db(), QStringLiteral("PRG_Fonti"));
    ASSERT_TRUE(fonti);
    ASSERT_EQ(fonti->foreignKeys.size(), 1);
    const ForeignKey& key = fonti->foreignKeys.front();
    EXPECT_EQ(key.referencedTable, QStringLiteral("PRG_Gruppi"));
    EXPECT_EQ(key.columns, QStringList{QStringLiteral("COD_Gruppo")});
    // The parent's column has a different name from the child's, so swapping the two lists would
    // show.
    EXPECT_EQ(key.referencedColumns, QStringList{QStringLiteral("ID_Gruppo")});
    EXPECT_EQ(key.onUpdate, QStringLiteral("CASCADE"));
    EXPECT_EQ(key.onDelete, QStringLiteral("CASCADE"));

    const auto figli = describeTable(db(), QStringLiteral("Figli"));
    ASSERT_TRUE(figli);
    ASSERT_EQ(figli->foreignKeys.size(), 2);
    // Keys are looked up by index, so the catalog has to return them in the order the statement
    // declares them.
    EXPECT_EQ(figli->foreignKeys[0].referencedTable, QStringLiteral("PRG_Gruppi"));
    // no columns named: the parent's primary key
    EXPECT_EQ(figli->foreignKeys[0].referencedColumns, QStringList{QStringLiteral("ID_Gruppo")});
    EXPECT_EQ(figli->foreignKeys[1].columns,
              (QStringList{QStringLiteral("k"), QStringLiteral("f")}));
    // A key without an ON UPDATE clause reports SQLite's default in words, not an empty string.
    EXPECT_EQ(figli->foreignKeys[1].onUpdate, QStringLiteral("NO ACTION"));
}

TEST_F(CatalogTest, AMissingTableIsReported) {
    QString error;
    EXPECT_FALSE(describeTable(db(), QStringLiteral("nothing"), &error));
    // Only the table's name is required in the message; the rest of the wording is free to change.
    // The error argument can be left out, as the other tests do.
    EXPECT_TRUE(error.contains(QStringLiteral("nothing"))) << error.toStdString();
}

}  // namespace
