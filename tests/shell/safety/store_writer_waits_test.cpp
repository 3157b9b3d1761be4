/*
 * Runs the sync as a separate process while another process holds the write lock of its
 * configuration database, and checks how the run ends and what it says meanwhile. The outcome
 * turns on who is in the way: a stopped lock holder makes the run fail, a working one makes it
 * wait, and a first run of the same sync gets the second refused. Each test installs a sync, takes
 * the lock through WriteLockHolder, starts the run and compares its exit code and messages with
 * the process ids involved. The lock has to be released before a run that should succeed is
 * awaited to its end.
 */
#include <QElapsedTimer>
#include <QThread>

#include <iostream>

#include "tests/shell/safety/installation.h"
#include "tests/support/write_lock_holder.h"

namespace {

class StoreWriterWaits : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("store_writer_waits")));
    }

    // The slots the installation's configuration records as taken.
    static int slotRows(const Installation& shop) {
        platform::ado::Connection connection;
        EXPECT_TRUE(connection.Open(LocalConnectionString(shop.locale)));
        QSqlQuery q(connection.Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM PRG_CommandID")));
        // With no row to read the result is -1, which a test expecting 0 slots cannot take for an
        // empty table.
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Starts the installation's sync with its busy time-out shortened to `ms`, keeping what
    // it writes on its standard error.
    std::unique_ptr<QProcess> startShortened(const Installation& shop, int ms) {
        return start(shop, {{QStringLiteral("CORVANE_TEST_BUSY_TIMEOUT_MS"), QString::number(ms)}},
                     true);
    }

    // Waits up to `ms` for the run to end; kills it when it does not.
    static bool endsWithin(QProcess& run, int ms) {
        if (run.waitForFinished(ms)) {
            return true;
        }
        run.kill();
        // The killed process is given up to 30 s to be gone, so the caller can still read its
        // output and exit code.
        run.waitForFinished(30000);
        return false;
    }
};

TEST_F(StoreWriterWaits, ARunKeptByAStoppedWriterFailsNamingItAndWritesNothing) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop =
                                install(QStringLiteral("stopped"), QStringLiteral("Articoli"), 5));
    WriteLockHolder holder(shop.locale);
    ASSERT_TRUE(holder.held());
    // Stopped only after held() is confirmed, so the lock stays taken by a process that makes no
    // progress.
    holder.stop();

    QElapsedTimer clock;
    clock.start();
    const auto run = startShortened(shop, 1000);
    // The two minutes only bound a hang: with a time-out of 1000 ms the run should give up far
    // sooner, and the time it took is printed, not checked.
    const bool ended = endsWithin(*run, 120000);
    const qint64 took = clock.elapsed();
    const QString errors = QString::fromUtf8(run->readAllStandardError());
    ASSERT_TRUE(ended) << "still waiting for the stopped process after " << took << " ms";
    std::cout << "[ figure ] a run kept by a stopped writer failed after " << took << " ms\n";
    EXPECT_EQ(run->exitCode(), kExitFailed) << errors.toStdString();
    const QString named = QStringLiteral("Il processo %1 tiene bloccato il database %2 ma è fermo")
                              .arg(holder.pid())
                              .arg(shop.locale);
    EXPECT_TRUE(errors.contains(named)) << errors.toStdString();
    EXPECT_TRUE(logs(shop).contains(named)) << logs(shop).toStdString();
    // The Italian message says it all: no driver text or English line repeats it.
    for (const char* repeat : {"GiveMeANumber", "locked", "cannot be written"}) {
        EXPECT_FALSE(logs(shop).contains(QString::fromLatin1(repeat))) << logs(shop).toStdString();
    }
    // Slots are counted after the failed run and with the lock gone; 0 means that the run left
    // none recorded.
    holder.release();
    EXPECT_EQ(slotRows(shop), 0);
}

TEST_F(StoreWriterWaits, ASecondRunOfASyncBeingRunIsRefusedAtOnceWhileTheStoreIsBusy) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop = install(QStringLiteral("twice"), QStringLiteral("Articoli"), 5));
    // The first run holds the sync, paused in its exchange with the site, while another
    // process holds the configuration's write lock, working.
    const QString pause = scratchPath(QStringLiteral("twice-paused"));
    // A file left from an earlier execution would end the wait below before the run has paused.
    QFile::remove(pause);
    const auto first = start(shop, {{QStringLiteral("CORVANE_TEST_PAUSE_AT"),
                                     QStringLiteral("Inizio Sincronizzazione dati remoti")},
                                    {QStringLiteral("CORVANE_TEST_PAUSE_FILE"), pause}});
    // Up to 1200 looks 50 ms apart, about 60 s.
    for (int waited = 0; !QFile::exists(pause) && waited < 1200; ++waited) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(QFile::exists(pause)) << "the first run did not reach its exchange";
    // Taken only once the first run is paused; taken earlier, the lock could hold that run up
    // before it has the sync.
    WriteLockHolder holder(shop.locale);
    ASSERT_TRUE(holder.held());

    QElapsedTimer clock;
    clock.start();
    // Started with the normal busy time-out, so a quick end comes from the refusal and not from a
    // shortened wait.
    const auto second = start(shop);
    const bool ended = endsWithin(*second, 60000);
    const qint64 took = clock.elapsed();
    std::cout << "[ figure ] the second run ended after " << took << " ms\n";
    // Not fatal, like the checks after it, so that the lock is still released and the first run
    // still finishes.
    EXPECT_TRUE(ended) << "the second run was still waiting after " << took << " ms";
    EXPECT_EQ(second->exitCode(), kExitFailed);
    // The process named is the first run, not the lock's holder.
    EXPECT_TRUE(
        logs(shop).contains(QStringLiteral("lo sta sincronizzando il job /Articoli/s (processo %1)")
                                .arg(first->processId())))
        << logs(shop).toStdString();

    // The lock goes first, then the pause file, whose removal lets the first run continue; in the
    // other order it could meet the held lock.
    holder.release();
    QFile::remove(pause);
    EXPECT_EQ(finish(*first).exitCode, kExitOk) << logs(shop).toStdString();
}

TEST_F(StoreWriterWaits, AWaitForAnotherRunsWriteIsToldInTheLogFileAndOnStandardErrorAsItLasts) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop =
                                install(QStringLiteral("waiting"), QStringLiteral("Articoli"), 5));
    WriteLockHolder holder(shop.locale);
    ASSERT_TRUE(holder.held());
    const auto run = startShortened(shop, 500);
    const QString waiting =
        QStringLiteral(
            "Un'altra esecuzione (processo %1) sta scrivendo nel database %2: attendo "
            "che finisca.")
            .arg(holder.pid())
            .arg(shop.locale);
    QString errors;
    bool inLog = false;
    bool onErrors = false;
    // At most 600 looks of up to 100 ms, about 60 s, ending early once both places show the
    // message.
    for (int look = 0; look < 600 && !(inLog && onErrors); ++look) {
        run->waitForReadyRead(100);
        // Reading empties the buffer, so the pieces are joined: the message may arrive split over
        // two looks. The logs are read whole each time.
        errors += QString::fromUtf8(run->readAllStandardError());
        inLog = logs(shop).contains(waiting);
        onErrors = errors.contains(waiting);
        // Checked in the same look as the texts, so the message counts only if the run is still
        // waiting, well past its 500 ms time-out too.
        ASSERT_EQ(run->state(), QProcess::Running) << "the run ended while the write was held";
    }
    EXPECT_TRUE(inLog) << "the log files while the run waits:\n" << logs(shop).toStdString();
    EXPECT_TRUE(onErrors) << errors.toStdString();

    // Once the other write ends, the run goes on to its end.
    holder.release();
    EXPECT_EQ(finish(*run).exitCode, kExitOk) << logs(shop).toStdString();
}

}  // namespace
