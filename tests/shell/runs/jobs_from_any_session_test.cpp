/*
 * Starts the program as a child process in the bare environment of a cron job or an ssh session
 * and judges it from outside, by its exit code, its error output and the log it adds. A test calls
 * configure() first, then takes the set of logs, runs runJob() and asks addedLog() for the new
 * file. The cases of a test share one database, one web account and one source, so what one case
 * leaves behind is where the next begins.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "corvane/shell/startup.h"
#include "platform/appfolder/appfolder.h"
#include "tests/shell/runs/site_run_fixture.h"

namespace {

// What a run leaves for the caller to see. The status is -1 after a crash, which keeps a crash
// apart from an ordinary exit code.
struct JobRun {
    int status = -1;
    QString errors;
};

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class JobsFromAnySession : public SiteRunTest {
  protected:
    JobsFromAnySession() : SiteRunTest(QStringLiteral("shell_jobs")) {}

    // The program started by cron or over ssh: no display, no platform setting, no runtime
    // folder, the session's language `language` (LANG only).
    JobRun runJob(const QString& commandLine, const QString& language) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LANGUAGE take precedence over LANG, so on a machine that sets them the
        // language of a case would have no effect.
        for (const char* name : {"LC_ALL", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY",
                                 "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) {
            env.remove(QString::fromLatin1(name));
        }
        env.insert(QStringLiteral("LANG"), language);
        // The program and the test have to share one application folder, because logFiles() looks
        // for the logs under the test's own.
        env.insert(QStringLiteral("CORVANE_HOME"), platform::appFolder());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                      {commandLine});
        EXPECT_TRUE(program.waitForFinished(120000));
        return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                QString::fromUtf8(program.readAllStandardError())};
    }

    QSet<QString> logFiles() const {
        const QDir folder(platform::appFile(QStringLiteral("CurrentLogs")));
        QSet<QString> files;
        // Full paths, because the failure line names its log by path and a test compares the two
        // as text. A missing folder lists nothing, which gives an empty set.
        for (const QString& name : folder.entryList({QStringLiteral("VelmorLog_*.txt")})) {
            files.insert(folder.filePath(name));
        }
        return files;
    }

    // A statement of the web application on the account's own database.
    void changeOnTheWeb(const QString& sql) {
        const QString connection = QStringLiteral("jobs-web");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection);
            db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") +
                                 siteFile(QStringLiteral("socket")));
            db.setUserName(siteFile(QStringLiteral("admin-user")));
            // The account name goes in lowered: shell_jobs opens the database cw_shell_jobs_zk3.
            db.setDatabaseName(QStringLiteral("cw_%1_zk3").arg(account_.toLower()));
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
            // An UPDATE whose WHERE matches nothing still succeeds, so the row count is what
            // proves that the change was made.
            EXPECT_EQ(query.numRowsAffected(), 1);
        }
        // Has to follow the inner block: Qt wants the QSqlDatabase and QSqlQuery objects of a
        // connection gone before the connection is removed.
        QSqlDatabase::removeDatabase(connection);
    }

    // The one log file a run added to `before`.
    QString addedLog(const QSet<QString>& before) const {
        // The difference leaves out the logs of earlier cases. Without a new log the result is an
        // empty path; with several, the check fails and an arbitrary one is returned.
        const QSet<QString> added = logFiles() - before;
        EXPECT_EQ(added.size(), 1);
        return added.isEmpty() ? QString() : *added.begin();
    }
};

// The cases can't be reordered: the change to K3 needs the rows the first run sent, and the last
// run has a row to send only because the second fetched that change. The language differs each
// time while the expected wording stays the same.
TEST_F(JobsFromAnySession, AJobRunsTheSameFromAnySessionWithoutADisplay) {
    ASSERT_NO_FATAL_FAILURE(configure());
    struct Case {
        const char* language;
        const char* webChange;  // what the web application changes before the run
        const char* counts;
    };
    // The first run sends the 20 rows of the source; the next one fetches the row the web
    // application changed; the last sends the source's own row again (this sync writes
    // nothing back into the source).
    const Case cases[] = {
        {"C", "", "Record inviati al WEB: 20; record ricevuti dal WEB: 0."},
        {"en_US.UTF-8",
         "UPDATE Articoli SET SyncStatus = 'V', Nome = 'dal web' WHERE Codice = 'K3'",
         "Record inviati al WEB: 0; record ricevuti dal WEB: 1."},
        {"it_IT.UTF-8", "", "Record inviati al WEB: 1; record ricevuti dal WEB: 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        if (*c.webChange != '\0') {
            ASSERT_NO_FATAL_FAILURE(changeOnTheWeb(QString::fromUtf8(c.webChange)));
        }
        const QSet<QString> before = logFiles();
        const JobRun run = runJob(QStringLiteral("/Articoli/s"), QString::fromLatin1(c.language));
        EXPECT_EQ(run.status, kExitOk) << run.errors.toStdString();
        EXPECT_EQ(run.errors, QString());
        // The name has to end in _1, with a further number allowed, so both _1.txt and _1-2.txt
        // pass below.
        const QString logFile = addedLog(before);
        // Named and stamped in the program's conventions, whatever the session's.
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral(
                    "/VelmorLog_\\d{4}_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d_1(-\\d+)?\\.txt$"))
                .match(logFile)
                .hasMatch())
            << logFile.toStdString();
        const QString log = readText(logFile);
        // The leading line feed ties the stamp to the start of a line after the first. Slashes and
        // colons are literal, so separators taken from the session's language would fail.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("\n\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d - "))
                .match(log)
                .hasMatch())
            << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.counts))) << log.toStdString();
        // A log for people on this system: UTF-8 text with LF line ends.
        EXPECT_FALSE(log.contains(QLatin1Char('\r')));
        EXPECT_TRUE(log.contains(QStringLiteral("Inizio procedura di sincronizzazione Articoli")))
            << log.toStdString();
    }
}

// The first case keeps the account's real password, so the unknown sync is the only thing wrong.
// The second names the sync that configure() made, so there it is only the password.
TEST_F(JobsFromAnySession, AFailedJobSaysWhatWhyAndWhichLogInOneLine) {
    ASSERT_NO_FATAL_FAILURE(configure());
    struct Case {
        const char* name;
        const char* commandLine;
        const char* storedPassword;  // the web password the configuration holds
        const char* why;             // the start of the reason
        const char* lastLine;        // the log's last entry, after its time
    };
    const Case cases[] = {
        {"a sync that does not exist", "/Nessuna/s", "runs-pass", "La cartella dell'applicazione ",
         "La cartella dell'applicazione "},
        {"a refused web login", "/Articoli/s", "wrong-pass", "",
         "Il job \"Articoli\" (s) non è stato eseguito: la preparazione dopo l'accesso al sito "
         "non è riuscita."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The connection lives only in this block, so the test no longer holds it when the
            // program opens the database.
            auto configuration = open(locale_);
            exec(
                *configuration,
                QStringLiteral("update PRG_Parametri set Valore = '%1' where ID_Proprietà = 'Pass'")
                    .arg(EncodeDecodeText(QString::fromUtf8(c.storedPassword), true)));
        }
        const QString commandLine = QString::fromUtf8(c.commandLine);
        const QSet<QString> before = logFiles();
        const JobRun run = runJob(commandLine, QStringLiteral("C"));
        EXPECT_EQ(run.status, kExitFailed);
        // Trimming drops the final line feed, which would count as a second, empty line. No output
        // at all still splits into one empty entry, which the check of the opening words catches.
        const QStringList lines = run.errors.trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 1) << run.errors.toStdString();
        const QString line = lines[0];
        const QString head =
            QStringLiteral("Corvane ") + commandLine + QStringLiteral(" non riuscito: ");
        EXPECT_TRUE(line.startsWith(head)) << line.toStdString();
        const QString log = addedLog(before);
        EXPECT_TRUE(line.endsWith(QStringLiteral(" (log: ") + log + QLatin1Char(')')))
            << line.toStdString();
        // The reason is the log's own account of the failure.
        const QString why = line.mid(head.size()).section(QStringLiteral(" (log: "), 0, 0);
        EXPECT_FALSE(why.trimmed().isEmpty());
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.why))) << why.toStdString();
        // The log may spread a reason over several indented lines, so its blanks and line ends are
        // collapsed first. The first 30 characters are enough to find it.
        EXPECT_TRUE(readText(log).simplified().contains(why.left(30))) << why.toStdString();
        // The log reads as entries: each line has its time or is an entry's later line,
        // indented, and the last one is in the session's language too.
        static const QRegularExpression stamp(
            QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d\\d \\d\\d\\D\\d\\d\\D\\d\\d - "));
        const QStringList logLines = readText(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& logLine : logLines) {
            EXPECT_TRUE(stamp.match(logLine).hasMatch() || logLine.startsWith(QLatin1Char(' ')))
                << logLine.toStdString();
        }
        ASSERT_FALSE(logLines.isEmpty());
        // Takes everything after the first " - ", so only the stamp is cut off and a message with
        // the same separator in it stays whole.
        EXPECT_TRUE(logLines.back()
                        .section(QStringLiteral(" - "), 1)
                        .startsWith(QString::fromUtf8(c.lastLine)))
            << logLines.back().toStdString();
    }
}

// The failure line tells the user what failed in the user's words, where the log keeps the
// procedures and numbers for whoever looks deeper.
TEST_F(JobsFromAnySession, AFailedJobsLineSaysWhatFailedInTheUsersWords) {
    ASSERT_NO_FATAL_FAILURE(configure());
    const QString source = scratchPath(QStringLiteral("negozio.db"));
    // Port 1 on the local machine, where normally nothing listens, so a connection is refused.
    const QString stopped = QStringLiteral("http://127.0.0.1:1/corvane");
    struct Case {
        const char* name;
        QString address;
        QString password;
        bool sourceThere;
        QStringList says;
    };
    const Case cases[] = {
        {"a refused login",
         address_,
         QStringLiteral("wrong-pass"),
         true,
         {QStringLiteral("Il sito %1 ha rifiutato l'accesso dell'account %2")
              .arg(address_, account_)}},
        {"a missing source database",
         address_,
         kPassword,
         false,
         {QStringLiteral("La fonte dati "), source, QStringLiteral("): ")}},
        {"a stopped site",
         stopped,
         kPassword,
         true,
         {QStringLiteral("Il sito %1 non è raggiungibile: ").arg(stopped)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Both settings are written in each case because the rows keep their last value: the
            // second case needs the right password back after the first.
            auto configuration = open(locale_);
            exec(
                *configuration,
                QStringLiteral("update PRG_Parametri set Valore = '%1' where ID_Proprietà = 'Pass'")
                    .arg(EncodeDecodeText(c.password, true)));
            exec(*configuration,
                 QStringLiteral("update PRG_Parametri set Valore = '%1' where ID_Proprietà = "
                                "'ConRem'")
                     .arg(c.address));
        }
        const QString aside = source + QStringLiteral(".aside");
        if (!c.sourceThere) {
            ASSERT_TRUE(QFile::rename(source, aside));
        }
        const JobRun run = runJob(QStringLiteral("/Articoli/s"), QStringLiteral("C"));
        // Put back before the checks, so that an ASSERT failing below can't leave the source under
        // its other name.
        if (!c.sourceThere) {
            ASSERT_TRUE(QFile::rename(aside, source));
        }
        EXPECT_EQ(run.status, kExitFailed);
        const QString head = QStringLiteral("Corvane /Articoli/s non riuscito: ");
        ASSERT_TRUE(run.errors.startsWith(head)) << run.errors.toStdString();
        const QString why = run.errors.mid(head.size()).section(QStringLiteral(" (log: "), 0, 0);
        for (const QString& part : c.says) {
            EXPECT_TRUE(why.contains(part)) << why.toStdString();
        }
        for (const char* developers : {"ReLogin", "ReadDatabases", "(-2147", "SyncStepA"}) {
            EXPECT_FALSE(why.contains(QString::fromLatin1(developers))) << why.toStdString();
        }
    }
}

}  // namespace
