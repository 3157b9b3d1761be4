/*
 * Checks the programs started around a sync, using real processes. ExecuteEseguibileFirst waits
 * for its program to end, while RunEsegProgram pauses, starts its program and returns without
 * waiting. Both find their command line by the sync's name in PRG_Eseguibile, so a test stores a
 * row, makes the call and then looks at marker files, the log and the recorded pauses.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include "corvane/shared/globals.h"
#include "corvane/shared/sync_programs.h"
#include "corvane/shared/ui.h"
#include "platform/settings/settings.h"
#include "tests/shared/services/services_fixture.h"

namespace {

class SyncProgramsTest : public ServicesTest {
  protected:
    void SetUp() override {
        // The base comes first because it drops the connection and empties the application folder;
        // a database opened earlier would be lost.
        ServicesTest::SetUp();
        openConfigurationDatabase();
    }

    void setPrograms(const QString& sync, const QString& first, const QString& after) {
        auto literal = [](const QString& text) {
            // A null string stands for no program and is stored as SQL Null, while an empty one
            // would be stored as an empty text.
            if (text.isNull()) {
                return QStringLiteral("Null");
            }
            // Apostrophes are doubled on a copy, so a name such as "Clienti dell'anno" can be
            // stored.
            QString quoted = text;
            return "'" + quoted.replace("'", "''") + "'";
        };
        // The program that runs before the sync is kept in DopoEseg, the one that runs after it in
        // Eseg.
        execute("insert into PRG_Eseguibile (ID_Oggetto, DopoEseg, Eseg) values (" + literal(sync) +
                ", " + literal(first) + ", " + literal(after) + ")");
    }

    // A command line that runs the shell script `script` (the program itself is /bin/sh:
    // the stored line is never handed to a shell by the program).
    static QString shellLine(const QString& script) { return "/bin/sh -c \"" + script + "\""; }

    // Counts line ends, so an entry of two lines counts twice.
    int logLines() const { return ui.log.count("\r\n"); }
};

// A row whose programs are Null and a sync without a row are treated alike: both calls succeed,
// with no log line and no pause.
TEST_F(SyncProgramsTest, NoRowOrNoProgramStartsNothingAndLogsNothing) {
    setPrograms("Articoli", QString(), QString());
    EXPECT_TRUE(ExecuteEseguibileFirst("Articoli"));
    EXPECT_TRUE(RunEsegProgram("Articoli"));
    EXPECT_TRUE(ExecuteEseguibileFirst("Nessuna"));
    EXPECT_TRUE(RunEsegProgram("Nessuna"));
    EXPECT_TRUE(ui.log.isEmpty());
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(SyncProgramsTest, StartProgramIsWaitedForWhateverItsExitCode) {
    const QString marker = scratchPath("first-done");
    QFile::remove(marker);
    // The script stands between double quotes on the command line, so the marker path is put in
    // single quotes. The short sleep delays the marker, which would be absent if the call did not
    // wait, and exit code 3 still counts as success.
    setPrograms("Clienti dell'anno", shellLine("sleep 0.3; echo done > '" + marker + "'; exit 3"),
                QString());
    EXPECT_TRUE(ExecuteEseguibileFirst("Clienti dell'anno"));
    EXPECT_TRUE(QFileInfo::exists(marker));  // it had ended before the call returned
    EXPECT_TRUE(ui.log.contains("Eseguendo applicazione:  /bin/sh -c")) << ui.log.toStdString();
    EXPECT_EQ(logLines(), 1);
}

TEST_F(SyncProgramsTest, AStartProgramStillRunningAtItsTimeLimitIsEndedAndLogged) {
    // The limit is read from the settings in seconds; one second keeps the test short.
    platform::saveSetting(AppTitle(), "Startup", "ProgramBeforeSyncSeconds", "1");
    // The shell becomes the sleep: ended at the limit, nothing of it lives on holding the
    // test's output open (a child of the shell would hold it, and ctest, for its minute).
    setPrograms("Articoli", shellLine("exec sleep 60"), QString());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ExecuteEseguibileFirst("Articoli"));
    // Settings outlive the test, so the limit is removed before another test can read it.
    platform::deleteSetting(AppTitle(), "Startup", "ProgramBeforeSyncSeconds");
    // The bound is loose for slow machines but far below the sixty seconds of the sleep, so it
    // still proves the program was ended.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(
        ui.log.contains("Applicazione terminata perché ancora in esecuzione dopo 1 "
                        "secondi:  /bin/sh -c \"exec sleep 60\""))
        << ui.log.toStdString();
    EXPECT_EQ(logLines(), 2);
}

TEST_F(SyncProgramsTest, ArgumentsReachTheProgramWithoutAShell) {
    const QString marker = scratchPath("args");
    const QString script = scratchPath("print args.sh");
    QFile::remove(marker);
    {
        // The block closes the file before it is run: its text must be on disk, and Linux refuses
        // to execute a file still open for writing.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Writes each argument followed by a bar to "args" beside the script, which is the marker
        // path above.
        file.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\n");
    }
    QFile::setPermissions(script,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A ";" or "$" in an argument is text for the program, not a command for a shell.
    setPrograms("Articoli", "\"" + script + "\" \"a; b $HOME\" plain", QString());
    ASSERT_TRUE(ExecuteEseguibileFirst("Articoli"));
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two arguments arrive, the first with its blanks, semicolon and $HOME unchanged.
    EXPECT_EQ(file.readAll(), "a; b $HOME|plain|");
}

TEST_F(SyncProgramsTest, AStartProgramThatCannotStartIsLoggedAndTheRunGoesOn) {
    setPrograms("Articoli", "/nonexistent/program --flag", QString());
    EXPECT_FALSE(ExecuteEseguibileFirst("Articoli"));
    // One line announces the program and one reports the failure.
    EXPECT_EQ(logLines(), 2);
    EXPECT_TRUE(ui.log.contains("Eseguendo applicazione:  /nonexistent/program --flag"));
    EXPECT_TRUE(ui.log.contains("Questa applicazione non funziona:  /nonexistent/program --flag"));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SyncProgramsTest, TextsFollowTheLanguage) {
    gstrLanguage = "english";
    setPrograms("Articoli", "/nonexistent/program", QString());
    ExecuteEseguibileFirst("Articoli");
    EXPECT_TRUE(ui.log.contains("Executing application: /nonexistent/program"));
    EXPECT_TRUE(ui.log.contains("This application does not work /nonexistent/program"));
}

TEST_F(SyncProgramsTest, EndProgramStartsOnItsOwnAfterAPause) {
    const QString marker = scratchPath("after-done");
    QFile::remove(marker);
    setPrograms("Articoli", QString(), shellLine("sleep 1; echo done > '" + marker + "'"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(RunEsegProgram("Articoli"));
    // The script itself sleeps for a second, so a return within 900 ms, with no marker yet, shows
    // that the call did not wait.
    EXPECT_LT(timer.elapsed(), 900);  // not waited for
    EXPECT_FALSE(QFileInfo::exists(marker));
    // The pause goes through the replaced sleep function, so it is recorded, not spent, and does
    // not count in the time measured above.
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(sleeps[0], std::chrono::milliseconds(600));
    EXPECT_TRUE(ui.log.contains("Eseguendo applicazione:"));
    // The program runs in real time, so the test waits with a real sleep, at most 100 times 50 ms,
    // or five seconds.
    for (int i = 0; i < 100 && !QFileInfo::exists(marker); ++i) {
        QThread::msleep(50);
    }
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_TRUE(gcnnLocale);  // interactive: the configuration database stays open
}

TEST_F(SyncProgramsTest, UnattendedEndProgramStartsAfterTheConfigurationDatabaseCloses) {
    gblnSilentMode = true;
    setPrograms("Articoli", QString(), "/nonexistent/after");
    EXPECT_FALSE(RunEsegProgram("Articoli"));
    // The connection is closed although the program could not start, so nothing may use the
    // configuration database after this call in an unattended run.
    EXPECT_FALSE(gcnnLocale);
    EXPECT_TRUE(ui.log.contains("Questa applicazione non funziona:  /nonexistent/after"));
}

TEST_F(SyncProgramsTest, WithoutConfigurationDatabaseTheErrorIsLogged) {
    gcnnLocale.reset();
    EXPECT_FALSE(ExecuteEseguibileFirst("Articoli"));
    EXPECT_TRUE(ui.log.contains("ExecuteEseguibileFirst\r\n"));
    EXPECT_FALSE(RunEsegProgram("Articoli"));
    // Each of the two failed calls logs one error under this heading.
    EXPECT_EQ(ui.log.count("Corvane - "), 2) << ui.log.toStdString();
}

}  // namespace
