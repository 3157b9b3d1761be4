/*
 * Stops a job by deleting nearly all the files it had sent, and follows its stop line along two
 * paths: the standard error and the mail. The mail settings are written into the installation's
 * local database and point at an SMTP server living in the test itself. The line read from the
 * standard error is then looked for in the mail as a mail reader decodes it.
 */
#include <QCoreApplication>
#include <QElapsedTimer>

#include "tests/shell/safety/empty_side_runs.h"
#include "tests/tools/mail_reader.h"
#include "tests/tools/smtp_server.h"

namespace {

// The mail a stopped job sends, where the settings ask for one, reaches the operator's mail
// reader with its stop line as the standard error says it, accented letters and all.
TEST_F(EmptySideRuns, AStoppedJobMailsItsStopLineWithItsLettersAsWritten) {
    QStringList files;
    for (int i = 1; i <= 10; ++i) {
        // Pads the number to two digits: fattura-01.pdf up to fattura-10.pdf.
        files << QStringLiteral("fattura-%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
    }
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop =
                                installSent(QStringLiteral("mailed-stop"),
                                            QStringLiteral("mailed-stop"), true, files, modified));
    SmtpServer server;
    const QString subject = QStringLiteral("Corvane: la sincronizzazione è ferma, più avanti …");
    {
        // The connection lives in this block alone, so it is gone before the job starts. Deleting
        // first leaves one row of settings, with the port this server listens on.
        platform::ado::Connection configuration;
        ASSERT_TRUE(configuration.Open(LocalConnectionString(shop.locale)));
        for (const QString& sql :
             {QStringLiteral("Delete from PRG_Mail"),
              QStringLiteral("Insert into PRG_Mail (fSMTPServer, fPort, fTo, fFrom, fFromName, "
                             "fSubject, fCorvane) values ('127.0.0.1', '%1', 'ufficio@x.it', "
                             "'corvane@x.it', 'Sede di Forlì', '%2', 1)")
                  .arg(server.port(), subject)}) {
            ASSERT_TRUE(configuration.Execute(sql)) << configuration.LastError().toStdString();
        }
    }
    // Spares fattura-01.pdf and removes the other nine, hence the "9 dei 10" awaited below.
    for (const QString& file : files.mid(1)) {
        ASSERT_TRUE(QFile::remove(shop.folder + u'/' + file));
    }

    const auto run = start(shop, {}, true);
    // The test's mail server answers while the job runs.
    QElapsedTimer waited;
    waited.start();
    while (!run->waitForFinished(20) && waited.elapsed() < 120000) {
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(run->state(), QProcess::NotRunning);
    EXPECT_EQ(run->exitCode(), kExitFailed);
    const QString errors = QString::fromUtf8(run->readAllStandardError());
    // Anchored at both ends, so the standard error must hold this one line and nothing else. The
    // group takes the message without its log path; without a match it is empty and the assertion
    // below fails.
    static const QRegularExpression line(
        QStringLiteral("^Corvane /Vuota/c non riuscito: (.*) \\(log: [^)\\n]+\\)\\n$"));
    const QString told = line.match(errors).captured(1);
    ASSERT_TRUE(told.contains(QStringLiteral("non contiene più 9 dei 10 elementi")) &&
                told.contains(QStringLiteral("nulla è stato eliminato")) &&
                told.contains(QStringLiteral("…")))
        << errors.toStdString();

    const ReadMail read = readMail(server.mail);
    EXPECT_EQ(read.faults, QStringList()) << server.mail.toStdString();
    EXPECT_EQ(read.header("subject"), subject);
    EXPECT_EQ(read.header("from"), QStringLiteral("Sede di Forlì <corvane@x.it>"));
    EXPECT_TRUE(read.body.contains(told)) << read.body.toStdString();
}

}  // namespace
