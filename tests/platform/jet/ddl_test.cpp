/*
 * Covers turning Jet DDL into statements SQLite accepts, first as pure text and then by running
 * the result. The table-driven tests call the translation alone and compare its output character
 * by character, or expect a refusal with a reason. The fixture tests send statements through
 * executeDdl to a real database, and check that the translated keys and types behave as Jet's do
 * and that SQLite's own errors reach the caller.
 */
#include <gtest/gtest.h>

#include "platform/jet/catalog.h"
#include "platform/jet/ddl.h"
#include "tests/platform/jet/jet_test_database.h"

namespace {

using namespace platform::jet;

// A Jet statement and the exact text its translation must have, spacing and letter case included.
struct TranslationCase {
    const char* jet;
    const char* sqlite;
};

// SQLite picks a column's affinity from words inside its declared type. A bare memo would get
// NUMERIC affinity and store '007' as 7, so it becomes "memo text"; likewise "longbinary blob" and
// "single real". Types such as varchar(30) and Byte keep their spelling. A blank before the length
// goes, so text (2) becomes text(2), and the ADD COLUMN cases lose a trailing blank or semicolon.
// SQLite admits Nulls in most primary keys, hence the added NOT NULL; it carries the key's name,
// which sets it apart from one the table declares itself.
const TranslationCase kTranslations[] = {
    // types become declared types; everything else stays as written
    {"CREATE TABLE [t] ([a] memo null, [b] text (2) NOT NULL, c datetime default '')",
     "CREATE TABLE [t] ([a] memo text null, [b] text(2) NOT NULL, c datetime text default '')"},
    {"Create table PRG_Eseguibile(Id_Oggetto varchar(30),WaitTo Byte null default 0)",
     "Create table PRG_Eseguibile(Id_Oggetto varchar(30),WaitTo Byte null default 0)"},
    {"create table t (a text(5) default 'memo, (x', b memo) -- note",
     "create table t (a text(5) default 'memo, (x', b memo text) -- note"},
    // the key's columns get the key's NOT NULL, unless they have one
    {"CREATE TABLE [g] ([ID] text(15) COLLATE NOCASE, [v] longbinary, "
     "CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID]))",
     "CREATE TABLE [g] ([ID] text(15) COLLATE NOCASE CONSTRAINT [PrimaryKey] NOT NULL, "
     "[v] longbinary blob, CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID]))"},
    {"CREATE TABLE [e] ( [tipork] text (2) NOT NULL ,serie text (2) NOT NULL , CONSTRAINT "
     "[PK_e] PRIMARY KEY ([tipork],[serie]))",
     "CREATE TABLE [e] ( [tipork] text(2) NOT NULL ,serie text(2) NOT NULL , CONSTRAINT "
     "[PK_e] PRIMARY KEY ([tipork],[serie]))"},
    {"create table k (id long primary key, d date)",
     "create table k (id long primary key CONSTRAINT [PrimaryKey] NOT NULL, d date text)"},
    {"CREATE TABLE f ([ID] text(15), [G] text(15) REFERENCES [g] ([ID]) ON UPDATE CASCADE "
     "ON DELETE CASCADE, [n] single)",
     "CREATE TABLE f ([ID] text(15), [G] text(15) REFERENCES [g] ([ID]) ON UPDATE CASCADE "
     "ON DELETE CASCADE, [n] single real)"},
    // ALTER TABLE ... ADD, with or without COLUMN
    {"Alter table PRG_SQL ADD column  [prg_SharedFolder] text(255)   null ",
     "Alter table PRG_SQL ADD column  [prg_SharedFolder] text(255)   null"},
    {"ALTER TABLE t ADD c memo;", "ALTER TABLE t ADD c memo text"},
    {"Alter table App_GeneralData Add Column [gen_Import] byte not null default 0",
     "Alter table App_GeneralData Add Column [gen_Import] byte not null default 0"},
    // statements with no types in them pass unchanged
    {"DROP TABLE [x]", "DROP TABLE [x]"},
    {"CREATE INDEX i ON t (a)", "CREATE INDEX i ON t (a)"},
    {"ALTER TABLE t DROP COLUMN c", "ALTER TABLE t DROP COLUMN c"},
    {"CREATE TABLE w AS SELECT a FROM t", "CREATE TABLE w AS SELECT a FROM t"},
    // too short to be anything: left for SQLite to refuse
    {"alter table t add column", "alter table t add column"},
};

TEST(DdlTranslation, JetTypesBecomeDeclaredTypesAndTheRestStaysAsWritten) {
    for (const TranslationCase& c : kTranslations) {
        SCOPED_TRACE(c.jet);
        QString error;
        const auto sqlite = translateDdl(QString::fromUtf8(c.jet), &error);
        // The result has to be checked before it is dereferenced; a refused statement yields none.
        ASSERT_TRUE(sqlite) << error.toStdString();
        EXPECT_EQ(sqlite->toStdString(), c.sqlite);
    }
}

TEST(DdlTranslation, StatementsThatCannotBeTranslatedAreRefusedWithAReason) {
    // These are refused by the translation only. Adding a primary key and altering a column do
    // work through executeDdl, which carries them out by rebuilding the table.
    const char* const kRefused[] = {
        "create table t (a widget)",                                  // unknown type
        "create table t (a, b text)",                                 // no type
        "create table t (a double precision)",                        // two words
        "create table t (a text(5), constraint p primary key (zz))",  // key of no field
        "create table t (a text(5)",                                  // unclosed
        "create table t (a text(5) default 'x)",                      // unclosed quote
        "alter table t add constraint p primary key (a)",             // needs a rebuild
        "alter table t alter column a text(5)",                       // needs a rebuild
    };
    for (const char* statement : kRefused) {
        SCOPED_TRACE(statement);
        QString error;
        EXPECT_FALSE(translateDdl(QString::fromUtf8(statement), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

class DdlExecutionTest : public JetDatabaseTest {};

TEST_F(DdlExecutionTest, AKeyWrittenInTheStatementRefusesNullsAndDuplicates) {
    jet(
        QStringLiteral("CREATE TABLE [g] ([ID] text(15) COLLATE NOCASE, [D] text(50), "
                       "CONSTRAINT [PRIMARIA] PRIMARY KEY ([ID]))"));
    exec(QStringLiteral("INSERT INTO g VALUES ('abc', 'x')"));
    QSqlQuery query(db());
    // SQLite alone would accept a Null in a text key; the NOT NULL added by the translation is
    // what refuses it.
    EXPECT_FALSE(query.exec(QStringLiteral("INSERT INTO g VALUES (NULL, 'null key')")));
    // 'ABC' equals the stored 'abc' under the column's NOCASE collation, so this is a duplicate.
    EXPECT_FALSE(query.exec(QStringLiteral("INSERT INTO g VALUES ('ABC', 'same key')")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM g")).toInt(), 1);
}

TEST_F(DdlExecutionTest, AddingAColumnGivesItTheDeclaredTypeOfItsJetType) {
    jet(QStringLiteral("Create table PRG_Fonti (ID_Fonte varchar(15))"));
    jet(QStringLiteral("Alter table PRG_Fonti ADD COLUMN dLeft char(1)"));
    jet(QStringLiteral("Alter table PRG_Fonti ADD Stringa memo null"));
    const auto table = describeTable(db(), QStringLiteral("PRG_Fonti"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->columns.size(), 3);
    EXPECT_EQ(table->columns[1].declaredType, QStringLiteral("char(1)"));
    EXPECT_EQ(table->columns[2].declaredType, QStringLiteral("memo text"));
    // Reading the column back maps "memo text" to the ADO type for long text, so the added word
    // does not hide the Jet type.
    EXPECT_EQ(table->columns[2].type.adoType, platform::ado::adLongVarWChar);
}

TEST_F(DdlExecutionTest, AFailingStatementReportsTheDatabasesReason) {
    jet(QStringLiteral("create table t (a text(5))"));
    QString error;
    // The statement translates without trouble and fails only when SQLite runs it, so the message
    // has to come from the database.
    EXPECT_FALSE(executeDdl(db(), QStringLiteral("create table t (a text(5))"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    EXPECT_FALSE(
        executeDdl(db(), QStringLiteral("alter table t add constraint u unique (a)"), &error));
    // Dropping a constraint by a name the table does not have is an error, whereas dropPrimaryKey
    // succeeds on a table without a key.
    EXPECT_FALSE(executeDdl(db(), QStringLiteral("alter table t drop constraint nokey"), &error));
}

}  // namespace
