#pragma once

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <functional>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"
#include "tests/shell/safety/stopped_rounds.h"
#include "tests/support/gone_clients.h"

// Kill tests of folder syncs: installations of web folders, runs stopped at every moment,
// and the wait for the requests a stopped run left with the site. Each fixture has a site
// account of its own, as the CTest tests of these run side by side.
class FolderKillTest : public InstallationTest {
  protected:
    explicit FolderKillTest(const char* account) : account_(QString::fromLatin1(account)) {}

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(setUpSite(account_)); }

    // Waits until the site has ended the requests a killed run left under way, served or
    // waiting for a free worker (two minutes at most): the site carries them out all the same,
    // however loaded the machine. A change made on the web before that may be overwritten by
    // the site itself, as it would be for a live run. It then lets the clock pass the second
    // of the last part the stopped run left in the staging folder: the site tells the parts of
    // a stopped upload by their age in whole seconds (a part written in the second a new upload
    // of the file begins may be a live upload's), so the next run's upload must begin in a
    // later second than the last part. Where the run left no part there is nothing to wait for.
    void waitForTheSiteToSettle() const {
        QElapsedTimer waited;
        waited.start();
        while (requestsOfGoneClients(address_) > 0 && waited.elapsed() < 120000) {
            QThread::msleep(20);
        }
        const qint64 lastPart = lastStagedPartSecond();
        while (QDateTime::currentSecsSinceEpoch() <= lastPart) {
            QThread::msleep(20);
        }
    }

    // The second the newest part in the account's staging folder was written; 0 when it
    // holds none.
    qint64 lastStagedPartSecond() const {
        qint64 newest = 0;
        QDirIterator it(accountFolder(QStringLiteral("uploads")), {QStringLiteral("*.part")},
                        QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            newest = std::max(newest, QFileInfo(it.next()).lastModified().toSecsSinceEpoch());
        }
        return newest;
    }

    // A run of `shop` after `change`, counting its `moments`, then `settled`; then, for every
    // moment of a run in turn, `change`, a run of `shop` stopped at that moment, `stopped` and
    // `settled`.
    void stopAtEachMoment(const Installation& shop, const std::function<void()>& change,
                          const std::function<void()>& stopped,
                          const std::function<void()>& settled, StoppedRounds& rounds,
                          int& moments) {
        const QString counter = scratchPath(QStringLiteral("moments"));
        QFile::remove(counter);
        ASSERT_NO_FATAL_FAILURE(change());
        ASSERT_EQ(runJob(shop, {{QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter}}).exitCode,
                  kExitOk)
            << logs(shop).toStdString();
        ASSERT_NO_FATAL_FAILURE(settled());
        moments = passedMoments(counter);
        ASSERT_GE(moments, 3);
        rounds = stopAtEveryMoment(moments, [&](int moment) {
            StoppedRun run;
            [&] {
                ASSERT_NO_FATAL_FAILURE(change());
                run = runStoppedAt(moment,
                                   [&](const RunEnvironment& env) { return runJob(shop, env); });
                ASSERT_NO_FATAL_FAILURE(stopped());
                ASSERT_NO_FATAL_FAILURE(settled());
            }();
            return run;
        });
    }

    // An installation of the folder sync `folderSync` of its own folder with the web folder
    // `webFolder`, which other installations may share; the web side wins conflicts.
    Installation installSharing(const QString& name, const QString& folderSync,
                                const QString& webFolder) {
        Installation shop = installFolderSync(name, folderSync, [&](const Installation& made) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(folderSync, made.folder, QString(), false, err, webFolder);
        });
        setAddress(shop, address_ + QStringLiteral("/v5"));
        return shop;
    }

    // Two installations, A and B, of one new, empty web folder `webFolder`.
    void installPairSharing(const QString& webFolder, const QString& nameA, const QString& syncA,
                            const QString& nameB, const QString& syncB, Installation& a,
                            Installation& b) {
        QDir(webStore(webFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(webFolder)));
        ASSERT_NO_FATAL_FAILURE(a = installSharing(nameA, syncA, webFolder));
        ASSERT_NO_FATAL_FAILURE(b = installSharing(nameB, syncB, webFolder));
    }

    // A run of `shop` that nothing stops, ending well.
    void runUnstopped(const Installation& shop) {
        const RunEnd end = runJob(shop);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
    }

  private:
    QString account_;
};
