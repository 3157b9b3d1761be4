/*
 * Makes two processes compete for one SQLite file and checks that the waiting one logs whom it
 * waits for. A forked child takes the write lock and reports through a pipe; the parent then
 * writes, waits out the lock, collects the child and searches the recent log lines.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include "corvane/shared/log.h"
#include "corvane/shared/translation.h"
#include "corvane/shell/engine_setup.h"
#include "platform/jet/busy_wait.h"
#include "tests/shell/shell_fixture.h"

namespace {

class WriterWaitLogTest : public ConfigurationTest {
  protected:
    // These settings belong to the whole process, so they are put back for the tests that follow;
    // the captions are applied after the language.
    void TearDown() override {
        platform::jet::setBusyTimeoutForTesting(0);
        gstrLanguage = QStringLiteral("italian");
        ApplyCaptionGlobals();
        ConfigurationTest::TearDown();
    }
};

// A run that waits for another run's write beyond the busy time-out (shortened here) keeps
// waiting, and its log says for whom, in the program's language.
TEST_F(WriterWaitLogTest, ARunWaitingForAnotherRunsWriteSaysSoInTheLog) {
    gstrLanguage = QStringLiteral("english");
    ApplyCaptionGlobals();
    InstallRunServices();
    platform::jet::setBusyTimeoutForTesting(200);
    const QByteArray file = QFile::encodeName(LocaleDatabasePath());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        close(ready[0]);
        // The child opens its own connection, because an SQLite connection must not be carried
        // across a fork.
        sqlite3* db = nullptr;
        const bool held =
            sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        const char answer = held ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        // One second is five times the 200 ms time-out, so the parent's write outlasts it.
        usleep(1000 * 1000);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // _exit() skips the exit handlers and static destructors inherited from the test program.
        _exit(0);
    }
    // With its own write end closed, the parent's read ends if the child dies without answering.
    close(ready[1]);
    char answer = 'n';
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    ASSERT_EQ(answer, 'y');

    exec({QStringLiteral("CREATE TABLE waited (x long)")});
    int status = -1;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(RecentLogTexts().contains(
        QStringLiteral("Another run (process %1) is writing the database %2: waiting for it to "
                       "finish.")
            .arg(other)
            .arg(LocaleDatabasePath())))
        << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
