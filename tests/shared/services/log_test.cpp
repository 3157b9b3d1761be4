#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "platform/settings/settings.h"
#include "tests/shared/services/services_fixture.h"

namespace {

// "25/12/03 14:05:33 - " with whatever separators the region uses.
const QString kStamp = QStringLiteral("25\\D12\\D03 14\\D05\\D33 - ");

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using LogTest = ServicesTest;

TEST_F(LogTest, StampsEachLineWithDayMonthYearAndTime) {
    WriteLog("a");
    EXPECT_TRUE(QRegularExpression("^" + kStamp + "a\r\n$").match(ui.log).hasMatch())
        << ui.log.toStdString();
}

TEST_F(LogTest, InteractivelyTheNewestLineStandsOnTop) {
    WriteLog("a");
    WriteLog("b");
    WriteLog("c", true);
    EXPECT_TRUE(QRegularExpression("^c\r\n" + kStamp + "b\r\n" + kStamp + "a\r\n$")
                    .match(ui.log)
                    .hasMatch())
        << ui.log.toStdString();
}

TEST_F(LogTest, UnattendedLinesFollowInTheOrderWritten) {
    gblnSilentMode = true;
    WriteLog("a");
    WriteLog("b", true);
    EXPECT_TRUE(QRegularExpression("^\r\n" + kStamp + "a\r\nb$").match(ui.log).hasMatch())
        << ui.log.toStdString();
    EXPECT_TRUE(ui.touchedNothing());
}

TEST_F(LogTest, TracedRunAppendsEachLineToTheTraceFileInAnsi) {
    const QString trace = platform::appFile("CurrentLogs/__Trace.txt");
    WriteLog("not traced");
    EXPECT_FALSE(QFileInfo::exists(trace));

    gblnSilentMode = true;
    gblnTrace = true;
    WriteLog(QString::fromUtf8("perché"));
    WriteLog("continua", true);
    const QByteArray bytes = readFile(trace);
    EXPECT_TRUE(QRegularExpression("^" + kStamp + "perch\\x{00e9}\r\ncontinua\r\n$")
                    .match(QString::fromLatin1(bytes))
                    .hasMatch())
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("perch\xe9\r\n"));  // Windows-1252, not UTF-8

    // The log folder and the trace file are the user's own.
    EXPECT_EQ(permissionsOf(platform::appFile("CurrentLogs")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(permissionsOf(trace), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(LogTest, TraceFileIsNeverTruncated) {
    gblnTrace = true;
    WriteLog("one", true);
    WriteLog("two", true);
    EXPECT_EQ(readFile(platform::appFile("CurrentLogs/__Trace.txt")), "one\r\ntwo\r\n");
}

TEST_F(LogTest, AnUnwritableTraceFileStillLogsToTheWindow) {
    gblnTrace = true;
    ASSERT_TRUE(QDir().mkpath(platform::appFile("CurrentLogs/__Trace.txt")));  // a folder
    WriteLog("a", true);
    EXPECT_EQ(ui.log, "a\r\n");
}

TEST_F(LogTest, SavesTheWholeLogToADatedFileWithTheRunSlot) {
    gblnSilentMode = true;
    glngCommId = 2;
    ui.log = QString::fromUtf8("\r\nprima riga\r\nè fatto");
    ASSERT_TRUE(SaveLogToFile());
    // 14:05:33 whatever the regional time separator: ".", "," and ":" all become "_".
    const QString path = platform::appFile("CurrentLogs/VelmorLog_2003_12_25__14_05_33_2.txt");
    EXPECT_EQ(readFile(path), "\r\nprima riga\r\n\xe8 fatto");
    EXPECT_EQ(permissionsOf(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(LogTest, FileNameHasNoSlotInteractivelyAndSlotZeroForAFolderSyncRun) {
    ui.log = "x";
    ASSERT_TRUE(SaveLogToFile());
    EXPECT_TRUE(
        QFileInfo::exists(platform::appFile("CurrentLogs/VelmorLog_2003_12_25__14_05_33.txt")));

    gblnSilentMode = true;
    glngCommId = 0;
    ASSERT_TRUE(SaveLogToFile());
    EXPECT_TRUE(
        QFileInfo::exists(platform::appFile("CurrentLogs/VelmorLog_2003_12_25__14_05_33_0.txt")));
}

TEST_F(LogTest, SavingOverwritesAFileOfTheSameName) {
    ui.log = "a long first text";
    ASSERT_TRUE(SaveLogToFile());
    ui.log = "short";
    ASSERT_TRUE(SaveLogToFile());
    EXPECT_EQ(readFile(platform::appFile("CurrentLogs/VelmorLog_2003_12_25__14_05_33.txt")),
              "short");
}

TEST_F(LogTest, AFailedSaveIsShownAndLoggedAndReturnsFalse) {
    // A folder where the file should go makes the write fail.
    ASSERT_TRUE(QDir().mkpath(platform::appFile("CurrentLogs/VelmorLog_2003_12_25__14_05_33.txt")));
    ui.log = "x";
    EXPECT_FALSE(SaveLogToFile());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].style, 16);
    EXPECT_EQ(ui.messages[0].title, "Corvane");
    EXPECT_TRUE(ui.messages[0].prompt.contains(" - SaveVelmorLog :\r\nOperazione fallita!\r\n"))
        << ui.messages[0].prompt.toStdString();
    EXPECT_TRUE(ui.log.contains("SaveVelmorLog :")) << ui.log.toStdString();
}

TEST_F(LogTest, AFailedSaveInAnUnattendedRunOnlyLogs) {
    gblnSilentMode = true;
    ASSERT_TRUE(
        QDir().mkpath(platform::appFile("CurrentLogs/VelmorLog_2003_12_25__14_05_33_0.txt")));
    EXPECT_FALSE(SaveLogToFile());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.log.contains("Operazione fallita!"));
}

TEST_F(LogTest, MissingLogFolderIsCreatedForTheLogFile) {
    ASSERT_FALSE(QFileInfo::exists(platform::appFile("CurrentLogs")));
    ui.log = "x";
    EXPECT_TRUE(SaveLogToFile());
}

TEST_F(LogTest, StartupOptionsAreFalseOnlyForZero) {
    const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"0", false}, {"1", true},
                                                  {"00", true},     {"no", true}, {"", true}};
    for (const auto& [value, expected] : cases) {
        platform::deleteSetting("Corvane", "Startup");
        if (value != nullptr) {
            platform::saveSetting("Corvane", "Startup", "SaveVelmorLogs", value);
            platform::saveSetting("Corvane", "Startup", "ViewStatementVelmor", value);
        }
        gblnSaveSyncLogs = !expected;
        gblnViewStatementSync = !expected;
        ReadStartupSettings();
        EXPECT_EQ(gblnSaveSyncLogs, expected) << (value ? value : "(missing)");
        EXPECT_EQ(gblnViewStatementSync, expected) << (value ? value : "(missing)");
    }
}

}  // namespace
