/*
 * Gives the service tests a common starting state. The code under test keeps its mode, language
 * and database connection in globals, so SetUp sets them before each test and TearDown puts them
 * back afterwards. The interface, the clock and the sleep function are replaced, which lets a test
 * read messages, log text and pauses from the fixture. A test that needs the database calls
 * openConfigurationDatabase before execute.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/appfolder/appfolder.h"
#include "platform/clock/clock.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/scratch.h"
#include "tests/support/template_databases.h"

// The owner, group and other bits of a file's permissions.
inline QFileDevice::Permissions permissionsOf(const QString& path) {
    // Qt also reports the rights of the current user as separate bits; without this mask a
    // comparison with the owner bits alone would fail.
    return QFileInfo(path).permissions() &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// Every test starts interactive, untraced, in Italian, without a configuration database,
// with a recording interface, a fixed clock and an empty application folder.
class ServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gblnSilentMode = false;
        gblnTrace = false;
        glngCommId = 0;
        gstrLanguage = QStringLiteral("italian");
        // The connection is dropped before the folder that holds its file is removed.
        gcnnLocale.reset();
        QDir(platform::appFolder()).removeRecursively();
        platform::clock::setNowForTesting(QDateTime(QDate(2003, 12, 25), QTime(14, 5, 33)));
        platform::clock::setSleepForTesting(
            [this](std::chrono::milliseconds ms) { sleeps.push_back(ms); });
    }

    void TearDown() override {
        gcnnLocale.reset();
        gblnSilentMode = false;
        gblnTrace = false;
        glngCommId = 0;
        gstrLanguage = QStringLiteral("italian");
        platform::clock::setNowForTesting(std::nullopt);
        // The sleep function captures this fixture, so it must be taken out before the object is
        // gone.
        platform::clock::setSleepForTesting({});
    }

    // A fresh configuration database from the program's template, opened as gcnnLocale.
    void openConfigurationDatabase() {
        const QString path = platform::appFile(QStringLiteral("Locale.mdb"));
        ASSERT_TRUE(SaveResourceToFile(path));
        gcnnLocale = TemplateDatabases::open(path);
        ASSERT_TRUE(gcnnLocale->IsOpen());
    }

    void execute(const QString& sql) {
        ASSERT_TRUE(gcnnLocale->Execute(sql))
            << sql.toStdString() << ": " << gcnnLocale->LastError().toStdString();
    }

    // Declared before the object that installs it: members are destroyed in reverse order, so the
    // recorder outlives its installation.
    RecordingShellUi ui;
    ScopedShellUi installed{ui};
    std::vector<std::chrono::milliseconds> sleeps;
};
