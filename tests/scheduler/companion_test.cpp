/*
 * Tests how the scheduler's companion program is switched on and off, added to the desktop's
 * start-up, and reported through settings and message boxes. Much of the state passes through the
 * stored settings: Program holds the path to start, Started whether the scheduler is on. The
 * fixture clears those settings and the start-up entry around each test, so a test begins with
 * neither. A test that means to get past the NoTasks answer must first insert a row in the
 * Scheduler table.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "corvane/scheduler/companion.h"
#include "corvane/shared/translation.h"
#include "platform/settings/settings.h"
#include "tests/scheduler/scheduler_fixture.h"
#include "tests/support/scratch.h"

namespace {

// The base fixture is set up first and torn down last, so the clearing here runs while its
// surroundings are in place. Clearing on both sides keeps out what an earlier test left and leaves
// nothing for the next.
class CompanionTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        platform::deleteAllSettings(QStringLiteral("Corvane"));
        QFile::remove(autostartEntryPath());
    }
    void TearDown() override {
        platform::deleteAllSettings(QStringLiteral("Corvane"));
        QFile::remove(autostartEntryPath());
        SchedulerTest::TearDown();
    }
    static void setProgram(const QString& program) {
        platform::saveSetting("Corvane", "Scheduler", "Program", program);
    }
    static QString started() {
        return platform::getSetting("Corvane", "Scheduler", "Started", "<none>");
    }
    // Gives an empty text when there is no entry, so a check with contains() then fails instead of
    // reading a missing file.
    static QString entryText() {
        QFile file(autostartEntryPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // A companion program that starts and ends at once.
    QString fakeProgram(const QString& relative = QStringLiteral("bin dir/pendrake")) {
        const QString path = scratchPath(relative);
        // QFile creates no folders, so the parent has to exist before the open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        // Closed before it is used, because Linux refuses to execute a file that is still open for
        // writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

// The argument of SetSchedulerAtStartup reads as the state being left: false writes the entry and
// true removes it. Keep this in mind when following the calls below.
TEST_F(CompanionTest, TheStartUpEntryFollowsTheCheckBoxAndKeepsAnExistingOne) {
    EXPECT_FALSE(isSchedulerAtStartup());
    // No entry for a program that is not there.
    setProgram(scratchPath(QStringLiteral("manca/Pendrake")));
    SetSchedulerAtStartup(false);
    EXPECT_FALSE(isSchedulerAtStartup());
    EXPECT_FALSE(QFile::exists(autostartEntryPath()));

    const QString program = fakeProgram(QStringLiteral("Il mio $programma/Pendrake"));
    setProgram(program);
    SetSchedulerAtStartup(false);
    ASSERT_TRUE(isSchedulerAtStartup());
    QString expected = program;
    // The entry holds two backslashes before the dollar sign, as in Il mio \\$programma. A desktop
    // file's own string escapes are undone first, which leaves \$, and the quoting rules of Exec
    // then read that as a plain dollar.
    expected.replace(QStringLiteral("$"), QStringLiteral("\\\\$"));
    EXPECT_TRUE(entryText().contains(QStringLiteral("Exec=\"") + expected + QStringLiteral("\"\n")))
        << entryText().toStdString();
    EXPECT_TRUE(autostartEntryPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));

    setProgram(QStringLiteral("/altrove/Pendrake"));
    SetSchedulerAtStartup(false);  // an existing entry stays, also naming another folder
    EXPECT_TRUE(entryText().contains(QStringLiteral("Il mio")));

    SetSchedulerAtStartup(true);
    EXPECT_FALSE(isSchedulerAtStartup());
    SetSchedulerAtStartup(true);  // nothing to remove: no failure
    EXPECT_FALSE(QFile::exists(autostartEntryPath()));
}

TEST_F(CompanionTest, ProgramPathsAreQuotedForTheExecLine) {
    // A space, a quote or a semicolon puts the whole path in quotes, and a quote inside gets a
    // backslash. A percent sign is doubled without quotes, because a single one starts a field
    // code in Exec.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/corvane/Pendrake", "/opt/corvane/Pendrake"},
        {"/opt/my apps/Pendrake", "\"/opt/my apps/Pendrake\""},
        {"/opt/a\"b/P", "\"/opt/a\\\"b/P\""},
        {"/opt/100%/P", "/opt/100%%/P"},
        {"/opt/x;rm/P", "\"/opt/x;rm/P\""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(desktopExecArgument(QString::fromUtf8(path)), QString::fromUtf8(expected))
            << path;
    }
}

TEST_F(CompanionTest, ActivationNeedsATaskWhicheverWayItSwitches) {
    for (bool view : {false, true}) {
        // switchScheduler takes the flag by reference and may change it, so each pass gives it a
        // copy and checks that a refusal leaves it alone.
        bool startedView = view;
        EXPECT_EQ(switchScheduler(startedView), SchedulerSwitch::NoTasks);
        EXPECT_EQ(startedView, view);
        EXPECT_EQ(started(), "<none>");
    }
    // One message is expected for each of the two refused calls. The check stops the test on
    // another count, before the list is indexed.
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[0].prompt,
              QStringLiteral("Per attivare lo schedulatore, devi inserire almeno un'attività!"));
    EXPECT_EQ(ui.messages[0].style, 64);
}

TEST_F(CompanionTest, ActivationStartsTheProgramAndDeactivationOnlyWritesTheSetting) {
    execute("INSERT INTO Scheduler (Id, Sync, SWay, NextDate) VALUES (1, 'a', 's', '2024-05-16')");
    setProgram(fakeProgram());
    bool view = schedulerStarted();
    EXPECT_FALSE(view);
    EXPECT_EQ(switchScheduler(view), SchedulerSwitch::Activated);
    EXPECT_TRUE(view);
    EXPECT_EQ(started(), "1");
    EXPECT_TRUE(schedulerStarted());

    EXPECT_EQ(switchScheduler(view), SchedulerSwitch::Deactivated);
    EXPECT_FALSE(view);
    EXPECT_EQ(started(), "0");
    EXPECT_FALSE(schedulerStarted());
    // Both switches have run by now, so a single message that speaks of deactivation shows that
    // activation gave none.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].prompt.startsWith(QStringLiteral("Schedulatore disattivato.")));
}

TEST_F(CompanionTest, AMissingProgramLeavesTheSchedulerOffAndGivesTheLinesThatRunTheTask) {
    execute("INSERT INTO Scheduler (Id, Sync, SWay, NextDate) VALUES (1, 'a', 's', '2024-05-16')");
    // Nothing creates the folder manca up to this point, so the path names a program that is not
    // there.
    const QString missing = scratchPath(QStringLiteral("manca/Pendrake"));
    setProgram(missing);
    bool view = false;
    EXPECT_EQ(switchScheduler(view, QStringLiteral("30 2 * * * corvane /a/s")),
              SchedulerSwitch::Missing);
    EXPECT_FALSE(view);
    EXPECT_EQ(started(), "0");
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].prompt.startsWith(
        QStringLiteral("Il programma dello schedulatore non è installato (") + missing + u')'))
        << ui.messages[0].prompt.toStdString();
    EXPECT_TRUE(ui.messages[0].prompt.endsWith(QStringLiteral(":\n\n30 2 * * * corvane /a/s")));

    // A file that is there but cannot run is no installed program either.
    QFile file(missing);
    // The file is now created, empty and without the execute permission that fakeProgram() sets,
    // so being there is not enough to count as installed.
    QDir().mkpath(QFileInfo(missing).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(schedulerProgramInstalled());
    EXPECT_EQ(switchScheduler(view), SchedulerSwitch::Missing);
    EXPECT_EQ(started(), "0");
}

TEST_F(CompanionTest, StartedAndSaveAllLogsReadAsTheCompanionWritesThem) {
    // A missing setting and "0" read as off, while another value such as "x" reads as on.
    const std::pair<const char*, bool> startedCases[] = {{"0", false}, {"1", true}, {"x", true}};
    EXPECT_FALSE(schedulerStarted());  // missing
    for (const auto& [value, expected] : startedCases) {
        platform::saveSetting("Corvane", "Scheduler", "Started", value);
        EXPECT_EQ(schedulerStarted(), expected) << value;
    }
    EXPECT_FALSE(saveAllLogs());
    setSaveAllLogs(true);
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "SaveAllLogs"), "s");
    EXPECT_TRUE(saveAllLogs());
    setSaveAllLogs(false);
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "SaveAllLogs", "<none>"), "");
    EXPECT_FALSE(saveAllLogs());
}

}  // namespace

namespace {

TEST_F(CompanionTest, TheWindowsTextsShipInBothLanguages) {
    // The last argument is the default shown when no row is found, so a result other than "x"
    // comes from a shipped row.
    EXPECT_EQ(TranslateString("frmscheduler", "vars", "strmess7", "x"), "Operazione riuscita!");
    EXPECT_EQ(TranslateString("frmscheduler", "chkactivate", "1", "x"),
              "Attivare all'avvio della macchina");
    // TranslateString goes by this global, so the look-ups above give Italian texts and those
    // below English ones.
    gstrLanguage = QStringLiteral("english");
    EXPECT_EQ(TranslateString("frmscheduler", "vars", "strmess10", "x"),
              "This task will not run because the initial time is inferior to the current time!");
    EXPECT_EQ(TranslateString("frmscheduler", "chkwed", "1", "x"), "Wednesday");
    EXPECT_EQ(TranslateString("frmscheduler", "cmdactivate2", "1", "x"), "&Disable scheduler");
    // The log viewer's title has no shipped row: its default shows in both languages.
    EXPECT_EQ(TranslateString("frmscheduler", "vars", "strmsg1", "Seleziona il file "),
              "Seleziona il file ");
}

}  // namespace
