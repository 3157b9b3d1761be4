/*
 * Checks the command that saves the log to a file. SaveLog receives the file dialog as a function,
 * so the tests pass one from `choose` that records the proposed name and filter and answers with a
 * path in the test's own folder. SetUp fills the log with two lines, and the tests then compare
 * the bytes on disk, the message shown and the returned value.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "corvane/shell/log_saving.h"
#include "tests/shell/windows/windows_fixture.h"
#include "tests/support/scratch.h"

namespace {

class SaveLogCommand : public ShellWindowsTest {
  protected:
    void SetUp() override {
        ShellWindowsTest::SetUp();
        // The folder carries the name of the running test, so tests do not see each other's files.
        // It is emptied first because some checks list everything in it.
        folder = scratchPath(
            QStringLiteral("saved-logs/") +
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        // The log in memory has CR LF line ends and two characters outside ASCII, which makes both
        // conversions visible in the saved bytes.
        ui.log = QStringLiteral(
            "14/12/26 10:00:02 - perché 42 € righe\r\n"
            "14/12/26 10:00:01 - Inizio\r\n");
    }

    // Chooses `name` in the test's folder, keeping what the command proposed.
    SaveFileChooser choose(const std::optional<QString>& name) {
        // The function writes to members of the test, so it must not outlive it. No value means
        // cancelled. An empty name is handed on as it is, because joined to the folder it would
        // become a path that is not empty.
        return [this, name](const QString& proposed, const QString& filter) {
            proposedName = proposed;
            proposedFilter = filter;
            if (!name.has_value() || name->isEmpty()) {
                return name;
            }
            return std::optional<QString>(folder + u'/' + *name);
        };
    }

    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        // The marker keeps a file that is missing or unreadable from passing for an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QString folder;
    QString proposedName;
    QString proposedFilter;
};

// CR LF becomes a plain LF, é takes two bytes and € three, with no byte order mark in front. The
// space after each escaped character also ends the escape; a letter from a to f there would be
// read as part of it.
const QByteArray kLogAsSaved =
    "14/12/26 10:00:02 - perch\xC3\xA9 42 \xE2\x82\xAC righe\n"
    "14/12/26 10:00:01 - Inizio\n";

TEST_F(SaveLogCommand, TheProposedNameIsWrittenAsEnteredWithTheWholeLogInUtf8) {
    EXPECT_TRUE(SaveLog(choose(QStringLiteral("CorvaneLog"))));
    EXPECT_EQ(proposedName, QStringLiteral("CorvaneLog"));
    EXPECT_EQ(proposedFilter, QStringLiteral("Text files(*.txt)"));
    // The name gets no extension, although the filter asks for *.txt, and no other file is left
    // beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("CorvaneLog")});
    EXPECT_EQ(contentOf(folder + QStringLiteral("/CorvaneLog")), kLogAsSaved);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0], QStringLiteral("Operazione riuscita!"));
    EXPECT_EQ(ui.styles[0], 64);
    // Saving never changes the log.
    EXPECT_TRUE(ui.log.startsWith(QStringLiteral("14/12/26 10:00:02")));
}

TEST_F(SaveLogCommand, AnExistingFileGetsTheCurrentLogInsteadOfItsContent) {
    QFile old(folder + QStringLiteral("/old.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the log, so old content that was not cut off would show after the new text.
    old.write(QByteArray(4096, 'x'));
    old.close();
    EXPECT_TRUE(SaveLog(choose(QStringLiteral("old.txt"))));
    EXPECT_EQ(contentOf(old.fileName()), kLogAsSaved);
}

TEST_F(SaveLogCommand, CancellingOrAnEmptyNameWritesAndShowsNothing) {
    const std::optional<QString> cases[] = {std::nullopt, QString()};
    for (const auto& name : cases) {
        SCOPED_TRACE(name.has_value() ? "empty name" : "cancelled");
        // Choosing no file counts as success, not as a failure.
        EXPECT_TRUE(SaveLog(choose(name)));
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

TEST_F(SaveLogCommand, AFileThatCannotBeWrittenIsReportedAsAFailureInTheLanguageInUse) {
    gstrLanguage = QStringLiteral("english");
    // The parent folder does not exist, so the file cannot be created, and the command must not
    // create the folder to get round that.
    EXPECT_FALSE(SaveLog(choose(QStringLiteral("missing-folder/CorvaneLog"))));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/missing-folder")));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Operation failed!")));
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("missing-folder/CorvaneLog")));
    EXPECT_EQ(ui.styles[0], 16);
}

TEST_F(SaveLogCommand, SuccessIsSaidInEnglishWhenEnglishIsInUse) {
    gstrLanguage = QStringLiteral("english");
    EXPECT_TRUE(SaveLog(choose(QStringLiteral("CorvaneLog.txt"))));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0], QStringLiteral("Operation finished with success!"));
}

}  // namespace
