/*
 * Checks what setup::RemoveCorvaneSettings takes away and what it leaves, both called directly and
 * through the purvane program run as a child process. SetUp empties the scratch config directory;
 * a test then writes sections with platform::saveSetting, or puts something else at the path that
 * settingsFile gives, runs the removal, and looks at the file system and at the values that can
 * still be read. The file is expected to vanish once no section is left in it, and to be rewritten
 * when a section outside setup::kCorvaneSections remains. The purvane tests find the program
 * through the environment variable CORVANE_BINARY_DIR.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <functional>
#include <string>

#include "platform/settings/settings.h"
#include "setup/settings_removal.h"
#include "tests/support/scratch.h"

namespace {

// The QSettings object serves only to work out the path. Nothing is set on it, so it writes no
// file, and a test can call this and still expect the file to be absent.
QString settingsFile(const QString& application) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Corvane", application).fileName();
}

class SettingsRemoval : public ::testing::Test {
  protected:
    // The directory is removed and made again, so a settings file or link left by one test cannot
    // decide the result of the next.
    void SetUp() override {
        QDir(scratchPath("config")).removeRecursively();
        QDir().mkpath(scratchPath("config"));
    }

    // One key in each of four sections. The removal has to cover all four:
    // AllSectionsAndThenTheProgramsOwnEntryGo expects the file to be gone after writing just
    // these, and a section that stayed would keep it alive.
    static void writeCorvaneSections() {
        platform::saveSetting("Corvane", "Modified", "tbl_articles", "2024-01-02 10:00:00");
        platform::saveSetting("Corvane", "Startup", "Language", "italian");
        platform::saveSetting("Corvane", "Xml_Dll", "DllName", "libcorvane_util.so");
        platform::saveSetting("Corvane", "Scheduler", "Running", "0");
    }
};

TEST_F(SettingsRemoval, UserWhoNeverStartedTheProgramIsLeftAsFound) {
    setup::RemoveCorvaneSettings();
    EXPECT_FALSE(QFile::exists(settingsFile("Corvane")));
    // Catches more than the file itself: a removal that created the application's directory while
    // looking for the settings would leave the scratch directory non-empty.
    EXPECT_TRUE(QDir(scratchPath("config")).isEmpty());
}

TEST_F(SettingsRemoval, AllSectionsAndThenTheProgramsOwnEntryGo) {
    writeCorvaneSections();
    // Without this check the test could pass because nothing had been written in the first place.
    ASSERT_TRUE(QFile::exists(settingsFile("Corvane")));
    setup::RemoveCorvaneSettings();
    EXPECT_FALSE(QFile::exists(settingsFile("Corvane")));
    // "none" is the fallback handed to getSetting, so getting it back means the key is no longer
    // found.
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "Language", "none"), "none");
}

TEST_F(SettingsRemoval, OtherSectionsKeepTheProgramsEntry) {
    writeCorvaneSections();
    // Zeta is not among the sections to remove, so the file has to be rewritten without the others
    // instead of being deleted.
    platform::saveSetting("Corvane", "Zeta", "kept", "1");
    // done() is true although the file still exists: it reports that the program's sections went.
    // In the permissions below, mode 0600 shows up as four flags, because Qt reports the owner's
    // bits again as those of the current user.
    EXPECT_TRUE(setup::RemoveCorvaneSettings().done());
    // The file keeps its owner-only modes, and no copy is left beside it.
    EXPECT_EQ(QFile::permissions(settingsFile("Corvane")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    // QDir::Hidden makes the listing include names that begin with a dot, so a temporary file left
    // under such a name would fail the comparison too.
    EXPECT_EQ(QFileInfo(settingsFile("Corvane")).dir().entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Corvane.ini")});
    // Goes through the removal's own list, so a section added to that list is checked here without
    // a change to the test.
    for (const char* section : setup::kCorvaneSections) {
        EXPECT_TRUE(platform::settingKeys("Corvane", section).isEmpty()) << section;
    }
    EXPECT_EQ(platform::getSetting("Corvane", "Zeta", "kept"), "1");
}

// The program records the order-import library it installed in two sections of its own;
// they go with the program, and the settings file with them.
TEST_F(SettingsRemoval, TheRecordOfTheOrderImportLibraryGoesToo) {
    writeCorvaneSections();
    platform::saveSetting("Corvane", "ImportClasses", "Util.ImportOrdini", "libcorvane_util.so");
    platform::saveSetting("Corvane", "ImportLibraryFiles", "libcorvane_util.so", "ab12");
    setup::RemoveCorvaneSettings();
    EXPECT_TRUE(platform::settingKeys("Corvane", "ImportClasses").isEmpty());
    EXPECT_TRUE(platform::settingKeys("Corvane", "ImportLibraryFiles").isEmpty());
    // The file can only be gone if both import sections were removed along with the four others;
    // either one left behind would keep it.
    EXPECT_FALSE(QFile::exists(settingsFile("Corvane")));
}

// The settings go only from the user's own plain file, rewritten beside itself: whatever else
// stands in its place (a link to a file, a link to nothing, a pipe, another user's file) is left
// as it was, and so is what a link points to; the result says what was found.
TEST_F(SettingsRemoval, OnlyTheUsersOwnPlainFileIsChanged) {
    using Kind = setup::SettingsFileKind;
    const QString file = settingsFile("Corvane");
    const QString elsewhere = scratchPath("elsewhere.ini");
    // Holds a section that the removal takes and one that it keeps. A removal that followed the
    // link would have to rewrite this content, so the byte comparison at the end would notice.
    const QByteArray held = "[Startup]\nLanguage=italian\n[Zeta]\nkept=1\n";
    auto writeElsewhere = [&] {
        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(held);
    };
    struct Case {
        // Serves as the trace label and also as a key: the check on the link's target compares it
        // with "a link to a file", so the two texts must stay the same.
        const char* what;
        // Puts the case's object at the settings path. It returns void because gtest's ASSERT
        // macros need that, and a fatal failure in it ends only the function it occurs in, which
        // is why the loop calls it through ASSERT_NO_FATAL_FAILURE.
        std::function<void()> make;
        Kind found;
    };
    const Case cases[] = {
        {"a link to a file",
         [&] {
             writeElsewhere();
             ASSERT_TRUE(QFile::link(elsewhere, file));
         },
         Kind::Link},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(elsewhere, file)); }, Kind::Link},
        {"a pipe",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0); },
         Kind::NotAFile},
        {"another user's file",
         [&] {
             writeCorvaneSections();
             ASSERT_EQ(::chown(QFile::encodeName(file).constData(), ::geteuid() + 1, 0), 0);
         },
         Kind::OtherOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.found == Kind::OtherOwner && ::geteuid() != 0) {
            continue;  // only the superuser can give a file to another user
        }
        // SetUp runs once for the test, not once for each case, so the loop clears up itself. The
        // parent directory is then made again, since neither a link nor a pipe can be created in a
        // directory that does not exist.
        QDir(scratchPath("config")).removeRecursively();
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The first case writes this file; were it still there, "a link to nothing" would point to
        // something.
        QFile::remove(elsewhere);
        ASSERT_NO_FATAL_FAILURE(c.make());
        const QFileInfo before(file);
        // The pipe is left out because opening it for reading would block until some writer opened
        // it. QFile::exists follows links, so a link to nothing gives an empty array here, while a
        // link to a file gives the bytes of its target.
        const QByteArray bytesBefore = QFile::exists(file) && c.found != Kind::NotAFile
                                           ? [&] {
                                                 QFile f(file);
                                                 return f.open(QIODevice::ReadOnly) ? f.readAll()
                                                                                    : QByteArray();
                                             }()
                                           : QByteArray();
        // Asked before the removal, so the kind reported on its own and the one in the removal's
        // result are both compared with the case.
        EXPECT_EQ(setup::CorvaneSettingsFileKind(), c.found);
        const setup::SettingsRemoval removal = setup::RemoveCorvaneSettings();
        EXPECT_EQ(removal.found, c.found);
        EXPECT_FALSE(removal.done());
        const QFileInfo after(file);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.ownerId(), before.ownerId());
        if (c.found == Kind::Link) {
            EXPECT_EQ(after.symLinkTarget(), elsewhere);
            // For the link to nothing the target must still be absent: a removal that wrote
            // through the link would have created it.
            EXPECT_EQ(QFile::exists(elsewhere), std::string(c.what) == "a link to a file");
        }
        // Empty for the pipe and for the link to nothing, which have no content to compare.
        if (!bytesBefore.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytesBefore);
        }
    }
}

// purvane run where the settings file is a link says so, names the file, ends with status 1,
// and leaves the file the link points to as it was.
TEST_F(SettingsRemoval, PurvaneSaysItLeavesALinkAsItIs) {
    const QString file = settingsFile("Corvane");
    const QString elsewhere = scratchPath("elsewhere.ini");
    const QByteArray held = "[Startup]\nLanguage=english\n";
    {
        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        target.write(held);
    }
    // SetUp makes only the config directory; the link needs the application's own directory below
    // it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(QFile::link(elsewhere, file));
    QProcess purvane;
    purvane.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + "/purvane");
    // Also false when the program could not be started, so a missing binary stops the test here
    // and not at the exit code.
    ASSERT_TRUE(purvane.waitForFinished(30000));
    EXPECT_EQ(purvane.exitCode(), 1);
    // The whole of standard error is compared, final line break included, so one extra line would
    // fail. The text is decoded with the locale's encoding, and purvane must have written its
    // accented letters in the same one.
    EXPECT_EQ(QString::fromLocal8Bit(purvane.readAllStandardError()),
              QStringLiteral("purvane: %1 è un collegamento simbolico: purvane modifica solo un "
                             "file semplice dell'utente che lo esegue, e nulla è stato rimosso.\n")
                  .arg(file));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), held);
    EXPECT_TRUE(QFileInfo(file).isSymLink());
}

TEST_F(SettingsRemoval, OtherApplicationsSettingsAreUntouched) {
    writeCorvaneSections();
    // Two applications other than Corvane, one with backslashes and a colon in its names. A
    // removal that cleared more than Corvane's own entry would lose one of these values.
    platform::saveSetting("Registry", "HKEY_CURRENT_USER\\software\\odbc", "value:x", "sz:1");
    platform::saveSetting("Pendrake", "Startup", "Language", "english");
    setup::RemoveCorvaneSettings();
    EXPECT_EQ(platform::getSetting("Registry", "HKEY_CURRENT_USER\\software\\odbc", "value:x"),
              "sz:1");
    EXPECT_EQ(platform::getSetting("Pendrake", "Startup", "Language"), "english");
}

TEST_F(SettingsRemoval, UninstallProgramRemovesTheSettingsSilently) {
    writeCorvaneSections();
    QProcess purvane;
    // An argument that is not an option does not stop the removal; compare "--help" and
    // "--dry-run" in the next test, which do.
    purvane.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + "/purvane", {"ignored"});
    ASSERT_TRUE(purvane.waitForFinished(30000));
    // Checked as well as the exit code, which means nothing after a crash.
    EXPECT_EQ(purvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(purvane.exitCode(), 0);
    EXPECT_TRUE(purvane.readAll().isEmpty());
    EXPECT_FALSE(QFile::exists(settingsFile("Corvane")));
}

// A person who asks purvane for its usage, or types an option it does not know, loses no
// setting: the usage names the file and the sections that would go.
TEST_F(SettingsRemoval, UsageOrAnUnknownOptionRemovesNothing) {
    struct Case {
        QStringList arguments;
        int exitCode;
        bool usageOnStandardOutput;
    };
    // A request for help counts even after an ordinary argument, ends with 0 and prints to
    // standard output. An unknown option prints the usage to standard error and ends with 2.
    const Case cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"ignored", "--help"}, 0, true},
        {{"--dry-run"}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // Written anew for each case, so every run of purvane has settings it could lose.
        writeCorvaneSections();
        QProcess purvane;
        purvane.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + "/purvane", c.arguments);
        ASSERT_TRUE(purvane.waitForFinished(30000));
        EXPECT_EQ(purvane.exitCode(), c.exitCode);
        const QString usage = QString::fromLocal8Bit(c.usageOnStandardOutput
                                                         ? purvane.readAllStandardOutput()
                                                         : purvane.readAllStandardError());
        EXPECT_TRUE(usage.contains(settingsFile("Corvane"))) << usage.toStdString();
        EXPECT_TRUE(usage.contains("Startup")) << usage.toStdString();
        EXPECT_EQ(platform::getSetting("Corvane", "Startup", "Language"), "italian");
    }
}

// Run by hand at a terminal, purvane says what it removes from which file before it does; the
// uninstallation's run, with no terminal, stays silent (above).
TEST_F(SettingsRemoval, AtATerminalItSaysWhatItRemoves) {
    writeCorvaneSections();
    QProcess terminal;
    // script gives purvane a pseudo-terminal, which a plain QProcess does not. With -q it adds no
    // messages of its own, -e passes on purvane's exit code, -c names the command, and the record
    // of the session goes to /dev/null.
    terminal.start("script", {"-qec", qEnvironmentVariable("CORVANE_BINARY_DIR") + "/purvane",
                              "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(30000));
    EXPECT_EQ(terminal.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(terminal.readAllStandardOutput());
    // Searched for, not compared as a whole, because output through a terminal has its line ends
    // changed to carriage return and line feed.
    EXPECT_TRUE(said.contains(settingsFile("Corvane"))) << said.toStdString();
    // Every section of the list has to be named, whether or not writeCorvaneSections wrote it.
    for (const char* section : setup::kCorvaneSections) {
        EXPECT_TRUE(said.contains(QLatin1String(section))) << section << ": " << said.toStdString();
    }
    EXPECT_FALSE(QFile::exists(settingsFile("Corvane")));
}

}  // namespace
