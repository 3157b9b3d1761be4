#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/jet/busy_wait.h"
#include "tests/platform/jet/jet_test_database.h"
#include "tests/support/write_lock_holder.h"

namespace {

using namespace platform::jet;

// The busy time-out, shortened; every hold lasts five times as long.
constexpr int kTimeoutMs = 300;
constexpr int kHoldMs = 5 * kTimeoutMs;

// Who holds the store's write lock while this process writes.
enum class Holder { OtherProcess, OtherConnectionOfThisProcess };

struct LockWaitCase {
    const char* name;
    Holder holder;
    bool written;         // the write waits the holder out
    bool holderReported;  // the log is told whom it waits for
};

void PrintTo(const LockWaitCase& c, std::ostream* os) {
    *os << c.name;
}

class BusyWaitTest : public JetDatabaseTest, public ::testing::WithParamInterface<LockWaitCase> {
  protected:
    void SetUp() override {
        JetDatabaseTest::SetUp();
        setBusyTimeoutForTesting(kTimeoutMs);
        setWriterWaitReport([this](qint64 pid, const QString& file) {
            reportedPid_ = pid;
            reportedFile_ = file;
        });
        exec(QStringLiteral("CREATE TABLE t (who text(10))"));
    }
    void TearDown() override {
        setWriterWaitReport(nullptr);
        setBusyTimeoutForTesting(0);
    }

    // A child process that writes 'other' and holds the write lock for kHoldMs; its pid,
    // once it holds the lock.
    pid_t holdInOtherProcess() {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const QByteArray file = QFile::encodeName(path_);
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            sqlite3* db = nullptr;
            const bool held =
                sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
                    SQLITE_OK &&
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "INSERT INTO t VALUES ('other')", nullptr, nullptr, nullptr) ==
                    SQLITE_OK;
            const char answer = held ? 'y' : 'n';
            (void)!write(ready[1], &answer, 1);
            usleep(kHoldMs * 1000);
            const bool committed =
                held && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            sqlite3_close(db);
            _exit(committed ? 0 : 1);
        }
        close(ready[1]);
        char answer = 'n';
        EXPECT_EQ(read(ready[0], &answer, 1), 1);
        close(ready[0]);
        EXPECT_EQ(answer, 'y');
        return child;
    }

    std::atomic<qint64> reportedPid_{0};
    QString reportedFile_;
};

TEST_P(BusyWaitTest, AWriteWaitsForAnotherLiveProcessBeyondTheBusyTimeout) {
    const LockWaitCase& c = GetParam();
    pid_t child = 0;
    std::promise<void> locked;
    std::thread other;
    if (c.holder == Holder::OtherProcess) {
        child = holdInOtherProcess();
        ASSERT_GT(child, 0);
    } else {
        other = std::thread([&, path = path_] {
            Database database = Database::open(path);
            QSqlQuery query(database.connection());
            query.exec(QStringLiteral("BEGIN IMMEDIATE"));
            query.exec(QStringLiteral("INSERT INTO t VALUES ('other')"));
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
            query.exec(QStringLiteral("COMMIT"));
        });
        locked.get_future().wait();
    }

    QSqlQuery query(db());
    const bool written = query.exec(QStringLiteral("INSERT INTO t VALUES ('this')"));
    if (child > 0) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
        other.join();
    }

    EXPECT_EQ(written, c.written) << query.lastError().text().toStdString();
    if (!c.written) {
        EXPECT_TRUE(query.lastError().databaseText().contains(QStringLiteral("locked")))
            << query.lastError().databaseText().toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT who FROM t ORDER BY rowid")),
              c.written ? (QStringList{QStringLiteral("other"), QStringLiteral("this")})
                        : QStringList{QStringLiteral("other")});
    if (c.holderReported) {
        EXPECT_EQ(reportedPid_.load(), child);
        EXPECT_EQ(reportedFile_, path_);
    } else {
        EXPECT_EQ(reportedPid_.load(), 0);
    }
}

// The lock of a connection of this same process is waited for only up to the busy
// time-out: that connection may be waiting for the one that waits.
INSTANTIATE_TEST_SUITE_P(
    Holders, BusyWaitTest,
    ::testing::Values(LockWaitCase{"OtherProcess", Holder::OtherProcess, true, true},
                      LockWaitCase{"OtherConnectionOfThisProcess",
                                   Holder::OtherConnectionOfThisProcess, false, false}),
    [](const ::testing::TestParamInfo<LockWaitCase>& info) { return info.param.name; });

// Runs `sql` on `query`; whether it was done, and how long it took.
std::pair<bool, qint64> timedExec(QSqlQuery& query, const char* sql) {
    const auto begun = std::chrono::steady_clock::now();
    const bool done = query.exec(QString::fromLatin1(sql));
    return {done, std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - begun)
                      .count()};
}

class StoppedWriterTest : public JetDatabaseTest {
  protected:
    void TearDown() override {
        setWriterWaitReport(nullptr);
        setStoppedWriterReport(nullptr);
        setBusyTimeoutForTesting(0);
    }
};

// A holder that is stopped never ends its write while it stays so: it is waited for up to
// the busy time-out only, reported as stopped, and a later write kept by it fails at once.
TEST_F(StoppedWriterTest, AWriteKeptByAStoppedProcessFailsAfterTheBusyTimeout) {
    exec(QStringLiteral("CREATE TABLE t (who text(10))"));
    setBusyTimeoutForTesting(kTimeoutMs);
    std::atomic<qint64> waitedFor{0};
    std::atomic<qint64> stopped{0};
    std::atomic<int> stoppedReports{0};
    setWriterWaitReport([&](qint64 pid, const QString&) { waitedFor = pid; });
    setStoppedWriterReport([&](qint64 pid, const QString& file) {
        stopped = pid;
        ++stoppedReports;
        EXPECT_EQ(file, path_);
    });
    WriteLockHolder holder(path_);
    ASSERT_TRUE(holder.held());
    holder.stop();

    QSqlQuery query(db());
    const auto [firstWritten, firstMs] = timedExec(query, "INSERT INTO t VALUES ('this')");
    const auto [secondWritten, secondMs] = timedExec(query, "INSERT INTO t VALUES ('again')");
    const qint64 child = holder.pid();
    holder.release();

    EXPECT_FALSE(firstWritten);
    EXPECT_FALSE(secondWritten);
    // Generous bounds: a stopped holder was waited for ten minutes.
    EXPECT_GE(firstMs, kTimeoutMs);
    EXPECT_LT(firstMs, 30 * kTimeoutMs);
    EXPECT_LT(secondMs, kTimeoutMs) << "the second write waited for the stopped holder again";
    EXPECT_EQ(stopped.load(), child);
    EXPECT_EQ(stoppedReports.load(), 1);
    EXPECT_EQ(waitedFor.load(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT who FROM t")), QStringList{});
}

// The wait for a working holder is told as it begins, not after the busy time-out; and a
// holder paused again and again, each pause far shorter than the time-out, is waited for as
// the working process it is, even though nearly every look finds it stopped.
TEST_F(StoppedWriterTest, AHolderThatWorksIsWaitedForAndToldAtOnceHoweverOftenItIsPaused) {
    exec(QStringLiteral("CREATE TABLE t (who text(10))"));
    constexpr int kLongTimeoutMs = 2000;
    setBusyTimeoutForTesting(kLongTimeoutMs);
    std::chrono::steady_clock::time_point begun;
    std::atomic<qint64> toldAfterMs{-1};
    std::atomic<int> stoppedReports{0};
    setWriterWaitReport([&](qint64, const QString&) {
        toldAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - begun)
                          .count();
    });
    setStoppedWriterReport([&](qint64, const QString&) { ++stoppedReports; });

    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused again and again" : "working");
        toldAfterMs = -1;
        begun = std::chrono::steady_clock::now();
        WriteLockHolder holder(path_);
        ASSERT_TRUE(holder.held());
        // Stopped 200 ms, running 10 ms, for three busy time-outs; then the holder ends.
        std::thread pauses([&holder, paused] {
            const auto end =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kLongTimeoutMs);
            while (std::chrono::steady_clock::now() < end) {
                if (paused) {
                    kill(static_cast<pid_t>(holder.pid()), SIGSTOP);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                kill(static_cast<pid_t>(holder.pid()), SIGCONT);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            holder.release();
        });
        QSqlQuery query(db());
        const auto [written, tookMs] = timedExec(query, "INSERT INTO t VALUES ('this')");
        pauses.join();

        EXPECT_TRUE(written) << query.lastError().text().toStdString();
        EXPECT_GE(tookMs, 2 * kLongTimeoutMs);
        EXPECT_EQ(stoppedReports.load(), 0);
        EXPECT_GE(toldAfterMs.load(), 0);
        EXPECT_LT(toldAfterMs.load(), kLongTimeoutMs / 2) << "told only after the busy time-out";
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT who FROM t")),
              (QStringList{QStringLiteral("this"), QStringLiteral("this")}));
}

}  // namespace
