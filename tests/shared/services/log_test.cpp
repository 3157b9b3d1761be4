/*
 * Checks the run log from entry to file. WriteLog and WriteLogLines stamp and indent entries and
 * put them into the log text, which the recording interface holds as ui.log; with gblnTrace set,
 * WriteLog also appends them to a trace file. SaveLogToFile then writes the whole log text to a
 * dated file in CurrentLogs. gblnSilentMode decides the order of the entries, whether a failure
 * shows a message, and whether the file name carries the run slot. Stamps and file names can be
 * compared exactly because the fixture stops the clock at 25 December 2003, 14:05:33.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "platform/clock/clock.h"
#include "platform/settings/settings.h"
#include "tests/shared/services/services_fixture.h"

namespace {

// "25/12/03 14:05:33 - " with whatever separators the region uses.
const QString kStamp = QStringLiteral("25\\D12\\D03 14\\D05\\D33 - ");

QByteArray readLog(const QString& path) {
    QFile file(path);
    // The marker sets a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using LogTest = ServicesTest;

TEST_F(LogTest, StampsEachLineWithDayMonthYearAndTime) {
    WriteLog("a");
    EXPECT_TRUE(QRegularExpression("^" + kStamp + "a\r\n$").match(ui.log).hasMatch())
        << ui.log.toStdString();
}

// An entry of several lines reads as one: its later lines stand indented under its text,
// however the caller broke them, and no line of the log is a stray one without a time.
TEST_F(LogTest, AnEntryOfSeveralLinesIndentsItsLaterLines) {
    // Twenty is the length of a stamp such as "25/12/03 14:05:33 - ": eight for the date, a blank,
    // eight for the time and three for the dash with its blanks. Entries without a time use the
    // same indent.
    const QString indent(20, u' ');
    // CR LF, a lone LF and a lone CR each count as one break. Empty lines within an entry vanish,
    // so the "blank lines" text, with four breaks, comes out as two lines. A wholly empty entry
    // still gives a stamped line of its own.
    const struct {
        const char* name;
        const char* text;
        bool noTime;
        QString expected;  // after the stamp when the entry has one
    } cases[] = {
        {"one line", "Inizio", false, "Inizio\r\n"},
        {"CR LF", "GetTableFromXML:\r\nNessuna risposta", false,
         "GetTableFromXML:\r\n" + indent + "Nessuna risposta\r\n"},
        {"LF and CR", "a:\nb\rc", false, "a:\r\n" + indent + "b\r\n" + indent + "c\r\n"},
        {"blank lines", "\r\nSync:X cannot run.\r\n\r\nType:s\r\n", false,
         "Sync:X cannot run.\r\n" + indent + "Type:s\r\n"},
        {"an indented line keeps its own indent", "Uso:\r\n\t1) nome", false,
         "Uso:\r\n" + indent + "\t1) nome\r\n"},
        {"no time", "Insert into [T]\r\nvalues (1)", true,
         "Insert into [T]\r\n" + indent + "values (1)\r\n"},
        {"empty", "", false, "\r\n"},
    };
    gblnSilentMode = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.log.clear();
        WriteLog(QString::fromUtf8(c.text), c.noTime);
        // The expected text holds brackets and parentheses, as in "[T]" and "1) nome", which the
        // pattern would read as syntax if they were not escaped.
        const QString pattern = QStringLiteral("^") + (c.noTime ? QString() : kStamp) +
                                QRegularExpression::escape(c.expected) + QStringLiteral("$");
        EXPECT_TRUE(QRegularExpression(pattern).match(ui.log).hasMatch()) << ui.log.toStdString();
    }
}

// Each entry goes in front of the older ones, so a, b, c reads c, b, a. An entry without a time
// takes its place in the same way.
TEST_F(LogTest, InteractivelyTheNewestLineStandsOnTop) {
    WriteLog("a");
    WriteLog("b");
    WriteLog("c", true);
    EXPECT_TRUE(QRegularExpression("^c\r\n" + kStamp + "b\r\n" + kStamp + "a\r\n$")
                    .match(ui.log)
                    .hasMatch())
        << ui.log.toStdString();
}

// Lines written as a block read exactly as the same lines written one by one, the newest on
// top interactively and in order in an unattended run.
TEST_F(LogTest, LinesWrittenAtOnceReadAsLinesWrittenOneByOne) {
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "unattended" : "interactive");
        gblnSilentMode = silent;
        ui.log.clear();
        WriteLog("a");
        WriteLog("b");
        WriteLog("c\r\nd");
        WriteLog("e");
        const QString oneByOne = ui.log;
        ui.log.clear();
        WriteLog("a");
        // An entry with several lines may be one element of a block, and it is indented as
        // WriteLog would do it.
        WriteLogLines({"b", "c\r\nd"});
        // An empty block must add nothing; a single stray line break here would make the two texts
        // differ.
        WriteLogLines({});
        WriteLogLines({"e"});
        EXPECT_EQ(ui.log, oneByOne);
        // Clearing ui.log empties only the recorder's text, so older remembered entries may still
        // be there and only the newest four are compared. "c\r\nd" counts as one text and keeps
        // its own break, without the indent.
        EXPECT_EQ(RecentLogTexts().mid(RecentLogTexts().size() - 4),
                  QStringList({"a", "b", "c\r\nd", "e"}));
    }
}

TEST_F(LogTest, UnattendedLinesFollowInTheOrderWritten) {
    gblnSilentMode = true;
    WriteLog("a");
    WriteLog("b", true);
    // No empty first line, and the last line ended too.
    EXPECT_TRUE(QRegularExpression("^" + kStamp + "a\r\nb\r\n$").match(ui.log).hasMatch())
        << ui.log.toStdString();
    // Text in the log does not count as touching the interface.
    EXPECT_TRUE(ui.touchedNothing());
}

TEST_F(LogTest, TracedRunAppendsEachLineToTheTraceFileInUtf8WithLineFeeds) {
    const QString trace = platform::appFile("CurrentLogs/__Trace.txt");
    // Tracing starts with the flag: this line is not copied to the file later, as the pattern
    // below begins with the first traced entry.
    WriteLog("not traced");
    EXPECT_FALSE(QFileInfo::exists(trace));

    gblnSilentMode = true;
    gblnTrace = true;
    WriteLog(QString::fromUtf8("perché"));
    WriteLog("continua\r\nsu due righe", true);
    const QByteArray bytes = readLog(trace);
    // The file has the same stamps and the same indent of twenty blanks as the log text, but lines
    // end in LF alone.
    EXPECT_TRUE(QRegularExpression("^" + kStamp + "perch\\x{00e9}\ncontinua\n {20}su due righe\n$")
                    .match(QString::fromUtf8(bytes))
                    .hasMatch())
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("perch\xc3\xa9\n"));  // UTF-8, for the tools of this system
    EXPECT_FALSE(bytes.contains('\r'));

    // The log folder and the trace file are the user's own.
    EXPECT_EQ(permissionsOf(platform::appFile("CurrentLogs")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(permissionsOf(trace), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Each entry is added to what the file already holds. If it were opened afresh for writing, only
// "two" would be left.
TEST_F(LogTest, TraceFileIsNeverTruncated) {
    gblnTrace = true;
    WriteLog("one", true);
    WriteLog("two", true);
    EXPECT_EQ(readLog(platform::appFile("CurrentLogs/__Trace.txt")), "one\ntwo\n");
}

TEST_F(LogTest, AnUnwritableTraceFileStillLogsToTheWindow) {
    gblnTrace = true;
    // A folder with the trace file's name makes every attempt to open the file fail, while the
    // entry must still reach the log text.
    ASSERT_TRUE(QDir().mkpath(platform::appFile("CurrentLogs/__Trace.txt")));  // a folder
    WriteLog("a", true);
    EXPECT_EQ(ui.log, "a\r\n");
}

TEST_F(LogTest, SavesTheWholeLogToADatedFileWithTheRunSlot) {
    gblnSilentMode = true;
    // In an unattended run the slot number ends the file name, here as "_2".
    glngCommId = 2;
    ui.log = QString::fromUtf8("\r\nprima riga\r\nè fatto");
    ASSERT_TRUE(SaveLogToFile());
    // 14:05:33 whatever the regional time separator: ".", "," and ":" all become "_".
    const QString path = platform::appFile("CurrentLogs/VelmorLog_2003_12_25__14_05_33_2.txt");
    // CR LF becomes LF, the empty first line is kept, and the accented letter is stored as its two
    // UTF-8 bytes.
    EXPECT_EQ(readLog(path), "\nprima riga\n\xc3\xa8 fatto");
    EXPECT_EQ(permissionsOf(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The time in the name is the clock's on 24 hours whatever the regional format says: no blank
// and no "PM" in a file name, under an English 12-hour format too.
TEST_F(LogTest, FileNameTakesTheTimeOn24HoursWithoutBlanks) {
    // The default locale belongs to the whole process, so the old one is kept here to be put back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // An evening hour shows the difference: a 12-hour format would write 7:19:58 PM.
    platform::clock::setNowForTesting(QDateTime(QDate(2026, 12, 17), QTime(19, 19, 58)));
    gblnSilentMode = true;
    glngCommId = 0;
    ui.log = "x";
    // The result is kept and checked only after the locale is restored, because a failing ASSERT
    // leaves the test at once and later tests would run under the English format.
    const bool saved = SaveLogToFile();
    QLocale::setDefault(before);
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(SavedLogFile()).fileName(), "VelmorLog_2026_12_17__19_19_58_0.txt");
}

// glngCommId is 0 in both saves, so it is the unattended mode, not the number, that adds the slot.
// The suffix also keeps the two names apart within the same second.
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

TEST_F(LogTest, SavesInTheSameSecondKeepEveryLog) {
    // Six runs of slot 1 in a row within one second: each log has a file of its own.
    gblnSilentMode = true;
    // The stopped clock gives all six saves the same time and slot, so only the counter can tell
    // them apart. The first name has no counter and the second gets "-2".
    glngCommId = 1;
    QStringList saved;
    for (int run = 1; run <= 6; ++run) {
        ui.log = QStringLiteral("run %1").arg(run);
        ASSERT_TRUE(SaveLogToFile());
        saved << SavedLogFile();
    }
    const QString base = platform::appFile("CurrentLogs/VelmorLog_2003_12_25__14_05_33_1");
    const QStringList expected = {base + ".txt",   base + "-2.txt", base + "-3.txt",
                                  base + "-4.txt", base + "-5.txt", base + "-6.txt"};
    EXPECT_EQ(saved, expected);
    // The files are read back after the last save, so a log overwritten by a later run would show
    // up here.
    for (int run = 1; run <= 6; ++run) {
        EXPECT_EQ(readLog(expected[run - 1]), QStringLiteral("run %1").arg(run).toUtf8());
        EXPECT_EQ(permissionsOf(expected[run - 1]),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Nothing else is left in the folder (no temporary files).
    EXPECT_EQ(QDir(platform::appFile("CurrentLogs")).entryList(QDir::Files).size(), 6);
}

TEST_F(LogTest, RemembersTheNewestTextsWithoutStampsForTheRunsEndReport) {
    for (int i = 1; i <= 10; ++i) {
        WriteLog(QStringLiteral("riga %1").arg(i));
    }
    // A text of blanks alone is not remembered, so "riga 10" stays the newest.
    WriteLog("   ", true);
    const QStringList recent = RecentLogTexts();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.last(), "riga 10");
    // The list is bounded: ten texts were written and fewer than ten are kept, the oldest being
    // dropped.
    EXPECT_LT(recent.size(), 10);
}

// A file where the log folder should be makes every save fail.
void blockLogFolder() {
    // The fixture has removed the application folder, so it must exist again before a file can be
    // put in it.
    ASSERT_TRUE(QDir().mkpath(platform::appFolder()));
    QFile blocker(platform::appFile("CurrentLogs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

TEST_F(LogTest, AFailedSaveIsShownAndLoggedAndReturnsFalse) {
    // A failed ASSERT inside the helper leaves only the helper, so this wrapper is what stops the
    // test.
    ASSERT_NO_FATAL_FAILURE(blockLogFolder());
    ui.log = "x";
    EXPECT_FALSE(SaveLogToFile());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].style, 16);
    EXPECT_EQ(ui.messages[0].title, "Corvane");
    EXPECT_TRUE(ui.messages[0].prompt.contains(" - SaveVelmorLog :\r\nOperazione fallita!\r\n"))
        << ui.messages[0].prompt.toStdString();
    EXPECT_TRUE(ui.log.contains("SaveVelmorLog :")) << ui.log.toStdString();
}

// The failure goes to the log and the return value only; a message box would wait for an answer in
// a run nobody attends.
TEST_F(LogTest, AFailedSaveInAnUnattendedRunOnlyLogs) {
    gblnSilentMode = true;
    ASSERT_NO_FATAL_FAILURE(blockLogFolder());
    EXPECT_FALSE(SaveLogToFile());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.log.contains("Operazione fallita!"));
}

TEST_F(LogTest, MissingLogFolderIsCreatedForTheLogFile) {
    ASSERT_FALSE(QFileInfo::exists(platform::appFile("CurrentLogs")));
    ui.log = "x";
    EXPECT_TRUE(SaveLogToFile());
}

// The comparison is with the exact text "0". A missing setting is false as well, but "00", "no"
// and even an empty text are true.
TEST_F(LogTest, StartupOptionsAreFalseOnlyForZero) {
    const std::pair<const char*, bool> cases[] = {{nullptr, false}, {"0", false}, {"1", true},
                                                  {"00", true},     {"no", true}, {"", true}};
    for (const auto& [value, expected] : cases) {
        // The whole section goes, so the nullptr case finds neither setting.
        platform::deleteSetting("Corvane", "Startup");
        if (value != nullptr) {
            platform::saveSetting("Corvane", "Startup", "SaveVelmorLogs", value);
            platform::saveSetting("Corvane", "Startup", "ViewStatementVelmor", value);
        }
        // Both flags start at the opposite of what is expected, so the case passes only if
        // ReadStartupSettings really sets them.
        gblnSaveSyncLogs = !expected;
        gblnViewStatementSync = !expected;
        ReadStartupSettings();
        EXPECT_EQ(gblnSaveSyncLogs, expected) << (value ? value : "(missing)");
        EXPECT_EQ(gblnViewStatementSync, expected) << (value ? value : "(missing)");
    }
}

}  // namespace
