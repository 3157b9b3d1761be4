/*
 * Starts real runs of the sync program side by side and checks what they leave behind: runs of one
 * sync shut each other out, while runs of different syncs work together and keep their rows apart.
 * The tests note the rows they expect, start the processes, then compare exit codes and rows with
 * them. The pid of a run is kept beside its exit code, so that a refusal found in the log can be
 * tied to the run it names. Two of the tests hold a run at a chosen point through a pause file,
 * which makes the overlap certain instead of a matter of timing.
 */
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <map>

#include "corvane/shared/run_exclusion.h"
#include "platform/instances/instances.h"
#include "tests/shell/safety/installation.h"

namespace {

// The refusal's words that the log file's code page leaves as they are.
// A run turned away names the job that holds the sync, never the scheduler, which holds
// nothing here.
const QString kRefusal = QStringLiteral("lo sta sincronizzando il job /Articoli/s (processo ");

class SimultaneousRuns : public InstallationTest {
  protected:
    void SetUp() override {
        // A fatal assertion inside a helper returns from that helper alone; the wrapper makes the
        // caller return too, so no test goes on with a site half set up.
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_twice")));
    }

    // Starts `runs` runs of the installation's sync, the n-th `gapsMs`[n] after the one before.
    std::vector<RunEnd> runTogether(const Installation& shop, const QList<int>& gapsMs) {
        std::vector<std::unique_ptr<QProcess>> runs;
        QList<qint64> pids;
        for (const int gap : gapsMs) {
            // The gap counts from the moment the run before was started, not from the first one:
            // gaps of 0, 100 and 250 put the starts at about 0, 100 and 350 ms.
            QThread::msleep(gap);
            runs.push_back(start(shop));
            runs.back()->waitForStarted(10000);
            // The pid must be taken while the process is there: QProcess gives 0 for a process
            // that has ended.
            pids << runs.back()->processId();
        }
        // Collecting begins only after the last start, so the runs may overlap. The ends keep the
        // order of the starts, which is what lets pids[i] belong to runs[i].
        std::vector<RunEnd> ends;
        for (size_t i = 0; i < runs.size(); ++i) {
            ends.push_back(finish(*runs[i]));
            ends.back().pid = pids[static_cast<qsizetype>(i)];
        }
        return ends;
    }
};

// The processes the refusals in `log` name as the holders of the sync.
QList<qint64> namedHolders(const QString& log) {
    QList<qint64> pids;
    // kRefusal ends in an open parenthesis, so it is escaped to be matched as text; the digits up
    // to the closing one are the pid. A text ending in "(processo 4120)" yields 4120.
    const QRegularExpression named(QRegularExpression::escape(kRefusal) +
                                   QStringLiteral("(\\d+)\\)"));
    for (auto match = named.globalMatch(log); match.hasNext();) {
        // A holder named by several refusals is added once for each, and the callers can count on
        // that.
        pids << match.next().captured(1).toLongLong();
    }
    return pids;
}

TEST_F(SimultaneousRuns, ASecondRunOfTheSameSyncIsRefusedAndNothingIsLost) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop =
                                install(QStringLiteral("shop"), QStringLiteral("Articoli"), 300));
    // A first run, alone, brings both sides level, so the trials start from a finished sync and
    // the source's rows can serve as the expected ones.
    const RunEnd first = runJob(shop);
    ASSERT_EQ(first.exitCode, kExitOk) << logs(shop).toStdString();
    Rows expected = sourceRows(shop);
    // The first trial starts six runs at once; the second spreads them, with starts at about 0,
    // 100, 350, 750, 1350 and 2150 ms, so that later runs meet the earlier ones at other stages of
    // their work, or after their end.
    const QList<QList<int>> trials = {{0, 0, 0, 0, 0, 0}, {0, 100, 250, 400, 600, 800}};
    int round = 0;
    for (const QList<int>& gaps : trials) {
        SCOPED_TRACE(::testing::PrintToString(gaps));
        // The number goes into the values written below, so the second trial cannot pass on values
        // the first one left.
        ++round;
        // Changes on both sides while the runs start.
        sourceExec(shop, QStringLiteral("UPDATE Articoli SET Nome = 'sorgente %1' WHERE Codice = "
                                        "'K01'")
                             .arg(round));
        // An expected row is the name and the number joined by a bar. The update touches Nome
        // alone, so in round 1 K01 becomes "sorgente 1|1.5", with its number as it was.
        expected[QStringLiteral("K01")] = QStringLiteral("sorgente %1|1.5").arg(round);
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Nome = 'web %1' WHERE Codice = "
                           "'K02'")
                .arg(round));
        expected[QStringLiteral("K02")] = QStringLiteral("web %1|2.5").arg(round);
        QFile::remove(shop.home + QStringLiteral("/Attenzione.txt"));
        // The old logs go before the runs start, so that the refusals counted below belong to this
        // trial.
        QDir(shop.home + QStringLiteral("/CurrentLogs")).removeRecursively();

        const std::vector<RunEnd> ends = runTogether(shop, gaps);
        // A run that ends with kExitNoSlot enters neither count, so the two need not add up to
        // six.
        int succeeded = 0;
        int refused = 0;
        for (const RunEnd& end : ends) {
            EXPECT_FALSE(end.killed);
            succeeded += end.exitCode == kExitOk ? 1 : 0;
            refused += end.exitCode == kExitFailed ? 1 : 0;
            EXPECT_TRUE(end.exitCode == kExitOk || end.exitCode == kExitFailed ||
                        end.exitCode == kExitNoSlot)
                << end.exitCode;
        }
        // No run failed but by a refusal. (Runs that take the same slot in the same second
        // share a log file, so the refusals' texts are counted where the runs are held.)
        const QString log = logs(shop);
        // More than one may succeed: a run that starts after the holder has ended finds the sync
        // free.
        EXPECT_GE(succeeded, 1) << log.toStdString();
        EXPECT_LE(log.count(kRefusal), refused) << log.toStdString();
        // Each refusal names a run that held the sync and ran it, never one refused itself.
        QList<qint64> ran;
        // Only the runs that ended well can be a rightful holder here; a refused run's pid in a
        // refusal would mean that it had held the sync after all.
        for (const RunEnd& end : ends) {
            if (end.exitCode == kExitOk) {
                ran << end.pid;
            }
        }
        for (const qint64 pid : namedHolders(log)) {
            EXPECT_TRUE(ran.contains(pid))
                << pid << " is not among " << ::testing::PrintToString(ran);
        }

        // One more run with no other beside it must succeed, which shows that the trial left no
        // hold on the sync; only then are the rows compared.
        const RunEnd settle = runJob(shop);
        ASSERT_EQ(settle.exitCode, kExitOk) << logs(shop).toStdString();
        ASSERT_NO_FATAL_FAILURE(expectConverged(shop, expected));
    }
}

TEST_F(SimultaneousRuns, EveryRunStartedWhileOneWorksIsRefused) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop = install(QStringLiteral("shop"), QStringLiteral("Articoli"), 20));
    ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
    // Nothing is changed after this point, so the held run and the refused ones must leave just
    // these rows.
    const Rows expected = sourceRows(shop);

    // The first run is held in its exchange with the site while five more start.
    const QString pause = scratchPath(QStringLiteral("paused"));
    // The file's appearance is the sign that the run has reached its pause, so one left from
    // before would end the wait below at once.
    QFile::remove(pause);
    auto holder = start(shop, {{QStringLiteral("CORVANE_TEST_PAUSE_AT"),
                                QStringLiteral("Inizio Sincronizzazione dati remoti")},
                               {QStringLiteral("CORVANE_TEST_PAUSE_FILE"), pause}});
    // Waits at most 600 times 50 ms, which is 30 seconds, for the run to reach its pause.
    for (int waited = 0; !QFile::exists(pause) && waited < 600; ++waited) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(QFile::exists(pause)) << "the first run did not reach its exchange";
    // Read while the run is held and so still alive; after its end there would be no pid to
    // compare the refusals with.
    const qint64 holderPid = holder->processId();
    QList<int> codes;
    // runTogether returns only when these five have ended, and the holder is still paused then, so
    // each of them lived wholly within the holder's hold on the sync.
    for (const RunEnd& end : runTogether(shop, {0, 0, 100, 300, 800})) {
        codes << end.exitCode;
    }
    // Taking the file away lets the held run go on; it has to come before finish, which waits for
    // that run's end.
    QFile::remove(pause);
    EXPECT_EQ(finish(*holder).exitCode, kExitOk) << logs(shop).toStdString();
    // Each was refused before it took a slot, so none found the slots taken, and each
    // refusal names the run that holds the sync.
    EXPECT_EQ(codes.count(kExitFailed), 5) << ::testing::PrintToString(codes);
    // Compares the whole list: five refusals, each with the holder's pid. A missing refusal fails
    // the test as well as a wrong pid, and the holder's own run must have logged none.
    EXPECT_EQ(namedHolders(logs(shop)), QList<qint64>(5, holderPid)) << logs(shop).toStdString();
    EXPECT_FALSE(logs(shop).contains(QStringLiteral("schedulatore")));
    ASSERT_NO_FATAL_FAILURE(expectConverged(shop, expected));
}

// The run slots that two live runs of the program hold at once, as their entries in the
// instance registry name them; empty while every live run holds a slot of its own.
QList<int> sharedRunSlots(const QString& instanceKey) {
    QStringList captions;
    for (const platform::instances::Instance& instance : platform::instances::otherInstances()) {
        captions.append(instance.caption);
    }
    QList<int> numbers = FindInstanceWindows(instanceKey, captions).numbers;
    // Sorting brings equal numbers side by side, so comparing neighbours is enough: 2, 1, 2
    // becomes 1, 2, 2 and gives 2. A slot held by three runs is listed twice.
    std::sort(numbers.begin(), numbers.end());
    QList<int> shared;
    for (qsizetype i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == numbers[i - 1]) {
            shared.append(numbers[i]);
        }
    }
    return shared;
}

TEST_F(SimultaneousRuns, DifferentSyncsStartedTogetherAllRunToTheirEnd) {
    const QStringList tables = {QStringLiteral("Articoli"), QStringLiteral("Clienti"),
                                QStringLiteral("Fornitori"), QStringLiteral("Listini"),
                                QStringLiteral("Magazzini")};
    std::vector<Installation> syncs;
    ASSERT_NO_FATAL_FAILURE(syncs = installSyncs(QStringLiteral("store"), tables, 60));
    // The line above stops only on fatal failures; this one stops on the others too, before the
    // syncs are used.
    ASSERT_FALSE(HasFailure());
    // Kept by table, because the same codes, such as K01 and K02, occur in each of them.
    std::map<QString, Rows> expected;
    for (const Installation& sync : syncs) {
        ASSERT_EQ(runJob(sync).exitCode, kExitOk) << logs(sync).toStdString();
        expected[sync.table] = sourceRows(sync);
    }
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        for (const Installation& sync : syncs) {
            sourceExec(sync, QStringLiteral("UPDATE [%1] SET Nome = 'sorgente %2' WHERE Codice "
                                            "= 'K01'")
                                 .arg(sync.table)
                                 .arg(round));
            expected[sync.table][QStringLiteral("K01")] =
                QStringLiteral("sorgente %1|1.5").arg(round);
            web(QStringLiteral("UPDATE `%1` SET SyncStatus = 'V', Nome = 'web %2' WHERE Codice "
                               "= 'K02'")
                    .arg(sync.table)
                    .arg(round));
            expected[sync.table][QStringLiteral("K02")] = QStringLiteral("web %1|2.5").arg(round);
        }
        QDir(syncs.front().home + QStringLiteral("/CurrentLogs")).removeRecursively();

        std::vector<std::unique_ptr<QProcess>> runs;
        // Started one after another without waiting for any to end, so that the five compete for
        // run slots.
        for (const Installation& sync : syncs) {
            runs.push_back(start(sync));
        }
        // No two live runs hold one run slot at any moment.
        QList<int> shared;
        const auto running = [&] {
            return std::any_of(runs.begin(), runs.end(), [](const auto& run) {
                return run->state() != QProcess::NotRunning;
            });
        };
        QElapsedTimer waited;
        waited.start();
        while (running() && waited.elapsed() < 120000) {
            // What each look finds is added up, so a slot seen shared even once fails the round,
            // though the runs may have parted by its end.
            shared += sharedRunSlots(siteAddress());
            for (const auto& run : runs) {
                // This wait paces the looks and also lets QProcess notice an end: no event loop
                // runs here, so without it state() would stay as it was and the loop would last
                // its full 120 seconds.
                run->waitForFinished(20);
            }
        }
        EXPECT_TRUE(shared.isEmpty()) << ::testing::PrintToString(shared);
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(finish(*runs[i]).exitCode, kExitOk) << syncs[i].table.toStdString() << "\n"
                                                          << logs(syncs[i]).toStdString();
        }
        for (const Installation& sync : syncs) {
            SCOPED_TRACE(sync.table.toStdString());
            ASSERT_NO_FATAL_FAILURE(expectConverged(sync, expected[sync.table]));
        }
    }
}

TEST_F(SimultaneousRuns, TwoInstallationsOnOneSourceFileRunTogether) {
    std::vector<Installation> shop;
    std::vector<Installation> office;
    ASSERT_NO_FATAL_FAILURE(
        shop = installSyncs(QStringLiteral("shop"), {QStringLiteral("Articoli")}, 60));
    // The last argument gives the office the shop's source file. Each installation syncs a table
    // of its own in it, so the two contend for the file and not for rows.
    ASSERT_NO_FATAL_FAILURE(office =
                                installSyncs(QStringLiteral("office"), {QStringLiteral("Clienti")},
                                             60, shop.front().source));
    ASSERT_FALSE(HasFailure());
    const std::vector<Installation> both = {shop.front(), office.front()};
    std::map<QString, Rows> expected;
    for (const Installation& i : both) {
        ASSERT_EQ(runJob(i).exitCode, kExitOk) << logs(i).toStdString();
        expected[i.table] = sourceRows(i);
    }
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        for (const Installation& i : both) {
            // Web changes to write back into the one source file, and a source change.
            web(QStringLiteral("UPDATE `%1` SET SyncStatus = 'V', Nome = 'web %2' WHERE Codice "
                               "IN ('K02', 'K03')")
                    .arg(i.table)
                    .arg(round));
            expected[i.table][QStringLiteral("K02")] = QStringLiteral("web %1|2.5").arg(round);
            expected[i.table][QStringLiteral("K03")] = QStringLiteral("web %1|3.5").arg(round);
            sourceExec(i, QStringLiteral("UPDATE [%1] SET Nome = 'sorgente %2' WHERE Codice = "
                                         "'K01'")
                              .arg(i.table)
                              .arg(round));
            expected[i.table][QStringLiteral("K01")] = QStringLiteral("sorgente %1|1.5").arg(round);
        }
        // Both are started before either is waited for. How their writes into the shared file
        // interleave is left to timing, and differs from round to round.
        auto first = start(both[0]);
        auto second = start(both[1]);
        EXPECT_EQ(finish(*first).exitCode, kExitOk) << logs(both[0]).toStdString();
        EXPECT_EQ(finish(*second).exitCode, kExitOk) << logs(both[1]).toStdString();
        for (const Installation& i : both) {
            ASSERT_NO_FATAL_FAILURE(expectConverged(i, expected[i.table]));
        }
    }
}

TEST_F(SimultaneousRuns, TwoInstallationsOnOneAccountKeepTheirRowsApart) {
    Installation shop, office;
    ASSERT_NO_FATAL_FAILURE(shop =
                                install(QStringLiteral("shop"), QStringLiteral("Articoli"), 300));
    ASSERT_NO_FATAL_FAILURE(office =
                                install(QStringLiteral("office"), QStringLiteral("Clienti"), 300));
    // The office's rows differ from the shop's in every key.
    sourceExec(office, QStringLiteral("UPDATE Clienti SET Codice = 'C' || Codice"));
    Rows shopRows = sourceRows(shop);
    Rows officeRows = sourceRows(office);
    // The rows are captured by reference, so a change made to officeRows later on is what the next
    // call expects. It looks at all three places, the web, the source and the local copy, for both
    // installations.
    auto expectApart = [&] {
        EXPECT_EQ(settled(webRows(QStringLiteral("Articoli"))), shopRows);
        EXPECT_EQ(settled(webRows(QStringLiteral("Clienti"))), officeRows);
        EXPECT_EQ(sourceRows(shop), shopRows);
        EXPECT_EQ(sourceRows(office), officeRows);
        EXPECT_EQ(settled(localRows(shop)), shopRows);
        EXPECT_EQ(settled(localRows(office)), officeRows);
    };

    // Runs started together.
    for (int trial = 0; trial < 2; ++trial) {
        SCOPED_TRACE(trial);
        auto first = start(shop);
        auto second = start(office);
        const RunEnd shopEnd = finish(*first);
        const RunEnd officeEnd = finish(*second);
        ASSERT_EQ(shopEnd.exitCode, kExitOk) << logs(shop).toStdString();
        ASSERT_EQ(officeEnd.exitCode, kExitOk) << logs(office).toStdString();
        expectApart();
    }

    // The office's whole run falls between the site's writing of the shop's changes and
    // the shop's download of them.
    sourceExec(office, QStringLiteral("UPDATE Clienti SET Nome = 'ufficio' WHERE Codice = 'CK01'"));
    officeRows[QStringLiteral("CK01")] = QStringLiteral("ufficio|1.5");
    const QString pause = scratchPath(QStringLiteral("paused"));
    QFile::remove(pause);
    auto paused = start(
        shop, {{QStringLiteral("CORVANE_TEST_PAUSE_AT"), QStringLiteral("Prelievo dati dal WEB")},
               {QStringLiteral("CORVANE_TEST_PAUSE_FILE"), pause}});
    for (int waited = 0; !QFile::exists(pause) && waited < 600; ++waited) {
        QThread::msleep(50);
    }
    ASSERT_TRUE(QFile::exists(pause)) << "the shop's run did not reach its download";
    const RunEnd between = runJob(office);
    // The shop's run is released and waited for before the exit codes are asserted; a failed
    // assertion ahead of this would leave the test with that run still held.
    QFile::remove(pause);
    const RunEnd resumed = finish(*paused);
    ASSERT_EQ(between.exitCode, kExitOk) << logs(office).toStdString();
    ASSERT_EQ(resumed.exitCode, kExitOk) << logs(shop).toStdString();
    expectApart();

    // Each run removed its exchange files, here and on the site.
    for (const Installation& i : {shop, office}) {
        const QStringList left =
            QDir(i.home + QStringLiteral("/sync1")).entryList(QDir::Files | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

}  // namespace
