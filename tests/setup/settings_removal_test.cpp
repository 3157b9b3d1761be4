#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include "platform/settings/settings.h"
#include "setup/settings_removal.h"
#include "tests/support/scratch.h"

namespace {

QString settingsFile(const QString& application) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Corvane", application).fileName();
}

class SettingsRemoval : public ::testing::Test {
  protected:
    void SetUp() override {
        QDir(scratchPath("config")).removeRecursively();
        QDir().mkpath(scratchPath("config"));
    }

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
    EXPECT_TRUE(QDir(scratchPath("config")).isEmpty());
}

TEST_F(SettingsRemoval, AllSectionsAndThenTheProgramsOwnEntryGo) {
    writeCorvaneSections();
    ASSERT_TRUE(QFile::exists(settingsFile("Corvane")));
    setup::RemoveCorvaneSettings();
    EXPECT_FALSE(QFile::exists(settingsFile("Corvane")));
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "Language", "none"), "none");
}

TEST_F(SettingsRemoval, OtherSectionsKeepTheProgramsEntry) {
    writeCorvaneSections();
    platform::saveSetting("Corvane", "Zeta", "kept", "1");
    setup::RemoveCorvaneSettings();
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
    EXPECT_FALSE(QFile::exists(settingsFile("Corvane")));
}

TEST_F(SettingsRemoval, OtherApplicationsSettingsAreUntouched) {
    writeCorvaneSections();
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
    purvane.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + "/purvane", {"ignored"});
    ASSERT_TRUE(purvane.waitForFinished(30000));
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
    const Case cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"ignored", "--help"}, 0, true},
        {{"--dry-run"}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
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
    terminal.start("script", {"-qec", qEnvironmentVariable("CORVANE_BINARY_DIR") + "/purvane",
                              "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(30000));
    EXPECT_EQ(terminal.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(terminal.readAllStandardOutput());
    EXPECT_TRUE(said.contains(settingsFile("Corvane"))) << said.toStdString();
    for (const char* section : setup::kCorvaneSections) {
        EXPECT_TRUE(said.contains(QLatin1String(section))) << section << ": " << said.toStdString();
    }
    EXPECT_FALSE(QFile::exists(settingsFile("Corvane")));
}

}  // namespace
