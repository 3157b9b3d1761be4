#include <QDateTime>
#include <QMap>
#include <cstdio>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/folder_kill_test.h"

namespace {

const QString kWebFolder = QStringLiteral("offerte");

// A rename in letter case made here, and what the web did meanwhile under the old name.
struct CaseRename {
    const char* what;
    QString before;   // the renamed item's name, the file below it where a folder
    QString after;    // the same after the rename
    QString renamed;  // the item renamed: the file, or the folder above it
};

const CaseRename kRenames[] = {
    {"a file", QStringLiteral("offerta.txt"), QStringLiteral("OFFERTA.txt"),
     QStringLiteral("offerta.txt")},
    {"a folder", QStringLiteral("Sub/offerta.txt"), QStringLiteral("sub/offerta.txt"),
     QStringLiteral("Sub")},
};

// One installation of the web folder offerte; the web's changes are another installation's,
// written straight into the site's store.
class CaseRenameMeetings : public FolderKillTest {
  protected:
    CaseRenameMeetings() : FolderKillTest("run_safety_case_meetings") {}

    // The folder sync `name`, the local side winning where `localWins`, holding `c.before` and
    // the files f00.txt to f11.txt, synchronised.
    Installation installSynced(const QString& name, bool localWins, const CaseRename& c) {
        QDir(webStore(kWebFolder)).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(webStore(kWebFolder)));
        Installation shop = installFolderSync(name, name, [&](const Installation& made) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(name, made.folder, QString(), localWins, err, kWebFolder);
        });
        const QDateTime saved = QDateTime::currentDateTime().addSecs(-86400);
        writeFile(shop.folder + u'/' + c.before, "prima versione", saved);
        for (int i = 0; i < 12; ++i) {
            writeFile(shop.folder + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                      "file " + QByteArray::number(i), saved);
        }
        const RunEnd end = runJob(shop);
        EXPECT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
        return shop;
    }

    // The user renames `c.renamed` in letter case here, and the other installation saves its
    // edit of the file under the old name on the web.
    void renameHereAndEditOnTheWeb(const Installation& shop, const CaseRename& c) {
        const QString to = c.after.left(c.renamed.size());
        ASSERT_TRUE(QDir(shop.folder).rename(c.renamed, to));
        writeFile(webStore(kWebFolder) + u'/' + c.before, "modifica del WEB",
                  QDateTime::currentDateTime().addSecs(-600));
    }

    // Every file below `root` with its bytes.
    static QMap<QString, QByteArray> contents(const QString& root) {
        QMap<QString, QByteArray> files;
        for (const QString& name : filesBelow(root)) {
            files.insert(name, readFile(root + u'/' + name));
        }
        return files;
    }
};

}  // namespace

// A renames offerta.txt to OFFERTA.txt (or the folder Sub to sub) while the other installation
// edits the file under the old name; A's run is held after its local scan, and A's user saves
// the file again before the run places the web's edit under the new spelling. The save is not
// overwritten: the run leaves the file, named, and the runs that follow meet the save and the
// web's edit as runs in sequence do: the local side's priority keeps the save on every side, the
// web's keeps the web's edit and names the save as given way.
TEST_F(CaseRenameMeetings, ASaveWhileTheRunPlacesTheWebsEditUnderTheNewSpellingIsNotOverwritten) {
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const CaseRename& c : kRenames) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (localWins ? ", local priority" : ", web priority"));
            Installation shop;
            ASSERT_NO_FATAL_FAILURE(
                shop = installSynced(QStringLiteral("Salvata%1").arg(++n), localWins, c));
            ASSERT_NO_FATAL_FAILURE(renameHereAndEditOnTheWeb(shop, c));
            const QString pause = scratchPath(QStringLiteral("saved-while-placing"));
            const auto held =
                startHeldAt(shop, QStringLiteral("Esplorazione di cartella di Web"), pause);
            ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + u'/' + c.after, "salvataggio di A",
                                              QDateTime::currentDateTime().addSecs(-60)));
            QFile::remove(pause);
            const RunEnd end = finish(*held);
            EXPECT_FALSE(end.killed);
            for (int run = 0; run < 2; ++run) {
                const RunEnd next = runJob(shop);
                EXPECT_EQ(next.exitCode, kExitOk) << logs(shop).toStdString();
            }
            const QByteArray kept = localWins ? "salvataggio di A" : "modifica del WEB";
            EXPECT_EQ(readFile(shop.folder + u'/' + c.after), kept);
            EXPECT_EQ(readFile(webStore(kWebFolder) + u'/' + c.after), kept);
            EXPECT_EQ(contents(webStore(kWebFolder)), contents(shop.folder));
            if (!localWins) {
                EXPECT_TRUE(logs(shop).contains(
                    QStringLiteral("Modifica scartata dalla regola dei conflitti (vince il lato "
                                   "W): ") +
                    c.after))
                    << logs(shop).toStdString();
            }
        }
    }
}

// The same renames, while the web folder lost most of its files (a site restored without them):
// the guard stops A's run, which changes nothing on either side, neither placing the web's edit
// under the new spelling nor renaming anything.
TEST_F(CaseRenameMeetings, ARunTheGuardStopsHasPlacedNothingOfACaseRename) {
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const CaseRename& c : kRenames) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (localWins ? ", local priority" : ", web priority"));
            Installation shop;
            ASSERT_NO_FATAL_FAILURE(
                shop = installSynced(QStringLiteral("Fermata%1").arg(++n), localWins, c));
            ASSERT_NO_FATAL_FAILURE(renameHereAndEditOnTheWeb(shop, c));
            for (int i = 0; i < 12; ++i) {
                ASSERT_TRUE(
                    QFile::remove(webStore(kWebFolder) +
                                  QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0'))));
            }
            const QMap<QString, QByteArray> here = contents(shop.folder);
            const QMap<QString, QByteArray> onTheWeb = contents(webStore(kWebFolder));
            const RunEnd end = runJob(shop);
            EXPECT_FALSE(end.killed);
            EXPECT_NE(end.exitCode, kExitOk) << logs(shop).toStdString();
            EXPECT_EQ(contents(shop.folder), here);
            EXPECT_EQ(contents(webStore(kWebFolder)), onTheWeb);
        }
    }
}
