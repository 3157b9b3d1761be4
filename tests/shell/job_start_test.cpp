#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "corvane/shell/startup.h"
#include "platform/ado/connection.h"
#include "platform/settings/settings.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/file_modes_honoured.h"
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

// The usage asked for is an answer; a command line that is not the program's stays an error
// (the arguments of a case are its words).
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
        // A job followed by a word it cannot read does not run.
        {"/Articoli/s extra", kExitUsage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const ProgramEnd end = runIn(home, QString::fromUtf8(c.argument).split(u' '));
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

// An application folder `home` made anew with a configuration that holds a web login whose
// site is never reached, and no job at all.
void makeConfiguredHome(const QString& home) {
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    ASSERT_TRUE(SaveResourceToFile(home + QStringLiteral("/Locale.mdb")));
    platform::ado::Connection configuration;
    ASSERT_TRUE(configuration.Open(LocalConnectionString(home + QStringLiteral("/Locale.mdb"))));
    for (const char* sql :
         {"delete from PRG_Parametri",
          "insert into PRG_Parametri values ('ConRem', 'http://127.0.0.1:1/corvane')",
          "insert into PRG_Parametri values ('Conto', 'negozio')"}) {
        ASSERT_TRUE(configuration.Execute(QString::fromUtf8(sql)))
            << configuration.LastError().toStdString();
    }
}

// A start that ends before it would use the application folder (the usage asked for, a line
// that is not the program's, a job where there is no configuration) makes nothing there: a
// cron line under the wrong HOME leaves no folder, nor databases in an empty one.
TEST(ProgramStart, AStartThatEndsAtOnceLeavesNoApplicationFolder) {
    const QString missing = scratchPath(QStringLiteral("no-folder/missing"));
    const QString empty = scratchPath(QStringLiteral("no-folder/empty"));
    const struct {
        const char* argument;
        int status;
    } cases[] = {
        {"--help", kExitOk},           {"-h", kExitOk},
        {"--aiuto", kExitUsage},       {"/Articoli", kExitUsage},
        {"//s", kExitUsage},           {"/Articoli/s", kExitFailed},
        {"/Documenti/c", kExitFailed}, {"/articles/g", kExitFailed},
        {"/Travaso/n", kExitFailed},   {"/Articoli/s/trace", kExitFailed},
    };
    for (const auto& c : cases) {
        for (const QString& home : {missing, empty}) {
            SCOPED_TRACE(std::string(c.argument) + " in " + home.toStdString());
            QDir(home).removeRecursively();
            if (home == empty) {
                ASSERT_TRUE(QDir().mkpath(home));
            }
            const ProgramEnd end = runIn(home, {QString::fromUtf8(c.argument)});
            EXPECT_EQ(end.status, c.status) << end.errors.toStdString();
            if (home == missing) {
                EXPECT_FALSE(QFileInfo::exists(home));
            } else {
                EXPECT_EQ(
                    QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                    QStringList());
            }
            if (c.status == kExitFailed) {
                // The one line still names the folder it looked in.
                EXPECT_TRUE(
                    end.errors.contains(QStringLiteral("La cartella dell'applicazione ") + home))
                    << end.errors.toStdString();
            }
        }
    }
}

// A job started where the application folder holds no web login (cron under another user,
// a missing CORVANE_HOME) or not the job it names fails at once, in one line that names the
// folder it looked in, and never tries the site.
TEST(ProgramStart, AJobTheFolderDoesNotHoldSaysWhichFolderItLookedIn) {
    const QString fresh = scratchPath(QStringLiteral("job-start/fresh"));
    QDir(fresh).removeRecursively();
    const QString configured = scratchPath(QStringLiteral("job-start/configured"));
    ASSERT_NO_FATAL_FAILURE(makeConfiguredHome(configured));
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
    ASSERT_NO_FATAL_FAILURE(makeConfiguredHome(home));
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

// A job run by an account that cannot read the application folder (cron under another user,
// a folder made private) names the folder and says it cannot be read, in the settings'
// language (the configuration that would give the texts is in that very folder), rather
// than calling it a folder without a site login. Where the folder holds a configuration the
// account cannot read, the same is said of its configuration database.
TEST(ProgramStart, AJobInAFolderTheAccountCannotReadSaysSo) {
    if (!FileModesHonoured::forPrograms()) {
        GTEST_SKIP() << "the superuser here cannot hold a program it starts to file modes";
    }
    const QString home = scratchPath(QStringLiteral("unreadable-folder/corvane"));
    const struct {
        const char* name;
        const char* language;
        bool wholeFolder;  // else only its configuration database
        const char* says;
    } cases[] = {
        {"folder, Italian", "italian", true, "non si può leggere con questo account"},
        {"folder, English", "english", true, "cannot be read by this account"},
        {"database, Italian", "italian", false, "non si può leggere con questo account"},
        {"database, English", "english", false, "cannot be read by this account"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(makeConfiguredHome(home));
        const QString locale = home + QStringLiteral("/Locale.mdb");
        platform::saveSetting(QStringLiteral("Corvane"), QStringLiteral("Startup"),
                              QStringLiteral("Language"), QString::fromLatin1(c.language));
        QFile::setPermissions(c.wholeFolder ? home : locale, {});
        QProcess program;
        EXPECT_TRUE(RunProgram(program, home, {QStringLiteral("/Articoli/s")}, true));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(locale, QFile::ReadOwner | QFile::WriteOwner);
        platform::deleteSetting(QStringLiteral("Corvane"), QStringLiteral("Startup"),
                                QStringLiteral("Language"));
        EXPECT_EQ(program.exitCode(), kExitFailed) << errors.toStdString();
        const QStringList lines = errors.trimmed().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 1) << errors.toStdString();
        EXPECT_TRUE(lines[0].contains(home)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.says))) << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("accesso al sito")))
            << lines[0].toStdString();
    }
}

// A start that would open the window where no display can be reached (a cron line without a
// job, or with an empty one where the scheduler's companion takes starts over) says that
// the window needs a display and how a job is named, with the usage's exit status, in the
// settings' language, instead of Qt's abort.
TEST(ProgramStart, TheWindowWithoutADisplaySaysHowAJobIsNamed) {
    const QString home = scratchPath(QStringLiteral("no-display/corvane"));
    const struct {
        const char* name;
        QStringList arguments;
        bool companionStarted;
        const char* language;
        const char* says;
        const char* display;  // DISPLAY, "" for none
    } cases[] = {
        {"no arguments", {}, false, "italian", "ha bisogno di uno schermo", ""},
        {"no arguments, English", {}, false, "english", "needs a display", ""},
        {"an empty job with the companion started",
         {QString()},
         true,
         "italian",
         "ha bisogno di uno schermo",
         ""},
        // A display that is named but answers no one (a closed session's).
        {"a dead display", {}, false, "italian", "DISPLAY=:97 non risponde", ":97"},
        {"a dead display, English", {}, false, "english", "DISPLAY=:97 does not answer", ":97"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home).removeRecursively();
        platform::saveSetting(QStringLiteral("Corvane"), QStringLiteral("Startup"),
                              QStringLiteral("Language"), QString::fromLatin1(c.language));
        if (c.companionStarted) {
            platform::saveSetting(QStringLiteral("Corvane"), QStringLiteral("Scheduler"),
                                  QStringLiteral("Started"), QStringLiteral("1"));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), home);
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(variable));
        }
        if (*c.display != '\0') {
            ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X97")));
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                      c.arguments);
        const bool ended = program.waitForFinished(60000);
        platform::deleteSetting(QStringLiteral("Corvane"), QStringLiteral("Startup"),
                                QStringLiteral("Language"));
        platform::deleteSetting(QStringLiteral("Corvane"), QStringLiteral("Scheduler"),
                                QStringLiteral("Started"));
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        ASSERT_TRUE(ended);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(program.exitCode(), kExitUsage) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QString::fromUtf8(c.says))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("/s"))) << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("Reinstalling"))) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home));
    }
}

}  // namespace
