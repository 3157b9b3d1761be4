#include <QDateTime>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/folder_kill_test.h"
#include "tests/shell/safety/stopped_rounds.h"

namespace {

const QString kWebFolder = QStringLiteral("documenti");
// Sent in three parts and fetched in three blocks.
constexpr qsizetype kFileSize = 5 * 1024 * 1024;
// Small local files, changed before every run too: they go up several at a time.
const QStringList kSmallFiles{QStringLiteral("piccolo 1.txt"), QStringLiteral("piccolo 2.txt"),
                              QStringLiteral("piccolo 3.txt"), QStringLiteral("piccolo 4.txt"),
                              QStringLiteral("piccolo 5.txt"), QStringLiteral("piccolo 6.txt")};

// A folder sync whose web side wins a conflict, with a large file changed on each side
// before every run: the local one goes up in parts, the web one comes down in blocks; and
// small local files changed before every run, which go up several at a time. The
// site either gathers an upload's parts apart until the last one or, behind /inplace,
// writes each part straight into the file.
class StoppedFolderRuns : public FolderKillTest {
  protected:
    StoppedFolderRuns() : FolderKillTest("run_safety_folder_kills") {}

    void installFor(const QString& sitePrefix) {
        QDir(webStore(kWebFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(kWebFolder)));
        ASSERT_NO_FATAL_FAILURE(
            shop_ = installFolderSync(QStringLiteral("folders"), QStringLiteral("Documenti"),
                                      [](const Installation& shop) {
                                          Cartelli cartelli;
                                          QString err;
                                          cartelli.Crea(QStringLiteral("Documenti"), shop.folder,
                                                        QString(), false, err, kWebFolder);
                                      }));
        setAddress(shop_, address_ + sitePrefix + QStringLiteral("/v5"));
        ASSERT_NO_FATAL_FAILURE(changeBothSides());
        ASSERT_NO_FATAL_FAILURE(cleanRun());
    }

    void changeBothSides() {
        const int r = ++round_;
        const QDateTime modified = QDateTime::currentDateTime().addSecs(-86400 + r * 60);
        modified_ = modified;
        previousWeb_ = web_;
        local_ = randomBytes(kFileSize + r);
        web_ = randomBytes(kFileSize + 2 * r);
        ASSERT_NO_FATAL_FAILURE(writeFile(localPath("dal locale.bin"), local_, modified));
        ASSERT_NO_FATAL_FAILURE(writeFile(webPath("dal web.bin"), web_, modified));
        small_.clear();
        for (const QString& name : kSmallFiles) {
            small_.append(randomBytes(1024 + 512 * small_.size() + r));
            ASSERT_NO_FATAL_FAILURE(writeFile(localPath(name), small_.last(), modified));
        }
    }

    // A round's changes, then a run stopped at the named `moment`.
    void changeBothSidesAndStopAt(const char* moment) {
        ASSERT_NO_FATAL_FAILURE(changeBothSides());
        const RunEnd stopped = runJob(
            shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QString::fromLatin1(moment)}});
        ASSERT_TRUE(stopped.killed) << "the run never reached " << moment;
    }

    // The user edits every small local file once more, after the round's change.
    void editSmallFilesAgain() {
        for (qsizetype k = 0; k < kSmallFiles.size(); ++k) {
            small_[k] = randomBytes(2048 + 512 * k + round_);
            ASSERT_NO_FATAL_FAILURE(
                writeFile(localPath(kSmallFiles.at(k)), small_.at(k), modified_.addSecs(30)));
        }
    }

    QString localPath(const QString& name) const { return shop_.folder + u'/' + name; }
    QString webPath(const QString& name) const { return webStore(kWebFolder) + u'/' + name; }

    // What a killed run may leave: the user's files whole, in their old or new version.
    void expectNoPartialFile() {
        EXPECT_EQ(readFile(localPath("dal locale.bin")), local_) << "the local change";
        const QByteArray downloaded = readFile(localPath("dal web.bin"));
        EXPECT_TRUE(downloaded == web_ || downloaded == previousWeb_)
            << "the local copy of the web's file holds " << downloaded.size() << " bytes";
        for (qsizetype k = 0; k < kSmallFiles.size(); ++k) {
            EXPECT_EQ(readFile(localPath(kSmallFiles.at(k))), small_.at(k)) << "a small local file";
        }
    }

    // A run as nothing went wrong: both sides hold both changes and nothing else.
    void cleanRun() {
        const RunEnd end = runJob(shop_);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << logs(shop_).toStdString();
        QStringList both = kSmallFiles;
        both << QStringLiteral("dal locale.bin") << QStringLiteral("dal web.bin");
        both.sort();
        EXPECT_EQ(filesBelow(shop_.folder), both) << "the local folder";
        EXPECT_EQ(filesBelow(webStore(kWebFolder)), both) << "the web folder";
        EXPECT_TRUE(readFile(localPath("dal locale.bin")) == local_) << "the local change, here";
        EXPECT_TRUE(readFile(webPath("dal locale.bin")) == local_)
            << "the local change, on the web";
        EXPECT_TRUE(readFile(localPath("dal web.bin")) == web_) << "the web's change, here";
        EXPECT_TRUE(readFile(webPath("dal web.bin")) == web_) << "the web's change, on the web";
        for (qsizetype k = 0; k < kSmallFiles.size(); ++k) {
            EXPECT_TRUE(readFile(localPath(kSmallFiles.at(k))) == small_.at(k))
                << "a small local change, here";
            EXPECT_TRUE(readFile(webPath(kSmallFiles.at(k))) == small_.at(k))
                << "a small local change, on the web";
        }
        ASSERT_FALSE(HasFailure()) << logs(shop_).toStdString();
    }

    Installation shop_;
    QByteArray local_;
    QByteArray web_;
    QByteArray previousWeb_;
    QList<QByteArray> small_;
    QDateTime modified_;
    int round_ = 0;
};

struct SiteKind {
    const char* what;
    const char* prefix;
};

// Where a run is stopped, and whether the web file changes again before the next run.
struct StopCase {
    const char* moment;
    bool changedOnTheWebToo;
    bool copyPlaced = true;  // the web's file took the local file's place before the stop
};

const SiteKind kSites[] = {
    {"the site gathers the parts", ""},
    {"the site writes each part in place", "/inplace"},
};

// The site keeps nothing of the uploads of a run, and drops the parts of the upload a killed
// run left as soon as the next run has put that file in place.
TEST_F(StoppedFolderRuns, ARunKilledInsideAnUploadOrADownloadLosesNeitherSidesChange) {
    for (const SiteKind& site : kSites) {
        SCOPED_TRACE(site.what);
        ASSERT_NO_FATAL_FAILURE(installFor(QString::fromLatin1(site.prefix)));
        EXPECT_EQ(siteStagingFiles(), QStringList()) << "what the first run left on the site";
        for (const char* moment : {"upload-between-parts", "download-between-blocks"}) {
            SCOPED_TRACE(moment);
            ASSERT_NO_FATAL_FAILURE(changeBothSides());
            const RunEnd stopped = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                                   QString::fromLatin1(moment)}});
            EXPECT_TRUE(stopped.killed) << "the run never reached " << moment;
            expectNoPartialFile();
            // The site tells the parts of a stopped upload by their age in whole seconds.
            waitForTheSiteToSettle();
            ASSERT_NO_FATAL_FAILURE(cleanRun());
            EXPECT_EQ(siteStagingFiles(), QStringList()) << "what the runs left on the site";
        }
    }
}

TEST_F(StoppedFolderRuns, ARunKilledAtAnyMomentLeavesBothChangesToTheNextRun) {
    for (const SiteKind& site : kSites) {
        SCOPED_TRACE(site.what);
        ASSERT_NO_FATAL_FAILURE(installFor(QString::fromLatin1(site.prefix)));
        const QString counter = scratchPath(QStringLiteral("folder-moments"));
        QFile::remove(counter);
        ASSERT_NO_FATAL_FAILURE(changeBothSides());
        const RunEnd counted =
            runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter}});
        ASSERT_EQ(counted.exitCode, kExitOk) << logs(shop_).toStdString();
        const int moments = passedMoments(counter);
        ASSERT_GE(moments, 20);
        stopAtSpreadMoments(moments, 8, [&](int moment) {
            StoppedRun run;
            [&] {
                ASSERT_NO_FATAL_FAILURE(changeBothSides());
                run = runStoppedAt(moment,
                                   [&](const RunEnvironment& env) { return runJob(shop_, env); });
                expectNoPartialFile();
                ASSERT_NO_FATAL_FAILURE(cleanRun());
            }();
            return run;
        });
    }
}

// A small file the site stored for a run that was stopped before it recorded the upload is
// that run's own copy, not a change made on the web: the user's later edit of the file goes
// up at the next run, although the web side wins every conflict. A change made on the web
// after the stop still is one, and wins.
TEST_F(StoppedFolderRuns, ASmallFileStoredButNotRecordedBeforeAKillIsNoChangeOfTheWebs) {
    ASSERT_NO_FATAL_FAILURE(installFor(QString()));
    const StopCase cases[] = {
        {"small-upload-stored", false},
        {"small-upload-recorded", false},
        {"small-upload-stored", true},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.moment);
        SCOPED_TRACE(c.changedOnTheWebToo ? "changed on the web after the stop" : "local edit");
        ASSERT_NO_FATAL_FAILURE(changeBothSidesAndStopAt(c.moment));
        qsizetype stored = 0;
        for (qsizetype k = 0; k < kSmallFiles.size(); ++k) {
            stored += readFile(webPath(kSmallFiles.at(k))) == small_.at(k) ? 1 : 0;
        }
        ASSERT_GE(stored, 1) << "the site stored no small file before the kill";
        waitForTheSiteToSettle();
        ASSERT_NO_FATAL_FAILURE(editSmallFilesAgain());
        if (c.changedOnTheWebToo) {
            for (qsizetype k = 0; k < kSmallFiles.size(); ++k) {
                small_[k] = randomBytes(4096 + 512 * k + round_);
                ASSERT_NO_FATAL_FAILURE(
                    writeFile(webPath(kSmallFiles.at(k)), small_.at(k), modified_.addSecs(45)));
            }
        }
        ASSERT_NO_FATAL_FAILURE(cleanRun());
    }
}

// A web file a stopped run had already written here, before it recorded the download, is the
// copy that run took, not a change of the web's still to come: the user's later edit of the
// local file goes up at the next run, although the web side wins every conflict. A change
// made on the web after the stop still is one, and wins over the edit.
TEST_F(StoppedFolderRuns, AWebFileWrittenHereButNotRecordedBeforeAKillGivesWayToALaterEdit) {
    ASSERT_NO_FATAL_FAILURE(installFor(QString()));
    const StopCase cases[] = {
        {"download-written", false},
        {"download-recorded", false},
        {"download-written", true},
        // Stopped before its copy took the file's place: the edit is of the file the web
        // changed, a plain conflict the web wins.
        {"download-noted", false, false},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.moment);
        SCOPED_TRACE(c.changedOnTheWebToo ? "changed on the web after the stop" : "local edit");
        ASSERT_NO_FATAL_FAILURE(changeBothSidesAndStopAt(c.moment));
        ASSERT_TRUE(readFile(localPath("dal web.bin")) == (c.copyPlaced ? web_ : previousWeb_))
            << "the run did not stop where it was meant to";
        const QByteArray edit = randomBytes(kFileSize + 3 * round_);
        ASSERT_NO_FATAL_FAILURE(writeFile(localPath("dal web.bin"), edit, modified_.addSecs(30)));
        if (c.copyPlaced) {
            web_ = edit;
        }
        if (c.changedOnTheWebToo) {
            web_ = randomBytes(kFileSize + 4 * round_);
            ASSERT_NO_FATAL_FAILURE(writeFile(webPath("dal web.bin"), web_, modified_.addSecs(45)));
        }
        ASSERT_NO_FATAL_FAILURE(cleanRun());
    }
}

}  // namespace
