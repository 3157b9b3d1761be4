#include <gtest/gtest.h>

#include "corvane/shared/ui.h"
#include "corvane/writeback/query_analysis.h"
#include "corvane/writeback/query_table.h"
#include "tests/support/recording_shell_ui.h"

namespace {

const QString kJet4 = QStringLiteral("Provider = Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.mdb");

struct EligibilityCase {
    const char* query;
    bool allowAs;
    bool expected;
};

TEST(WriteBackEligibility, OnlyAPlainReadOfOneTableCanBeWrittenBack) {
    const EligibilityCase cases[] = {
        {"select * from Customers", false, true},
        {"select * from Customers where Id > 0", false, false},
        {"select * from Customers order by Name, City", false, true},
        {"select * from Customers, Orders", false, false},
        {"select * from Customers , Orders", false, false},
        // a list of tables stays a list when its tables carry aliases
        {"select * from Customers c, Orders o", false, false},
        {"select Code as Id from Items", false, false},
        {"select Code as Id from Items", true, true},
        {"select Id from A union select Id from B", false, false},
        {"select * from Customers c", false, true},
        {"select * from Customers as c", false, false},
        {"select * from Customers as c", true, true},
        {"select * from A inner join B on A.x = B.x", false, false},
        {"select x, count(*) from A group by x", false, false},
        // keywords at a line start or after a tab are seen all the same
        {"select Id from A\r\nunion select Id from B", false, false},
        {"select * from Customers\nWHERE Id > 0", false, false},
        {"select *\tfrom A\tjoin B on A.x = B.x", false, false},
        {"SELECT * FROM [Order Details] ORDER BY OrderID", false, true},
    };
    for (const auto& c : cases) {
        RecordingShellUi ui;
        ScopedShellUi scoped{ui};
        QString connection = kJet4;
        EXPECT_EQ(
            ICanSynchronizeBackThisQuerry(QString::fromUtf8(c.query), connection, false, c.allowAs),
            c.expected)
            << c.query;
        EXPECT_EQ(ui.messages.size(), c.expected ? 0 : 1) << c.query;
        if (!c.expected && !ui.messages.isEmpty()) {
            EXPECT_TRUE(ui.messages[0].prompt.startsWith(
                QStringLiteral("Questa query non può essere sincronizzata indietro")))
                << c.query;
            EXPECT_EQ(ui.messages[0].style, 64);
        }
        EXPECT_EQ(connection,
                  QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.mdb"));
    }
}

TEST(WriteBackEligibility, ConnectionsThatCannotBeWrittenThroughAreRefusedWithTheirReason) {
    RecordingShellUi ui;
    ScopedShellUi scoped{ui};
    QString jet3 = QStringLiteral("Provider=Microsoft.Jet.OLEDB.3.51;Data Source=/x/a.mdb");
    EXPECT_FALSE(ICanSynchronizeBackThisQuerry(QStringLiteral("select * from A"), jet3));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].prompt.contains(QStringLiteral("Jet OLE DB 4.0")));

    // an ODBC connection whose data source cannot be told
    QString odbc = QStringLiteral("Provider = MSDASQL");
    EXPECT_FALSE(ICanSynchronizeBackThisQuerry(QStringLiteral("select * from A"), odbc));
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(ui.messages[1].prompt.contains(QStringLiteral("MSDASQL")));
    EXPECT_TRUE(ui.log.contains(QStringLiteral("ICanSynchronizeBackThisQuerry:")));
    EXPECT_EQ(odbc, QStringLiteral("Provider=MSDASQL"));

    // silent: the same answers, nothing shown, nothing logged
    RecordingShellUi quiet;
    ScopedShellUi scopedQuiet{quiet};
    QString odbcAgain = QStringLiteral("Provider=MSDASQL");
    EXPECT_FALSE(ICanSynchronizeBackThisQuerry(QStringLiteral("select * from A"), odbcAgain, true));
    QString jet4 = kJet4;
    EXPECT_FALSE(ICanSynchronizeBackThisQuerry(QStringLiteral("select * from A, B"), jet4, true));
    EXPECT_TRUE(quiet.messages.isEmpty());
    EXPECT_TRUE(quiet.log.isEmpty());
}

TEST(WriteBackEligibility, TheTableNameOfAQuery) {
    const struct {
        const char* query;
        const char* plain;
        const char* bracketed;
    } cases[] = {
        {"select * from Items", "Items", "Items"},
        {"select * from [Order] where x = 1", "Order", "[Order]"},
        {"SELECT * FROM  [Items] ORDER BY Code", "Items", "[Items]"},
        {"select a from x,y", "x", "x"},
        {"select * from Customers c", "Customers", "Customers"},
        {"select * from [Customers] as c", "Customers", "[Customers]"},
        {"SELECT * FROM Items\r\nWHERE Code = 1", "Items", "Items"},
        // a bracketed name keeps its blank
        {"select * from [Order Details]", "Order Details", "[Order Details]"},
        {"select 1", "", ""},
        // other quotes are kept (a server needs them) and taken whole
        {R"(SELECT "Codice", "Nome" FROM "prodotti")", R"("prodotti")", R"("prodotti")"},
        {R"(select * from "Le Righe" order by 1)", R"("Le Righe")", R"("Le Righe")"},
        {"select * from `Le Righe`;", "`Le Righe`", "`Le Righe`"},
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf8(c.query);
        EXPECT_EQ(GetTableFromQuery(query), QString::fromUtf8(c.plain)) << c.query;
        EXPECT_EQ(GetFieldsFromQuery(query, false), QString::fromUtf8(c.plain)) << c.query;
        EXPECT_EQ(GetFieldsFromQuery(query, true), QString::fromUtf8(c.bracketed)) << c.query;
    }
}

// A comment or a string literal is no part of what the query reads: the table comes from
// the rest, and a query whose table cannot be told for sure is not written back at all.
TEST(WriteBackEligibility, CommentsAndTextsNameNoTable) {
    const struct {
        const char* query;
        const char* table;  // GetTableFromQuery; empty: refused
    } cases[] = {
        {"SELECT Id, T /* FROM Other */ FROM Tq", "Tq"},
        {"SELECT Id, T\n-- FROM Other\nFROM Tq", "Tq"},
        {"SELECT Id, T /* FROM Other */ FROM [Tq]", "Tq"},
        {"SELECT Id, T, ' FROM Other ' FROM Tq", "Tq"},
        {"SELECT Id, T, 'it''s FROM Other' FROM Tq", "Tq"},
        {"SELECT Id, T/* FROM Other */FROM/**/Tq", "Tq"},
        {"SELECT Id, T FROM Tq -- where T > 0, Other", "Tq"},
        {"SELECT Id, ' union ', T FROM Tq", "Tq"},
        {"SELECT Id, T FROM dbo.[Tq] -- FROM Other", "dbo.Tq"},
        // not for sure: a comment or quote left open, a comment inside a comment (nested on
        // some servers only), a second FROM, no name after FROM
        {"SELECT Id, T /* FROM Other FROM Tq", ""},
        {"SELECT Id, T ' FROM Other FROM Tq", ""},
        {"SELECT Id, T /* a /* FROM Other */ FROM Tq */ FROM Tq", ""},
        {"SELECT Id, (SELECT max(T) FROM Other) FROM Tq", ""},
        {"SELECT * FROM (SELECT Id FROM Tq) q", ""},
        {"SELECT 1 -- FROM Tq", ""},
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf8(c.query);
        const QString table = QString::fromUtf8(c.table);
        EXPECT_EQ(GetTableFromQuery(query), table) << c.query;
        QString connection = kJet4;
        EXPECT_EQ(ICanSynchronizeBackThisQuerry(query, connection, true), !table.isEmpty())
            << c.query;
    }
}

// A database file's catalog knows the table by its bare name, however the query quotes it.
TEST(WriteBackEligibility, TheBareTableNameOfAQuery) {
    const struct {
        const char* query;
        const char* bare;
    } cases[] = {
        {R"(SELECT "codice", "nome" FROM "prodotti")", "prodotti"},
        {"SELECT [codice] FROM [prodotti]", "prodotti"},
        {"SELECT `codice` FROM `prodotti`", "prodotti"},
        {"SELECT codice FROM prodotti WHERE 1", "prodotti"},
        {R"(select * from "Le ""Righe""" order by 1)", R"(Le "Righe")"},
        {"select * from `a``b`", "a`b"},
        {"select * from [Le Righe]", "Le Righe"},
        {"select 1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetBareTableFromQuery(QString::fromUtf8(c.query)), QString::fromUtf8(c.bare))
            << c.query;
    }
}

}  // namespace
