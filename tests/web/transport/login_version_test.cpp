/*
 * Checks the login call and the site version query against a scripted local server, or against an
 * address that refuses connections. The login test reads its outcome from three places: the
 * returned flag, the messages and log kept by the session's shell, and the requests the server
 * recorded. The session also records waits and questions, which tell an immediate repeat from a
 * retry after a failed connection.
 */
#include <gtest/gtest.h>

#include "corvane/web/remote_login.h"
#include "tests/web/transport/local_http_server.h"
#include "tests/web/web_session.h"

namespace {

TEST(LoginCheck, SendsTheTypedLoginAndAcceptsNumberZero) {
    LocalHttpServer server;
    // The session's own login differs from the one passed to Remote_Check, so the body shows which
    // of the two is sent. No handler is set, so the server answers with number 0.
    WebSession session(server.address() + "  ", "session", "secret");
    EXPECT_TRUE(Remote_Check("mario rossi", "a&b", 1));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, "/sync/check.php");
    EXPECT_EQ(server.requests().first().body, "ACCOUNT=mario%20rossi&PASSWD=a%26b&DB=1");
    EXPECT_EQ(gstrWebAddress, server.address()) << "the address is trimmed in place";
    EXPECT_TRUE(session.shellUi.messages.isEmpty());
}

TEST(LoginCheck, RepeatAnswerIsHonouredOnce) {
    struct Case {
        QStringList numbers;
        bool accepted;
        int requests;
    };
    // Number 7 asks for the login to be sent again, but only once: a second 7 is a refusal, and 1
    // is refused at once.
    const Case cases[] = {{{"7", "0"}, true, 2}, {{"7", "7"}, false, 2}, {{"1"}, false, 1}};
    for (const Case& c : cases) {
        int next = 0;
        LocalHttpServer server([&](const ReceivedRequest&) {
            // Past the end of the list the answer would be 0, so one repeat too many in the second
            // case would show as an accepted login and a third request.
            return ScriptedAnswer::envelope(c.numbers.value(next++, "0"), "");
        });
        WebSession session(server.address());
        EXPECT_EQ(Remote_Check("demo", "demo", 1), c.accepted) << c.numbers.join(",").toStdString();
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_EQ(session.shellUi.messages,
                  c.accepted ? QStringList() : QStringList{"Il sito ha rifiutato l'accesso:"});
        // The repeat follows directly, without the wait used between connection attempts.
        EXPECT_TRUE(session.waits.isEmpty());
    }
}

// Each failure shows one message that says what went wrong, and logs it: a refused login is
// never reported as a connection that cannot be made.
TEST(LoginCheck, EveryKindOfFailureShowsAndLogsItsReason) {
    struct Case {
        ScriptedAnswer answer;
        QString message;
    };
    // The message carries the detail at hand: status and reason, the bare number when the
    // description is missing, the raw text when it is not XML, or the site's description.
    const Case cases[] = {
        {{404, "Not Found", {}, false}, "Errore HTTP : 404 Not Found"},
        {ScriptedAnswer::xml("<response><number>0</number></response>"),
         "Risposta HTTP invalida: 0"},
        {ScriptedAnswer::xml("not xml"), "Risposta HTTP invalida: not xml"},
        {ScriptedAnswer::envelope("3", "Login failed"),
         "Il sito ha rifiutato l'accesso: Login failed"},
    };
    for (const Case& c : cases) {
        LocalHttpServer server([&](const ReceivedRequest&) { return c.answer; });
        WebSession session(server.address());
        EXPECT_FALSE(Remote_Check("demo", "demo", 1));
        EXPECT_EQ(session.shellUi.messages, QStringList{c.message});
        EXPECT_EQ(session.shellUi.styles, QList<int>{16});
        EXPECT_TRUE(session.shellUi.log.contains(c.message)) << c.message.toStdString();
        // An answer that arrives, even a 404, is not tried again.
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST(LoginCheck, UnreachableSiteAsksAfterSevenAttemptsThenReports) {
    WebSession session(LocalHttpServer::unusedAddress());
    // The first question is answered yes, the second no.
    session.webUi.answers = {true, false};
    EXPECT_FALSE(Remote_Check("demo", "demo", 1));
    // Six waits belong to the first seven attempts. Agreeing adds just one more before the next
    // question; a full new round would bring the total to twelve.
    EXPECT_EQ(session.waits.size(), 7);
    EXPECT_EQ(session.webUi.questions, QStringList(2, "La richiesta del HTTP manca. Riprova?"));
    EXPECT_EQ(session.webUi.questionTitles.first(), "Errore HTTP");
    EXPECT_EQ(session.shellUi.messages, QStringList{"Errore HTTP (Connection refused)"});
    EXPECT_TRUE(session.shellUi.statusTexts.isEmpty())
        << "the login check leaves the status bar alone";
}

TEST(SiteVersion, MajorVersionDecidesTheVersionFiveForms) {
    struct Case {
        QByteArray text;
        bool version5;
    };
    // The leading number decides, and 5 or more means true. It is compared as a number, so 10.1
    // passes although its first digit is 1. Leading blanks are skipped, while an empty text or one
    // starting with a letter gives false.
    const Case cases[] = {{"5.2", true},  {"4.9", false}, {"  6", true}, {"", false},
                          {"10.1", true}, {"x5", false},  {"5", true},   {"4", false}};
    for (const Case& c : cases) {
        LocalHttpServer server([&](const ReceivedRequest&) { return ScriptedAnswer::xml(c.text); });
        WebSession session(server.address());
        EXPECT_EQ(Remote_Version(), c.version5) << c.text.constData();
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().first().method, "GET");
        EXPECT_EQ(server.requests().first().target, "/version");
    }
}

TEST(SiteVersion, FailuresAnswerOlderSiteSilently) {
    {
        // The body says 6, which would pass on its own, so this shows that the error status
        // outweighs the text.
        LocalHttpServer server([](const ReceivedRequest&) {
            return ScriptedAnswer{404, "Not Found", "6", false};
        });
        WebSession session(server.address());
        EXPECT_FALSE(Remote_Version());
        EXPECT_EQ(server.requests().size(), 1);
    }
    {
        WebSession session(LocalHttpServer::unusedAddress());
        EXPECT_FALSE(Remote_Version());
        // Six waits of 5000 between seven attempts, then false without a question or message,
        // unlike the login check.
        EXPECT_EQ(session.waits, QList<int>(6, 5000));
        EXPECT_TRUE(session.webUi.questions.isEmpty());
        EXPECT_TRUE(session.shellUi.messages.isEmpty());
    }
}

}  // namespace
