/*
 * Covers CheckRemoteTable and SaveContactsSyncSeries, which both work by sending SQL to the site.
 * The first learns whether a name is free by trying to create a table; the second stores the key
 * columns of a contacts series in a web table. A local server records the requests and a
 * WebSession supplies the operator's answers, so the tests compare decoded statements, questions,
 * messages and log text. For an unreachable site the session is given an address on which nothing
 * listens.
 */
#include <gtest/gtest.h>

#include "corvane/web/web_table_helpers.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

// The statement a remote SQL request carries.
QByteArray statementOf(const ReceivedRequest& request) {
    // The statement is the first field of the body, in base64 and then percent-encoded, so the
    // decoding runs the other way round. The first '=' ends the field's name.
    const QByteArray field = request.body.split('&').first();
    return QByteArray::fromBase64(
        QByteArray::fromPercentEncoding(field.mid(field.indexOf('=') + 1)));
}

TEST(CheckRemoteTable, FreeNameIsProbedAndTheProbeDropped) {
    LocalHttpServer server;
    WebSession session(server.address());
    EXPECT_TRUE(CheckRemoteTable("ordini"));
    // One request creates the probe and one drops it; a probe left behind would make the name look
    // taken at the next check.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(statementOf(server.requests().at(0)), "Create table `ordini` (FieldSimplu char(1)) ");
    EXPECT_EQ(statementOf(server.requests().at(1)), "DROP TABLE IF EXISTS `ordini`");
    EXPECT_TRUE(session.webUi.questions.isEmpty());
}

TEST(CheckRemoteTable, ExistingTableIsGivenUpOnlyWithTheOperatorsYes) {
    for (const bool yes : {false, true}) {
        LocalHttpServer server([](const ReceivedRequest&) {
            return ScriptedAnswer::envelope("4", "Table 'ordini' already exists");
        });
        WebSession session(server.address());
        session.webUi.answers = {yes};
        EXPECT_EQ(CheckRemoteTable("ordini"), yes);
        // The one request is the failed creation. A yes changes the result of the call, not what
        // is sent to the site.
        EXPECT_EQ(server.requests().size(), 1) << "nothing is dropped";
        EXPECT_EQ(session.webUi.questions,
                  QStringList{"La tabella 'ordini' esiste già sul WEB. Se volete continuare questa "
                              "tabella sarà cancellata. Continua?"});
        // Yes drops the web table: No holds the focus.
        EXPECT_EQ(session.webUi.noByDefault, session.webUi.questions);
        EXPECT_EQ(session.webUi.questionTitles, QStringList{"Corvane"});
    }
}

TEST(CheckRemoteTable, UnreachableSiteIsReportedNotTakenForAnExistingTable) {
    WebSession session(LocalHttpServer::unusedAddress());
    // Answers the question about trying again. The call returns false here just as it does for an
    // existing table the operator keeps, so the questions are compared to tell the two apart.
    session.webUi.answers = {false};
    EXPECT_FALSE(CheckRemoteTable("ordini"));
    EXPECT_EQ(session.webUi.questions,
              QStringList{"La richiesta del HTTP viene a mancare. Riprova ?"})
        << "only the retry question is asked";
    EXPECT_EQ(session.shellUi.messages, QStringList{"Errore riquesta HTTP: Connection refused"});
}

// Builds a table whose single index has the given name, since SaveContactsSyncSeries looks its key
// up by index name.
platform::jet::Table tableWithKey(const QString& indexName, const QStringList& columns) {
    platform::jet::Table table;
    table.name = "contatti";
    platform::jet::Index index;
    index.name = indexName;
    index.columns = columns;
    table.indexes.append(index);
    return table;
}

TEST(ContactsSeries, RowNamesTheKeyColumnsOnWebDatabaseZero) {
    struct Case {
        QString serie;
        QStringList key;
        QString type;
        QByteArray statement;
    };
    // The key columns are joined with a backquote, so c_serie and c_code become c_serie`c_code,
    // and single quotes are doubled, so O'K is sent as 'O''K'. The type is compared with its case:
    // "P" gives person, "p" gives company.
    const Case cases[] = {
        {"A01",
         {"c_serie", "c_code"},
         "P",
         "replace into zk_contacts_syncseries (cs_serie,cs_fields,cs_type) values "
         "('A01','c_serie`c_code','person')"},
        {"O'K",
         {"it's"},
         "p",
         "replace into zk_contacts_syncseries (cs_serie,cs_fields,cs_type) values "
         "('O''K','it''s','company')"},
    };
    for (const Case& c : cases) {
        LocalHttpServer server;
        WebSession session(server.address());
        // Starts away from 0 so that the switch to database 0 shows, both in the request and in
        // the global, which stays at 0 afterwards.
        glngWebDatabase = 3;
        EXPECT_TRUE(SaveContactsSyncSeries(c.serie, tableWithKey("PRIMARIA", c.key), c.type));
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(statementOf(server.requests().first()), c.statement);
        EXPECT_TRUE(server.requests().first().body.endsWith("&DB=0"));
        EXPECT_EQ(glngWebDatabase, 0);
    }
}

TEST(ContactsSeries, KeyOfTheIdAloneNeedsNoRow) {
    LocalHttpServer server;
    WebSession session(server.address());
    // With c_id as the whole key there is nothing to store, and the call succeeds without
    // contacting the site.
    EXPECT_TRUE(SaveContactsSyncSeries("A01", tableWithKey("PRIMARIA", {"c_id"}), "C"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ContactsSeries, FailuresAreReportedAndAnswerFalse) {
    {
        LocalHttpServer server;
        WebSession session(server.address());
        // Without an index called PRIMARIA no key is known, so the call fails before sending
        // anything, and both the message and the log name the missing index.
        EXPECT_FALSE(SaveContactsSyncSeries("A01", tableWithKey("OTHER", {"c_code"}), "C"));
        EXPECT_TRUE(server.requests().isEmpty());
        ASSERT_EQ(session.shellUi.messages.size(), 1);
        EXPECT_TRUE(session.shellUi.messages.first().contains("PRIMARIA"));
        EXPECT_TRUE(session.shellUi.log.contains("PRIMARIA"));
    }
    {
        LocalHttpServer server(
            [](const ReceivedRequest&) { return ScriptedAnswer::envelope("4", "denied"); });
        WebSession session(server.address());
        EXPECT_FALSE(SaveContactsSyncSeries("A01", tableWithKey("PRIMARIA", {"c_code"}), "C"));
        EXPECT_TRUE(session.shellUi.log.contains("Errore Database Web : denied"));
    }
    {
        WebSession session(LocalHttpServer::unusedAddress());
        // The first pause between attempts clears the running flag, as a shutdown would, so the
        // loop ends without asking the operator.
        session.onWait = [](int) { gblnAppRunning = false; };
        EXPECT_FALSE(SaveContactsSyncSeries("A01", tableWithKey("PRIMARIA", {"c_code"}), "C"))
            << "a request ended by the shutdown stored nothing";
    }
}

}  // namespace
