#include <QDateTime>
#include <cstdio>

#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/folder_kill_test.h"

namespace {

// Two installations, A and B, of one web folder whose web side wins a conflict.
class StoppedSharedFolderRenames : public FolderKillTest {
  protected:
    StoppedSharedFolderRenames() : FolderKillTest("run_safety_two_renames") {}
};

}  // namespace

// Two installations of one web folder, A and B. A renames the folder (to another name, then in
// letter case alone) and sends it again under the new name; B edits one file of the folder and
// deletes another, and its run is stopped at each of its moments in turn. The next run of B
// leaves both B and the web with the folder under A's name, B's edit and every other file;
// without the deleted file where the folder kept its name in all but letter case, while under
// another name it is a new web file, which arrives, as a deletion never follows a guessed move.
// A's run then brings the same to A.
TEST_F(StoppedSharedFolderRenames, AnotherInstallationsRenameStoppedAtAnyMomentCostsNoEditHere) {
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
        StoppedRounds rounds;
        int moments = 0;
        ASSERT_NO_FATAL_FAILURE(stopAtEachMoment(
            b, renameThereAndChangeHere, [] {}, expectSettled, rounds, moments));
        std::printf(
            "[figures] another installation's rename %s: %d runs of B killed, %d ended first, "
            "%d moments counted\n",
            caseOnly ? "in letter case" : "to another name", rounds.killed, rounds.endedFirst,
            moments);
    }
}
