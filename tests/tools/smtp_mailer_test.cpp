/*
 * Runs SmtpMailer over real loop-back sockets against the scripted SmtpServer and compares the
 * commands and mail text the server recorded. Server and mailer share the test's thread, so the
 * server can answer only because SendEmail lets Qt events run while it waits; one test uses this
 * to start a send inside another. The clock is fixed by the fixture, which makes the Date header
 * and the report's date and time exact. Where the letters matter, the mail is read back through
 * readMail, which decodes it from its own headers.
 */
#include "corvane/tools/smtp_mailer.h"

#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/tools/mail_report.h"
#include "corvane/tools/mail_text.h"
#include "platform/clock/clock.h"
#include "tests/support/refused_port.h"
#include "tests/tools/italian_stop_line.h"
#include "tests/tools/mail_reader.h"
#include "tests/tools/smtp_server.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in the namespace of
// QString. The Qt macros open that namespace when Qt is built with one and expand to nothing
// otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using corvane::tools::SmtpMailer;

class MailSending : public ::testing::Test {
  protected:
    void SetUp() override {
        gblnSilentMode = true;
        // An offset of 3600 seconds is what the Date header later shows as +0100, beside 14:03:09.
        platform::clock::setNowForTesting(
            QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::OffsetFromUTC, 3600));
        // Short waits keep a send that gets no answer from holding up the run.
        mailer.setWaitsForTesting({std::chrono::milliseconds(600), std::chrono::milliseconds(300)});
    }
    // Clears the fixed time, so that it does not reach tests outside this fixture.
    void TearDown() override { platform::clock::setNowForTesting(std::nullopt); }

    // The same list goes in as both recipient arguments. An empty port stands for the fixture's
    // own server, whose number is known only once it listens.
    bool send(const QString& to, const QString& body, const QString& port = {}) {
        return mailer.SendEmail("127.0.0.1", "Corvane", "corvane@example.com", to, to, "Sync error",
                                body, port.isEmpty() ? server.port() : port);
    }

    // Declared before the mailer and therefore destroyed after it, so the server is still there
    // while the mailer closes down.
    SmtpServer server;
    SmtpMailer mailer;
};

TEST_F(MailSending, DialogueDeliversHeadersAndMessageToEveryRecipient) {
    ASSERT_TRUE(send("a@example.com;b@example.com", "first line\r\nsecond line"));
    // The closing "." appears among the commands because the server records it there; the lines
    // between "data" and it go to `mail` instead.
    EXPECT_EQ(
        server.commands,
        (QStringList{"HELO EnterComputerNameHere", "mail from: corvane@example.com",
                     "rcpt to: a@example.com", "rcpt to: b@example.com", "data", ".", "quit"}));
    // The text ends in two line ends although the body passed in has none: one closes "second
    // line", the other is an empty line the mailer adds before the dot.
    EXPECT_EQ(server.mail,
              "From: \"Corvane\" <corvane@example.com>\r\n"
              "Date: Tue, 05 Mar 2024 14:03:09 +0100\r\n"
              "X-Mailer: ZARE Zezude\r\n"
              "To: a@example.com;b@example.com\r\n"
              "Subject: Sync error\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n"
              "\r\n"
              "first line\r\nsecond line\r\n\r\n");
    EXPECT_TRUE(mailer.status().isEmpty());
}

TEST_F(MailSending, RecipientListKeepsPiecesAsWritten) {
    struct Case {
        QString to;
        QStringList rcpt;
    };
    // Pieces are split at ";" and not trimmed, so "a@x; b@y" gives a command with two blanks
    // before b@y. A closing ";" adds no recipient, and an empty list sends no "rcpt to:" at all,
    // yet the send still succeeds here.
    const Case cases[] = {
        {"a@x;b@y", {"rcpt to: a@x", "rcpt to: b@y"}},
        {"a@x;", {"rcpt to: a@x"}},
        {"a@x; b@y", {"rcpt to: a@x", "rcpt to:  b@y"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // These hide the fixture's members: each case needs a server whose command list starts
        // empty.
        SmtpServer server;
        SmtpMailer mailer;
        EXPECT_TRUE(mailer.SendEmail("127.0.0.1", "n", "f@x", c.to, c.to, "s", "m", server.port()))
            << c.to.toStdString();
        EXPECT_EQ(server.commands.filter("rcpt to:"), c.rcpt) << c.to.toStdString();
    }
    // Only the empty piece at the end is dropped; the one before a leading ";" stays.
    EXPECT_EQ(corvane::tools::RecipientList(";a@x;"), (QStringList{"", "a@x"}));
}

TEST_F(MailSending, LogLinesCannotEndTheMailOrBecomeCommands) {
    // Bare "\n" and bare "\r" both have to become CR LF. A line that is just "." would otherwise
    // end the mail and turn the "rcpt to:" after it into a command, so lines starting with a dot
    // get a second one: ".hidden" travels as "..hidden".
    const QString log = "step 1 failed\n.\nrcpt to: someone@else\r.hidden\rlast";
    ASSERT_TRUE(send("a@example.com", log));
    EXPECT_EQ(server.commands.filter("rcpt to:"), QStringList{"rcpt to: a@example.com"});
    EXPECT_TRUE(server.mail.endsWith(
        "step 1 failed\r\n..\r\nrcpt to: someone@else\r\n..hidden\r\nlast\r\n\r\n"))
        << server.mail.toStdString();
    ;
}

// A mail reader shows the subject, the sender's name and the text as they were written,
// whatever letters they hold, and a strict server finds nothing to refuse: no 8-bit byte, no
// header line longer than 78 characters.
TEST_F(MailSending, EveryLetterArrivesAsWritten) {
    // The last case aims at the limits of quoted-printable. A literal "=3D" must not be decoded,
    // and blanks at a line's end must survive. A soft break inside the hundred dots can put a dot
    // first on a line, which then needs stuffing. The 74 letters plus "è", six characters as
    // =C3=A8, make 80 and pass the 76 allowed in a line.
    const struct {
        const char* what;
        QString fromName;
        QString subject;
        QString body;
        QString from;  // as the reader shows it
    } cases[] = {
        {"the Italian stop line", "Corvane", "Sincronizzazione non riuscita", kItalianStopLine,
         "\"Corvane\" <corvane@example.com>"},
        {"an accented subject", "Corvane", "Corvane /Uscita/c: più di metà è persa …", "x",
         "\"Corvane\" <corvane@example.com>"},
        {"a subject longer than a line", "Corvane", kItalianStopLine.left(150), "x",
         "\"Corvane\" <corvane@example.com>"},
        {"a subject a reader would take for encoded", "Corvane", "Vedi =?UTF-8?B?cGnDuQ==?=", "x",
         "\"Corvane\" <corvane@example.com>"},
        {"an accented sender", "Ufficio Città", "Errore", "x",
         "Ufficio Città <corvane@example.com>"},
        {"a sender with quotes", "L'ufficio \"Sede\"", "Errore", "x",
         "L'ufficio \"Sede\" <corvane@example.com>"},
        {"lines the encoding must keep", "Corvane", "Errore",
         "x=y =3D\n.più\n.\n  blanks at the end  \n\tè\t\nsmile \U0001F600\n" + QString(100, u'.') +
             "\n" + QString(74, u'a') + "è",
         "\"Corvane\" <corvane@example.com>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpServer server;
        SmtpMailer mailer;
        ASSERT_TRUE(mailer.SendEmail("127.0.0.1", c.fromName, "corvane@example.com", "a@x", "a@x",
                                     c.subject, c.body, server.port()));
        const ReadMail read = readMail(server.mail);
        // An empty fault list means no character above 0x7F and no header line over 78 characters;
        // the raw mail is printed when that fails.
        EXPECT_EQ(read.faults, QStringList()) << server.mail.toStdString();
        EXPECT_EQ(read.header("subject"), c.subject);
        EXPECT_EQ(read.header("from"), c.from);
        EXPECT_EQ(read.header("mime-version"), "1.0");
        // QString::replace changes the string in place, so it works on a copy of the constant
        // body. The two line ends at the close are the mailer's own.
        EXPECT_EQ(read.body, QString(c.body).replace("\n", "\r\n") + "\r\n\r\n");
        // A body line starting with an unstuffed dot could have ended the mail early and shown up
        // here as a further command.
        EXPECT_EQ(server.commands.filter(QRegularExpression("^\\.")), QStringList{"."});
    }
}

TEST_F(MailSending, RepliesInPiecesAndOnSeveralLinesAreReadWhole) {
    // The hyphen in "220-" says that more lines follow, so the mailer has to wait for "220 ready".
    // With split replies even the first character of each answer arrives alone.
    server.greeting = "220-first line of the greeting\r\n220 ready\r\n";
    server.splitReplies = true;
    EXPECT_TRUE(send("a@example.com", "text"));
    EXPECT_EQ(server.commands.last(), "quit");
}

TEST_F(MailSending, FailuresEndTheSendWithTheirStatus) {
    struct Case {
        const char* what;
        std::function<void(SmtpServer&)> arrange;
        QString port;
        QString status;
    };
    SmtpServer closed;
    const RefusedPort refused;
    const QString refusedPort = QString::number(refused.port());
    const Case cases[] = {
        {"wrong greeting",
         [](SmtpServer& s) { s.greeting = "554 go away\r\n"; },
         {},
         "Errore:554 go away\r\n"},
        {"recipient refused",
         [](SmtpServer& s) { s.replies["rcpt"] = "550 no such user\r\n"; },
         {},
         "Errore:550 no such user\r\n"},
        {"nobody listening", [](SmtpServer&) {}, refusedPort,
         "SMTP service error, timed out while waiting for response"},
        {"port not a number", [](SmtpServer&) {}, "25a", "ERRORE : Type mismatch"},
    };
    for (const Case& c : cases) {
        SmtpServer server;
        // The script is set before the send because the server greets as soon as the client
        // connects.
        c.arrange(server);
        SmtpMailer mailer;
        mailer.setWaitsForTesting({std::chrono::milliseconds(600), std::chrono::milliseconds(300)});
        // An empty port in the case means the server just arranged; the last two cases never reach
        // it and fail on the port itself.
        EXPECT_FALSE(mailer.SendEmail("127.0.0.1", "n", "f@x", "a@x", "a@x", "s", "m",
                                      c.port.isEmpty() ? server.port() : c.port))
            << c.what;
        EXPECT_EQ(mailer.status(), c.status) << c.what;
        // The mailer is free again for the next send.
        SmtpServer next;
        EXPECT_TRUE(mailer.SendEmail("127.0.0.1", "n", "f@x", "a@x", "a@x", "s", "m", next.port()))
            << c.what;
    }
}

TEST_F(MailSending, SecondSendDuringASendChangesNothing) {
    // Starts as true, so the test also fails if the inner send never ran.
    bool second = true;
    // The hook runs before HELO is answered, while the outer send is still waiting, so the inner
    // call enters the same mailer. It must return false and leave the outer dialogue and its
    // recipient alone.
    server.onCommand = [&](const QString& command) {
        if (command.startsWith("HELO")) {
            second = send("b@example.com", "again");
        }
    };
    EXPECT_TRUE(send("a@example.com", "text"));
    EXPECT_FALSE(second);
    EXPECT_EQ(server.commands.filter("rcpt to:"), QStringList{"rcpt to: a@example.com"});
}

TEST_F(MailSending, SyncReportCarriesTheSyncTheTimeAndTheLog) {
    corvane::tools::MailSettings settings;
    settings.server = "127.0.0.1";
    settings.port = server.port();
    settings.to = "ops@example.com";
    settings.from = "corvane@example.com";
    settings.message = "Errore di sincronizzazione";
    QString status;
    ASSERT_TRUE(
        corvane::tools::SendMailReport(mailer, settings, "run failed", QString("12"), status));
    EXPECT_EQ(status, "Mail inviata !");
    // The error text appears twice, once under the stored message and once after "Log:". The fixed
    // clock gives 05/03/24, day before month.
    EXPECT_TRUE(
        server.mail.endsWith("\r\n\r\nErrore di sincronizzazione\r\nrun failed\r\n"
                             "\r\nSync:12\r\nDate:05/03/24\r\nTime:14:03:09\r\n\r\n"
                             "Log:run failed\r\n\r\n\r\n"))
        << server.mail.toStdString();
}

TEST(MailDate, IsWrittenInEnglishWithTheRealZoneOffset) {
    const QDate day(2024, 12, 1);
    // -19800 seconds are five and a half hours west of UTC, written as -0530; the half hour shows
    // that minutes are not lost.
    EXPECT_EQ(corvane::tools::MailDate(QDateTime(day, QTime(8, 5, 0), Qt::OffsetFromUTC, -19800)),
              "Sun, 01 Dec 2024 08:05:00 -0530");
    EXPECT_EQ(corvane::tools::MailDate(QDateTime(day, QTime(23, 0, 0), Qt::UTC)),
              "Sun, 01 Dec 2024 23:00:00 +0000");
}

}  // namespace
