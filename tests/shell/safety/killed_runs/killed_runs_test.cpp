#include "tests/shell/safety/installation.h"
#include "tests/shell/safety/stopped_rounds.h"

namespace {

// A shop whose source and web application both keep changing between runs: the source
// edits rows K01-K04, adds a row and removes the one it added before; the web edits rows
// K05-K08 the same way, with the marks a web application sets. `expected` follows.
class StoppedRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_kills")));
        ASSERT_NO_FATAL_FAILURE(
            shop_ = install(QStringLiteral("shop"), QStringLiteral("Articoli"), 12));
        for (int i = 1; i <= 12; ++i) {
            expected_.insert(key(i), QStringLiteral("Caffè %1|%1.5").arg(i));
        }
        const RunEnd first = runJob(shop_);
        ASSERT_FALSE(first.killed);
        ASSERT_EQ(first.exitCode, kExitOk) << logs(shop_).toStdString();
        ASSERT_NO_FATAL_FAILURE(expectConverged(shop_, expected_));
    }

    void changeBothSides() {
        const int r = ++round_;
        const QString t = shop_.table;
        const QString sourceRow = key(1 + r % 4);
        sourceExec(shop_, QStringLiteral("UPDATE [%1] SET Nome = 'sorgente %2', Prezzo = %2.5 "
                                         "WHERE Codice = '%3'")
                              .arg(t)
                              .arg(r)
                              .arg(sourceRow));
        expected_[sourceRow] = QStringLiteral("sorgente %1|%1.5").arg(r);
        sourceExec(shop_,
                   QStringLiteral("INSERT INTO [%1] VALUES ('S%2', 'nuovo %2', %2)").arg(t).arg(r));
        expected_.insert(QStringLiteral("S%1").arg(r), QStringLiteral("nuovo %1|%1").arg(r));
        if (expected_.remove(QStringLiteral("S%1").arg(r - 1)) > 0) {
            sourceExec(shop_,
                       QStringLiteral("DELETE FROM [%1] WHERE Codice = 'S%2'").arg(t).arg(r - 1));
        }

        const QString webRow = key(5 + r % 4);
        web(QStringLiteral("UPDATE `%1` SET SyncStatus = 'V', Nome = 'web %2', Prezzo = %2.25 "
                           "WHERE Codice = '%3'")
                .arg(t)
                .arg(r)
                .arg(webRow));
        expected_[webRow] = QStringLiteral("web %1|%1.25").arg(r);
        web(QStringLiteral("INSERT INTO `%1` (SyncStatus, Codice, Nome, Prezzo) VALUES ('B', "
                           "'W%2', 'dal web %2', %2)")
                .arg(t)
                .arg(r));
        expected_.insert(QStringLiteral("W%1").arg(r), QStringLiteral("dal web %1|%1").arg(r));
        if (expected_.remove(QStringLiteral("W%1").arg(r - 1)) > 0) {
            web(QStringLiteral("UPDATE `%1` SET SyncStatus = 'E' WHERE Codice = 'W%2'")
                    .arg(t)
                    .arg(r - 1));
        }
    }

    // A run as nothing went wrong: it succeeds and leaves all three sides as expected.
    void cleanRun() { expectCleanRun(shop_, expected_); }

    Installation shop_;
    Rows expected_;
    int round_ = 0;
};

TEST_F(StoppedRuns, ARunKilledAtAnyMomentLeavesEveryChangeToTheNextRun) {
    // The moments of a whole run with changes on both sides.
    const QString counter = scratchPath(QStringLiteral("moments"));
    QFile::remove(counter);
    changeBothSides();
    const RunEnd counted = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter}});
    ASSERT_EQ(counted.exitCode, kExitOk);
    ASSERT_NO_FATAL_FAILURE(expectConverged(shop_, expected_));
    const int moments = passedMoments(counter);
    ASSERT_GE(moments, 40);

    stopAtSpreadMoments(moments, 36, [&](int moment) {
        StoppedRun run;
        [&] {
            changeBothSides();
            run =
                runStoppedAt(moment, [&](const RunEnvironment& env) { return runJob(shop_, env); });
            ASSERT_NO_FATAL_FAILURE(cleanRun());
            // Nothing of the killed run stays in the slots' folders, the source's export least.
            for (int slot = 1; slot <= 5; ++slot) {
                const QStringList left =
                    QDir(shop_.home + QStringLiteral("/sync%1").arg(slot)).entryList(QDir::Files);
                ASSERT_TRUE(left.isEmpty()) << slot << ": " << left.join(u' ').toStdString();
            }
            // Nor on the site: the clean run deleted what the killed one had the site write.
            ASSERT_EQ(siteExchangeFiles(), QStringList());
        }();
        return run;
    });
}

// Every row changed and sent in batches of three: the next batch's file is made while the
// site publishes the one before it. A run killed at any moment of that leaves every row to
// the next run, which brings all three sides together.
TEST_F(StoppedRuns, ARunKilledBetweenItsBatchesLeavesEveryRowToTheNextRun) {
    const QList<std::pair<QString, QString>> smallBatches{
        {QStringLiteral("CORVANE_TEST_UPLOAD_BATCH_ROWS"), QStringLiteral("3")}};
    auto changeEveryRow = [&] {
        changeBothSides();
        const int r = round_;
        // The rows the web added and the one it changed this round keep the web's values.
        const QString webRow = key(5 + r % 4);
        sourceExec(shop_, QStringLiteral("UPDATE [%1] SET Nome = 'giro %2 ' || Codice, Prezzo = "
                                         "%2.75 WHERE Codice NOT LIKE 'W%' AND Codice <> '%3'")
                              .arg(shop_.table)
                              .arg(r)
                              .arg(webRow));
        for (auto it = expected_.begin(); it != expected_.end(); ++it) {
            if (!it.key().startsWith(u'W') && it.key() != webRow) {
                it.value() = QStringLiteral("giro %1 %2|%1.75").arg(r).arg(it.key());
            }
        }
    };
    const QString counter = scratchPath(QStringLiteral("batch-moments"));
    QFile::remove(counter);
    changeEveryRow();
    auto counting = smallBatches;
    counting.append({QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter});
    const RunEnd counted = runJob(shop_, counting);
    ASSERT_EQ(counted.exitCode, kExitOk) << logs(shop_).toStdString();
    ASSERT_NO_FATAL_FAILURE(expectConverged(shop_, expected_));
    ASSERT_GE(logs(shop_).count(QStringLiteral("Trasmetta i dati sopra il WEB")), 4);
    const int moments = passedMoments(counter);
    ASSERT_GE(moments, 60);

    stopAtSpreadMoments(moments, 24, [&](int moment) {
        StoppedRun run;
        [&] {
            changeEveryRow();
            run = runStoppedAt(moment, [&](const RunEnvironment& env) {
                RunEnvironment killing = smallBatches;
                killing.append(env);
                return runJob(shop_, killing);
            });
            ASSERT_NO_FATAL_FAILURE(cleanRun());
            ASSERT_EQ(siteExchangeFiles(), QStringList());
        }();
        return run;
    });
}

TEST_F(StoppedRuns, AnExchangeFileTheSiteDidNotDeleteIsLoggedAndDeletedByTheNextRun) {
    changeBothSides();
    setAddress(shop_, siteAddress(QStringLiteral("unlink-dberror")));
    const RunEnd refused = runJob(shop_);
    setAddress(shop_, siteAddress());
    EXPECT_EQ(refused.exitCode, kExitOk) << logs(shop_).toStdString();
    EXPECT_TRUE(logs(shop_).contains(
        QStringLiteral("Il file di scambio non è stato cancellato dal sito: sync")))
        << logs(shop_).toStdString();
    EXPECT_EQ(siteExchangeFiles().size(), 1);
    ASSERT_NO_FATAL_FAILURE(cleanRun());
    EXPECT_EQ(siteExchangeFiles(), QStringList());
}

TEST_F(StoppedRuns, ARunKilledInItsWriteBackLeavesEveryWebChangeToTheNextRunOnce) {
    // The write-back's own steps: the work table filled, the rows checked, deletions and
    // changes made, everything applied but not committed, committed but not settled, the
    // local copy settled, the web settled in part.
    const char* moments[] = {"writeback-staged",      "writeback-checked",
                             "writeback-changed",     "writeback-applied",
                             "writeback-committed",   "writeback-local-settled",
                             "writeback-web-settling"};
    for (const char* moment : moments) {
        SCOPED_TRACE(moment);
        changeBothSides();
        const RunEnd stopped = runJob(
            shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QString::fromLatin1(moment)}});
        EXPECT_TRUE(stopped.killed) << "the run never reached " << moment;
        ASSERT_NO_FATAL_FAILURE(cleanRun());
    }
}

TEST_F(StoppedRuns, AnEditOfAnotherProgramRightAfterTheWriteBackCommitsReachesTheWeb) {
    // The run is held the moment its write-back has committed, before it settles the local
    // copy; another program then changes the price of a row the web changed. The local copy
    // must take the row as the write-back left it, so that the next run finds the price
    // changed and sends it.
    const QString row = key(5);
    web(QStringLiteral("UPDATE `%1` SET SyncStatus = 'V', Nome = 'web' WHERE Codice = '%2'")
            .arg(shop_.table, row));
    const QString pause = scratchPath(QStringLiteral("committed"));
    QFile::remove(pause);
    auto run = start(
        shop_, {{QStringLiteral("CORVANE_TEST_PAUSE_AT"), QStringLiteral("writeback-committed")},
                {QStringLiteral("CORVANE_TEST_PAUSE_FILE"), pause}});
    for (int waited = 0; !QFile::exists(pause) && waited < 1200; ++waited) {
        run->waitForFinished(50);
    }
    ASSERT_TRUE(QFile::exists(pause)) << "the run did not reach its commit\n"
                                      << logs(shop_).toStdString();
    sourceExec(
        shop_,
        QStringLiteral("UPDATE [%1] SET Prezzo = 99.5 WHERE Codice = '%2'").arg(shop_.table, row));
    QFile::remove(pause);
    const RunEnd held = finish(*run);
    ASSERT_FALSE(held.killed);
    ASSERT_EQ(held.exitCode, kExitOk) << logs(shop_).toStdString();
    EXPECT_EQ(localRows(shop_).value(row), QStringLiteral("S|web|5.5"));

    expected_[row] = QStringLiteral("web|99.5");
    ASSERT_NO_FATAL_FAILURE(cleanRun());
}

TEST_F(StoppedRuns, ARunTheSiteFailsLeavesEveryChangeToTheNextRun) {
    // "-after": the site did the work, only its answer is broken. An upload whose last answer
    // is broken asks the site what it holds, finds the whole exchange file there and goes on:
    // that run succeeds.
    struct Fault {
        const char* name;
        bool runFails;
    };
    const Fault faults[] = {
        {"putfile-fileerror", true},  {"putfile-nonxml-after", false},
        {"publish-nonxml", true},     {"publish-00", true},
        {"publish-dberror", true},    {"publish-nonxml-after", true},
        {"publish-00-after", true},   {"getdata-dberror", true},
        {"do_sql_cmd-dberror", true}, {"do_sql_cmd-00-after", true},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        changeBothSides();
        setAddress(shop_, siteAddress(QString::fromLatin1(fault.name)));
        const RunEnd failed = runJob(shop_);
        setAddress(shop_, siteAddress());
        EXPECT_FALSE(failed.killed);
        if (fault.runFails) {
            EXPECT_NE(failed.exitCode, kExitOk) << "a failed run reported success";
        } else {
            EXPECT_EQ(failed.exitCode, kExitOk) << logs(shop_).toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(cleanRun());
    }
}

}  // namespace
