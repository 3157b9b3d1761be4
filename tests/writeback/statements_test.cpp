/*
 * Checks how a row changed on the web becomes SQL for its source, and how the web table is settled
 * afterwards. QuerySyntax turns a value into a literal under a LiteralStyle; a RowStatementContext
 * joins that style with the table, the columns and the default values, and buildRowStatement or
 * buildRowRead makes the statement from it. The result carries two forms: text with the literals
 * written in, and sql with a ? for each bound value. columnsTheWebLeftAlone compares web and
 * source values and gives one flag per column, the kind of list buildRowStatement takes as its
 * last argument. Expected strings are compared exactly, so doubled blanks count.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <ctime>

#include "corvane/shared/errors.h"
#include "corvane/writeback/query_table.h"
#include "corvane/writeback/row_statements.h"
#include "corvane/writeback/value_literals.h"
#include "corvane/writeback/web_form.h"
#include "corvane/writeback/writeback_run.h"

using namespace platform::ado;

namespace {

// Has neither seconds nor milliseconds: patterns with seconds must print 00, and a test that needs
// a fraction adds it itself.
const QDateTime kMay5{QDate(2005, 5, 5), QTime(10, 42)};

// One row of the table in the next test; name only labels a mismatch, so one failing case can be
// told from the others.
struct LiteralCase {
    const char* name;
    QVariant value;
    DataType type;
    LiteralStyle style;
    QString expected;
};

TEST(ValueLiterals, EachKindOfSourceReadsItsOwnLiteral) {
    const LiteralStyle oracle = LiteralStyle::oracle({});
    // The last four arguments are the opening and closing marks for names, the mark for text and
    // the mark for dates. So this style writes a date as #2005-05-05#, and the next one writes
    // text between double quotes.
    const LiteralStyle hash = LiteralStyle::odbc({}, "`", "`", "'", "#");
    const LiteralStyle quoteMark = LiteralStyle::odbc({}, "\"", "\"", "\"", "'");
    const LiteralStyle server = LiteralStyle::brackets();
    // An empty Oracle pattern falls back to yyyy-mm-dd, which drops the 10:42 of kMay5. The blanks
    // around the TO_DATE and # literals belong to the expected text. The byte array is given its
    // length, 4, because its first byte is zero and would end a plain C string; the four bytes 00
    // 1b 27 7a then read X'001b277a', with the apostrophe as 27 and not doubled.
    const QList<LiteralCase> cases = {
        {"null number", QVariant(), adInteger, oracle, "NULL"},
        {"null text", QVariant(), adVarWChar, hash, "NULL"},
        {"decimal comma kept as text", QString("12,5"), adDouble, oracle, "12.5"},
        {"double", 7.5, adDouble, server, "7.5"},
        {"oracle date loses no more than its pattern", kMay5, adDate, oracle,
         " TO_DATE('2005-05-05','yyyy-mm-dd') "},
        {"oracle date with time pattern", kMay5, adDBTimeStamp,
         LiteralStyle::oracle("yyyy-mm-dd hh:nn:ss"),
         " TO_DATE('2005-05-05 10:42:00','yyyy-mm-dd hh:nn:ss') "},
        {"odbc date mark", QString("2005-05-05 10:42:00"), adDate, hash, " #2005-05-05# "},
        {"server date keeps its time", QString("2005-05-05 10:42:00"), adDate, server,
         "'2005-05-05 10:42:00'"},
        {"apostrophe doubled", QString("O'Brien"), adVarWChar, oracle, "'O''Brien'"},
        {"other text mark doubled too", QString("a\"b'c"), adVarChar, quoteMark, "\"a\"\"b''c\""},
        {"accents and euro kept", QString("Caffè €"), adVarWChar, server, "'Caffè €'"},
        {"long binary in hexadecimal", QByteArray("\x00\x1b'z", 4), adLongVarBinary, oracle,
         "X'001b277a'"},
        {"null long binary", QVariant(QMetaType::fromType<QByteArray>()), adLongVarBinary, hash,
         "NULL"},
    };
    for (const LiteralCase& c : cases) {
        EXPECT_EQ(QuerySyntax(c.value, c.type, c.style), c.expected) << c.name;
    }
}

// A value that does not fit its type throws instead of being copied as it stands: text under
// adInteger would otherwise enter the statement as SQL of its own.
TEST(ValueLiterals, ValuesWithoutSafeLiteralAreRefused) {
    EXPECT_THROW(QuerySyntax(QString("x"), adGUID, LiteralStyle::oracle({})), CorvaneError);
    EXPECT_THROW(QuerySyntax(QString("1; drop table t"), adInteger, LiteralStyle::brackets()),
                 CorvaneError);
    // A data source without a text mark still gets a closed literal in the logged form.
    EXPECT_EQ(QuerySyntax(QString("x'y"), adVarChar, LiteralStyle::odbc({}, "", "", "", "")),
              "'x''y'");
}

// The sync's patterns use mm for both months and minutes, while Qt tells them apart by case.
// Position decides: in dd/mm/yyyy hh:mm:ss the first mm becomes MM and the one after hh stays mm.
// The form nn also gives minutes, and hh becomes HH, the 24-hour clock.
TEST(ValueLiterals, SyncDatePatternsBecomeQtPatterns) {
    EXPECT_EQ(qtDatePattern("yyyy-mm-dd"), "yyyy-MM-dd");
    EXPECT_EQ(qtDatePattern("dd/mm/yyyy hh:mm:ss"), "dd/MM/yyyy HH:mm:ss");
    EXPECT_EQ(qtDatePattern("yyyy-mm-dd hh:nn:ss"), "yyyy-MM-dd HH:mm:ss");
}

// A composite key whose first column is named otherwise in the source.
RowStatementContext composite(const LiteralStyle& style, const QString& table) {
    RowStatementContext c;
    // Goes into the statements exactly as given, so a caller whose table name needs marks must
    // pass it with them; the style adds marks to column names only.
    c.table = table;
    c.style = style;
    // Each entry holds the sync's name, the source's name, the type and the key flag. Only the
    // first column has two different names, so a statement that mixed them up would show Code
    // where CODICE belongs. The CHAR flag that may follow is left at its default.
    c.columns = {{"Code", "CODICE", adInteger, true},
                 {"Year", "Year", adInteger, true},
                 {"Name", "Name", adVarWChar, false}};
    return c;
}

// D needs only the key values, U sets the columns outside the key, and A lists every column, key
// included.
TEST(RowStatements, OracleStatementsOfEachCode) {
    const RowStatementContext c = composite(LiteralStyle::oracle({}), "ARTICOLI");
    const QVariantList row{7, 2005, QString("O'Brien")};
    EXPECT_EQ(buildRowStatement(c, "D", row).text,
              "Delete from ARTICOLI where CODICE = 7 and Year = 2005");
    EXPECT_EQ(buildRowStatement(c, "U", row).text,
              "Update ARTICOLI Set Name = 'O''Brien'  where CODICE = 7 and Year = 2005");
    EXPECT_EQ(buildRowStatement(c, "A", row).text,
              "Insert into ARTICOLI ( CODICE,  Year,  Name) Values (7, 2005, 'O''Brien')");
    // With true as last argument the condition uses the sync's own column names, hence Code and
    // not CODICE.
    EXPECT_EQ(GiveCriteria(c, row, true), " where Code = 7 and Year = 2005");
    // S asks for no write: the caller gets a statement with an empty kind, not an exception, and
    // has to check for it.
    EXPECT_TRUE(buildRowStatement(c, "S", row).kind.isEmpty());
}

TEST(RowStatements, SentFormBindsEveryValue) {
    const RowStatementContext c = composite(LiteralStyle::brackets(), "[Articoli]");
    const RowStatement u = buildRowStatement(c, "U", {7, 2005, QString("x")});
    EXPECT_EQ(u.sql, "Update [Articoli] Set [Name] = ?  where [CODICE] = ? and [Year] = ?");
    // Values follow the order of the question marks, not that of the columns. Set comes before
    // where, so the name is first and the two key values come after it.
    EXPECT_EQ(u.values, (QVariantList{QString("x"), 7, 2005}));
    // A change that leaves every column as the source has it still finds its row, and
    // writes no key either.
    EXPECT_EQ(buildRowStatement(c, "U", {7, 2005, QString("x")}, {false, false, true}).sql,
              "Update [Articoli] Set [CODICE] = [CODICE]  where [CODICE] = ? and [Year] = ?");
    // A null value keeps its column in the Insert and is written as NULL; leaving it out would
    // shift nothing here but would let the source choose the value.
    EXPECT_EQ(buildRowStatement(c, "A", {7, 2005, QVariant()}).text,
              "Insert into [Articoli] ( [CODICE],  [Year],  [Name]) Values (7, 2005, NULL)");
}

TEST(RowStatements, OdbcSourcesQuoteNamesWithTheirMarks) {
    // The style has double quotes as name marks, yet the table is passed bare and stays bare in
    // the result.
    const RowStatementContext c =
        composite(LiteralStyle::odbc({}, "\"", "\"", "'", "'"), "articoli");
    EXPECT_EQ(buildRowStatement(c, "D", {7, 2005, QString()}).text,
              "Delete from articoli where \"CODICE\" = 7 and \"Year\" = 2005");
}

// Every name of every statement takes the marks: the key, the columns set, the columns of the
// sync's default values in the condition, and a name holding the closing mark itself.
TEST(RowStatements, OdbcMarksReachEveryNameOfEveryStatement) {
    RowStatementContext c;
    c.table = "`Listino prezzi`";
    c.style = LiteralStyle::odbc({}, "`", "`", "'", "'");
    // The second source name holds the mark itself. Each inner mark is doubled and then the outer
    // pair is added, so prezzo `netto` ends in three marks: two for the inner one and one that
    // closes the name.
    c.columns = {{"c_code", "codice art", adVarWChar, true},
                 {"c_price", "prezzo `netto`", adDouble, false}};
    // The value is already SQL text, with its own apostrophes. It is copied into the sql form as
    // it is and takes no question mark, so the bound values are those of the columns alone.
    c.defaults = {{"punto vendita", "'X'"}};
    const QVariantList row{QString("A1"), 9.5};
    EXPECT_EQ(buildRowStatement(c, "U", row).sql,
              "Update `Listino prezzi` Set `prezzo ``netto``` = ?  where "
              "`codice art` = ? AND `punto vendita` = 'X'");
    EXPECT_EQ(buildRowStatement(c, "D", row).sql,
              "Delete from `Listino prezzi` where `codice art` = ? AND `punto vendita` = 'X'");
    EXPECT_EQ(buildRowStatement(c, "A", row).sql,
              "Insert into `Listino prezzi` ( `codice art`,  `prezzo ``netto```, `punto vendita`) "
              "Values (?, ?, 'X')");
    // The read restricts on the default value as the Update and Delete do, but does not select its
    // column.
    EXPECT_EQ(buildRowRead(c, row).sql,
              "Select `codice art`, `prezzo ``netto``` from `Listino prezzi` where `codice art` = "
              "? AND `punto vendita` = 'X'");
}

TEST(RowStatements, DefaultValuesGoIntoNewRowsAndRestrictTheOthers) {
    RowStatementContext c = composite(LiteralStyle::brackets(), "[T]");
    // G has an empty value and so drops out everywhere: neither the Delete condition nor the
    // Insert list names it. F appears in both.
    c.defaults = {{"F", "'X'"}, {"G", ""}};
    const QVariantList row{7, 2005, QString("n")};
    EXPECT_EQ(buildRowStatement(c, "D", row).text,
              "Delete from [T] where [CODICE] = 7 and [Year] = 2005 AND [F] = 'X'");
    EXPECT_EQ(buildRowStatement(c, "A", row).text,
              "Insert into [T] ( [CODICE],  [Year],  [Name], [F]) Values (7, 2005, 'n', 'X')");
    // The last argument puts brackets on table and column names. Names and values are paired by
    // position, and two blanks precede each AND between pairs.
    EXPECT_EQ(GiveMeCriteriaForDefaultValues({"a", "b"}, {"1", "'x'"}, "t", true),
              "[t].[a] = 1  AND [t].[b] = 'x'");
    EXPECT_EQ(GiveMeCriteriaForDefaultValues({"f"}, {"'x'"}, "a", false), "a.f = 'x'");
}

TEST(RowStatements, ATableWithoutKeyGetsNoStatement) {
    RowStatementContext c = composite(LiteralStyle::brackets(), "[T]");
    // Clearing every key flag leaves nothing to build a where clause from; an Update without one
    // would reach the whole table.
    for (auto& column : c.columns) {
        column.isKey = false;
    }
    // A try block is used because the description is compared too, and the table name must appear
    // in it. FAIL covers the case where nothing is thrown, which would otherwise pass unnoticed.
    try {
        buildRowStatement(c, "U", {1, 2, QString()});
        FAIL() << "no error";
    } catch (const CorvaneError& e) {
        EXPECT_EQ(e.description, "I don't have primary key into table [T]");
    }
}

TEST(WebSettlement, OnlyTheAppliedRowsAreSettledWithTheirOwnCode) {
    const QList<WriteBackColumn> columns = {{"Giorno", "Giorno", adDate, true},
                                            {"Codice", "Codice", adVarWChar, true},
                                            {"Nome", "Nome", adVarWChar, false}};
    // Values stand in column order. The third one belongs to Nome, which is no key, so 1 and 2
    // must not show up in the conditions.
    const QList<WebRow> rows = {{"U", {QString("2005-03-07 09:05:00"), QString("O'B\\"), 1}},
                                {"U", {QString("2006-01-01 00:00:00"), QString("K2"), 2}}};
    EXPECT_EQ(webSettlementStatements("Articoli", {"V", "U"}, "U", columns, rows),
              QStringList{"update `Articoli` set SyncStatus = 'S' where SyncStatus IN ('V', 'U') "
                          "AND ((`Giorno` = '2005-03-07 09:05:00' AND `Codice` = 'O\\'B\\\\') OR "
                          "(`Giorno` = '2006-01-01 00:00:00' AND `Codice` = 'K2'))"});
    // With 1 as last argument each row gets its own statement, so two rows give two. The third
    // argument chooses delete over update; the code U held in the rows does not.
    EXPECT_EQ(webSettlementStatements("Articoli", {"E"}, "D", columns, rows, 1).size(), 2);
    EXPECT_TRUE(webSettlementStatements("Articoli", {"E"}, "D", columns, rows, 1)[0].startsWith(
        "delete from `Articoli` where SyncStatus IN ('E') AND ("));
}

// The name ends at a blank or a semicolon unless brackets enclose it, a line break may precede
// FROM, and a query without FROM gives an empty string.
TEST(QueryTable, TheTableAfterTheFirstFrom) {
    const QList<std::pair<QString, QString>> cases = {
        {"SELECT * FROM Articoli", "Articoli"},
        {"select a, b from [Le Righe] where x = 1", "Le Righe"},
        {"SELECT *\r\nFROM Clienti;", "Clienti"},
        {"SELECT 1", ""}};
    for (const auto& [query, table] : cases) {
        EXPECT_EQ(GetTableFromQuery(query), table) << query.toStdString();
    }
    // The second argument keeps the brackets, so the result can go straight back into a statement.
    EXPECT_EQ(GetTableFromQuery("select a from [Le Righe]", true), "[Le Righe]");
}

}  // namespace

namespace {

struct LeftAloneCase {
    const char* name;
    QVariant web;
    QVariant source;
    bool charColumn;
    bool key;
    bool leftAlone;
};

TEST(WebForm, AColumnIsLeftAloneOnlyWhenTheWebHoldsTheLossyFormOfTheSourcesValue) {
    const QList<LeftAloneCase> cases = {
        {"outside Windows-1252", QString("?? e ?"), QString("日本 e Ω"), false, false, true},
        {"trailing blanks of a CHAR column", QString("caffè"), QString("caffè  "), true, false,
         true},
        {"both at once", QString("?"), QString("Ω "), true, false, true},
        {"only blanks in a CHAR column", QString(""), QString("   "), true, false, true},
        {"trailing blanks outside CHAR travel intact", QString("caffè"), QString("caffè  "), false,
         false, false},
        {"the web changed the value", QString("nuovo"), QString("日本"), false, false, false},
        {"the web wrote question marks of its own", QString("?? più"), QString("日本"), false,
         false, false},
        {"a value that travels intact is the source's own", QString("€ Œ"), QString("€ Œ"), true,
         false, true},
        {"the web emptied it", QVariant(), QString("日本"), false, false, false},
        {"the source had none", QString("?"), QVariant(), false, false, false},
        {"a key column finds the row", QString("??"), QString("日本"), false, true, false},
    };
    for (const LeftAloneCase& c : cases) {
        // The column takes the key flag before the CHAR flag, the reverse of the case's members.
        // Both are bool, so swapping them would still compile.
        WriteBackColumn column{"c", "c", adVarWChar, c.key, c.charColumn};
        EXPECT_EQ(columnsTheWebLeftAlone({column}, {c.web}, {c.source}), QList<bool>{c.leftAlone})
            << c.name;
    }
    const WriteBackColumn number{"n", "n", adDouble, false, false};
    EXPECT_EQ(columnsTheWebLeftAlone({number}, {1.5}, {2.5}), QList<bool>{false});

    // The web keeps whole seconds of a date.
    const WriteBackColumn date{"d", "d", adDBTimeStamp, false, false};
    // A quarter of a second is below what the web keeps, so 10:42:00 still counts as the source's
    // value, but 10:42:01 is a change.
    const QDateTime withFraction = kMay5.addMSecs(250);
    EXPECT_EQ(columnsTheWebLeftAlone({date}, {QString("2005-05-05 10:42:00")}, {withFraction}),
              QList<bool>{true});
    EXPECT_EQ(columnsTheWebLeftAlone({date}, {QString("2005-05-05 10:42:01")}, {withFraction}),
              QList<bool>{false});
    EXPECT_EQ(columnsTheWebLeftAlone({date}, {QString("2005-05-05 10:42:00")}, {kMay5}),
              QList<bool>{true});
}

// The time zone of the process for as long as the object lives.
class TimeZoneScope {
  public:
    // Both members read the environment before the body overwrites TZ. had_ is needed because
    // qgetenv returns an empty array for an unset variable as well as for an empty one. tzset
    // makes the C library take up the new zone.
    explicit TimeZoneScope(const char* zone)
        : had_(qEnvironmentVariableIsSet("TZ")), was_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // Puts TZ back as it was, removing it if it was not set, since an empty TZ is not the same as
    // none. tzset must follow here too, or later tests would keep the zone.
    ~TimeZoneScope() {
        if (had_) {
            qputenv("TZ", was_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the zone a second time, possibly while another scope is in force.
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

  private:
    bool had_;
    QByteArray was_;
};

// Date-times carry no zone: one in the hour the clock skips in spring, or twice in autumn,
// is written as it reads, whatever the machine's time zone.
TEST(ValueLiterals, DatesInTheClockChangesAreWrittenAsTheyRead) {
    // In this zone 02:20 on 31 March 2024 does not exist and 02:30 on 27 October comes twice. The
    // object needs a name to live until the end of the test, and must precede the QDateTime built
    // in the loop.
    const TimeZoneScope rome("Europe/Rome");
    const RowStatementContext c{"[T]",
                                {{"k", "k", adVarWChar, true}, {"d", "d", adDate, false}},
                                LiteralStyle::brackets(),
                                {},
                                {}};
    for (const QVariant& when : {QVariant(QString("2024-03-31 02:20:00")),
                                 QVariant(QDateTime(QDate(2024, 3, 31), QTime(2, 20))),
                                 QVariant(QString("2024-10-27 02:30:00"))}) {
        // The text expected for the QDateTime is written out, because formatting the object here
        // could move the skipped hour and hide the very shift being tested.
        const QString text = when.typeId() == QMetaType::QString
                                 ? when.toString()
                                 : QStringLiteral("2024-03-31 02:20:00");
        EXPECT_EQ(buildRowStatement(c, "U", {QString("a"), when}).text,
                  "Update [T] Set [d] = '" + text + "'  where [k] = 'a'");
        EXPECT_EQ(webKeyLiteral(when, adDate), "'" + text + "'");
    }
}

// What each kind of source value becomes on the web: the web's value is left alone when it
// is only that, and written when the web application changed it.
struct WebFormCase {
    const char* name;
    DataType type;
    QVariant web;
    QVariant source;
    bool leftAlone;
};

TEST(WebForm, AValueIsLeftAloneWhenTheWebHoldsWhatTheSourcesValueBecameThere) {
    // Each source value is reduced to what the web can hold before comparing. A time alone lands
    // on 1899-12-30, and 24:00:00 becomes null. Doubles near 123456789012345678 lie 16 apart, so
    // it becomes 123456789012345680. A single matches either rounded to six digits, 99999.99
    // giving 100000, or at its own precision, 1234567.89 giving 1234567.875; a double gets no such
    // allowance. Any true value becomes -1, be it 2 or a character with code 1.
    const QList<WebFormCase> cases = {
        {"a date without time", adDate, QString("1800-01-01 00:00:00"), QString("1800-01-01"),
         true},
        {"a date the web changed", adDate, QString("1800-01-02 00:00:00"), QString("1800-01-01"),
         false},
        {"a time of day", adDate, QString("1899-12-30 13:45:00"), QString("13:45:00"), true},
        {"a driver's date", adDate, QString("2020-01-01 00:00:00"), QDate(2020, 1, 1), true},
        {"a driver's time", adDate, QString("1899-12-30 13:45:00"), QTime(13, 45), true},
        {"milliseconds the web cut", adDate, QString("2024-02-29 13:45:59"),
         QString("2024-02-29 13:45:59.123"), true},
        {"a date-time in the spring clock change", adDate, QString("2024-03-31 02:20:00"),
         QDateTime(QDate(2024, 3, 31), QTime(2, 20)), true},
        {"a time the web cannot hold", adDate, QVariant(), QString("24:00:00"), true},
        {"a whole number beyond a double", adDouble, 123456789012345680.0,
         qlonglong(123456789012345678), true},
        {"the largest bigint", adDouble, 9223372036854775807.0, qlonglong(9223372036854775807LL),
         true},
        {"a decimal with more digits than a double", adDouble, 12345678901234567890.0,
         QString("12345678901234567890.1234567890"), true},
        {"a number the web changed", adDouble, 1234567.0, 1234567.89, false},
        {"a single printed with six digits", adSingle, 100000.0, 99999.99, true},
        {"a single with all its digits", adSingle, 1234567.875, 1234567.89, true},
        {"a single the web changed", adSingle, 100001.0, 99999.99, false},
        {"a double is no single", adDouble, 100000.0, 99999.99, false},
        {"a bit read as text", adBoolean, -1, QString(QChar(1)), true},
        {"a Boolean 2", adBoolean, -1, 2, true},
        {"a Boolean the web changed", adBoolean, 0, -1, false},
    };
    for (const WebFormCase& c : cases) {
        // Neither key nor CHAR, so the type alone decides the outcome.
        const WriteBackColumn column{"c", "c", c.type, false, false};
        EXPECT_EQ(columnsTheWebLeftAlone({column}, {c.web}, {c.source}), QList<bool>{c.leftAlone})
            << c.name;
    }
}

// The key is never set: the source keeps its own spelling of it.
TEST(WebForm, AChangeSetsOnlyTheColumnsTheWebChangedAndNeverTheKey) {
    RowStatementContext context;
    context.table = "[T]";
    context.style = LiteralStyle::brackets();
    context.columns = {{"id", "id", adVarWChar, true, true},
                       {"a", "a", adVarWChar, false, true},
                       {"b", "b", adInteger, false, false}};
    // True marks a column left alone. Column a is dropped from Set because the web holds only a
    // question mark for it, and writing that would destroy the source's text.
    const RowStatement s =
        buildRowStatement(context, "U", {QString("k"), QString("?"), 5}, {true, true, false});
    EXPECT_EQ(s.text, "Update [T] Set [b] = 5  where [id] = 'k'");
    EXPECT_EQ(s.sql, "Update [T] Set [b] = ?  where [id] = ?");
    EXPECT_EQ(s.values, (QVariantList{5, QString("k")}));
    // Types run parallel to values, one for each question mark: first the column set, then the
    // key.
    EXPECT_EQ(s.types, (QList<DataType>{adInteger, adVarWChar}));
    // The read takes no flags: it selects every column, including those an Update would leave out.
    EXPECT_EQ(buildRowRead(context, {QString("k"), QString("?"), 5}).text,
              "Select [id], [a], [b] from [T] where [id] = 'k'");
}

}  // namespace
