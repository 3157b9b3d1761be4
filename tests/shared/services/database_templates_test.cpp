/*
 * Checks that the template databases in the program's resources are written to the application
 * folder with the right bytes and owner-only permissions. SaveResourceToFile writes to a given
 * path, while CheckIfExistVelmorMDB creates the Velmor database and its folder only when the file
 * is absent. The fixture empties the application folder before each test, so each one builds the
 * files or obstacles it needs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "corvane/resources/templates.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "tests/shared/services/services_fixture.h"

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes reach the disk when the QFile closes at the end of this function, so the caller
    // can read them at once.
    file.write(bytes);
}

using TemplatesTest = ServicesTest;

TEST_F(TemplatesTest, ConfigurationDatabaseIsWrittenWholeAndOwnerOnly) {
    const QString path = platform::appFile("Locale.mdb");
    ASSERT_TRUE(SaveResourceToFile(path));
    const QByteArray expected = resources::templateBytes(resources::Template::Locale);
    // A missing file reads as empty bytes, so an empty template would let the comparison below
    // pass with nothing written.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(permissionsOf(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The folder is not created here, and the failure is silent: the return value is the only sign of
// it.
TEST_F(TemplatesTest, ConfigurationDatabaseCannotBeWrittenIntoAMissingFolder) {
    EXPECT_FALSE(SaveResourceToFile(platform::appFile("nowhere/Locale.mdb")));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST_F(TemplatesTest, MissingVelmorDatabaseIsCreatedWithItsFolder) {
    ASSERT_FALSE(QFileInfo::exists(platform::appFile("AccessData")));
    EXPECT_TRUE(CheckIfExistVelmorMDB());
    EXPECT_EQ(readFile(platform::appFile("AccessData/Velmor.mdb")),
              resources::templateBytes(resources::Template::Velmor));
    EXPECT_EQ(permissionsOf(platform::appFile("AccessData")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(permissionsOf(platform::appFile("AccessData/Velmor.mdb")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Presence alone decides. A file with foreign content and one of zero length both count as
// existing, give true and keep their bytes.
TEST_F(TemplatesTest, ExistingVelmorDatabaseIsNeverTouched) {
    ASSERT_TRUE(QDir().mkpath(platform::appFile("AccessData")));
    writeFile(platform::appFile("AccessData/Velmor.mdb"), "not a database at all");
    EXPECT_TRUE(CheckIfExistVelmorMDB());
    EXPECT_EQ(readFile(platform::appFile("AccessData/Velmor.mdb")), "not a database at all");
    ASSERT_TRUE(QFile::remove(platform::appFile("AccessData/Velmor.mdb")));
    writeFile(platform::appFile("AccessData/Velmor.mdb"), "");
    EXPECT_TRUE(CheckIfExistVelmorMDB());
    EXPECT_EQ(readFile(platform::appFile("AccessData/Velmor.mdb")), "");
}

TEST_F(TemplatesTest, AVelmorFolderThatCannotBeMadeIsReportedAndLogged) {
    // A plain file with the folder's name makes the creation of the folder fail.
    writeFile(platform::appFile("AccessData"), "a file in the way");
    EXPECT_FALSE(CheckIfExistVelmorMDB());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].title, "Function CheckIfExistVelmorMDB");
    EXPECT_EQ(ui.messages[0].style, 16);
    EXPECT_TRUE(ui.log.contains(ui.messages[0].prompt));

    gblnSilentMode = true;
    // The recorder still holds the message of the first call, so it is emptied before checking
    // that a silent run shows none.
    ui.messages.clear();
    EXPECT_FALSE(CheckIfExistVelmorMDB());
    EXPECT_TRUE(ui.messages.isEmpty());
}

}  // namespace
