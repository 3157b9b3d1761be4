#include <QDateTime>
#include <QElapsedTimer>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"

namespace {

const QString kWebFolder = QStringLiteral("rimozioni");

// Two installations, A and B, each with a folder sync of its own local folder and the same web
// folder. A deletes a folder; while A's run stands between its look at the web and its
// deletions, B puts a new item into that folder on the web.
class RemovedWebFolderRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_folder_rmdir")));
    }

    Installation installOne(const QString& name, const QString& folderSync, bool localWins) {
        return installFolderSync(name, folderSync, [&](const Installation& made) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(folderSync, made.folder, QString(), localWins, err, kWebFolder);
        });
    }

    void runClean(const Installation& shop) {
        const RunEnd end = runJob(shop);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
    }
};

// A's run removes the items it knows in the folder, then the folder only where nothing is left
// in it: what B put there meanwhile stays on the web, B keeps its copy, A's next run brings it
// here, and every run ends well.
TEST_F(RemovedWebFolderRuns, AnItemPutIntoAFolderAfterTheWebWasListedOutlivesTheFolder) {
    struct Case {
        const char* what;
        const char* added;  // by B, below the folder A deletes
        bool localWins;
    };
    const Case cases[] = {
        {"a file in the folder", "d/nuovo.txt", false},
        {"a file in a new folder below a folder inside", "d/sub/nuova/z.txt", false},
        {"a file in the folder, the local side wins", "d/nuovo.txt", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        QDir(webStore(kWebFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(kWebFolder)));
        Installation a;
        Installation b;
        ASSERT_NO_FATAL_FAILURE(a = installOne(QStringLiteral("removal-a%1").arg(n),
                                               QStringLiteral("Rimozione_A%1").arg(n),
                                               c.localWins));
        ASSERT_NO_FATAL_FAILURE(b = installOne(QStringLiteral("removal-b%1").arg(n),
                                               QStringLiteral("Rimozione_B%1").arg(n),
                                               c.localWins));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-3600);
        // Files beside d, so that its removal is no lost side.
        for (const char* name :
             {"d/x.txt", "d/sub/y.txt", "resta.txt", "resta2.txt", "resta3.txt", "resta4.txt"}) {
            ASSERT_NO_FATAL_FAILURE(writeFile(a.folder + u'/' + QString::fromLatin1(name),
                                              QByteArray("di A: ") + name, before));
        }
        ASSERT_NO_FATAL_FAILURE(runClean(a));
        ASSERT_NO_FATAL_FAILURE(runClean(b));
        ASSERT_EQ(filesBelow(b.folder), filesBelow(a.folder));

        ASSERT_TRUE(QDir(a.folder + QStringLiteral("/d")).removeRecursively());
        const QString pause = scratchPath(QStringLiteral("removal-pause"));
        // Both sides looked at, nothing carried out yet.
        const auto held =
            startHeldAt(a, QStringLiteral("Sincronizzazione cartelle in corso"), pause);
        const QString added = QString::fromLatin1(c.added);
        const QByteArray fromB = randomBytes(4096);
        ASSERT_NO_FATAL_FAILURE(writeFile(b.folder + u'/' + added, fromB, before.addSecs(60)));
        ASSERT_NO_FATAL_FAILURE(runClean(b));
        ASSERT_EQ(readFile(webStore(kWebFolder) + u'/' + added), fromB);
        QFile::remove(pause);
        const RunEnd heldEnd = finish(*held);
        EXPECT_FALSE(heldEnd.killed);
        EXPECT_EQ(heldEnd.exitCode, kExitOk) << logs(a).toStdString();
        EXPECT_EQ(readFile(webStore(kWebFolder) + u'/' + added), fromB)
            << "A's removal of d took what B put there:\n"
            << logs(a).toStdString();

        for (const Installation* shop : {&b, &a, &b}) {
            ASSERT_NO_FATAL_FAILURE(runClean(*shop));
        }
        const QStringList expected{added, QStringLiteral("resta.txt"), QStringLiteral("resta2.txt"),
                                   QStringLiteral("resta3.txt"), QStringLiteral("resta4.txt")};
        EXPECT_EQ(filesBelow(webStore(kWebFolder)), expected);
        EXPECT_EQ(filesBelow(b.folder), expected);
        EXPECT_EQ(filesBelow(a.folder), expected);
        EXPECT_EQ(readFile(a.folder + u'/' + added), fromB);
        EXPECT_EQ(readFile(b.folder + u'/' + added), fromB);
    }
}

}  // namespace
