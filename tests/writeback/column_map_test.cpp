/*
 * Checks the helpers that turn table definitions, key values and configuration rows into SQL
 * pieces and column maps. The first two tests call plain functions with literal input. The others
 * use databases that the fixture opens and the code reaches through the globals gcnnLocale and
 * gcnnSyncDB, so a test inserts its configuration rows before it calls the code under test.
 * Expected SQL is compared as exact text, spaces and brackets included.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include "corvane/model/specifica.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/writeback/check_rules.h"
#include "corvane/writeback/column_map.h"
#include "tests/support/template_databases.h"

namespace {

TEST(CheckRules, EveryRuleOfATableDefinitionWithTheColumnItBelongsTo) {
    struct Case {
        const char* name;
        const char* sql;
        QStringList expected;  // "column|name|expression"
    };
    // The outer parentheses of a rule are dropped and inner ones kept, and the word CHECK inside a
    // quoted text starts no rule. A rule standing after a comma belongs to the table, so its
    // column is empty. The last definition never closes its outer parenthesis and gives no rules
    // at all, although its one rule is complete.
    const QList<Case> cases = {
        {"a column rule", "CREATE TABLE T (a long CHECK (a > 0), b text(5))", {"a||a > 0"}},
        {"named, nested and quoted",
         "CREATE TABLE [T] ([Qta] long CONSTRAINT qta_ok CHECK ((Qta >= 0) AND (Qta < 10)), "
         "\"Nome\" text(5) NOT NULL CHECK (Nome <> 'CHECK (x)'))",
         {"Qta|qta_ok|(Qta >= 0) AND (Qta < 10)", "Nome||Nome <> 'CHECK (x)'"}},
        {"table rules after the columns",
         "CREATE TABLE T (a long, b long, CHECK (a < b), CONSTRAINT pos CHECK (a >= 0), "
         "PRIMARY KEY (a))",
         {"||a < b", "|pos|a >= 0"}},
        {"no rule", "CREATE TABLE T (a long DEFAULT (1), b text(5) REFERENCES U (x))", {}},
        {"unreadable", "CREATE TABLE T (a long CHECK (a > 0", {}},
    };
    for (const Case& c : cases) {
        QStringList found;
        // The parts are joined with '|', so "||a < b" is a rule with neither column nor name.
        for (const CheckRule& r : checkRulesOf(QString::fromUtf8(c.sql))) {
            found.append(r.column + u'|' + r.name + u'|' + r.expression);
        }
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

TEST(KeyConditions, EachTypeFindsItsOwnValueAndNoTermMatchesEveryRow) {
    using namespace platform::ado;
    struct Case {
        DataType type;
        QVariant value;
        const char* expected;
    };
    // A null gives IS NULL whatever its type, because in SQL a comparison with = NULL matches no
    // row. Texts and dates are quoted, with inner quotes doubled, numbers are written bare, and
    // true becomes 1.
    const QList<Case> cases = {
        {adVarWChar, QVariant(QMetaType::fromType<QString>()), "[f] IS NULL"},
        {adInteger, QVariant(QMetaType::fromType<int>()), "[f] IS NULL"},
        {adVarWChar, QStringLiteral("O'Brien"), "[f]='O''Brien'"},
        {adDouble, 12.5, "[f]=12.5"},
        {adInteger, 7, "[f]=7"},
        // The whole date-time: the local copy keeps the time of day.
        {adDate, QDateTime(QDate(2005, 5, 5), QTime(10, 42)), "[f]='2005-05-05 10:42:00'"},
        {adBoolean, true, "[f]=1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildKeyCondition(QStringLiteral("f"), c.type, c.value),
                  QString::fromUtf8(c.expected))
            << c.expected;
    }
    // A key of a type no literal can hold would mark every row: it is refused.
    EXPECT_THROW(BuildKeyCondition(QStringLiteral("f"), adGUID, QStringLiteral("{0}")),
                 CorvaneError);
}

class ColumnMapTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    // Runs before each test, so rows inserted by one test are set up again by the next that needs
    // them.
    void SetUp() override { openConfigurationDatabases(); }
    void TearDown() override {
        // The connections are globals and would otherwise outlive the fixture that opened them.
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }
    void exec(const QString& sql) {
        ASSERT_TRUE(gcnnLocale->Execute(sql)) << gcnnLocale->LastError().toStdString();
    }
    // `sync` loaded from a new configuration row: a web-product sync when `zk` is 1.
    void load(Specifica& sync, const QString& id, int zk) {
        QSqlQuery q(gcnnLocale->Database());
        // The id is bound and not pasted into the text, so one with a quote, such as Art'icoli,
        // needs no doubling here.
        q.prepare(
            QStringLiteral("INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, "
                           "MaxRighe, Priorità, IsZIDuru) VALUES (?, 'Negozio', 'SELECT * "
                           "FROM T', 100, 1, ?)"));
        q.addBindValue(id);
        q.addBindValue(zk);
        // A fatal failure ends only this helper, so callers wrap load in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        sync.setID_Specifica(id);
    }
};

TEST_F(ColumnMapTest, DefaultValuesAsNamesValuesAndConditions) {
    // Values are stored as SQL text: b holds 'x' with its quotes and goes into the results as it
    // stands. The value of c is empty, so c appears in none of them.
    exec(
        "INSERT INTO PRG_SoloPrelievo VALUES ('Ordini', 'a', '1'), ('Ordini', 'c', ''), "
        "('Ordini', 'b', '''x''')");
    // The first flag chooses names over values, the second adds "as" and the name to a value, and
    // the third puts names in brackets. For column a this gives [a], then a, then 1 as [a], then
    // 1.
    EXPECT_EQ(GiveMeTheDefaultValues(syncDefaultValues("Ordini"), true, false, true), "[a], [b]");
    EXPECT_EQ(GiveMeTheDefaultValues(syncDefaultValues("Ordini"), true, true, false), "a, b");
    EXPECT_EQ(GiveMeTheDefaultValues(syncDefaultValues("Ordini"), false, true, true),
              "1 as [a], 'x' as [b]");
    EXPECT_EQ(GiveMeTheDefaultValues(syncDefaultValues("Ordini"), false, false, true), "1, 'x'");
    // The second argument is the table prefix, and an empty one leaves out the dot too; the flag
    // controls the brackets. The two spaces before AND are part of the text.
    EXPECT_EQ(GiveMeCriteriaForDefaultValues(syncDefaultValues("Ordini"), "t", true),
              "[t].[a] = 1  AND [t].[b] = 'x'");
    EXPECT_EQ(GiveMeCriteriaForDefaultValues(syncDefaultValues("Ordini"), "", false),
              "a = 1  AND b = 'x'");
    // A sync with no default rows gives an empty text both as a list and as a condition, so a
    // caller has to check before joining it to other SQL.
    EXPECT_EQ(GiveMeTheDefaultValues(syncDefaultValues("Altro"), true, false, true), "");
    EXPECT_EQ(GiveMeCriteriaForDefaultValues(syncDefaultValues("Altro"), "t", true), "");
}

TEST_F(ColumnMapTest, TheMapOfAWebProductSyncComesFromItsMappingRows) {
    Specifica sync;
    ASSERT_NO_FATAL_FAILURE(load(sync, "Art'icoli", 1));
    ColumnMap map;
    // No mapping rows exist yet, so the fill reports false.
    EXPECT_FALSE(FillColl(sync, map));
    exec(
        "INSERT INTO PRG_As (ID_Oggetto, WebCol, LocCol) VALUES ('Art''icoli', 'codice', "
        "'CodArt'), ('Art''icoli', 'lotto', 'Lotto'), ('Art''icoli', 'nota', '')");
    EXPECT_TRUE(FillColl(sync, map));
    // The nota row names no source column, so it is left out of the map, and asking for its source
    // below gives an empty text.
    EXPECT_EQ(map.webNames(), (QList<QString>{"codice", "lotto"}));
    // Lookups ignore case in both directions but return the name as it was stored: CODICE finds
    // CodArt, and codart finds codice.
    EXPECT_EQ(map.sourceOf("CODICE"), "CodArt");
    EXPECT_EQ(map.webOf("codart"), "codice");
    EXPECT_EQ(map.sourceOf("nota"), "");
    EXPECT_EQ(CheckIfIsZk(sync, "CodArt"), "codice");
    // A column the map does not know comes back unchanged.
    EXPECT_EQ(CheckIfIsZk(sync, "Altro"), "Altro");

    // Two web columns fed by one source column cannot be written back.
    exec(
        "INSERT INTO PRG_As (ID_Oggetto, WebCol, LocCol) VALUES ('Art''icoli', 'codice2', "
        "'CodArt')");
    EXPECT_THROW(FillColl(sync, map), CorvaneError);
}

TEST_F(ColumnMapTest, ADatabaseSyncMapsEveryDataColumnOfItsLocalCopyToItself) {
    // The table carries the sync's id as its name, which is how its columns are found. SyncStatus
    // and syncdove are bookkeeping columns and stay out of the map, so Code is the one left.
    exec("CREATE TABLE [Clienti] (SyncStatus text(1), syncdove text(3), Code text(10))");
    Specifica sync;
    ASSERT_NO_FATAL_FAILURE(load(sync, "Clienti", 0));
    ColumnMap map;
    EXPECT_TRUE(FillColl(sync, map));
    EXPECT_TRUE(FillColl(sync, map));  // a second fill replaces the first
    EXPECT_EQ(map.webNames(), QList<QString>{"Code"});
    // The map keeps the spelling of the table, so code in lower case finds Code.
    EXPECT_EQ(map.sourceOf("code"), "Code");
    EXPECT_EQ(CheckIfIsZk(sync, "Code"), "Code");
}

}  // namespace
