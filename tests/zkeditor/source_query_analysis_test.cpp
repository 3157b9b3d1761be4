// The rebuilt source query of a web-product sync: each mapped column comes from the right
// expression of the operator's query and carries its web column's name.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include "corvane/zkeditor/source_query_analysis.h"

namespace {

// Checks how an operator's SELECT is taken apart and put together again. ComposeSql gets a query,
// a map of web to source columns and the quotes of the source, and gives either a rebuilt
// statement or an error; CheckAs and AreFieldsPrefixed examine a select list or a query in the
// same quoting. Tables of cases pin the exact text, and two tests also run the result on SQLite
// databases in memory. The default-built quoting below serves every test but the one that brings
// its own quotes; with it names come out in square brackets.
const SourceQuoting kJet;

// In a map pair the web name comes first and the source name second: {"descr_web", "description"}
// asks for the query's entry named description and calls it descr_web.
struct ComposeCase {
    const char* query;
    QList<MappedColumn> map;
    const char* expected;
};

// Entries that no pair asks for are dropped: of "top 10 a as [x], b" only a is left when x alone
// is mapped. The text from the from clause on is kept as typed, letter case included. A plain
// column whose two names agree without regard to case gets no As, so {"Code", "code"} gives just
// [code], while a.code keeps its As.
TEST(ComposeSql, RebuildsTheSelectListFromTheMap) {
    const QList<ComposeCase> cases = {
        {"select a.code, descr as description, 'x,y' as tag from articles a",
         {{"code", "code"}, {"descr_web", "description"}, {"tag", "tag"}},
         " Select a.code As [code],descr As [descr_web],'x,y' As [tag] from articles a"},
        {"select code from t", {{"code", "code"}}, " Select [code] from t"},
        {"select [code] from t", {{"code", "code"}}, " Select [code] from t"},
        {"SELECT DISTINCT t.a, u.b FROM t, u",
         {{"x", "a"}, {"b", "b"}},
         " Select distinct t.a As [x],u.b As [b] FROM t, u"},
        // Whole names only: "codex" and "[code2]" do not deliver "code".
        {"select t.codex, [code2], code from t", {{"w", "code"}}, " Select code As [w] from t"},
        // A comma inside a call, a literal with a comma, line breaks and tabs.
        {"select\r\n  iif(a > 1, 'p,q', b) as k,\tname\nfrom t",
         {{"key", "k"}, {"name", "name"}},
         " Select iif(a > 1, 'p,q', b) As [key],[name] from t"},
        // A subquery in the where clause does not move the cut.
        {"select a from t where x in (select y from z)",
         {{"a", "a"}},
         " Select [a] from t where x in (select y from z)"},
        // "*" and a mapped column the list does not name stand for themselves, in the
        // source's quotes.
        {"select * from t", {{"web", "loc"}, {"other", ""}}, " Select [loc] As [web] from t"},
        {"select * from [Listino prezzi]",
         {{"code", "codice art"}, {"description", "descrizione"}, {"price", "prezzo netto"}},
         " Select [codice art] As [code],[descrizione] As [description],[prezzo netto] As "
         "[price] from [Listino prezzi]"},
        {"select * from t", {{"Code", "code"}}, " Select [code] from t"},
        // An alias in identifier quotes, and words before the first entry.
        {"select top 10 a as [x], b from t", {{"y", "x"}}, " Select top 10 a As [y] from t"},
        // A web name holding the closing quote cannot end the quoting.
        {"select a from t", {{"w]x", "a"}}, " Select a As [w]]x] from t"},
    };
    for (const ComposeCase& c : cases) {
        const ComposedQuery composed = ComposeSql(QString::fromUtf8(c.query), c.map, kJet);
        // EXPECT instead of ASSERT lets the remaining cases run after a bad one; the query is
        // printed to tell which case it was.
        EXPECT_TRUE(composed.ok()) << c.query << ": " << composed.error.toStdString();
        EXPECT_EQ(composed.sql.toStdString(), c.expected) << c.query;
    }
}

// Names with blanks come out in the source's own quotes, whichever they are, and the query
// runs there.
TEST(ComposeSql, ColumnsOfAWholeTableRunInTheSourcesQuotes) {
    // The connection has a name of its own, because Qt replaces a connection when another is added
    // under the same name.
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blanks"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        // The inner block destroys the query object before the database is closed.
        QSqlQuery q(db);
        // A doubled backtick stands for one inside backtick quotes, so the third column is really
        // named a`b.
        ASSERT_TRUE(
            q.exec("create table `Listino prezzi` (`codice art` text, `prezzo netto` "
                   "double, `a``b` int)"));
        ASSERT_TRUE(q.exec("insert into `Listino prezzi` values ('A1', 1.5, 7)"));
        // The same map under two quotings: the name a`b must be doubled to `a``b` between
        // backticks, but stays "a`b" between double quotes. SQLite takes both as identifier
        // quotes, so both texts can be run.
        const struct {
            SourceQuoting quoting;
            const char* expected;
        } cases[] = {
            {{"`", "`", "'"},
             " Select `codice art` As `code`,`prezzo netto` As `price`,`a``b` As `ab` from "
             "`Listino prezzi`"},
            {{"\"", "\"", "'"},
             " Select \"codice art\" As \"code\",\"prezzo netto\" As \"price\",\"a`b\" As \"ab\" "
             "from \"Listino prezzi\""},
        };
        for (const auto& c : cases) {
            const QString table =
                c.quoting.left + QStringLiteral("Listino prezzi") + c.quoting.right;
            const ComposedQuery composed = ComposeSql(
                QStringLiteral("Select * from ") + table,
                {{"code", "codice art"}, {"price", "prezzo netto"}, {"ab", "a`b"}}, c.quoting);
            ASSERT_TRUE(composed.ok()) << composed.error.toStdString();
            EXPECT_EQ(composed.sql.toStdString(), c.expected);
            ASSERT_TRUE(q.exec(composed.sql)) << composed.sql.toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("A1"));
            // The column is prezzo netto in the table, so finding price here proves that the As
            // took effect.
            EXPECT_EQ(q.record().fieldName(1), QStringLiteral("price"));
        }
    }
    db.close();
}

// The queries fail in different ways: no select, no from, a literal and a parenthesis that are
// never closed, and a union whose second part has neither a from nor the column a. The statement
// must stay empty on a refusal, so that a caller cannot run a half-built one.
TEST(ComposeSql, RefusesWhatItCannotTakeApart) {
    const QList<MappedColumn> map = {{"a", "a"}};
    for (const char* query : {"update t set a = 1", "select a", "select 'a, from t",
                              "select f(a from t", "select a from t union all select b"}) {
        const ComposedQuery composed = ComposeSql(QString::fromUtf8(query), map, kJet);
        EXPECT_FALSE(composed.ok()) << query;
        EXPECT_TRUE(composed.sql.isEmpty()) << query;
    }
    // With its single source name empty the map leaves nothing to select, which is an error.
    // Beside a filled pair an empty one is merely left out, as "other" is in the first test.
    EXPECT_FALSE(ComposeSql(QStringLiteral("select a from t"), {{"a", ""}}, kJet).ok());
}

// A union is rebuilt part by part, and what comes out runs: the source gives the mapped
// columns under their web names.
TEST(ComposeSql, UnionPartsRunOnTheSource) {
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("compose"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("create table t (a int, n text)"));
        ASSERT_TRUE(q.exec("create table u (a int, n text)"));
        ASSERT_TRUE(q.exec("insert into t values (1, 'uno')"));
        ASSERT_TRUE(q.exec("insert into u values (1, 'uno')"));
        // The literal in the second part holds a comma and the word union. Neither may be taken
        // for a separator, or the part would be cut inside the quotes.
        const ComposedQuery composed =
            ComposeSql(QStringLiteral("select a, n as name from t\nUNION ALL select u.a, "
                                      "'x, union y' as name from u"),
                       {{"id", "a"}, {"descr", "name"}}, kJet);
        ASSERT_TRUE(composed.ok()) << composed.error.toStdString();
        EXPECT_TRUE(composed.sql.contains(QLatin1String(" UNION ALL ")));
        // SQLite also accepts square brackets around names, so the text built with kJet runs here
        // unchanged.
        ASSERT_TRUE(q.exec(composed.sql)) << composed.sql.toStdString();
        // The result of a union takes its column names from the first part.
        EXPECT_EQ(q.record().fieldName(0), QStringLiteral("id"));
        EXPECT_EQ(q.record().fieldName(1), QStringLiteral("descr"));
        QStringList names;
        while (q.next()) {
            names.append(q.value(1).toString());
        }
        EXPECT_EQ(names, QStringList({"uno", "x, union y"}));
    }
    db.close();
}

// Only an entry with an alias is found: b in "a, b" gives nothing although the list delivers it.
// Commas inside a literal or a call do not split the list, K finds [k] in spite of case and
// quotes, and kk is no match for k. Quoted texts and dates between # signs count as literals, a
// call does not.
TEST(CheckAs, FindsAliasedEntriesAndLiterals) {
    struct Case {
        const char* name;
        const char* list;
        const char* expression;  // nullptr: no alias entry
        bool literal;
    };
    const Case cases[] = {
        {"tag", "a, 'x,y' as tag", "'x,y'", true},
        {"d", "a, #2020-01-01# as d", "#2020-01-01#", true},
        {"k", "f(a, b) as k, c", "f(a, b)", false},
        {"K", "a  as  [k]", "a", false},
        {"k", "a as kk, b", nullptr, false},
        {"b", "a, b", nullptr, false},
    };
    for (const Case& c : cases) {
        const auto found = CheckAs(QString::fromUtf8(c.name), QString::fromUtf8(c.list), kJet);
        if (!c.expression) {
            EXPECT_FALSE(found.has_value()) << c.list;
            continue;
        }
        // ASSERT stops the test here, because the optional is dereferenced below.
        ASSERT_TRUE(found.has_value()) << c.list;
        EXPECT_EQ(found->expression.toStdString(), c.expression);
        EXPECT_EQ(found->isLiteral, c.literal) << c.list;
    }
}

TEST(AreFieldsPrefixed, NeedsATableOrAnAliasOnEveryEntry) {
    const std::pair<const char*, bool> cases[] = {
        {"select t.a, b as c from t join u on t.k = u.k", true},
        {"select a, t.b from t join u on t.k = u.k", false},
        {"select a as b from t join u on t.k = u.k", false},
        {"select t.a from t join u on t.k = u.k", true},
        {"select 'x.y' , t.a from t join u on t.k = u.k", false},
        {"select\r\nt.a,\r\nu.b\r\nfrom t join u on t.k = u.k", true},
    };
    for (const auto& [query, prefixed] : cases) {
        EXPECT_EQ(AreFieldsPrefixed(QString::fromUtf8(query), kJet), prefixed) << query;
    }
}

}  // namespace
