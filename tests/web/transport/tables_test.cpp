/*
 * Checks the requests that Remote_Publish and Remote_GetData build, and the error texts they
 * leave, against a local server that records what it receives. The site's version is asked at
 * /version, and the script request that follows carries its options in the query, with account,
 * password, database and table in the body. Those options come from the arguments, from the
 * SyncWebRequest and from globals such as gblnSilentMode, gstrRunExchangeFile and gstrSyncColumns.
 * WebSession resets some of these globals when it is constructed, so a test sets its own values
 * after creating the session.
 */
#include <gtest/gtest.h>

#include "corvane/web/remote_tables.h"
#include "corvane/web/web_globals.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

// A site of the given version that answers every script with success.
LocalHttpServer::Handler siteOfVersion(const QByteArray& version) {
    // The version is captured by value because the handler is used after this function has
    // returned.
    return [version](const ReceivedRequest& request) {
        if (request.path() == "/version") {
            return ScriptedAnswer::xml(version);
        }
        return ScriptedAnswer::envelope("0", "");
    };
}

// The version is asked before the script is called, so the script's request is the last one. The
// list must not be empty, so call this only once a request is known to have arrived.
const ReceivedRequest& lastScriptRequest(const LocalHttpServer& server) {
    return server.requests().last();
}

class TableRequests : public ::testing::Test {
  protected:
    // The expected queries show these in changed form: the folder is sent in lower case, as in
    // sync3/tmpdb.txt, and the table name without its square brackets.
    void SetUp() override {
        SYNC_FOLDER = "Sync3";
        TMP_DB_FILE = "tmpdb.txt";
        TMP_TABLE_NAME = "[__tmp_tmp_tmp__3]";
    }
};

TEST_F(TableRequests, PlainPublishNamesTheTableAndAsksForVersionFiveForms) {
    LocalHttpServer server(siteOfVersion("5.0"));
    WebSession session(server.address(), "acc", "pw");
    glngWebDatabase = 4;
    // Starts with old text so that the empty check below proves a success clears it.
    QString err = "old";
    ASSERT_TRUE(Remote_Publish(SyncWebRequest{}, "clienti", err, "", false));
    EXPECT_TRUE(err.isEmpty());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().first().target, "/version");
    EXPECT_EQ(lastScriptRequest(server).target, "/sync/publish.php");
    // The table name travels between backquotes, encoded as %60. The closing pervers5=1 is there
    // because the site said 5.0; the 4.0 site in the next test does not get it.
    EXPECT_EQ(lastScriptRequest(server).body,
              "ACCOUNT=acc&PASSWD=pw&DB=4&table=%60clienti%60&pervers5=1");
    EXPECT_EQ(glngWebDatabase, 4);
    // A success leaves the sending text in place; the failing calls in this file end with
    // "Programma Pronto" instead.
    EXPECT_EQ(session.shellUi.statusTexts.last(), "Invia richiesta HTTP");
}

TEST_F(TableRequests, PublishQueryDependsOnTheSyncKindAndTheRun) {
    SyncWebRequest person;
    person.ID_Specifica = "zk_contacts";
    person.ContactsSerie = "P01";
    person.TipoSerie = "P";
    person.LinkFieldsParent = "cod_az";
    person.ParentContactsSerie = "A01";
    // Differs from person only in its type, so the parent fields are still filled in. The company
    // case thus shows that c_compserie and c_key are sent for a person series alone.
    SyncWebRequest company = person;
    company.TipoSerie = "C";
    struct Case {
        const char* what;
        SyncWebRequest spec;
        QString columns;
        bool isZK;
        bool silent;
        QByteArray target;
        QString runExchange;  // the running sync's exchange file, when a run is on
        QString named = {};   // the exchange file the publish is given, when one is
    };
    // How a query grows: a column list adds sColumns, though a blank one such as " " adds nothing;
    // isZK adds zksync=1; a series adds c_serie and c_type. An unattended publish adds
    // second_param, the exchange file, and my_tmp, while an interactive one adds second_param only
    // when a run is on. The file given to the call wins over the run's own, so the last case sends
    // tmpdb3_00ff_2.txt and not tmpdb3_00ff.txt.
    const Case cases[] = {
        {"interactive plain", {}, "", false, false, "/sync/publish.php", {}},
        {"unattended plain",
         {},
         " ",
         false,
         true,
         "/sync/publish.php?second_param=sync3%2Ftmpdb.txt&my_tmp=__tmp_tmp_tmp__3",
         {}},
        {"e-commerce",
         {},
         "SyncStatus,code,name",
         false,
         false,
         "/sync/publish.php?sColumns=SyncStatus%2Ccode%2Cname",
         {}},
        {"web product",
         {},
         "SyncStatus,c_id",
         true,
         false,
         "/sync/publish.php?sColumns=SyncStatus%2Cc_id&zksync=1",
         {}},
        {"company series",
         company,
         "a",
         true,
         false,
         "/sync/publish.php?sColumns=a&zksync=1&c_serie=P01&c_type=company",
         {}},
        {"person series",
         person,
         "a",
         true,
         true,
         "/sync/"
         "publish.php?sColumns=a&zksync=1&c_serie=P01&c_type=person&c_compserie=A01&c_key=cod_az"
         "&second_param=sync3%2Ftmpdb.txt&my_tmp=__tmp_tmp_tmp__3",
         {}},
        {"interactive run",
         {},
         "",
         false,
         false,
         "/sync/publish.php?second_param=tmpdb0_00ff.txt",
         "tmpdb0_00ff.txt"},
        {"unattended run",
         {},
         "",
         false,
         true,
         "/sync/publish.php?second_param=sync3%2Ftmpdb3_00ff.txt&my_tmp=__tmp_tmp_tmp__3",
         "sync3/tmpdb3_00ff.txt"},
        {"unattended run, its second exchange file",
         {},
         "",
         false,
         true,
         "/sync/publish.php?second_param=sync3%2Ftmpdb3_00ff_2.txt&my_tmp=__tmp_tmp_tmp__3",
         "sync3/tmpdb3_00ff.txt",
         "sync3/tmpdb3_00ff_2.txt"},
    };
    for (const Case& c : cases) {
        LocalHttpServer server(siteOfVersion("4.0"));
        WebSession session(server.address());
        gblnSilentMode = c.silent;
        // Set for each case, since an empty name means no run is on, and cleared after the loop so
        // later tests start without one.
        gstrRunExchangeFile = c.runExchange;
        QString err;
        ASSERT_TRUE(Remote_Publish(c.spec, "t", err, c.columns, c.isZK, c.named)) << c.what;
        // Compared as std::string so that a mismatch prints as readable text.
        EXPECT_EQ(QString::fromLatin1(lastScriptRequest(server).target).toStdString(),
                  QString::fromLatin1(c.target).toStdString())
            << c.what;
        EXPECT_FALSE(lastScriptRequest(server).body.contains("pervers5")) << c.what;
    }
    gstrRunExchangeFile.clear();
}

TEST_F(TableRequests, ContactsSyncOfNoKnownSeriesTypeFailsWithoutRetrying) {
    LocalHttpServer server(siteOfVersion("5.0"));
    WebSession session(server.address());
    SyncWebRequest spec;
    // The contacts sync is marked through AliasSync here, while the cases above use ID_Specifica.
    spec.AliasSync = "zk_contacts";
    // Neither a person nor a company. Publish refuses it, whereas a fetch sends the same type as a
    // person, as a later test shows.
    spec.TipoSerie = "X";
    QString err;
    EXPECT_FALSE(Remote_Publish(spec, "zk_contacts", err, "a", true));
    EXPECT_EQ(err, "Errore HTTP");
    // No recorded wait means no second attempt: trying again could not change the series type.
    EXPECT_TRUE(session.waits.isEmpty());
    EXPECT_EQ(session.shellUi.statusTexts.last(), "Programma Pronto");
}

TEST_F(TableRequests, FetchSetsTheDatabaseAndSendsTheDateFormatAsItStands) {
    LocalHttpServer server(siteOfVersion("4.9"));
    WebSession session(server.address(), "acc", "pw");
    SyncWebRequest spec;
    spec.DateFormat = "dd/mm/yyyy";
    QString err;
    ASSERT_TRUE(Remote_GetData(spec, "`web_clienti`", err, false, 3, 0));
    EXPECT_EQ(lastScriptRequest(server).target, "/sync/getdata.php");
    // The slashes of the date format go out unescaped, while the underscore in the table name is
    // encoded as %5F. There is no pervers5, since the site's version is 4.9.
    EXPECT_EQ(lastScriptRequest(server).body,
              "ACCOUNT=acc&PASSWD=pw&DB=3&table=%60web%5Fclienti%60&date_format=dd/mm/yyyy"
              "&othermarks=1");
    EXPECT_EQ(glngWebDatabase, 3);

    // Mixes square brackets, stray spaces and the quote marks named in the request; the cleaning
    // has to remove all three kinds.
    gstrSyncColumns = "[SyncStatus],[code], [name] ,\"price\"";
    spec.QuoteOpen = spec.QuoteClose = "\"";
    ASSERT_TRUE(Remote_GetData(spec, "`t`", err, true, 3, 0));
    EXPECT_EQ(lastScriptRequest(server).target,
              "/sync/getdata.php?sColumns=SyncStatus%2Ccode%2Cname%2Cprice");
    // With the fourth argument true the request goes to database 0, although 3 is passed, and the
    // global follows; the call above passed false and kept 3.
    EXPECT_TRUE(lastScriptRequest(server).body.contains("&DB=0&"));
    EXPECT_EQ(glngWebDatabase, 0);
    EXPECT_EQ(gstrSyncColumns, "SyncStatus,code,name,price") << "cleaned in place";
}

TEST_F(TableRequests, FetchQueryOfWebProductSyncs) {
    SyncWebRequest users;
    // The spaces and the capital letter belong to the case: the id is given untidily, and the
    // request must still carry sync_order=2, the value of GeneralFlag.
    users.ID_Specifica = " tbl_Users ";
    users.IsZIDuru = 1;
    users.GeneralFlag = 2;
    SyncWebRequest contacts;
    contacts.ID_Specifica = "zk_contacts";
    contacts.IsZIDuru = 1;
    contacts.ContactsSerie = "S1";
    // Not a known type, yet the expected query has c_type=person.
    contacts.TipoSerie = "X";
    struct Case {
        const char* what;
        SyncWebRequest spec;
        bool silent;
        QByteArray target;
        QString runExchange;  // the running sync's exchange file, when a run is on
    };
    // Unattended fetches send second_param as publish does, but without my_tmp.
    const Case cases[] = {
        {"users",
         users,
         true,
         "/sync/getdata.php?sColumns=a&second_param=sync3%2Ftmpdb.txt&sync_order=2",
         {}},
        {"contacts of another type",
         contacts,
         false,
         "/sync/getdata.php?sColumns=a&c_serie=S1&c_type=person",
         {}},
        {"unattended plain",
         SyncWebRequest{},
         true,
         "/sync/getdata.php?second_param=sync3%2Ftmpdb.txt",
         {}},
    };
    for (const Case& c : cases) {
        LocalHttpServer server(siteOfVersion("5"));
        WebSession session(server.address());
        gblnSilentMode = c.silent;
        // Set for each case, yet the plain one sends no sColumns: here the list goes out for the
        // web product syncs only.
        gstrSyncColumns = "a";
        QString err;
        ASSERT_TRUE(Remote_GetData(c.spec, "`t`", err, false, 1, c.spec.IsZIDuru)) << c.what;
        EXPECT_EQ(QString::fromLatin1(lastScriptRequest(server).target).toStdString(),
                  QString::fromLatin1(c.target).toStdString())
            << c.what;
        // A version without a minor part, just "5", still counts as version 5.
        EXPECT_TRUE(lastScriptRequest(server).body.endsWith("&pervers5=1")) << c.what;
    }
}

TEST_F(TableRequests, FailureTextsOfPublishAndFetch) {
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        QString publishErr;
        QString fetchErr;
    };
    // The same 404 reads "Errore HTTPNot Found" from a publish and "Errore HTTP:Not Found" from a
    // fetch, so each call has its own expected text. The last reply holds the number 0, the code a
    // success uses, and is still refused as invalid.
    const Case cases[] = {
        {"web error", ScriptedAnswer::envelope("5", "tabella inesistente"),
         "Errore Database Web :tabella inesistente", "Errore Database Web :tabella inesistente"},
        {"http error",
         {404, "Not Found", {}, false},
         "Errore HTTPNot Found",
         "Errore HTTP:Not Found"},
        {"invalid", ScriptedAnswer::xml("<response><number>0</number></response>"),
         "Risposta HTTP invalida:0", "Risposta HTTP invalida:0"},
    };
    for (const Case& c : cases) {
        LocalHttpServer server([&](const ReceivedRequest& request) {
            // The version is always answered, so the failure falls on the script request.
            return request.path() == "/version" ? ScriptedAnswer::xml("5") : c.answer;
        });
        WebSession session(server.address());
        QString err;
        EXPECT_FALSE(Remote_Publish(SyncWebRequest{}, "t", err, "", false)) << c.what;
        EXPECT_EQ(err, c.publishErr) << c.what;
        // The text from the failed publish is still in err, so the fetch has to replace it and not
        // add to it.
        EXPECT_FALSE(Remote_GetData(SyncWebRequest{}, "`t`", err, false, 1, 0)) << c.what;
        EXPECT_EQ(err, c.fetchErr) << c.what;
        EXPECT_EQ(session.shellUi.statusTexts.last(), "Programma Pronto") << c.what;
    }
}

TEST(SyncColumns, CleaningLeavesPlainNamesBetweenCommas) {
    // Square brackets are removed even when no quote marks are passed; other marks, such as the
    // backquotes below, are named by the caller. Spaces around a name go too, so "[name] " becomes
    // "name".
    QString columns = "[SyncStatus], [code], [name] , [price]";
    CleanSyncColumns(columns, "", "");
    EXPECT_EQ(columns, "SyncStatus,code,name,price");
    columns = "`a`,  `b`   ,`c`";
    CleanSyncColumns(columns, "`", "`");
    EXPECT_EQ(columns, "a,b,c");
}

}  // namespace
