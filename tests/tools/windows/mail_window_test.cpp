/*
 * Fills in the mail window as a user would, sends through it to a local SmtpServer, and then sends
 * a sync failure report that takes its settings from the stored row. The order matters: the exit
 * button stores the fields, and MailSyncReport later works without any window. The database, the
 * language and the mail flag are shared state, so the tests check them after the window is gone.
 * The server lives outside the window's block because it receives both the test mail and the
 * report.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "corvane/shell/shell_globals.h"
#include "corvane/tools/mail_report.h"
#include "corvane/tools/mail_window.h"
#include "tests/support/controls.h"
#include "tests/support/screens.h"
#include "tests/tools/italian_stop_line.h"
#include "tests/tools/mail_reader.h"
#include "tests/tools/smtp_server.h"
#include "tests/tools/windows/tools_fixture.h"

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class MailWindowTest : public ToolsWindows {};

TEST_F(MailWindowTest, StoredSettingsMailTheFailureOfASync) {
    // an older database: the table without its last column
    exec(QStringLiteral("Drop table PRG_Mail"));
    // fServer is left out here, yet it is read further down as 1, so the column has to be added
    // while the window is used.
    exec(
        QStringLiteral("Create table PRG_Mail (fSMTPServer varchar(100),fPort varchar(10) "
                       "default '25',fTo varchar(100),fFrom varchar(100),fFromName varchar(50),"
                       "fSubject varchar(200),fMessage memo,fCorvane byte,fScheduler byte)"));
    SmtpServer server;
    {
        MailWindow window;
        // The table has no row yet, so this is the default port and not a stored one.
        EXPECT_EQ(control<QLineEdit>(window, "txtRemotePort").text(), "25");
        EXPECT_TRUE(
            control<QLabel>(window, "lblNoLogin").text().contains("senza login e senza TLS"));
        EXPECT_FALSE(control<QCheckBox>(window, "chkVelmor").isChecked());
        // The server's port is chosen at run time, so both address fields are typed in and not
        // prepared in the table.
        control<QLineEdit>(window, "txtEmailServer").setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(window, "txtRemotePort").setText(server.port());
        control<QLineEdit>(window, "txtFromEmailAddress").setText(QStringLiteral("corvane@x.it"));
        control<QLineEdit>(window, "txtFromName").setText(QStringLiteral("Corvane"));
        control<QLineEdit>(window, "txtToEmailAddress").setText(QStringLiteral("a@x.it;b@x.it"));
        control<QLineEdit>(window, "txtEmailSubject").setText(QStringLiteral("L'errore"));
        control<QPlainTextEdit>(window, "txtMessage").setPlainText(QStringLiteral("   "));
        control<QCheckBox>(window, "chkVelmor").setChecked(true);
        control<QCheckBox>(window, "chkServer").setChecked(true);
        // the test button sends with what the fields show
        control<QPushButton>(window, "CmdSendMail").click();
        EXPECT_EQ(control<QLabel>(window, "StatusTxt").text(), "Mail inviata !");
        saveScreen(window, QStringLiteral("frmSMTPMail"), QStringLiteral("it"));
        // Unlike reject() further down, this button writes the fields to PRG_Mail before the
        // window closes.
        control<QPushButton>(window, "cmdEsci").click();
    }
    // Saving also updates the flag in memory, so a sync in the same run follows the new choice
    // without a restart.
    EXPECT_TRUE(gblnMailOnSyncError);
    EXPECT_TRUE(single("Select fMessage from PRG_Mail").isNull()) << "blanks are stored as Null";
    EXPECT_EQ(single("Select fSubject from PRG_Mail"), QVariant("L'errore"));
    EXPECT_EQ(single("Select fServer from PRG_Mail").toInt(), 1);
    // Still a single row after the save; loading relies on one set of settings.
    EXPECT_EQ(single("Select count(*) from PRG_Mail").toInt(), 1);

    // a failed sync's report goes out with the stored settings
    server.commands.clear();
    EXPECT_TRUE(corvane::tools::MailSyncReport(QStringLiteral("Errore: tabella bloccata"),
                                               QStringLiteral("Articoli")));
    EXPECT_TRUE(server.commands.contains("rcpt to: a@x.it"));
    EXPECT_TRUE(server.commands.contains("rcpt to: b@x.it"));
    EXPECT_TRUE(server.mail.contains("Subject: L'errore\r\n"));
    // The second argument of MailSyncReport becomes the "Sync:" line and the first the text after
    // "Log:".
    EXPECT_TRUE(server.mail.contains("\r\nSync:Articoli\r\n"));
    EXPECT_TRUE(server.mail.contains("\r\nLog:Errore: tabella bloccata\r\n"));

    // the close box keeps what is stored
    gstrLanguage = QStringLiteral("english");
    {
        // A new window, built after the language was switched, so its texts come up in English
        // while the fields come from the stored row.
        MailWindow window;
        EXPECT_EQ(window.windowTitle(), "Send mail for synhronization error");
        EXPECT_EQ(control<QPushButton>(window, "cmdEsci").text(), "&Save / Exit");
        EXPECT_TRUE(
            control<QLabel>(window, "lblNoLogin").text().contains("without login and without TLS"));
        EXPECT_EQ(control<QLineEdit>(window, "txtEmailSubject").text(), "L'errore");
        EXPECT_TRUE(control<QCheckBox>(window, "chkServer").isChecked());
        saveScreen(window, QStringLiteral("frmSMTPMail"), QStringLiteral("en"));
        // Changed and then dropped by reject(): both the flag in memory and the stored fCorvane
        // must still be set below.
        control<QCheckBox>(window, "chkVelmor").setChecked(false);
        window.reject();
    }
    // The language is global, so it is put back before the next test.
    gstrLanguage = QStringLiteral("italian");
    EXPECT_TRUE(gblnMailOnSyncError);
    EXPECT_EQ(single("Select fCorvane from PRG_Mail").toInt(), 1);
}

// The window's test send and a failed job's report, both mailed with the stored settings,
// reach a mail reader with their accented letters as written.
TEST_F(MailWindowTest, TestMailAndFailureReportArriveWithTheirLettersAsWritten) {
    SmtpServer server;
    // Holds "è", "ù" and "…", which must be sent as encoded words, since a header may carry no
    // 8-bit character.
    const QString subject = QStringLiteral("Corvane: la sincronizzazione è ferma … più tardi");
    {
        MailWindow window;
        control<QLineEdit>(window, "txtEmailServer").setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(window, "txtRemotePort").setText(server.port());
        control<QLineEdit>(window, "txtFromEmailAddress").setText(QStringLiteral("corvane@x.it"));
        control<QLineEdit>(window, "txtFromName").setText(QStringLiteral("Sede di Forlì"));
        control<QLineEdit>(window, "txtToEmailAddress").setText(QStringLiteral("a@x.it"));
        control<QLineEdit>(window, "txtEmailSubject").setText(subject);
        // The message is longer than a mail line and has no line breaks, so it arrives whole only
        // if the soft breaks are undone by the reader.
        control<QPlainTextEdit>(window, "txtMessage").setPlainText(kItalianStopLine);
        control<QCheckBox>(window, "chkVelmor").setChecked(true);
        control<QPushButton>(window, "CmdSendMail").click();
        EXPECT_EQ(control<QLabel>(window, "StatusTxt").text(), "Mail inviata !");
        // Stores the fields; the report below takes its recipient, subject and message from there.
        control<QPushButton>(window, "cmdEsci").click();
    }
    // Read back from the received bytes alone, so a charset or encoding that the mail failed to
    // declare would show as wrong letters.
    const ReadMail tested = readMail(server.mail);
    EXPECT_EQ(tested.faults, QStringList()) << server.mail.toStdString();
    EXPECT_EQ(tested.header("subject"), subject);
    EXPECT_EQ(tested.header("from"), QStringLiteral("Sede di Forlì <corvane@x.it>"));
    // The two line ends are added by the mailer after the message.
    EXPECT_EQ(tested.body, kItalianStopLine + QStringLiteral("\r\n\r\n"));

    // The server appends what it receives. Without this, readMail would find the first mail's
    // headers and take the report for part of its body.
    server.mail.clear();
    ASSERT_TRUE(corvane::tools::MailSyncReport(kItalianStopLine, QStringLiteral("Uscita")));
    const ReadMail report = readMail(server.mail);
    EXPECT_EQ(report.faults, QStringList()) << server.mail.toStdString();
    EXPECT_EQ(report.header("subject"), subject);
    // The stop line is expected twice in a row: first as the stored message, then as the error
    // passed to MailSyncReport. The sync's name follows after an empty line.
    EXPECT_TRUE(report.body.startsWith(kItalianStopLine + QStringLiteral("\r\n") +
                                       kItalianStopLine + QStringLiteral("\r\n\r\nSync:Uscita")))
        << report.body.toStdString();
    // The same error comes a third time in the log section, which must keep its letters too.
    EXPECT_TRUE(report.body.contains(QStringLiteral("\r\nLog:") + kItalianStopLine))
        << report.body.toStdString();
}

}  // namespace
