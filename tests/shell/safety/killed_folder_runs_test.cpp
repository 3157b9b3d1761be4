#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <functional>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"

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
class StoppedFolderRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_folder_kills")));
    }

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

    // Waits until the site has ended the requests a killed run left under way: its files keep
    // their sizes and times for a second (ten seconds at most). A change made on the web
    // before that may be overwritten by the site itself, as it would be for a live run.
    void waitForTheSiteToSettle() const {
        const QString root = QFileInfo(webStore()).path();
        const auto state = [&root] {
            QStringList files;
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo info(it.next());
                files << info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                             QString::number(info.lastModified().toMSecsSinceEpoch());
            }
            files.sort();
            return files;
        };
        QElapsedTimer waited;
        waited.start();
        QStringList last = state();
        while (waited.elapsed() < 10000) {
            QThread::msleep(1000);
            QStringList now = state();
            if (now == last) {
                return;
            }
            last = std::move(now);
        }
    }

    // The user edits every small local file once more, after the round's change.
    void editSmallFilesAgain() {
        for (qsizetype k = 0; k < kSmallFiles.size(); ++k) {
            small_[k] = randomBytes(2048 + 512 * k + round_);
            ASSERT_NO_FATAL_FAILURE(
                writeFile(localPath(kSmallFiles.at(k)), small_.at(k), modified_.addSecs(30)));
        }
    }

    // A run of `shop` after `change`, counting its moments, then `settled`; then, for each of
    // those moments in turn, `change`, a run of `shop` stopped at that moment, `stopped` and
    // `settled`. `killed` gets the number of runs stopped, `moments` that of moments.
    void stopAtEachMoment(const Installation& shop, const std::function<void()>& change,
                          const std::function<void()>& stopped,
                          const std::function<void()>& settled, int& killed, int& moments) {
        const QString counter = scratchPath(QStringLiteral("moments"));
        QFile::remove(counter);
        ASSERT_NO_FATAL_FAILURE(change());
        ASSERT_EQ(runJob(shop, {{QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter}}).exitCode,
                  kExitOk)
            << logs(shop).toStdString();
        ASSERT_NO_FATAL_FAILURE(settled());
        QFile file(counter);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        moments = file.readAll().trimmed().toInt();
        ASSERT_GE(moments, 3);
        killed = 0;
        for (int moment = 1; moment <= moments; ++moment) {
            SCOPED_TRACE(::testing::Message()
                         << "killed at moment " << moment << " of " << moments);
            ASSERT_NO_FATAL_FAILURE(change());
            killed +=
                runJob(shop, {{QStringLiteral("CORVANE_TEST_KILL_AT"), QString::number(moment)}})
                        .killed
                    ? 1
                    : 0;
            ASSERT_NO_FATAL_FAILURE(stopped());
            ASSERT_NO_FATAL_FAILURE(settled());
        }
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
        ASSERT_NO_FATAL_FAILURE(changeBothSides());
        const RunEnd counted =
            runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter}});
        ASSERT_EQ(counted.exitCode, kExitOk) << logs(shop_).toStdString();
        QFile file(counter);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const int moments = file.readAll().trimmed().toInt();
        ASSERT_GE(moments, 20);

        constexpr int kKills = 8;
        int killed = 0;
        for (int i = 0; i < kKills; ++i) {
            const int moment = 1 + i * (moments - 1) / (kKills - 1);
            SCOPED_TRACE(::testing::Message()
                         << "killed at moment " << moment << " of " << moments);
            ASSERT_NO_FATAL_FAILURE(changeBothSides());
            const RunEnd stopped =
                runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT"), QString::number(moment)}});
            killed += stopped.killed ? 1 : 0;
            expectNoPartialFile();
            ASSERT_NO_FATAL_FAILURE(cleanRun());
        }
        EXPECT_GE(killed, kKills - 1);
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

// A rename in letter case alone of a folder, on either side, with an edit inside it (and, when
// renamed locally, a file the web added under the old name), stopped at each moment of the run
// that carries it over: the next run leaves both sides with the new name, every file and the
// edit, and no copy under the old name.
TEST_F(StoppedFolderRuns, ARenameInLetterCaseStoppedAtAnyMomentIsCarriedOverByTheNextRun) {
    const QString folder = QStringLiteral("maiuscole");
    // The n-th spelling of "cartella": its letters in upper case where n has a bit set, so that
    // each spelling differs from the one before.
    const auto casing = [](int n) {
        QString name = QStringLiteral("cartella");
        for (qsizetype bit = 0; bit < name.size(); ++bit) {
            if ((n >> bit) & 1) {
                name[bit] = name.at(bit).toUpper();
            }
        }
        return name;
    };
    for (const bool onTheWeb : {false, true}) {
        SCOPED_TRACE(onTheWeb ? "renamed on the web" : "renamed locally");
        QDir(webStore(folder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(folder)));
        Installation shop;
        ASSERT_NO_FATAL_FAILURE(
            shop = installFolderSync(
                onTheWeb ? QStringLiteral("case-web") : QStringLiteral("case-local"),
                QStringLiteral("Maiuscole"), [&](const Installation& made) {
                    Cartelli cartelli;
                    QString err;
                    cartelli.Crea(QStringLiteral("Maiuscole"), made.folder, QString(), false, err,
                                  folder);
                }));
        setAddress(shop, address_ + QStringLiteral("/v5"));
        QString current = casing(0);
        const QDateTime modified = QDateTime::currentDateTime().addSecs(-86400);
        ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + u'/' + current + "/a.txt", "a", modified));
        ASSERT_NO_FATAL_FAILURE(
            writeFile(shop.folder + u'/' + current + "/deep/b.txt", "b", modified));
        ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + "/top.txt", "top", modified));
        ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();

        const QString side = onTheWeb ? webStore(folder) : shop.folder;
        int round = 0;
        QStringList added;  // by the web under the old name, while renamed locally
        QString previous;
        QByteArray edit;
        const auto renameAndEdit = [&] {
            const QString next = casing(++round);
            previous = current;
            edit = "modifica " + QByteArray::number(round);
            ASSERT_EQ(::rename(QFile::encodeName(side + u'/' + current).constData(),
                               QFile::encodeName(side + u'/' + next).constData()),
                      0);
            if (!onTheWeb) {
                const QString name = "nuovo " + QString::number(round) + ".txt";
                ASSERT_NO_FATAL_FAILURE(writeFile(webStore(folder) + u'/' + current + u'/' + name,
                                                  name.toUtf8(), modified.addSecs(60 * round)));
                added.append(name);
            }
            current = next;
            ASSERT_NO_FATAL_FAILURE(
                writeFile(side + u'/' + current + "/a.txt", edit, modified.addSecs(60 * round)));
        };
        const auto expectSettled = [&] {
            const RunEnd end = runJob(shop);
            ASSERT_FALSE(end.killed);
            ASSERT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
            QStringList files{current + "/a.txt", current + "/deep/b.txt", "top.txt"};
            for (const QString& name : added) {
                files.append(current + u'/' + name);
                EXPECT_EQ(readFile(shop.folder + u'/' + current + u'/' + name), name.toUtf8());
            }
            files.sort();
            EXPECT_EQ(filesBelow(shop.folder), files) << "the local folder";
            EXPECT_EQ(filesBelow(webStore(folder)), files) << "the web folder";
            EXPECT_EQ(readFile(shop.folder + u'/' + current + "/a.txt"), edit);
            EXPECT_EQ(readFile(webStore(folder) + u'/' + current + "/a.txt"), edit);
        };

        int editedOldCopies = 0;
        // Stopped with the file up under the new name and the old copy not yet removed: the
        // web edits the old copy, later than the upload. The edit wins, as the local file has
        // no change since.
        const auto editOldCopy = [&] {
            const QString oldCopy = webStore(folder) + u'/' + previous + "/a.txt";
            if (!onTheWeb && QFileInfo::exists(oldCopy) &&
                QFileInfo::exists(webStore(folder) + u'/' + current + "/a.txt")) {
                waitForTheSiteToSettle();
                edit = "modifica sul web " + QByteArray::number(round);
                ASSERT_NO_FATAL_FAILURE(
                    writeFile(oldCopy, edit, QDateTime::currentDateTime().addSecs(5)));
                ++editedOldCopies;
            }
        };
        int killed = 0;
        int moments = 0;
        ASSERT_NO_FATAL_FAILURE(
            stopAtEachMoment(shop, renameAndEdit, editOldCopy, expectSettled, killed, moments));
        EXPECT_GE(killed, moments - 1);
        if (!onTheWeb) {
            EXPECT_GE(editedOldCopies, 1);
        }
        std::printf(
            "[figures] case rename %s: %d runs killed of %d moments, %d old copies "
            "edited on the web after a kill\n",
            onTheWeb ? "on the web" : "locally", killed, moments, editedOldCopies);
    }
}

// Two installations of one web folder, A and B. A renames the folder (to another name, then in
// letter case alone) and sends it again under the new name; B edits one file of the folder and
// deletes another, and its run is stopped at each of its moments in turn. The next run of B
// leaves both B and the web with the folder under A's name, B's edit and every other file;
// without the deleted file where the folder kept its name in all but letter case, while under
// another name it is a new web file, which arrives, as a deletion never follows a guessed move.
// A's run then brings the same to A.
TEST_F(StoppedFolderRuns, AnotherInstallationsRenameStoppedAtAnyMomentCostsNoEditHere) {
    const QString folder = QStringLiteral("rinominata");
    Installation a;
    Installation b;
    ASSERT_NO_FATAL_FAILURE(
        installPairSharing(folder, QStringLiteral("moved-a"), QStringLiteral("Spostata_A"),
                           QStringLiteral("moved-b"), QStringLiteral("Spostata_B"), a, b));
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-86400);
    QString current = QStringLiteral("cartella");
    // Every version of a.txt has one size, so that each run asks the site the same.
    ASSERT_NO_FATAL_FAILURE(
        writeFile(a.folder + u'/' + current + "/a.txt", "modifica di B 000", modified));
    ASSERT_NO_FATAL_FAILURE(writeFile(a.folder + u'/' + current + "/c.txt", "c", modified));
    ASSERT_NO_FATAL_FAILURE(writeFile(a.folder + "/top.txt", "top", modified));
    ASSERT_NO_FATAL_FAILURE(runUnstopped(a));
    ASSERT_NO_FATAL_FAILURE(runUnstopped(b));

    int round = 0;
    bool inLetterCase = false;
    QByteArray edit = "modifica di B 000";
    QString cameBack;  // the file B deleted that arrived again under another folder name
    // A adds a file B will delete and renames the folder; B edits and deletes.
    const auto renameThereAndChangeHere = [&] {
        ++round;
        // What came back goes from A, so that the folder keeps its size from round to round.
        if (!cameBack.isEmpty()) {
            ASSERT_TRUE(QFile::remove(a.folder + u'/' + current + u'/' + cameBack));
            cameBack.clear();
        }
        const QString doomed = "da cancellare " + QString::number(round) + ".txt";
        ASSERT_NO_FATAL_FAILURE(writeFile(a.folder + u'/' + current + u'/' + doomed,
                                          "da cancellare", modified.addSecs(60 * round)));
        ASSERT_NO_FATAL_FAILURE(runUnstopped(a));
        ASSERT_NO_FATAL_FAILURE(runUnstopped(b));
        const QString next = !inLetterCase ? QStringLiteral("cartella") + QString::number(round)
                             : current == current.toLower() ? current.toUpper()
                                                            : current.toLower();
        ASSERT_EQ(::rename(QFile::encodeName(a.folder + u'/' + current).constData(),
                           QFile::encodeName(a.folder + u'/' + next).constData()),
                  0);
        ASSERT_NO_FATAL_FAILURE(runUnstopped(a));
        edit = "modifica di B " + QByteArray::number(round).rightJustified(3, '0');
        ASSERT_NO_FATAL_FAILURE(writeFile(b.folder + u'/' + current + "/a.txt", edit,
                                          modified.addSecs(60 * round + 30)));
        ASSERT_TRUE(QFile::remove(b.folder + u'/' + current + u'/' + doomed));
        if (!inLetterCase) {
            cameBack = doomed;
        }
        current = next;
    };
    const auto expectSettled = [&] {
        ASSERT_NO_FATAL_FAILURE(runUnstopped(b));
        QStringList files{current + "/a.txt", current + "/c.txt", "top.txt"};
        if (!cameBack.isEmpty()) {
            files.append(current + u'/' + cameBack);
        }
        files.sort();
        EXPECT_EQ(filesBelow(b.folder), files) << "B's folder";
        EXPECT_EQ(filesBelow(webStore(folder)), files) << "the web folder";
        EXPECT_EQ(readFile(b.folder + u'/' + current + "/a.txt"), edit);
        EXPECT_EQ(readFile(webStore(folder) + u'/' + current + "/a.txt"), edit);
        ASSERT_NO_FATAL_FAILURE(runUnstopped(a));
        EXPECT_EQ(filesBelow(a.folder), files) << "A's folder";
        EXPECT_EQ(readFile(a.folder + u'/' + current + "/a.txt"), edit);
        EXPECT_EQ(readFile(a.folder + u'/' + current + "/c.txt"), "c");
    };

    for (const bool caseOnly : {false, true}) {
        SCOPED_TRACE(caseOnly ? "renamed in letter case" : "renamed to another name");
        inLetterCase = caseOnly;
        int killed = 0;
        int moments = 0;
        ASSERT_NO_FATAL_FAILURE(stopAtEachMoment(
            b, renameThereAndChangeHere, [] {}, expectSettled, killed, moments));
        // The moments were counted on one round; each later round renames and deletes
        // other names, and a run may pass a moment or two fewer than that one did.
        EXPECT_GE(killed * 10, moments * 9);
        std::printf(
            "[figures] another installation's rename %s: %d runs of B killed of %d moments\n",
            caseOnly ? "in letter case" : "to another name", killed, moments);
    }
}

// Two installations of one web folder, A and B. A renames a folder, and its run, which sends the
// folder's files again under the new name, is stopped at each of its moments in turn; meanwhile
// B edited one file of the folder and deleted another, and B runs after the stop. However far
// A's run got, every file stays on some side of the web: B's edit ends on every side, under the
// old name or the new one, and the file B deleted keeps its bytes under the new name (a file
// renamed away is no deletion here, a deletion never follows it). The three sides end alike.
TEST_F(StoppedFolderRuns, ARenameStoppedAtAnyMomentCostsTheOtherInstallationNoEdit) {
    const QString folder = QStringLiteral("rinominata_a_meta");
    Installation a;
    Installation b;
    ASSERT_NO_FATAL_FAILURE(
        installPairSharing(folder, QStringLiteral("renaming-a"), QStringLiteral("Rinomina_A"),
                           QStringLiteral("editing-b"), QStringLiteral("Modifica_B"), a, b));
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-86400);
    int round = 0;
    QString before;
    QString after;
    QByteArray edit;
    const auto contentOf = [&](const char* name) {
        return QByteArray(name) + " di A, giro " + QByteArray::number(round);
    };
    // A fresh folder on every side each round: A renames it, B edits f7 and deletes f8.
    const auto renameThereAndChangeHere = [&] {
        ++round;
        before = "cartella " + QString::number(round);
        after = "spostata " + QString::number(round);
        // Bytes of this round alone: a copy elsewhere would explain a new file as well as a move.
        for (const char* name : {"c.txt", "f7.txt", "f8.txt"}) {
            ASSERT_NO_FATAL_FAILURE(
                writeFile(a.folder + u'/' + before + u'/' + name, contentOf(name), modified));
        }
        ASSERT_NO_FATAL_FAILURE(runUnstopped(a));
        ASSERT_NO_FATAL_FAILURE(runUnstopped(b));
        ASSERT_TRUE(QDir().rename(a.folder + u'/' + before, a.folder + u'/' + after));
        edit = "B ha modificato f7 nel giro " + QByteArray::number(round);
        ASSERT_NO_FATAL_FAILURE(
            writeFile(b.folder + u'/' + before + "/f7.txt", edit, modified.addSecs(60)));
        ASSERT_TRUE(QFile::remove(b.folder + u'/' + before + "/f8.txt"));
    };
    const auto bRuns = [&] { ASSERT_NO_FATAL_FAILURE(runUnstopped(b)); };
    const auto expectSettled = [&] {
        for (const Installation* shop : {&a, &b, &a}) {
            ASSERT_NO_FATAL_FAILURE(runUnstopped(*shop));
        }
        const QStringList web = filesBelow(webStore(folder));
        EXPECT_EQ(filesBelow(a.folder), web) << "A's folder";
        EXPECT_EQ(filesBelow(b.folder), web) << "B's folder";
        const QString web7 = webStore(folder) + u'/' + before + "/f7.txt";
        const QString renamed7 = webStore(folder) + u'/' + after + "/f7.txt";
        EXPECT_TRUE(readFile(web7) == edit || readFile(renamed7) == edit)
            << "B's edit: " << readFile(web7).toStdString() << " / "
            << readFile(renamed7).toStdString();
        EXPECT_EQ(readFile(webStore(folder) + u'/' + after + "/f8.txt"), contentOf("f8.txt"));
        EXPECT_EQ(readFile(webStore(folder) + u'/' + after + "/c.txt"), contentOf("c.txt"));
        EXPECT_FALSE(web.contains(before + "/f8.txt")) << "B's deletion under the old name";
        EXPECT_FALSE(web.contains(before + "/c.txt")) << "A's rename";
    };
    int killed = 0;
    int moments = 0;
    ASSERT_NO_FATAL_FAILURE(
        stopAtEachMoment(a, renameThereAndChangeHere, bRuns, expectSettled, killed, moments));
    // The moments were counted on one round; a later one may pass a moment or two fewer.
    EXPECT_GE(killed * 10, moments * 9);
    std::printf(
        "[figures] a rename stopped while another installation edits: %d runs of A "
        "killed of %d moments\n",
        killed, moments);
}
