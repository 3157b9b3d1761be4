#include <functional>

#include "tests/shell/safety/installation.h"
#include "tests/shell/safety/stopped_rounds.h"

namespace {

// The state older versions left: the source holds "Perche" and "Perché", which the web's
// collation takes for one key, and both reached one web row. The web deletes that row.
class KilledSharedKeyRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_shared")));
        ASSERT_NO_FATAL_FAILURE(
            shop_ = install(QStringLiteral("shared"), QStringLiteral("Articoli"), 3));
        for (int i = 1; i <= 3; ++i) {
            expected_.insert(key(i), QStringLiteral("Caffè %1|%1.5").arg(i));
        }
        sourceExec(shop_, QStringLiteral("INSERT INTO [Articoli] VALUES ('Perche', 'senza "
                                         "accento', 1)"));
        expected_.insert(QStringLiteral("Perche"), QStringLiteral("senza accento|1"));
        ASSERT_NO_FATAL_FAILURE(cleanRun());
    }

    // "Perché" back in the source and the local copy, on the web row "Perche" has; the web
    // then deletes that row.
    void shareAndDelete() {
        sourceExec(shop_, QStringLiteral("INSERT INTO [Articoli] VALUES ('Perché', 'con accento', "
                                         "2)"));
        localeExec(shop_, QStringLiteral("INSERT INTO [Articoli] (SyncStatus, Codice, Nome, "
                                         "Prezzo) VALUES ('S', 'Perché', 'con accento', 2)"));
        web(
            QStringLiteral("UPDATE `Articoli` SET Codice = 'Perché', Nome = 'con accento', "
                           "Prezzo = 2 WHERE Codice = 'Perche'"));
        web(QStringLiteral("UPDATE `Articoli` SET SyncStatus = 'E' WHERE Codice = 'Perché'"));
    }

    // A run as nothing went wrong: it succeeds, and leaves all three sides as expected
    // without naming any row as left out.
    void cleanRun() {
        QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
        expectCleanRun(shop_, expected_);
    }

    // `change` made, then a whole run, which ends as expected; the moments it passed.
    int countMoments(const QString& counterName, const std::function<void()>& change) {
        const QString counter = scratchPath(counterName);
        QFile::remove(counter);
        change();
        const RunEnd counted =
            runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter}});
        EXPECT_EQ(counted.exitCode, kExitOk) << logs(shop_).toStdString();
        expectConverged(shop_, expected_);
        const int moments = passedMoments(counter);
        EXPECT_GE(moments, 20);
        return moments;
    }

    // For every moment of a run, `change` made again and a run stopped there, followed by
    // `cleanRuns` clean runs, the last of which names no row as a duplicate key.
    void killAtEveryMoment(int moments, const std::function<void()>& change, int cleanRuns) {
        stopAtEveryMoment(moments, [&](int moment) {
            StoppedRun run;
            [&] {
                change();
                run = runStoppedAt(moment,
                                   [&](const RunEnvironment& env) { return runJob(shop_, env); });
                for (int clean = 0; clean < cleanRuns; ++clean) {
                    ASSERT_NO_FATAL_FAILURE(cleanRun());
                }
                ASSERT_FALSE(logs(shop_).contains(QStringLiteral("valori duplicati")))
                    << logs(shop_).toStdString();
            }();
            return run;
        });
    }

    Installation shop_;
    Rows expected_;
};

// The deletion reaches the source (only "Perché" goes: "Perche" is sent again as the web
// row of its own) however the run that began it was killed.
TEST_F(KilledSharedKeyRuns, TheWebsDeletionReachesTheSourceWhereverTheRunWasKilled) {
    auto change = [&] { shareAndDelete(); };
    const int moments = countMoments(QStringLiteral("shared-moments"), change);
    ASSERT_FALSE(HasFailure());
    // And the run after the one that ends it finds nothing left out.
    killAtEveryMoment(moments, change, 2);
}

// The source renames "Perche" in letter case while the web edits the row of the old spelling:
// the renamed row reaches the web in place of the web's row, whose change is discarded, and
// nothing is left out as a duplicate, however the run that began it was killed.
TEST_F(KilledSharedKeyRuns, ASourceRenameInLetterCaseReachesTheWebWhereverTheRunWasKilled) {
    QString spelling = QStringLiteral("Perche");
    auto renameWhileTheWebEdits = [&] {
        const QString renamed = spelling == QLatin1String("Perche") ? QStringLiteral("PERCHE")
                                                                    : QStringLiteral("Perche");
        sourceExec(shop_, QStringLiteral("UPDATE [Articoli] SET Codice = '%1' WHERE Codice = '%2'")
                              .arg(renamed, spelling));
        web(QStringLiteral("UPDATE `Articoli` SET SyncStatus = 'V', Nome = 'dal web' WHERE "
                           "Codice = '%1'")
                .arg(spelling));
        expected_.insert(renamed, expected_.take(spelling));
        spelling = renamed;
    };
    const int moments = countMoments(QStringLiteral("rename-moments"), renameWhileTheWebEdits);
    // The run that meets both changes leaves no row out.
    ASSERT_FALSE(logs(shop_).contains(QStringLiteral("valori duplicati")))
        << logs(shop_).toStdString();
    ASSERT_FALSE(HasFailure());
    killAtEveryMoment(moments, renameWhileTheWebEdits, 1);
}

// The source adds a second spelling of its key while the web deletes the first: the web's
// deletion reaches the source and the new spelling reaches the web in that one run, and in the
// one run after a run killed at any moment of it; nothing is left out once it has.
TEST_F(KilledSharedKeyRuns, ASpellingAddedWhileTheWebDeletesTheOtherReachesTheWebWhereverKilled) {
    QString held = QStringLiteral("Perche");
    auto addWhileTheWebDeletes = [&] {
        const QString added =
            held == QLatin1String("Perche") ? QStringLiteral("Perché") : QStringLiteral("Perche");
        sourceExec(shop_,
                   QStringLiteral("INSERT INTO [Articoli] VALUES ('%1', 'nuovo', 3)").arg(added));
        web(QStringLiteral("UPDATE `Articoli` SET SyncStatus = 'E' WHERE Codice = '%1'").arg(held));
        expected_.remove(held);
        expected_.insert(added, QStringLiteral("nuovo|3"));
        held = added;
    };
    const int moments = countMoments(QStringLiteral("twin-moments"), addWhileTheWebDeletes);
    ASSERT_FALSE(HasFailure());
    killAtEveryMoment(moments, addWhileTheWebDeletes, 2);
}

}  // namespace
