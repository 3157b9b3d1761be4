#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"
#include "tests/shell/safety/stopped_rounds.h"

namespace {

const QString kRenamedHereFolder = QStringLiteral("rinominata_qui");

// Two installations of one web folder whose local side wins, A and B. B edits a file and brings
// the edit to the web; meanwhile A renamed the folder holding it, and A's run, which writes the
// web's copy into the renamed file and sends it up under the new name, is stopped at each of its
// moments in turn. Before A runs again, A's user edits another file of the renamed folder.
// However far the stopped run got, B's edit and A's user's edit end on every side, nothing of
// the folder is lost, and the three sides end alike.
class StoppedRenameFollowingRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_rename_here")));
        QDir(webStore(kRenamedHereFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(kRenamedHereFolder)));
        const auto install = [&](const QString& name, const QString& folderSync) {
            Installation shop = installFolderSync(name, folderSync, [&](const Installation& made) {
                Cartelli cartelli;
                QString err;
                cartelli.Crea(folderSync, made.folder, QString(), true, err, kRenamedHereFolder);
            });
            setAddress(shop, address_ + QStringLiteral("/v5"));
            return shop;
        };
        ASSERT_NO_FATAL_FAILURE(
            a_ = install(QStringLiteral("following-a"), QStringLiteral("Rinomina_Qui_A")));
        ASSERT_NO_FATAL_FAILURE(
            b_ = install(QStringLiteral("following-b"), QStringLiteral("Rinomina_Qui_B")));
    }

    RunEnd runWith(const Installation& shop, const QString& name, const QString& value) {
        return runJob(shop, {{name, value}});
    }

    void runUnstopped(const Installation& shop) {
        const RunEnd end = runJob(shop);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
    }

    Installation a_;
    Installation b_;
};

TEST_F(StoppedRenameFollowingRuns, ARenameHereStoppedAtAnyMomentKeepsBothEdits) {
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-86400);
    int round = 0;
    QString before;
    QString after;
    QByteArray editOfB;
    QByteArray editOfA;
    const auto contentOf = [&](const char* name) {
        return QByteArray(name) + " del giro " + QByteArray::number(round);
    };
    // A fresh folder each round: A renames it, B edits a.txt and runs.
    const auto renameHereEditThere = [&] {
        ++round;
        for (const Installation* shop : {&a_, &b_}) {
            QDir(shop->home + QStringLiteral("/CurrentLogs")).removeRecursively();
        }
        before = "cartella " + QString::number(round);
        after = "rinominata " + QString::number(round);
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            ASSERT_NO_FATAL_FAILURE(
                writeFile(a_.folder + u'/' + before + u'/' + name, contentOf(name), modified));
        }
        ASSERT_NO_FATAL_FAILURE(runUnstopped(a_));
        ASSERT_NO_FATAL_FAILURE(runUnstopped(b_));
        ASSERT_TRUE(QDir().rename(a_.folder + u'/' + before, a_.folder + u'/' + after));
        editOfB = "B ha modificato a.txt nel giro " + QByteArray::number(round);
        ASSERT_NO_FATAL_FAILURE(
            writeFile(b_.folder + u'/' + before + "/a.txt", editOfB, modified.addSecs(60)));
        ASSERT_NO_FATAL_FAILURE(runUnstopped(b_));
    };
    const auto expectSettled = [&] {
        for (const Installation* shop : {&a_, &b_, &a_, &b_}) {
            ASSERT_NO_FATAL_FAILURE(runUnstopped(*shop));
        }
        const QString web = webStore(kRenamedHereFolder);
        const QStringList files = filesBelow(web);
        EXPECT_EQ(filesBelow(a_.folder), files) << "A's folder";
        EXPECT_EQ(filesBelow(b_.folder), files) << "B's folder";
        QList<QByteArray> contents;
        for (const QString& name : files) {
            const QByteArray content = readFile(web + u'/' + name);
            contents.append(content);
            EXPECT_EQ(readFile(a_.folder + u'/' + name), content) << name.toStdString();
            EXPECT_EQ(readFile(b_.folder + u'/' + name), content) << name.toStdString();
        }
        EXPECT_TRUE(contents.contains(editOfB)) << "B's edit";
        EXPECT_EQ(readFile(web + u'/' + after + "/c.txt"), editOfA) << "A's user's edit";
        EXPECT_EQ(readFile(web + u'/' + after + "/b.txt"), contentOf("b.txt"));
        EXPECT_FALSE(files.contains(before + "/b.txt")) << "A's rename";
    };
    // The user of A edits another file of the renamed folder before A runs again.
    const auto userEditsHere = [&] {
        editOfA = "A ha modificato c.txt nel giro " + QByteArray::number(round);
        ASSERT_NO_FATAL_FAILURE(
            writeFile(a_.folder + u'/' + after + "/c.txt", editOfA, modified.addSecs(120)));
    };

    const QString counter = scratchPath(QStringLiteral("moments-renamed-here"));
    QFile::remove(counter);
    ASSERT_NO_FATAL_FAILURE(renameHereEditThere());
    ASSERT_EQ(runWith(a_, QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter).exitCode, kExitOk)
        << logs(a_).toStdString();
    ASSERT_NO_FATAL_FAILURE(userEditsHere());
    ASSERT_NO_FATAL_FAILURE(expectSettled());
    EXPECT_TRUE(readFile(webStore(kRenamedHereFolder) + u'/' + after + "/a.txt") == editOfB)
        << "unstopped, B's edit follows the rename";
    const int moments = passedMoments(counter);
    ASSERT_GE(moments, 3);
    const StoppedRounds rounds = stopAtEveryMoment(moments, [&](int moment) {
        StoppedRun run;
        [&] {
            ASSERT_NO_FATAL_FAILURE(renameHereEditThere());
            run = runStoppedAt(moment, [&](const RunEnvironment& env) { return runJob(a_, env); });
            ASSERT_NO_FATAL_FAILURE(userEditsHere());
            ASSERT_NO_FATAL_FAILURE(expectSettled());
        }();
        return run;
    });
    std::printf(
        "[figures] a rename here followed by the web's edit: %d runs of A killed of %d "
        "moments counted, %d ended first\n",
        rounds.killed, moments, rounds.endedFirst);
}

}  // namespace
