/*
 * Checks how the site's list of databases is read into the global WebDatabaseList and how its rows
 * are then found by name or by number. A local server scripts the site's answer, a WebSession is
 * built on its address, and ReadDatabases makes the request and fills the list. The lookups need
 * no server and run on a list set by hand. Because the list and the selected number are globals,
 * the tests set what they rely on first.
 */
#include <gtest/gtest.h>

#include "corvane/shared/errors.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

QByteArray menus(const QByteArray& children) {
    return "<response>" + children + "</response>";
}

TEST(WebDatabases, ListKeepsTheAnswersOrderAndTheLastModelNamed) {
    LocalHttpServer server([](const ReceivedRequest&) {
        // The second child calls its attributes z and a but must give the same kind of row, so
        // they are taken by position. The third attribute works alike: "Ebusiness" is replaced by
        // the empty model of the last child, while Archivio, which has none, changes nothing.
        return ScriptedAnswer::xml(
            menus("\n  <db name=\"Sede\" code=\"zk2\"/>\n"
                  "  <db z=\"Negozio\" a=\"zk3\" m=\"Ebusiness\"/>\n"
                  "  <db name=\"Archivio\" code=\"zk5\"/>\n"
                  "  <db name=\"Test\" code=\"zk6\" model=\"\"/>\n"));
    });
    WebSession session(server.address(), "acc", "pw");
    // The request is expected to carry DB=1 although 5 is selected, and 5 must still be selected
    // afterwards.
    glngWebDatabase = 5;
    gstrEBusinessXml = "before";
    ASSERT_TRUE(ReadDatabases(&session.webUi.menu));
    EXPECT_EQ(server.requests().first().target, "/sync/getmenus.php");
    EXPECT_EQ(server.requests().first().body, "ACCOUNT=acc&PASSWD=pw&DB=1");
    EXPECT_EQ(glngWebDatabase, 5);
    // Four children give five rows: an empty one closes the list.
    const QVector<QStringList> expected = {
        {"Sede", "zk2"}, {"Negozio", "zk3"}, {"Archivio", "zk5"}, {"Test", "zk6"}, {"", ""}};
    EXPECT_EQ(WebDatabaseList, expected);
    EXPECT_EQ(gstrEBusinessXml, "") << "the last child with a third attribute decides";
    EXPECT_TRUE(session.webUi.menu.isVisible("KCustom"));
}

TEST(WebDatabases, NamesAndNumbersMapBothWays) {
    WebDatabaseList = {
        {"Sede", "zk2"}, {"Negozio", "zk3"}, {"Archivio", "zk5"}, {"Strano", "ZK4"}, {"", ""}};
    // The code's number is shifted for the first two databases: zk2 gives 0 and zk3 gives 1, but
    // zk5 stays 5. Blanks around the name and its case do not matter.
    EXPECT_EQ(GetWebDatabaseNumber("  negozio "), 1);
    EXPECT_EQ(GetWebDatabaseNumber("SEDE"), 0);
    EXPECT_EQ(GetWebDatabaseNumber("Archivio"), 5);
    EXPECT_EQ(GetWebDatabaseNumber("Strano"), 0) << "only lower-case zk is removed";
    // An unknown name also gives 0, the number of Sede, so 0 alone does not prove a match.
    EXPECT_EQ(GetWebDatabaseNumber("altro"), 0);
    EXPECT_EQ(GetWebDatabaseName(1), "Negozio");
    EXPECT_EQ(GetWebDatabaseName(0), "Sede");
    // Both 0 and 2 lead back to the zk2 row.
    EXPECT_EQ(GetWebDatabaseName(2), "Sede");
    EXPECT_EQ(GetWebDatabaseName(5), "Archivio");
    EXPECT_EQ(GetWebDatabaseName(9), "");
    WebDatabaseList.clear();
    EXPECT_EQ(GetWebDatabaseNumber("Sede"), 0) << "before the first read";
    EXPECT_EQ(GetWebDatabaseName(0), "");
}

TEST(WebDatabases, EmptyResponseGivesOneEmptyRow) {
    LocalHttpServer server(
        [](const ReceivedRequest&) { return ScriptedAnswer::xml("<response/>"); });
    WebSession session(server.address());
    ASSERT_TRUE(ReadDatabases(nullptr));
    EXPECT_EQ(WebDatabaseList, (QVector<QStringList>{{"", ""}}));
}

TEST(WebDatabases, FailuresAreLoggedAndRaised) {
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        QString text;
    };
    const Case cases[] = {
        {"http error",
         {503, "Service Unavailable", {}, false},
         "Errore HTTP : Service Unavailable"},
        {"no response", ScriptedAnswer::xml("<menus/>"), "Errore HTTP"},
        {"comment child", ScriptedAnswer::xml(menus("<db a=\"x\" b=\"zk2\"/><!-- c -->")),
         "Errore HTTP"},
        {"refused login", ScriptedAnswer::envelope("1", "Login failed"),
         "Errore Database Web :Login failed"},
        {"stopped site", ScriptedAnswer::dropped(), "Errore HTTP: Connection refused"},
    };
    for (const Case& c : cases) {
        LocalHttpServer server([&](const ReceivedRequest&) { return c.answer; });
        // A refused connection needs an address where nobody listens, so this case leaves the
        // scripted server unused.
        WebSession session(c.answer.drop ? LocalHttpServer::unusedAddress() : server.address());
        gblnSilentMode = c.answer.drop;
        try {
            ReadDatabases(nullptr);
            ADD_FAILURE() << c.what;
        } catch (const CorvaneError& error) {
            EXPECT_EQ(error.source, "ReadDatabases:") << c.what;
            EXPECT_EQ(error.description, "ReadDatabases:\r\n" + c.text) << c.what;
        }
        EXPECT_TRUE(session.shellUi.log.contains(c.text)) << c.what;
    }
}

}  // namespace
