/*
 * Checks that settings saved by application, section and key come back unchanged from an ini file,
 * and that the program's folder is found and closed to other users. The paths expected here lie
 * under the scratch folder, which the test environment must have set as the configuration, data
 * and home location beforehand.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/appfolder/appfolder.h"
#include "platform/settings/settings.h"
#include "tests/support/scratch.h"

TEST(Settings, KeysWithSeparatorsAndEscapesRoundTrip) {
    // Slash, backslash and percent are characters a key could lose on its way through an ini file;
    // "%2F literal" would come back as "/ literal" if it were decoded without having been escaped.
    const QString keys[] = {"14/05/2024 10:00", "a\\b", "100%", "%2F literal", "plain"};
    for (const QString& key : keys) {
        platform::saveSetting("Corvane", "Modified", key, "v:" + key);
    }
    for (const QString& key : keys) {
        EXPECT_EQ(platform::getSetting("Corvane", "Modified", key), "v:" + key)
            << key.toStdString();
    }
    // Both lists are sorted, so the test does not depend on the listing order.
    QStringList listed = platform::settingKeys("Corvane", "Modified");
    listed.sort();
    QStringList expected(std::begin(keys), std::end(keys));
    expected.sort();
    EXPECT_EQ(listed, expected);
}

TEST(Settings, DefaultsDeletionAndOwnerOnlyFile) {
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "Language", "italian"), "italian");
    platform::saveSetting("Corvane", "Startup", "Language", "english");
    platform::saveSetting("Corvane", "Startup", "login", "s");
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "Language", "italian"), "english");

    platform::deleteSetting("Corvane", "Startup", "Language");
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "Language", "italian"), "italian");
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "login"), "s");

    // Without a key the whole section goes, including the login that survived the single deletion.
    platform::deleteSetting("Corvane", "Startup");
    EXPECT_EQ(platform::getSetting("Corvane", "Startup", "login", "none"), "none");

    const QFileInfo file(scratchPath("config/Corvane/Corvane.ini"));
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST(AppFolder, FollowsCorvaneHomeAndIsOwnerOnly) {
    EXPECT_EQ(platform::appFolder(), QDir::cleanPath(scratchPath("home")));
    EXPECT_EQ(platform::appFile("AccessData\\Velmor.mdb"),
              scratchPath("home") + "/AccessData/Velmor.mdb");
    const QFileInfo info(platform::appFolder());
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// A folder that already exists open to others (made by hand, by an older version, under a
// loose umask) is closed when the program takes it as its own.
TEST(AppFolder, ExistingFoldersAreMadeOwnerOnly) {
    // With no umask, mkpath leaves new folders open, so closed permissions below can only come
    // from the code under test.
    const mode_t previous = ::umask(0);
    const QString nested = scratchPath("home") + "/libraries";
    QDir().mkpath(nested);
    for (const QString& folder : {platform::appFolder(), nested}) {
        // Qt keeps one hex digit each for owner, user, group and others: 0x7755 leaves the last
        // two at 5, and the mask 0x0077 must find both cleared.
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
    }
    EXPECT_EQ(QFileInfo(platform::appFolder()).permissions() & 0x0077, 0);
    EXPECT_TRUE(platform::makeOwnerOnlyFolder(nested));
    EXPECT_EQ(QFileInfo(nested).permissions() & 0x0077, 0);
    const QString fresh = scratchPath("home") + "/fresh/work";
    // Removed first, so that the call has to create both levels itself.
    QDir(scratchPath("home") + "/fresh").removeRecursively();
    EXPECT_TRUE(platform::makeOwnerOnlyFolder(fresh));
    EXPECT_EQ(QFileInfo(fresh).permissions() & 0x0077, 0);
    ::umask(previous);
}

TEST(AppFolder, FallsBackToTheDataFolder) {
    const QByteArray saved = qgetenv("CORVANE_HOME");
    qunsetenv("CORVANE_HOME");
    EXPECT_EQ(platform::appFolder(), QDir::cleanPath(scratchPath("data/corvane")));
    qputenv("CORVANE_HOME", saved);
}
