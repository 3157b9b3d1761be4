#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <functional>
#include <iostream>

#include "tests/shell/safety/folder_pair_test.h"

namespace {

const QString kListedFolder = QStringLiteral("versioni");

// Two installations, A and B, of one web folder. A's run takes a web file for a reason other than
// an ordinary web change (the copy of a clash set aside, a web edit following a rename here, a
// rename in letter case) and is held between two blocks of it while B's user saves that file
// again and B's run sends it.
class ListedVersionDownloads : public FolderPairTest {
  protected:
    ListedVersionDownloads() : FolderPairTest("run_safety_versions", kListedFolder) {}

    // The user of `folder` saves `size` random bytes as `name`, a minute later than before; every
    // version made is kept, to tell a file of no version from one of them.
    void save(const QString& folder, const QString& name, qsizetype size) {
        const QByteArray bytes = randomBytes(size);
        writeFile(folder + u'/' + name, bytes,
                  QDateTime::currentDateTime().addSecs(-3000 + ++saves_ * 60));
        versions_.append(bytes);
        latest_ = bytes;
    }

    // The files below `root` that hold no version any user saved.
    QStringList mixedFiles(const QString& root) const {
        QStringList mixed;
        for (const QString& name : filesBelow(root)) {
            if (!versions_.contains(readFile(root + u'/' + name))) {
                mixed.append(name);
            }
        }
        return mixed;
    }

    int saves_ = 0;
    QList<QByteArray> versions_;
    QByteArray latest_;
};

// Sent in three blocks.
constexpr qsizetype kThreeBlocks = 5 * 1024 * 1024;

// What A's and B's users do before A's held run: both make `name` (A's run sets the web's copy
// aside, or its own), or A renames `name` to `renamedTo` while B edits it (A's run writes B's
// edit into the renamed file).
struct DownloadShape {
    const char* what;
    const char* name;
    const char* renamedTo;  // none: both make the file
};

// Whatever the download, A's held run places nothing of two versions: it leaves the file, names
// it, and ends well; the runs that follow take B's latest version whole, and every side ends
// holding the same files, none of them torn.
TEST_F(ListedVersionDownloads, ADownloadOtherThanTheKernelsHeldBetweenBlocksPlacesNoMixedFile) {
    const DownloadShape shapes[] = {
        {"a file new on both sides, one copy set aside", "scan.pdf", nullptr},
        {"B's edit follows A's rename of the file", "a.bin", "b.bin"},
        {"B's edit follows A's rename in letter case", "doc.bin", "DOC.bin"},
    };
    const auto before = [&](const DownloadShape& shape, const Installation& a,
                            const Installation& b) {
        const QString name = QString::fromLatin1(shape.name);
        save(a.folder, name, kThreeBlocks);
        if (shape.renamedTo != nullptr) {
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            ASSERT_TRUE(QFile::rename(a.folder + u'/' + name,
                                      a.folder + u'/' + QLatin1String(shape.renamedTo)));
        }
        save(b.folder, name, kThreeBlocks);
        ASSERT_NO_FATAL_FAILURE(runClean(b));
    };
    int n = 0;
    int torn = 0;
    for (const DownloadShape& shape : shapes) {
        for (const bool localWins : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << shape.what << (localWins ? ", local priority" : ", web priority"));
            ++n;
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Versione"), n, localWins, a, b));
            // A's first run fetches what every installation starts with: held runs come after.
            save(a.folder, "resta.txt", 100);
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            ASSERT_NO_FATAL_FAILURE(before(shape, a, b));
            const QString name = QString::fromLatin1(shape.name);

            const QString pause = scratchPath(QStringLiteral("listed-pause"));
            const auto held = startHeldAt(a, QStringLiteral("download-between-blocks"), pause);
            ASSERT_TRUE(QFile::exists(pause));
            save(b.folder, name, kThreeBlocks);
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            QFile::remove(pause);
            const RunEnd heldEnd = finish(*held);
            EXPECT_FALSE(heldEnd.killed);
            EXPECT_EQ(heldEnd.exitCode, kExitOk) << logs(a).toStdString();
            const QStringList mixed = mixedFiles(a.folder);
            torn += mixed.isEmpty() ? 0 : 1;
            EXPECT_TRUE(mixed.isEmpty())
                << "A's held run placed files of no version: " << mixed.join(u' ').toStdString()
                << "\n"
                << logs(a).toStdString();
            EXPECT_TRUE(logs(a).contains(QStringLiteral("durante questa sincronizzazione, "
                                                        "lasciato alla prossima: ") +
                                         name))
                << logs(a).toStdString();

            for (const Installation* shop : {&b, &a, &b, &a}) {
                ASSERT_NO_FATAL_FAILURE(runClean(*shop));
            }
            const auto onWeb = contents(webStore(kListedFolder));
            EXPECT_EQ(contents(a.folder), onWeb) << "A and the web differ";
            EXPECT_EQ(contents(b.folder), onWeb) << "B and the web differ";
            EXPECT_TRUE(mixedFiles(webStore(kListedFolder)).isEmpty())
                << mixedFiles(webStore(kListedFolder)).join(u' ').toStdString();
            EXPECT_TRUE(std::find(onWeb.begin(), onWeb.end(), latest_) != onWeb.end())
                << "B's latest version is on no side";
        }
    }
    std::cout << "[figures] downloads other than the kernel's held between blocks while B sends "
                 "a new version: "
              << n << " trials, a file of no version placed in " << torn << '\n';
}

// A's user rewrites `path` with `bytes` and puts its time back as it was, to the nanosecond, as
// tools that keep a file's date do: only its size tells the edit.
void rewriteKeepingTime(const QString& path, const QByteArray& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A's run is held after its scans while A's user edits a file it is to replace with B's version
// or delete as B did, putting the file's time back: the run sees the edit by the file's size, and
// leaves the file, named, at either priority. The runs that follow settle the edit as when the
// runs follow each other: it is on every side, or named as given way to the conflict rule.
TEST_F(ListedVersionDownloads, AnEditThatKeepsItsTimeDuringAHeldRunIsNeitherOverwrittenNorDeleted) {
    const struct {
        const char* what;
        const char* edited;  // by A's user while A's run is held
        std::function<void(const QString& b)> byB;
    } cases[] = {
        {"B edits a.txt", "a.txt",
         [&](const QString& b) {
             writeFile(b + "/a.txt", "B's edit", QDateTime::currentDateTime());
         }},
        {"B deletes a.txt", "a.txt",
         [](const QString& b) { ASSERT_TRUE(QFile::remove(b + "/a.txt")); }},
        {"B deletes sub/ holding x.txt", "sub/x.txt",
         [](const QString& b) { ASSERT_TRUE(QDir(b + "/sub").removeRecursively()); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool localWins : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (localWins ? ", local priority" : ", web priority"));
            ++n;
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Orario"), n, localWins, a, b));
            const QDateTime first = QDateTime::currentDateTime().addSecs(-3600);
            writeFile(a.folder + "/a.txt", "first a", first);
            writeFile(a.folder + "/sub/x.txt", "first x", first);
            writeFile(a.folder + "/resta.txt", "stays", first);
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            ASSERT_NO_FATAL_FAILURE(c.byB(b.folder));
            ASSERT_NO_FATAL_FAILURE(runClean(b));

            const QString pause = scratchPath(QStringLiteral("kept-time-pause"));
            const auto held =
                startHeldAt(a, QStringLiteral("Iniziare il nocciolo di sincronizzazione"), pause);
            ASSERT_TRUE(QFile::exists(pause));
            const QString edited = a.folder + u'/' + QLatin1String(c.edited);
            const QByteArray edit = "A's edit, its time put back";
            ASSERT_NO_FATAL_FAILURE(rewriteKeepingTime(edited, edit));
            QFile::remove(pause);
            const RunEnd heldEnd = finish(*held);
            EXPECT_FALSE(heldEnd.killed);
            EXPECT_EQ(heldEnd.exitCode, kExitOk) << logs(a).toStdString();
            EXPECT_EQ(readFile(edited), edit) << "A's held run took A's edit:\n"
                                              << logs(a).toStdString();
            EXPECT_TRUE(logs(a).contains(QStringLiteral("Modificato in locale durante questa "
                                                        "sincronizzazione, lasciato alla "
                                                        "prossima: ") +
                                         QLatin1String(c.edited)))
                << logs(a).toStdString();

            for (const Installation* shop : {&b, &a, &b, &a}) {
                ASSERT_NO_FATAL_FAILURE(runClean(*shop));
            }
            const auto onWeb = contents(webStore(kListedFolder));
            EXPECT_EQ(contents(a.folder), onWeb) << "A and the web differ";
            EXPECT_EQ(contents(b.folder), onWeb) << "B and the web differ";
            const bool everywhere = std::find(onWeb.begin(), onWeb.end(), edit) != onWeb.end();
            const bool named = logs(a).contains(QStringLiteral("Modifica scartata")) &&
                               logs(a).contains(QStringLiteral("): ") + QLatin1String(c.edited));
            EXPECT_TRUE(everywhere || named) << "A's edit is lost, and no line names it:\n"
                                             << logs(a).toStdString();
        }
    }
}

}  // namespace
