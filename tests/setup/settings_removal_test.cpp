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

}  // namespace
