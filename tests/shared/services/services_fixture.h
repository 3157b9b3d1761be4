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
#include "tests/shared/services/recording_shell_ui.h"
#include "tests/support/scratch.h"

// The owner, group and other bits of a file's permissions.
inline QFileDevice::Permissions permissionsOf(const QString& path) {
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
        platform::clock::setSleepForTesting({});
    }

    // A fresh configuration database from the program's template, opened as gcnnLocale.
    void openConfigurationDatabase() {
        const QString path = platform::appFile(QStringLiteral("Locale.mdb"));
        ASSERT_TRUE(SaveResourceToFile(path));
        auto connection = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(connection->Open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path))
            << connection->LastError().toStdString();
        gcnnLocale = std::move(connection);
    }

    void execute(const QString& sql) {
        ASSERT_TRUE(gcnnLocale->Execute(sql))
            << sql.toStdString() << ": " << gcnnLocale->LastError().toStdString();
    }

    RecordingShellUi ui;
    ScopedShellUi installed{ui};
    std::vector<std::chrono::milliseconds> sleeps;
};
