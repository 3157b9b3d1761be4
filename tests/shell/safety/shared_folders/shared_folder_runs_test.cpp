#include <QDateTime>
#include <iostream>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"

namespace {

const QString kSharedWebFolder = QStringLiteral("condivisa");
const QString kSharedFile = QStringLiteral("comune.bin");
// Sent in three parts: two uploads of it overlap part by part.
constexpr qsizetype kSharedFileSize = 5 * 1024 * 1024;

// Two installations, A and B, each with a folder sync of its own local folder and the same
// web folder, whose web side wins a conflict: two offices keeping one shared folder. Every
// version of the shared file has the same size, so that only its content tells it apart.
class SharedFolderRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_folder_shared")));
    }

    // The folder syncs have names of their own: a running installation is recognised by its
    // site and job, and two offices never see each other's runs.
    Installation installOne(const QString& name, const QString& folderSync,
                            const QString& sitePrefix) {
        Installation shop = installFolderSync(name, folderSync, [&](const Installation& made) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(folderSync, made.folder, QString(), false, err, kSharedWebFolder);
        });
        setAddress(shop, address_ + sitePrefix + QStringLiteral("/v5"));
        return shop;
    }

    // A and B anew behind the site address prefix `sitePrefix`, both holding the file's first
    // version.
    void installBoth(const QString& sitePrefix = {}) {
        QDir(webStore(kSharedWebFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(kSharedWebFolder)));
        ASSERT_NO_FATAL_FAILURE(
            a_ = installOne(QStringLiteral("shared-a"), QStringLiteral("Condivisa_A"), sitePrefix));
        ASSERT_NO_FATAL_FAILURE(
            b_ = installOne(QStringLiteral("shared-b"), QStringLiteral("Condivisa_B"), sitePrefix));
        QByteArray first;
        ASSERT_NO_FATAL_FAILURE(edit(a_, first));
        ASSERT_NO_FATAL_FAILURE(runClean(a_));
        ASSERT_NO_FATAL_FAILURE(runClean(b_));
        EXPECT_TRUE(holdsEverywhere(first));
    }

    // The user of `shop` saves a new version of the file, given a later time than any before.
    void edit(const Installation& shop, QByteArray& version) {
        version = randomBytes(kSharedFileSize);
        ASSERT_NO_FATAL_FAILURE(writeFile(localPath(shop), version,
                                          QDateTime::currentDateTime().addSecs(-7200 + ++edits_)));
    }

    void runClean(const Installation& shop) {
        const RunEnd end = runJob(shop);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
    }

    static QString localPath(const Installation& shop) { return shop.folder + u'/' + kSharedFile; }
    QString webPath() const { return webStore(kSharedWebFolder) + u'/' + kSharedFile; }

    // Both local folders and the web hold `version` of the file, and nothing else.
    bool holdsEverywhere(const QByteArray& version) const {
        const QStringList only{kSharedFile};
        return filesBelow(a_.folder) == only && filesBelow(b_.folder) == only &&
               filesBelow(webStore(kSharedWebFolder)) == only &&
               readFile(localPath(a_)) == version && readFile(localPath(b_)) == version &&
               readFile(webPath()) == version;
    }

    // Neither local folder nor the web holds a file.
    bool holdsNowhere() const {
        return filesBelow(a_.folder).isEmpty() && filesBelow(b_.folder).isEmpty() &&
               filesBelow(webStore(kSharedWebFolder)).isEmpty();
    }

    Installation a_;
    Installation b_;
    int edits_ = 0;
};

// A's run is stopped inside its upload, its web row left saying the upload is under way. B
// changes or deletes the same file meanwhile and brings its change to the web. However A, B
// and A run next, the conflict goes as it does when A was never stopped: the web's change,
// B's, wins everywhere, and A's is given up whole.
TEST_F(SharedFolderRuns, AnUploadStoppedHalfWayNeverHidesTheChangeTheWebGotMeanwhile) {
    struct Case {
        const char* what;
        bool stopped;
        bool deletedByB;
        int trials;
    };
    const Case cases[] = {
        {"A stopped inside its upload, B edits", true, false, 4},
        {"A not run before B, B edits", false, false, 2},
        {"A stopped inside its upload, B deletes", true, true, 2},
    };
    ASSERT_NO_FATAL_FAILURE(installBoth());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int kept = 0;
        for (int trial = 1; trial <= c.trials; ++trial) {
            SCOPED_TRACE(::testing::Message() << "trial " << trial);
            QByteArray fromA;
            QByteArray fromB;
            ASSERT_NO_FATAL_FAILURE(edit(a_, fromA));
            if (c.stopped) {
                const RunEnd stopped = runJob(a_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                                    QStringLiteral("upload-between-parts")}});
                ASSERT_TRUE(stopped.killed) << "A's run never reached its upload";
            }
            if (c.deletedByB) {
                ASSERT_TRUE(QFile::remove(localPath(b_)));
                fromB = QByteArray("<missing>");
            } else {
                ASSERT_NO_FATAL_FAILURE(edit(b_, fromB));
            }
            ASSERT_NO_FATAL_FAILURE(runClean(b_));
            ASSERT_TRUE(readFile(webPath()) == fromB) << "B's change did not reach the web";
            for (const Installation* shop : {&a_, &b_, &a_}) {
                ASSERT_NO_FATAL_FAILURE(runClean(*shop));
            }
            const bool inStep = c.deletedByB ? holdsNowhere() : holdsEverywhere(fromB);
            EXPECT_TRUE(inStep) << "B's change is not everywhere: A "
                                << (readFile(localPath(a_)) == fromA ? "A's" : "other") << ", B "
                                << (readFile(localPath(b_)) == fromB ? "B's" : "other") << ", web "
                                << (readFile(webPath()) == fromA ? "A's" : "other");
            kept += inStep ? 1 : 0;
            if (c.deletedByB) {
                // The file again on every side for the next trial.
                QByteArray again;
                ASSERT_NO_FATAL_FAILURE(edit(a_, again));
                ASSERT_NO_FATAL_FAILURE(runClean(a_));
                ASSERT_NO_FATAL_FAILURE(runClean(b_));
            }
        }
        std::cout << "[figures] " << c.what << ": " << c.trials << " trials, B's change kept "
                  << kept << ", lost " << c.trials - kept << '\n';
    }
}

// A and B each change the file and run at the same moment, so that their uploads overlap
// part by part. Both runs succeed, the web holds one whole version, and after a run of each
// both offices and the web hold that same version: neither run deletes the other's copy, and
// neither takes the other's version for its own.
TEST_F(SharedFolderRuns, TwoUploadsOfOneFileAtOnceLeaveOneWholeVersionEverywhere) {
    constexpr int kTrials = 12;
    ASSERT_NO_FATAL_FAILURE(installBoth());
    int failedRuns = 0;
    int webLost = 0;
    int outOfStep = 0;
    for (int trial = 1; trial <= kTrials; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        QByteArray fromA;
        QByteArray fromB;
        ASSERT_NO_FATAL_FAILURE(edit(a_, fromA));
        ASSERT_NO_FATAL_FAILURE(edit(b_, fromB));
        const auto runA = start(a_);
        const auto runB = start(b_);
        const RunEnd endA = finish(*runA);
        const RunEnd endB = finish(*runB);
        EXPECT_EQ(endA.exitCode, kExitOk) << logs(a_).toStdString();
        EXPECT_EQ(endB.exitCode, kExitOk) << logs(b_).toStdString();
        failedRuns += (endA.exitCode != kExitOk ? 1 : 0) + (endB.exitCode != kExitOk ? 1 : 0);
        const QByteArray onTheWeb = readFile(webPath());
        const bool whole = onTheWeb == fromA || onTheWeb == fromB;
        EXPECT_TRUE(whole) << "the web holds " << onTheWeb.size() << " bytes of neither version";
        webLost += whole ? 0 : 1;
        for (const Installation* shop : {&a_, &b_, &a_}) {
            const RunEnd end = runJob(*shop);
            EXPECT_EQ(end.exitCode, kExitOk) << logs(*shop).toStdString();
        }
        const QByteArray settled = readFile(webPath());
        const bool inStep = (settled == fromA || settled == fromB) && holdsEverywhere(settled);
        EXPECT_TRUE(inStep) << "A and B and the web do not hold one version";
        outOfStep += inStep ? 0 : 1;
        if (!inStep) {
            // Bring them together again for the next trial.
            QByteArray again;
            ASSERT_NO_FATAL_FAILURE(edit(a_, again));
            runJob(a_);
            runJob(b_);
        }
    }
    std::cout << "[figures] " << kTrials << " trials of two uploads at once: runs failed "
              << failedRuns << ", web file lost or garbled " << webLost << ", out of step "
              << outOfStep << '\n';
}

// The answer to the part that completes an upload is lost on its way (the connection closes
// before it arrives) and the part is sent again. The upload counts as stored, the run
// succeeds and the web file stays, whether the site recognises the part sent again (it names
// its upload) or knows nothing of upload names, when the run asks it what it holds.
TEST_F(SharedFolderRuns, AnUploadWhoseLastAnswerIsLostIsStoredAndItsWebFileKept) {
    struct SiteKind {
        const char* what;
        const char* prefix;
    };
    const SiteKind sites[] = {
        {"the site answers the part sent again", "/lostlast"},
        {"the site knows nothing of upload names", "/lostlast/unnamed"},
    };
    for (const SiteKind& site : sites) {
        SCOPED_TRACE(site.what);
        ASSERT_NO_FATAL_FAILURE(installBoth(QString::fromLatin1(site.prefix)));
        constexpr int kTrials = 2;
        int stored = 0;
        for (int trial = 1; trial <= kTrials; ++trial) {
            SCOPED_TRACE(::testing::Message() << "trial " << trial);
            QByteArray fromA;
            ASSERT_NO_FATAL_FAILURE(edit(a_, fromA));
            const RunEnd end = runJob(a_);
            EXPECT_EQ(end.exitCode, kExitOk) << logs(a_).toStdString();
            EXPECT_TRUE(readFile(webPath()) == fromA) << "the web file is not A's version";
            ASSERT_NO_FATAL_FAILURE(runClean(b_));
            ASSERT_NO_FATAL_FAILURE(runClean(a_));
            const bool everywhere = holdsEverywhere(fromA);
            EXPECT_TRUE(everywhere);
            stored += end.exitCode == kExitOk && everywhere ? 1 : 0;
        }
        std::cout << "[figures] " << site.what << ": " << kTrials << " lost answers, upload stored "
                  << stored << '\n';
        // A small file new on the web goes up with others at once; its copy sent again after
        // the lost answer finds its own bytes under the name, which is no change of the web's.
        const QString newFile = a_.folder + QStringLiteral("/piccolo.txt");
        ASSERT_NO_FATAL_FAILURE(writeFile(newFile, "small and new", QDateTime::currentDateTime()));
        const RunEnd end = runJob(a_);
        EXPECT_EQ(end.exitCode, kExitOk) << logs(a_).toStdString();
        EXPECT_EQ(readFile(webStore(kSharedWebFolder) + QStringLiteral("/piccolo.txt")),
                  "small and new");
        EXPECT_FALSE(logs(a_).contains(QStringLiteral("durante questa sincronizzazione")))
            << logs(a_).toStdString();
    }
}

}  // namespace
