/*
 * Runs the remote folder and file calls against a scripted server on the loopback address and
 * checks both sides of the exchange: the target and form body that went out, and the result or
 * raised error that came back. The server must start first, because the session is built from its
 * address. The calls also work through globals: the database number, which the tests expect to be
 * left at 1, and the flags for silent mode and a running application. Failed single-path calls
 * raise errors, while the deletion of many files reports failure in its return value.
 */
#include <gtest/gtest.h>

#include "corvane/shared/errors.h"
#include "corvane/web/remote_folders.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

// Three declared columns and two rows. The first name holds an escaped ampersand, so attribute
// values must be unescaped, and the second row has no last_modif, so a missing value must stay
// apart from a present one.
const QByteArray kListing =
    "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
    "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
    "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
    "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
    "<s:AttributeType name='fname' rs:number='1'><s:datatype dt:type='string'/></s:AttributeType>"
    "<s:AttributeType name='dtype' rs:number='2'><s:datatype dt:type='int'/></s:AttributeType>"
    "<s:AttributeType name='last_modif' rs:number='3'><s:datatype dt:type='int'/></s:AttributeType>"
    "</s:ElementType></s:Schema><rs:data>"
    "<z:row fname='a &amp; b.txt' dtype='0' last_modif='1700000000'/>"
    "<z:row fname='sub' dtype='1'/>"
    "</rs:data></xml>";

TEST(RemoteFolders, BodiesCarryTheLoginDatabaseOneAndThePath) {
    // Only the listing gets a rowset; the other pages get an envelope with number 0. The
    // description is 17 for mkdir alone, since Remote_MkDir takes the number it hands back from
    // there.
    LocalHttpServer server([](const ReceivedRequest& request) {
        if (request.path() == "/sync/ls.php") {
            return ScriptedAnswer::xml(kListing);
        }
        return ScriptedAnswer::envelope("0", request.path() == "/sync/mkdir.php" ? "17" : "");
    });
    WebSession session(server.address(), "acc", "pw");
    // Starts from a database other than 1, so that DB=1 in the bodies proves the calls set it
    // themselves.
    glngWebDatabase = 5;
    QString err;
    WebListing listing;
    qint64 number = 0;
    EXPECT_TRUE(Remote_Dir("a b/c&d", listing, err));
    EXPECT_TRUE(Remote_MkDir("x", err, number));
    EXPECT_TRUE(Remote_RmDir("x", err));
    EXPECT_TRUE(Remote_Unlink("x/f.txt", err));
    EXPECT_TRUE(Remote_UnlinkSyncFile("sync2/tmpdb2_ab.txt.gz", err));
    // A wrong count must end the test here, because the loop below indexes five entries.
    ASSERT_EQ(server.requests().size(), 5);
    // Bodies in the order of the calls. The slash, the dot and the underscore are escaped too, so
    // x/f.txt goes out as x%2Ff%2Etxt. Remote_UnlinkSyncFile shares the page of Remote_Unlink and
    // differs by the added IsSync=1.
    const QList<QByteArray> expected = {
        "ACCOUNT=acc&PASSWD=pw&DB=1&dir=a%20b%2Fc%26d", "ACCOUNT=acc&PASSWD=pw&DB=1&dir=x",
        "ACCOUNT=acc&PASSWD=pw&DB=1&dir=x", "ACCOUNT=acc&PASSWD=pw&DB=1&file=x%2Ff%2Etxt",
        "ACCOUNT=acc&PASSWD=pw&DB=1&file=sync2%2Ftmpdb2%5Fab%2Etxt%2Egz&IsSync=1"};
    const QList<QByteArray> paths = {"/sync/ls.php", "/sync/mkdir.php", "/sync/rmdir.php",
                                     "/sync/unlink.php", "/sync/unlink.php"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(server.requests().at(i).target, paths.at(i));
        EXPECT_EQ(server.requests().at(i).body, expected.at(i));
    }
    EXPECT_EQ(glngWebDatabase, 1);
    EXPECT_EQ(number, 17);
    ASSERT_EQ(listing.rowCount(), 2);
    EXPECT_EQ(listing.value(0, "fname"), "a & b.txt");
    // Column names are matched without regard to case: the listing declares this one in lower
    // case.
    EXPECT_EQ(listing.value(0, "LAST_MODIF"), "1700000000");
    EXPECT_EQ(listing.value(1, "dtype"), "1");
    EXPECT_FALSE(listing.value(1, "last_modif").has_value()) << "a missing attribute is Null";
}

// One bad answer to Remote_MkDir. The call leaves err as it stands in its output argument, and
// raises the same text behind a prefix that names the call.
struct FailureCase {
    const char* what;
    ScriptedAnswer answer;
    QString err;
};

// Runs `call`, which must fail by raising the error `source` with `description`.
template <typename Call>
void expectRaised(const char* what, Call call, const QString& source, const QString& description) {
    // Only CorvaneError is caught; an exception of another type leaves the helper and is reported
    // by the test framework. ADD_FAILURE records a call that returned normally and lets the
    // caller's later checks still run.
    try {
        call();
        ADD_FAILURE() << what << ": no error raised";
    } catch (const CorvaneError& error) {
        EXPECT_EQ(error.number, kDefaultErrorNumber) << what;
        EXPECT_EQ(error.source, source) << what;
        EXPECT_EQ(error.description, description) << what;
    }
}

TEST(RemoteFolders, CreateChecksTheAnswerAndReturnsTheSitesNumber) {
    // Number 0 is not enough for mkdir: the description must be numeric as well, so 0 with "ok" is
    // an invalid answer. A bad number is quoted without its description, and an HTTP failure gives
    // the reason phrase.
    const FailureCase cases[] = {
        {"description not numeric", ScriptedAnswer::envelope("0", "ok"),
         "Risposta HTTP invalida - Descrizione invalida di errore 0(ok) (dovrebbe essere int4) "
         "=ok"},
        {"number not numeric", ScriptedAnswer::envelope("x", "y"), "Risposta HTTP invalida:x"},
        {"web error", ScriptedAnswer::envelope("3", "no room"), "Errore Database Web : no room"},
        {"empty body", ScriptedAnswer::xml(""), "Risposta HTTP invalida:"},
        {"http error", {403, "Forbidden", {}, false}, "Errore HTTP : Forbidden"},
    };
    for (const FailureCase& c : cases) {
        LocalHttpServer server([&](const ReceivedRequest&) { return c.answer; });
        WebSession session(server.address());
        QString err;
        // A value that none of the answers holds, so the check below shows that a failed call
        // leaves the number untouched.
        qint64 number = 42;
        expectRaised(
            c.what, [&] { Remote_MkDir("d", err, number); }, "Supporto: Remote_MkDir",
            "Supporto: Remote_MkDir:" + c.err);
        EXPECT_EQ(err, c.err) << c.what;
        EXPECT_EQ(number, 42) << c.what;
        EXPECT_EQ(glngWebDatabase, 1) << c.what;
    }
}

TEST(RemoteFolders, RemoveAndDeleteNameThePathInTheirFailureText) {
    // The flag remove picks Remote_RmDir or Remote_Unlink, and reason is just the middle of the
    // text, without prefix and path.
    struct Case {
        const char* what;
        bool remove;
        ScriptedAnswer answer;
        QString reason;
    };
    // Wording and spacing differ between the two calls and are compared exactly. In the missing
    // child case the number is 0, yet the deletion fails, because an answer without a description
    // is not a complete one.
    const Case cases[] = {
        {"rmdir code", true, ScriptedAnswer::envelope("x", ""),
         "Risposta HTTP invalida - Codice di errore non valido = x"},
        {"rmdir refused", true, ScriptedAnswer::envelope("3", "not empty"),
         "Errore Database Web :not empty"},
        {"rmdir page", true, ScriptedAnswer::xml("<html/>"), "Risposta HTTP invalida:"},
        {"unlink code", false, ScriptedAnswer::envelope("?", ""),
         "Risposta HTTP invalida - Codice di errore invalido =?"},
        {"unlink missing child", false,
         ScriptedAnswer::xml("<response><number>0</number></response>"),
         "Risposta HTTP invalida : 0"},
        {"unlink http",
         false,
         {500, "Internal Server Error", {}, false},
         "Errore HTTPInternal Server Error"},
    };
    for (const Case& c : cases) {
        LocalHttpServer server([&](const ReceivedRequest&) { return c.answer; });
        WebSession session(server.address());
        QString err;
        // Unlike Remote_MkDir, these calls put the full text, prefix and path included, in err as
        // well, so one string serves both checks. For "rmdir refused" it is "Supporto:
        // Remote_RmDir:Errore Database Web :not empty", a line break and "DIR:a/b".
        const QString expected = c.remove ? "Supporto: Remote_RmDir:" + c.reason + "\r\nDIR:a/b"
                                          : "Supporto: Remote_Unlink:" + c.reason + "\r\nFILE:a/b";
        expectRaised(
            c.what, [&] { c.remove ? Remote_RmDir("a/b", err) : Remote_Unlink("a/b", err); },
            c.remove ? "Supporto: Remote_RmDir" : "Supporto: Remote_Unlink", expected);
        EXPECT_EQ(err, expected) << c.what;
    }
}

TEST(RemoteFolders, ListingAnswerWithAResponseIsAFailure) {
    // Number 0 means success for the other calls, but a listing succeeds with a rowset, so even
    // this envelope counts as a refusal and its description becomes the error text.
    LocalHttpServer server(
        [](const ReceivedRequest&) { return ScriptedAnswer::envelope("0", "no such folder"); });
    WebSession session(server.address());
    QString err;
    WebListing listing;
    // The source names the call, but here the description has no such prefix and equals err.
    expectRaised(
        "listing", [&] { Remote_Dir("d", listing, err); }, "Supporto: Remote_Dir",
        "Errore Database Web :no such folder");
    EXPECT_EQ(err, "Errore Database Web :no such folder");
}

TEST(RemoteFolders, UnreachableSiteRaisesAfterSevenAttemptsUnlessTheRunFlagStopsIt) {
    {
        WebSession session(LocalHttpServer::unusedAddress());
        gblnSilentMode = true;
        QString err;
        expectRaised(
            "unattended", [&] { Remote_RmDir("a", err); }, "Supporto: Remote_RmDir",
            "Supporto: Remote_RmDir:Errore HTTP: Connection refused\r\nDIR:a");
        // Seven attempts have six waits between them; none follows the last attempt.
        EXPECT_EQ(session.waits.size(), 6);
    }
    {
        WebSession session(LocalHttpServer::unusedAddress());
        // The flag drops during the first wait, so the call gives up there instead of using its
        // remaining attempts.
        session.onWait = [](int) { gblnAppRunning = false; };
        QString err;
        qint64 number = 0;
        // Being stopped is not an error: the call returns false, raises nothing and leaves err
        // empty.
        EXPECT_FALSE(Remote_MkDir("a", err, number));
        EXPECT_TRUE(err.isEmpty());
        EXPECT_EQ(session.waits.size(), 1);
        EXPECT_EQ(session.shellUi.statusTexts.last(), "Riprova riquesta HTTP…");
    }
}

}  // namespace

namespace {

// Several files go in one request, each with the version its listing saw, and come back with
// one answer each; an answer that does not give exactly one known number a file is no answer,
// and a site that lacks the request (404) is told apart from one that failed.
TEST(RemoteFolders, ManyFilesGoInOneRequestAndComeBackWithOneAnswerEach) {
    using corvane::web::ListedFileDeletion;
    // The three forms a version can take: time and size, time alone, and none. An absent part is
    // left out of the body, not sent empty, so the second file has no if_size_1 and the third has
    // neither field.
    const std::vector<WebFileToDelete> files = {
        {"d/a b.txt", WebFileVersion{1700000000, 12}},
        {"d/c.txt", WebFileVersion{1700000001, std::nullopt}},
        {"d/e.txt", std::nullopt},
    };
    // The answers follow the order of the files, and are empty in the cases where end is not
    // Answered.
    struct Case {
        const char* what;
        ScriptedAnswer answer;
        WebFilesDeletion::End end;
        std::vector<ListedFileDeletion> answers;
    };
    // The description holds one code a file: 0 is deleted, 8 changed, 3 missing, and 5 or 2
    // refused, so "0 8 3" gives Deleted, Changed, Missing. Reading is strict: "008" is rejected
    // although its value is 8. One bad entry voids the whole list, so no file is taken as deleted
    // on a doubtful reply.
    const Case cases[] = {
        {"one answer a file",
         ScriptedAnswer::envelope("0", "0 8 3"),
         WebFilesDeletion::End::Answered,
         {ListedFileDeletion::Deleted, ListedFileDeletion::Changed, ListedFileDeletion::Missing}},
        {"another refusal",
         ScriptedAnswer::envelope("0", "5 2 0"),
         WebFilesDeletion::End::Answered,
         {ListedFileDeletion::Refused, ListedFileDeletion::Refused, ListedFileDeletion::Deleted}},
        {"an answer short",
         ScriptedAnswer::envelope("0", "0 0"),
         WebFilesDeletion::End::Failed,
         {}},
        {"an answer more",
         ScriptedAnswer::envelope("0", "0 0 0 0"),
         WebFilesDeletion::End::Failed,
         {}},
        {"two blanks", ScriptedAnswer::envelope("0", "0  0 0"), WebFilesDeletion::End::Failed, {}},
        {"a blank after",
         ScriptedAnswer::envelope("0", "0 0 0 "),
         WebFilesDeletion::End::Failed,
         {}},
        {"a sign", ScriptedAnswer::envelope("0", "0 -8 0"), WebFilesDeletion::End::Failed, {}},
        {"a long number",
         ScriptedAnswer::envelope("0", "0 008 0"),
         WebFilesDeletion::End::Failed,
         {}},
        {"a word", ScriptedAnswer::envelope("0", "0 ok 0"), WebFilesDeletion::End::Failed, {}},
        {"the request refused",
         ScriptedAnswer::envelope("1", "Login failed"),
         WebFilesDeletion::End::Failed,
         {}},
        {"no description",
         ScriptedAnswer::xml("<response><number>0</number></response>"),
         WebFilesDeletion::End::Failed,
         {}},
        {"a page", ScriptedAnswer::xml("<html/>"), WebFilesDeletion::End::Failed, {}},
        {"http 500", {500, "Internal Server Error", {}, false}, WebFilesDeletion::End::Failed, {}},
        {"a site without the request",
         {404, "Not Found", {}, false},
         WebFilesDeletion::End::NotOffered,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalHttpServer server([&](const ReceivedRequest&) { return c.answer; });
        WebSession session(server.address(), "acc", "pw");
        glngWebDatabase = 5;
        // Nothing is caught around this call, since failures are expected in end and not as
        // exceptions.
        const WebFilesDeletion deletion = Remote_UnlinkManyIfUnchanged(files);
        EXPECT_EQ(deletion.end, c.end);
        EXPECT_EQ(deletion.answers, c.answers);
        // One request in every case, the 404 and 500 answers included: an error status is not
        // tried again.
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().at(0).target, "/sync/unlink_many.php");
        EXPECT_EQ(server.requests().at(0).body,
                  "ACCOUNT=acc&PASSWD=pw&DB=1&count=3"
                  "&file_0=d%2Fa%20b%2Etxt&if_modif_0=1700000000&if_size_0=12"
                  "&file_1=d%2Fc%2Etxt&if_modif_1=1700000001&file_2=d%2Fe%2Etxt");
        EXPECT_EQ(glngWebDatabase, 1);
    }
}

}  // namespace
