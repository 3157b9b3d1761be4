/*
 * Checks the text functions behind the sync editor's query box, without opening a window. They
 * write a query for a table or for the field chooser's columns, find the table in a stored query,
 * and judge the operator's input: row limit, kind of statement, and whether two queries are the
 * same. Only the functions that build queries run on the fixture that sets the language.
 */
#include <gtest/gtest.h>

#include "corvane/editors/sync_query_text.h"
#include "platform/ado/ado_types.h"
#include "tests/editors/sync_editor/editor_fixture.h"

using namespace platform::ado;

namespace {

// Fixes the session's language before each test, because TableQuery leaves out columns whose type
// has no caption.
class QueryTextTest : public EditorTextsTest {
  protected:
    void SetUp() override {
        EditorTextsTest::SetUp();
        useLanguage(QStringLiteral("italian"));
    }
};

// The columns are joined by a comma and two spaces, and expected texts elsewhere depend on that
// exact spacing. A table without usable columns still gives a text, "SELECT FROM [Vuota]". Only
// the closing mark is doubled inside a name, so an apostrophe between backquotes stays as it is.
TEST_F(QueryTextTest, TableQueryListsTheUsableColumnsQuotedWithTheSourcesMarks) {
    const QuoteMarks brackets;
    const QuoteMarks backquotes{QStringLiteral("`"), QStringLiteral("`")};
    // adChapter (136) has no caption: such a column cannot travel.
    const int noCaption = 136;
    struct Case {
        const char* table;
        QList<SourceColumn> columns;
        QuoteMarks marks;
        const char* expected;
    } cases[] = {
        {"Clienti",
         {{"ID", adInteger, 4}, {"Nome", adVarWChar, 50}},
         brackets,
         "SELECT [ID],  [Nome] FROM [Clienti]"},
        {"Clienti",
         {{"ID", adInteger, 4}, {"Nome", adVarWChar, 50}, {"Capitolo", noCaption, 0}},
         brackets,
         "SELECT [ID],  [Nome] FROM [Clienti]"},
        {"Vuota", {{"Capitolo", noCaption, 0}}, brackets, "SELECT FROM [Vuota]"},
        {"Righe ordine",
         {{"Cod art", adVarChar, 10}, {"a]b", adDouble, 8}},
         brackets,
         "SELECT [Cod art],  [a]]b] FROM [Righe ordine]"},
        {"o`rdini", {{"it's", adVarChar, 10}}, backquotes, "SELECT `it's` FROM `o``rdini`"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TableQuery(QString::fromUtf8(c.table), c.columns, c.marks),
                  QString::fromUtf8(c.expected))
            << c.expected;
    }
}

// The column list goes in as given, since its entries are already quoted where needed. Only the
// table name is examined: "Foglio1$" and "Righe ordine" need marks, "Clienti" does not.
TEST_F(QueryTextTest, FieldChooserQueryQuotesOnlyATableNameThatCannotStandBare) {
    const QuoteMarks brackets;
    const QuoteMarks doubleQuotes{QStringLiteral("\""), QStringLiteral("\"")};
    EXPECT_EQ(FieldChooserQuery(QStringLiteral("Clienti"), QStringLiteral("a,b"), brackets),
              QStringLiteral("SELECT a,b FROM Clienti"));
    EXPECT_EQ(FieldChooserQuery(QStringLiteral("Foglio1$"), QStringLiteral("a"), brackets),
              QStringLiteral("SELECT a FROM [Foglio1$]"));
    EXPECT_EQ(FieldChooserQuery(QStringLiteral("Righe ordine"), QStringLiteral("a"), doubleQuotes),
              QStringLiteral("SELECT a FROM \"Righe ordine\""));
}

// The name comes back in capitals and without its marks, with doubled marks made single again:
// "Righe ""2""" is read as RIGHE "2". The placeholder "SELECT * FROM ..." and a query without FROM
// both give an empty name.
TEST(QueryText, TheTableOfAStoredQueryIsFoundWhateverFollowsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT * FROM [Righe ordine] where Qta > 0", "RIGHE ORDINE"},
        {"select a, b from Clienti", "CLIENTI"},
        {"SELECT * FROM Clienti\r\nWHERE a = 1", "CLIENTI"},
        {"SELECT * FROM Clienti ORDER BY a", "CLIENTI"},
        {"SELECT * FROM [Clienti]", "CLIENTI"},
        {"SELECT \"a\" FROM \"Righe \"\"2\"\"\" WHERE 1", "RIGHE \"2\""},
        {"SELECT `a` FROM `Clienti`", "CLIENTI"},
        {"SELECT * FROM ...", ""},
        {"SELECT 1", ""},
    };
    for (const auto& [query, table] : cases) {
        EXPECT_EQ(TableNameOfQuery(QString::fromUtf8(query)), QString::fromUtf8(table)) << query;
    }
    // The position counts from 0 and ignores case, so "righe ORDINE" is found at 1. A table not in
    // the list gives -1.
    const QStringList tables{QStringLiteral("Articoli"), QStringLiteral("Righe ordine")};
    EXPECT_EQ(
        TablePositionOfQuery(QStringLiteral("SELECT * FROM [righe ORDINE] where x=1"), tables), 1);
    EXPECT_EQ(TablePositionOfQuery(QStringLiteral("SELECT * FROM Listini"), tables), -1);
}

// The key is "strt" followed by the kind and the priority, so kind 2 with priority 1 gives
// "strt21". Kind 3 has a single explanation and ignores the priority: 3 and 1 still give "strt30".
// With no kind chosen, -1, the key is empty.
TEST(QueryText, TheKindAndPriorityChooseTheirExplanation) {
    const std::tuple<int, int, const char*> cases[] = {
        {0, 0, "strt00"}, {0, 1, "strt01"}, {1, 0, "strt10"}, {2, 1, "strt21"},
        {3, 1, "strt30"}, {4, 0, "strt40"}, {-1, 0, ""},
    };
    for (const auto& [kind, priority, key] : cases) {
        EXPECT_EQ(ExplanationKey(kind, priority), QString::fromLatin1(key)) << kind << priority;
    }
}

// Zero is a valid limit and must stay distinct from no value, which means the text was refused.
// Outer blanks are accepted. 99999999999 is refused because it does not fit in 32 bits.
TEST(QueryText, ARowLimitIsAWholeNumberFromZeroUp) {
    const std::pair<const char*, std::optional<qint32>> cases[] = {
        {"0", 0},
        {"100", 100},
        {" 25 ", 25},
        {"-4", std::nullopt},
        {"1e3", std::nullopt},
        {"2,5", std::nullopt},
        {"", std::nullopt},
        {"dieci", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, limit] : cases) {
        EXPECT_EQ(ParseRowLimit(QString::fromUtf8(text)), limit) << text;
    }
}

// Leading blanks and an opening parenthesis are skipped before the first word, which must be
// exactly "select": "selected" does not count. SameQueryText ignores case and outer blanks, but
// different columns make different queries.
TEST(QueryText, OnlyAQueryThatReadsCountsAsSelect) {
    EXPECT_TRUE(IsSelectText(QStringLiteral("  select * from a")));
    EXPECT_TRUE(IsSelectText(QStringLiteral("(SELECT 1)")));
    EXPECT_FALSE(IsSelectText(QStringLiteral("UPDATE a SET b = 1")));
    EXPECT_FALSE(IsSelectText(QStringLiteral("selected")));
    EXPECT_TRUE(
        SameQueryText(QStringLiteral(" select * FROM a "), QStringLiteral("SELECT * from A")));
    EXPECT_FALSE(
        SameQueryText(QStringLiteral("select a from t"), QStringLiteral("select b from t")));
}

}  // namespace
