#include "corvane/tools/smtp_mailer.h"

#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/tools/mail_report.h"
#include "corvane/tools/mail_text.h"
#include "platform/clock/clock.h"
#include "tests/support/refused_port.h"
#include "tests/tools/smtp_server.h"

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
        platform::clock::setNowForTesting(
            QDateTime(QDate(2024, 3, 5), QTime(14, 3, 9), Qt::OffsetFromUTC, 3600));
        mailer.setWaitsForTesting({std::chrono::milliseconds(600), std::chrono::milliseconds(300)});
    }
    void TearDown() override { platform::clock::setNowForTesting(std::nullopt); }

    bool send(const QString& to, const QString& body, const QString& port = {}) {
        return mailer.SendEmail("127.0.0.1", "Corvane", "corvane@example.com", to, to, "Sync error",
                                body, port.isEmpty() ? server.port() : port);
    }

    SmtpServer server;
    SmtpMailer mailer;
};

TEST_F(MailSending, DialogueDeliversHeadersAndMessageToEveryRecipient) {
    ASSERT_TRUE(send("a@example.com;b@example.com", "first line\r\nsecond line"));
    EXPECT_EQ(
        server.commands,
        (QStringList{"HELO EnterComputerNameHere", "mail from: corvane@example.com",
                     "rcpt to: a@example.com", "rcpt to: b@example.com", "data", ".", "quit"}));
    EXPECT_EQ(server.mail,
              "From: \"Corvane\" <corvane@example.com>\r\n"
              "Date: Tue, 05 Mar 2024 14:03:09 +0100\r\n"
              "X-Mailer: ZARE Zezude\r\n"
              "To: a@example.com;b@example.com\r\n"
              "Subject: Sync error\r\n"
              "\r\n"
              "first line\r\nsecond line\r\n\r\n");
    EXPECT_TRUE(mailer.status().isEmpty());
}

TEST_F(MailSending, RecipientListKeepsPiecesAsWritten) {
    struct Case {
        QString to;
        QStringList rcpt;
    };
    const Case cases[] = {
        {"a@x;b@y", {"rcpt to: a@x", "rcpt to: b@y"}},
        {"a@x;", {"rcpt to: a@x"}},
        {"a@x; b@y", {"rcpt to: a@x", "rcpt to:  b@y"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SmtpServer server;
        SmtpMailer mailer;
        EXPECT_TRUE(mailer.SendEmail("127.0.0.1", "n", "f@x", c.to, c.to, "s", "m", server.port()))
            << c.to.toStdString();
        EXPECT_EQ(server.commands.filter("rcpt to:"), c.rcpt) << c.to.toStdString();
    }
    EXPECT_EQ(corvane::tools::RecipientList(";a@x;"), (QStringList{"", "a@x"}));
}

TEST_F(MailSending, LogLinesCannotEndTheMailOrBecomeCommands) {
    const QString log = "step 1 failed\n.\nrcpt to: someone@else\r.hidden\rlast";
    ASSERT_TRUE(send("a@example.com", log));
    EXPECT_EQ(server.commands.filter("rcpt to:"), QStringList{"rcpt to: a@example.com"});
    EXPECT_TRUE(server.mail.endsWith(
        "step 1 failed\r\n..\r\nrcpt to: someone@else\r\n..hidden\r\nlast\r\n\r\n"))
        << server.mail.toStdString();
    ;
}

TEST_F(MailSending, RepliesInPiecesAndOnSeveralLinesAreReadWhole) {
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
        c.arrange(server);
        SmtpMailer mailer;
        mailer.setWaitsForTesting({std::chrono::milliseconds(600), std::chrono::milliseconds(300)});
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
    bool second = true;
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
    EXPECT_TRUE(
        server.mail.endsWith("\r\n\r\nErrore di sincronizzazione\r\nrun failed\r\n"
                             "\r\nSync:12\r\nDate:05/03/24\r\nTime:14:03:09\r\n\r\n"
                             "Log:run failed\r\n\r\n\r\n"))
        << server.mail.toStdString();
}

TEST(MailDate, IsWrittenInEnglishWithTheRealZoneOffset) {
    const QDate day(2024, 12, 1);
    EXPECT_EQ(corvane::tools::MailDate(QDateTime(day, QTime(8, 5, 0), Qt::OffsetFromUTC, -19800)),
              "Sun, 01 Dec 2024 08:05:00 -0530");
    EXPECT_EQ(corvane::tools::MailDate(QDateTime(day, QTime(23, 0, 0), Qt::UTC)),
              "Sun, 01 Dec 2024 23:00:00 +0000");
}

}  // namespace
