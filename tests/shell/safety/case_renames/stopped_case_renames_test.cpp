#include <QDateTime>
#include <QFileInfo>
#include <cstdio>
#include <utility>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/folder_kill_test.h"

namespace {

class StoppedCaseRenames : public FolderKillTest {
  protected:
    StoppedCaseRenames() : FolderKillTest("run_safety_case_renames") {}
};

}  // namespace

// A rename in letter case alone of a folder, on either side, with an edit inside it (and, when
// renamed locally, a file the web added under the old name), stopped at each moment of the run
// that carries it over: the next run leaves both sides with the new name, every file and the
// edit, and no copy under the old name.
TEST_F(StoppedCaseRenames, ARenameInLetterCaseStoppedAtAnyMomentIsCarriedOverByTheNextRun) {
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
            // The user deletes the files the web added, and a run carries that over: the folder
            // keeps its size, and so a run its number of moments, from round to round.
            if (added.isEmpty()) {
                return;
            }
            for (const QString& name : std::exchange(added, {})) {
                ASSERT_TRUE(QFile::remove(shop.folder + u'/' + current + u'/' + name));
            }
            ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
            files.clear();
            files << current + "/a.txt" << current + "/deep/b.txt"
                  << "top.txt";
            files.sort();
            EXPECT_EQ(filesBelow(webStore(folder)), files) << "the web folder, after a deletion";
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
        StoppedRounds rounds;
        int moments = 0;
        ASSERT_NO_FATAL_FAILURE(
            stopAtEachMoment(shop, renameAndEdit, editOldCopy, expectSettled, rounds, moments));
        if (!onTheWeb) {
            EXPECT_GE(editedOldCopies, 1);
        }
        std::printf(
            "[figures] case rename %s: %d runs killed, %d ended first, %d moments counted, %d "
            "old copies edited on the web after a kill\n",
            onTheWeb ? "on the web" : "locally", rounds.killed, rounds.endedFirst, moments,
            editedOldCopies);
    }
}
