/*
 * Checks how Remote_DoSqlCmd sends a statement to the site and turns the outcome into a result and
 * an error text. An answer of whatever kind ends the call at once, whereas a connection that
 * brings none leads to waits and new attempts. The WebSession records waits, questions and status
 * texts, from which the tests count the attempts. The database number sent with each request comes
 * from the global glngWebDatabase, which a call can change for those after it.
 */
#include <gtest/gtest.h>

#include "corvane/web/remote_sql.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

struct AnswerCase {
    const char* what;
    ScriptedAnswer answer;
    bool ok;
    QString err;
};

TEST(RemoteSqlAnswers, OnlyTheNumberZeroInACompleteEnvelopeIsSuccess) {
    const QByteArray noDescription = "<response><number>0</number></response>";
    // Blanks around the number are ignored, but it is compared as text, so "00" is an error
    // although its value is zero. A missing description or another root makes the answer invalid,
    // and the message then quotes the answer without its tags, which leaves just 0.
    const AnswerCase cases[] = {
        {"zero with blanks", ScriptedAnswer::envelope(" 0 ", ""), true, ""},
        {"double zero", ScriptedAnswer::envelope("00", "x"), false, "Errore Database Web : x"},
        {"web error", ScriptedAnswer::envelope("5", "tabella inesistente"), false,
         "Errore Database Web : tabella inesistente"},
        {"no description", ScriptedAnswer::xml(noDescription), false, "Risposta HTTP invalida : 0"},
        {"other document", ScriptedAnswer::xml("<answer><number>0</number></answer>"), false,
         "Risposta HTTP invalida : 0"},
        {"no XML", ScriptedAnswer::xml("Fatal error"), false,
         "Risposta HTTP invalida : Fatal error"},
        {"not found", ScriptedAnswer{404, "Not Found", "<response/>", false}, false,
         "Errore HTTP : Not Found"},
        {"server error", ScriptedAnswer{500, "Internal Server Error", {}, false}, false,
         "Errore HTTP : Internal Server Error"},
    };
    for (const AnswerCase& c : cases) {
        LocalHttpServer server([&](const ReceivedRequest&) { return c.answer; });
        WebSession session(server.address());
        // The old text proves that the call sets the error itself: after a success it must be
        // empty.
        QString err = QStringLiteral("old text");
        EXPECT_EQ(Remote_DoSqlCmd("select 1", err), c.ok) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        EXPECT_EQ(server.requests().size(), 1) << c.what << ": answers are never retried";
        EXPECT_TRUE(session.waits.isEmpty()) << c.what;
        if (!c.ok) {
            EXPECT_EQ(session.shellUi.statusTexts.last(), "Programma Pronto") << c.what;
        }
    }
}

TEST(RemoteSqlRequest, BodyCarriesTheFieldsInOrderWithEveryTextValueEncoded) {
    LocalHttpServer server;
    WebSession session(server.address(), "acc ount", "p&w=d x");
    glngWebDatabase = -1;
    QString err;
    const QString sql = "select 1";
    ASSERT_TRUE(Remote_DoSqlCmd(sql, err));
    ASSERT_EQ(server.requests().size(), 1);
    const ReceivedRequest& request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/sync/do_sql_cmd.php");
    EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    // The Base64 of "select 1" ends in =, sent as %3D. In the password, & and = become %26 and
    // %3D, since left as they are they would start a new field, and a blank becomes %20 rather
    // than a plus sign. The number -1 is sent unchanged.
    EXPECT_EQ(request.body, "XMLDATA=c2VsZWN0IDE%3D&ACCOUNT=acc%20ount&PASSWD=p%26w%3Dd%20x&DB=-1");
    EXPECT_EQ(sql, "select 1");
    EXPECT_EQ(session.shellUi.statusTexts.value(0), "Invia riquesta HTTP ...");
}

TEST(RemoteSqlRequest, StatementTravelsAsBase64OfItsWindows1252Bytes) {
    LocalHttpServer server;
    WebSession session(server.address());
    QString err;
    // "è" is 0xE8 in Windows-1252; the Base64 of "è>?" ends in "/", sent as %2F.
    ASSERT_TRUE(Remote_DoSqlCmd(QString::fromUtf8("\xc3\xa8>?"), err));
    // The bytes E8 3E 3F form the six-bit values 58, 3, 56 and 63, which give 6D4/. In UTF-8 the
    // statement would start with C3 and give a different text.
    EXPECT_TRUE(server.requests().first().body.startsWith("XMLDATA=6D4%2F&"));
}

TEST(RemoteSqlDatabase, NumberChosenByTheCallStaysForLaterRequests) {
    LocalHttpServer server;
    WebSession session(server.address());
    QString err;
    glngWebDatabase = 4;
    // The last argument selects database 0 in place of the 4 set above.
    ASSERT_TRUE(Remote_DoSqlCmd("select 1", err, -1, -1, true));
    EXPECT_TRUE(server.requests().last().body.endsWith("&DB=0"));
    EXPECT_EQ(glngWebDatabase, 0);

    ASSERT_TRUE(Remote_DoSqlCmd("select 1", err, -1, -1, false, true, 3));
    EXPECT_TRUE(server.requests().last().body.endsWith("&DB=3"));
    EXPECT_EQ(glngWebDatabase, 3);

    // Without a number of its own the call goes to 3, left by the previous one: the choice is not
    // undone when a call ends.
    ASSERT_TRUE(Remote_DoSqlCmd("select 1", err));
    EXPECT_TRUE(server.requests().last().body.endsWith("&DB=3"));

    ASSERT_TRUE(SendSQLCommandToWeb("select 1", err, 7));
    EXPECT_TRUE(server.requests().last().body.endsWith("&DB=7"));
    EXPECT_EQ(glngWebDatabase, 7);
}

TEST(RemoteSqlRequest, EmptyStatementFailsBeforeAnyRequest) {
    LocalHttpServer server;
    WebSession session(server.address());
    QString err;
    EXPECT_FALSE(Remote_DoSqlCmd("", err));
    // No connection was tried, so the text has no colon and no reason after it.
    EXPECT_EQ(err, "Errore riquesta HTTP");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(RemoteSqlRetries, UnattendedRunGivesUpAfterSevenAttemptsAndSixWaits) {
    WebSession session(LocalHttpServer::unusedAddress());
    gblnSilentMode = true;
    QString err;
    EXPECT_FALSE(Remote_DoSqlCmd("select 1", err));
    EXPECT_EQ(err, "Errore riquesta HTTP: Connection refused");
    // A wait lies between two attempts and none follows the last, so seven attempts make six
    // waits.
    EXPECT_EQ(session.waits, QList<int>(6, 5000));
    EXPECT_TRUE(session.webUi.questions.isEmpty());
}

TEST(RemoteSqlRetries, DroppedConnectionIsRetriedLikeAnUnreachableSite) {
    LocalHttpServer server([](const ReceivedRequest&) { return ScriptedAnswer::dropped(); });
    WebSession session(server.address());
    gblnSilentMode = true;
    QString err;
    EXPECT_FALSE(Remote_DoSqlCmd("select 1", err));
    EXPECT_EQ(err, "Errore riquesta HTTP: Connection closed");
    EXPECT_EQ(session.waits.size(), 6);
    // This is only a lower bound; the six waits already fix the program's own attempts at seven.
    EXPECT_GE(server.requests().size(), 7);
}

TEST(RemoteSqlRetries, InteractiveRunAsksAfterTheSeventhAttemptAndEveryLaterOne) {
    WebSession session(LocalHttpServer::unusedAddress());
    // Each failed attempt from the seventh on takes one of these answers, and the first false ends
    // the call.
    session.webUi.answers = {true, true, false};
    QString err;
    EXPECT_FALSE(Remote_DoSqlCmd("select 1", err));
    EXPECT_EQ(err, "Errore riquesta HTTP: Connection refused");
    // 9 attempts: 6 silent waits, then Yes, Yes (a wait each), then No.
    EXPECT_EQ(session.shellUi.statusTexts.count("Invia riquesta HTTP ..."), 9);
    EXPECT_EQ(session.waits.size(), 8);
    EXPECT_EQ(session.webUi.questions,
              QStringList(3, "La richiesta del HTTP viene a mancare. Riprova ?"));
    EXPECT_EQ(session.webUi.questionTitles.first(), "Errore HTTP");
    EXPECT_EQ(session.shellUi.statusTexts.count("Riprova riquesta HTTP ..."), 6);
    // This text ends in a single ellipsis character and the one above in three dots, which tells
    // the two retries after a Yes from the six made without asking. Together they match the eight
    // waits.
    EXPECT_EQ(session.shellUi.statusTexts.count("Riprova riquesta HTTP…"), 2);
    EXPECT_EQ(session.shellUi.statusTexts.last(), "Programma Pronto");
}

TEST(RemoteSqlRetries, RetryThatGetsAnAnswerSucceeds) {
    int calls = 0;
    LocalHttpServer server([&](const ReceivedRequest&) {
        // Three requests are dropped and the fourth is answered; the earlier failures must leave
        // no text behind in err.
        return ++calls <= 3 ? ScriptedAnswer::dropped() : ScriptedAnswer::envelope("0", "");
    });
    WebSession session(server.address());
    QString err;
    EXPECT_TRUE(Remote_DoSqlCmd("select 1", err));
    EXPECT_TRUE(err.isEmpty());
    EXPECT_FALSE(session.waits.isEmpty());
}

TEST(RemoteSqlRetries, ClearingTheRunFlagDuringAWaitEndsTheCallWithoutText) {
    WebSession session(LocalHttpServer::unusedAddress());
    session.onWait = [](int wait) {
        // The flag falls during the second wait. The sending text still appears a third time,
        // after those of the first two attempts, before the call ends.
        if (wait == 2) {
            gblnAppRunning = false;
        }
    };
    QString err;
    EXPECT_FALSE(Remote_DoSqlCmd("select 1", err));
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(session.waits.size(), 2);
    EXPECT_EQ(session.shellUi.statusTexts.count("Invia riquesta HTTP ..."), 3);
    // A call ended this way returns false with an empty err and does not put the ready text back,
    // unlike one that gives up after its attempts.
    EXPECT_NE(session.shellUi.statusTexts.last(), "Programma Pronto");
}

}  // namespace
