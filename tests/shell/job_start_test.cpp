#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "corvane/shell/startup.h"
#include "platform/ado/connection.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/scratch.h"

namespace {

struct ProgramEnd {
    int status = -1;
    QString output;
    QString errors;
};

ProgramEnd runIn(const QString& home, const QStringList& arguments) {
    QProcess program;
    EXPECT_TRUE(RunProgram(program, home, arguments));
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

// The usage asked for is an answer; a command line that is not the program's stays an error.
TEST(ProgramStart, TheUsageAskedForIsNoError) {
    const QString home = scratchPath(QStringLiteral("usage/corvane"));
    const struct {
        const char* argument;
        int status;
        bool onTheOutput;
    } cases[] = {
        {"--help", kExitOk, true},
        {"-h", kExitOk, true},
        {"--aiuto", kExitUsage, false},
        {"/Articoli", kExitUsage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const ProgramEnd end = runIn(home, {QString::fromUtf8(c.argument)});
        EXPECT_EQ(end.status, c.status) << end.errors.toStdString();
        const QString usage = c.onTheOutput ? end.output : end.errors;
        EXPECT_TRUE(usage.contains(QStringLiteral("corvane /compact"))) << usage.toStdString();
        EXPECT_EQ(usage.contains(QStringLiteral("invalidi")), !c.onTheOutput)
            << usage.toStdString();
        if (c.onTheOutput) {
            EXPECT_EQ(end.errors, QString());
        }
    }
}

// A job started where the application folder holds no web login (cron under another user,
// a missing CORVANE_HOME) or not the job it names fails at once, in one line that names the
// folder it looked in, and never tries the site.
TEST(ProgramStart, AJobTheFolderDoesNotHoldSaysWhichFolderItLookedIn) {
    const QString fresh = scratchPath(QStringLiteral("job-start/fresh"));
    QDir(fresh).removeRecursively();
    // A configuration with a web login whose site is never reached, and no job at all.
    const QString configured = scratchPath(QStringLiteral("job-start/configured"));
    QDir(configured).removeRecursively();
    QDir().mkpath(configured);
    ASSERT_TRUE(SaveResourceToFile(configured + QStringLiteral("/Locale.mdb")));
    {
        platform::ado::Connection configuration;
        ASSERT_TRUE(
            configuration.Open(LocalConnectionString(configured + QStringLiteral("/Locale.mdb"))));
        for (const char* sql :
             {"delete from PRG_Parametri",
              "insert into PRG_Parametri values ('ConRem', 'http://127.0.0.1:1/corvane')",
              "insert into PRG_Parametri values ('Conto', 'negozio')"}) {
            ASSERT_TRUE(configuration.Execute(QString::fromUtf8(sql)))
                << configuration.LastError().toStdString();
        }
    }
    const struct {
        const char* name;
        const QString& home;
        const char* job;
        const char* says;
    } cases[] = {
        {"no web login, a database sync", fresh, "/Articoli/s", "non ha un accesso al sito"},
        {"no web login, a folder sync", fresh, "/Documenti/c", "non ha un accesso al sito"},
        {"no web login, a group", fresh, "/articles/g", "non ha un accesso al sito"},
        {"no web login, a transfer profile", fresh, "/Travaso/n", "non contiene \"Travaso\""},
        {"no such sync", configured, "/Articoli/s", "non contiene \"Articoli\" (/s)"},
        {"no such folder sync", configured, "/Documenti/c", "non contiene \"Documenti\" (/c)"},
        {"no such profile", configured, "/Travaso/n", "non contiene \"Travaso\" (/n)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramEnd end = runIn(c.home, {QString::fromUtf8(c.job)});
        EXPECT_NE(end.status, kExitOk);
        const QStringList lines = end.errors.trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 1) << end.errors.toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("La cartella dell'applicazione ") + c.home))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.says))) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("raggiungibile"))) << lines[0].toStdString();
    }
}

// The log file of a job holds whole lines: no empty line first, a line end after the last.
TEST(ProgramStart, AJobsLogFileEndsEveryLine) {
    const QString home = scratchPath(QStringLiteral("job-log/corvane"));
    QDir(home).removeRecursively();
    const ProgramEnd end = runIn(home, {QStringLiteral("/Articoli/s")});
    EXPECT_NE(end.status, kExitOk);
    const QDir logs(home + QStringLiteral("/CurrentLogs"));
    const QStringList files = logs.entryList({QStringLiteral("*.txt")});
    ASSERT_EQ(files.size(), 1);
    QFile file(logs.filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_FALSE(log.startsWith(QLatin1Char('\n'))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QLatin1Char('\n'))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("\n\n"))) << log.toStdString();
}

}  // namespace
