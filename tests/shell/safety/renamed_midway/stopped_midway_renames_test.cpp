#include <QDateTime>
#include <cstdio>

#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/folder_kill_test.h"

namespace {

// Two installations, A and B, of one web folder whose web side wins a conflict.
class StoppedMidwayRenames : public FolderKillTest {
  protected:
    StoppedMidwayRenames() : FolderKillTest("run_safety_midway") {}
};

}  // namespace

// Two installations of one web folder, A and B. A renames a folder, and its run, which sends the
// folder's files again under the new name, is stopped at each of its moments in turn; meanwhile
// B edited one file of the folder and deleted another, and B runs after the stop. However far
// A's run got, every file stays on some side of the web: B's edit ends on every side, under the
// old name or the new one, and the file B deleted keeps its bytes under the new name (a file
// renamed away is no deletion here, a deletion never follows it). The three sides end alike.
TEST_F(StoppedMidwayRenames, ARenameStoppedAtAnyMomentCostsTheOtherInstallationNoEdit) {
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
    StoppedRounds rounds;
    int moments = 0;
    ASSERT_NO_FATAL_FAILURE(
        stopAtEachMoment(a, renameThereAndChangeHere, bRuns, expectSettled, rounds, moments));
    std::printf(
        "[figures] a rename stopped while another installation edits: %d runs of A killed, %d "
        "ended first, %d moments counted\n",
        rounds.killed, rounds.endedFirst, moments);
}
