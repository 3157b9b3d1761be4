// The contact series a web-product sync may serve: the site's list of one kind, the series
// another sync already serves, and the key a series brings.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/zkeditor/contact_series.h"
#include "corvane/zkeditor/zk_column_map.h"
#include "tests/support/template_databases.h"

namespace {

TEST(ParseContactSeries, ListsTheSeriesOfTheWizardsKindInOrder) {
    // The body mixes both kinds and puts B2 before A1, so a parser that sorted by code would fail
    // the checks below. The text inside each serie element is its list of key columns, separated
    // by backticks, and it may be empty, as for A1.
    const QByteArray body =
        "<response><serie code='B2' type='company'>codice`piva</serie>"
        "<serie code='P1' type='person'>id</serie>"
        "<serie code='A1' type='company'></serie>"
        "<serie code='X' type='Person'>q</serie></response>";
    QString error;
    const auto companies = ParseContactSeries(body, false, &error);
    ASSERT_TRUE(companies) << error.toStdString();
    ASSERT_EQ(companies->size(), 2);
    EXPECT_EQ(companies->at(0).code, "B2");
    EXPECT_EQ(companies->at(0).keyColumns, "codice`piva");
    EXPECT_EQ(companies->at(1).code, "A1");
    const auto persons = ParseContactSeries(body, true, &error);
    ASSERT_TRUE(persons);
    ASSERT_EQ(persons->size(), 1);  // "Person" is of neither kind
    EXPECT_EQ(persons->at(0).code, "P1");
    // A well-formed answer with no series of the wanted kind gives an empty list, not a refusal:
    // the optional holds a value, so callers can tell "none" from "unreadable".
    const auto none =
        ParseContactSeries("<response><serie code='A' type='company'/></response>", true, &error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST(ParseContactSeries, RefusesAnswersThatAreNoSeriesList) {
    // A missing type is refused here, while the unknown type "Person" in the test above is only
    // passed over. Codes that differ only in case, A and a, count as duplicates and refuse the
    // whole list.
    const char* bodies[] = {
        "<html>error</html>",
        "not xml",
        "<response><number>3</number><description>Login refused</description></response>",
        "<response><serie type='company'>a</serie></response>",
        "<response><serie code='A'>a</serie></response>",
        "<response><serie code='A' type='company'/><serie code='a' type='company'/></response>",
    };
    for (const char* body : bodies) {
        QString error;
        EXPECT_FALSE(ParseContactSeries(body, false, &error)) << body;
        EXPECT_FALSE(error.isEmpty()) << body;
    }
    QString error;
    ParseContactSeries(
        "<response><number>3</number><description>Login refused</description></response>", false,
        &error);
    // When the site answers with its own error, the description element becomes the error text
    // word for word.
    EXPECT_EQ(error, "Login refused");
}

class SeriesTakenTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override { openConfigurationDatabases(); }
    void TearDown() override {
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }
};

TEST_F(SeriesTakenTest, ASeriesServesOneSyncOfEachKind) {
    // The doubled quote stores the code S'1, so the lookups below also prove that a quote in a
    // code does not break the query.
    ASSERT_TRUE(gcnnLocale->Execute(
        "INSERT INTO PRG_Specifiche (ID_Oggetto, IsZIDuru, ContactSerie, TipoSerie) VALUES "
        "('aziende', 1, 'S''1', 'C'), ('vecchia', 0, 'S2', 'C')"))
        << gcnnLocale->LastError().toStdString();
    struct Case {
        const char* code;
        const char* kind;
        const char* sync;
        bool taken;
    };
    const Case cases[] = {
        {"S'1", "C", "nuova", true},     // served by another companies sync
        {"S'1", "P", "persone", false},  // a persons sync may use the same code
        {"S'1", "C", "aziende", false},  // the sync being edited keeps its own series
        {"S2", "C", "nuova", false},     // only web-product syncs count
        {"S3", "C", "nuova", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSeriesTaken(c.code, c.kind, c.sync), c.taken) << c.code << c.kind << c.sync;
    }
}

TEST(SeriesKeyFlags, TheSeriesKeyOrTheWebTablesOwn) {
    const QList<WebColumnInfo> web = {
        {"id", "long", 0, true}, {"Codice", "text", 10, false}, {"piva", "text", 16, false}};
    // Names match without regard to case and "nowhere" is ignored. A series key replaces the
    // table's own key, so id loses its flag; a blank one, even of spaces, leaves id as the key.
    EXPECT_EQ(SeriesKeyFlags("codice`PIVA`nowhere", web), (QList<bool>{false, true, true}));
    EXPECT_EQ(SeriesKeyFlags("", web), (QList<bool>{true, false, false}));
    EXPECT_EQ(SeriesKeyFlags("  ", web), (QList<bool>{true, false, false}));
}

}  // namespace
