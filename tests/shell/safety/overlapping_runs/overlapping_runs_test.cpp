#include <QDateTime>
#include <QElapsedTimer>
#include <functional>
#include <iostream>

#include "tests/shell/safety/folder_pair_test.h"

namespace {

const QString kWebFolder = QStringLiteral("sovrapposte");
const QString kHeldAt = QStringLiteral("Iniziare il nocciolo di sincronizzazione");

// A change a user saves: the file and the bytes it then holds.
struct Edit {
    QString name;
    QByteArray bytes;
};

// Two installations, A and B, each with a folder sync of its own local folder and the same web
// folder, both giving priority to the same side. A's run is held after its two scans while
// something changes what they saw; then it goes on, and the runs follow each other.
class OverlappingRuns : public FolderPairTest {
  protected:
    OverlappingRuns() : FolderPairTest("run_safety_overlapping", kWebFolder) {}

    // The user of the folder `folder` saves `bytes` as `name`, a minute later than before.
    Edit save(const QString& folder, const QString& name, const QByteArray& bytes) {
        writeFile(folder + u'/' + name, bytes,
                  QDateTime::currentDateTime().addSecs(-3000 + ++saves_ * 60));
        return {name, bytes};
    }

    // After the runs of B, A, B and A, both folders hold what the web holds; returns the
    // edits none of the three holds, less those a line of A's or B's names as discarded by the
    // conflict rule where `namedCounts`.
    std::vector<Edit> settleAndFindLost(const Installation& a, const Installation& b,
                                        const std::vector<Edit>& edits, bool namedCounts = true) {
        for (const Installation* shop : {&b, &a, &b, &a}) {
            runClean(*shop);
            if (HasFatalFailure()) {
                return {};
            }
        }
        const auto onWeb = contents(webStore(kWebFolder));
        EXPECT_EQ(contents(a.folder), onWeb) << "A and the web differ";
        EXPECT_EQ(contents(b.folder), onWeb) << "B and the web differ";
        const QString named = logs(a) + logs(b);
        std::vector<Edit> lost;
        for (const Edit& edit : edits) {
            const bool everywhere =
                std::find(onWeb.begin(), onWeb.end(), edit.bytes) != onWeb.end();
            const bool discarded = namedCounts &&
                                   named.contains(QStringLiteral("Modifica scartata")) &&
                                   named.contains(QStringLiteral("): ") + edit.name);
            if (!everywhere && !discarded) {
                lost.push_back(edit);
            }
        }
        return lost;
    }

    // A's run held after its scans while `during` changes what they saw; B then runs whole
    // where `byB`. Returns how A's run ended.
    RunEnd runAHeldWhile(const Installation& a, const Installation& b,
                         const std::function<void()>& during, bool byB) {
        const QString pause = scratchPath(QStringLiteral("overlap-pause"));
        const auto held = startHeldAt(a, kHeldAt, pause);
        during();
        if (byB) {
            runClean(b);
        }
        QFile::remove(pause);
        return finish(*held);
    }

    int saves_ = 0;
};

// The shapes: what A's user does before A's run, and what changes while A's run is held,
// either B's user's edit (B then runs whole) or A's user's own after A's scans.
struct Shape {
    const char* what;
    std::function<void(const QString& a)> beforeA;
    // B's user before A's run; B then runs whole.
    std::function<std::vector<Edit>(const QString& b)> beforeRunOfA;
    // While A's run is held: B's user (B then runs whole), or A's user.
    std::function<std::vector<Edit>(const QString& a, const QString& b)> duringRunOfA;
    bool byB;  // the change while A is held is B's
};

// However A's held run and B's change meet, no edit goes silently: at the end all three sides
// hold the same files, and every edit is held by all three or named as discarded by the
// conflict rule, as when the runs follow each other. A's held run names what it left.
TEST_F(OverlappingRuns, AChangeMadeWhileARunIsHeldAfterItsScansIsNeverLostUnnamed) {
    const auto remove = [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); };
    std::vector<Shape> shapes{
        {"A deletes a.txt, B edits it", [&](const QString& a) { remove(a + "/a.txt"); }, nullptr,
         [&](const QString&, const QString& b) {
             return std::vector<Edit>{save(b, "a.txt", "B edit a")};
         },
         true},
        {"A deletes sub/ holding x.txt, B edits sub/x.txt",
         [](const QString& a) { ASSERT_TRUE(QDir(a + "/sub").removeRecursively()); }, nullptr,
         [&](const QString&, const QString& b) {
             return std::vector<Edit>{save(b, "sub/x.txt", "B edit x")};
         },
         true},
        {"A and B both edit a.txt", [&](const QString& a) { save(a, "a.txt", "A edit a"); },
         nullptr,
         [&](const QString&, const QString& b) {
             return std::vector<Edit>{save(b, "a.txt", "B edit a")};
         },
         true},
        {"A renames sub to sub2, B edits sub/x.txt",
         [](const QString& a) { ASSERT_TRUE(QDir(a).rename("sub", "sub2")); }, nullptr,
         [&](const QString&, const QString& b) {
             return std::vector<Edit>{save(b, "sub/x.txt", "B edit x")};
         },
         true},
        {"A renames sub to SUB, B edits sub/x.txt",
         [](const QString& a) { ASSERT_TRUE(QDir(a).rename("sub", "SUB")); }, nullptr,
         [&](const QString&, const QString& b) {
             return std::vector<Edit>{save(b, "sub/x.txt", "B edit x")};
         },
         true},
        {"A's user edits a.txt while A's run downloads B's edit of it", nullptr,
         [&](const QString& b) { return std::vector<Edit>{save(b, "a.txt", "B edit a")}; },
         [&](const QString& a, const QString&) {
             return std::vector<Edit>{save(a, "a.txt", "A edit a, after the scan")};
         },
         false},
        {"A's user edits a.txt while A's run deletes it as B did", nullptr,
         [&](const QString& b) {
             remove(b + "/a.txt");
             return std::vector<Edit>{};
         },
         [&](const QString& a, const QString&) {
             return std::vector<Edit>{save(a, "a.txt", "A edit a, after the scan")};
         },
         false},
        {"A's user edits sub/x.txt while A's run deletes sub/ as B did", nullptr,
         [&](const QString& b) {
             EXPECT_TRUE(QDir(b + "/sub").removeRecursively());
             return std::vector<Edit>{};
         },
         [&](const QString& a, const QString&) {
             return std::vector<Edit>{save(a, "sub/x.txt", "A edit x, after the scan")};
         },
         false},
    };
    int n = 0;
    for (const bool localWins : {false, true}) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(::testing::Message()
                         << shape.what << (localWins ? ", local priority" : ", web priority"));
            ++n;
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Sovrapposta"), n, localWins, a, b));
            save(a.folder, "a.txt", "first a");
            save(a.folder, "sub/x.txt", "first x");
            // Two files in sub/: a run deleting it sends both in one request.
            save(a.folder, "sub/y.txt", "first y");
            // Files beside sub, so that its removal is no lost side.
            for (const char* name : {"resta.txt", "resta2.txt", "resta3.txt"}) {
                save(a.folder, name, "stays");
            }
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            ASSERT_EQ(contents(b.folder), contents(a.folder));

            std::vector<Edit> edits;
            if (shape.beforeA) {
                ASSERT_NO_FATAL_FAILURE(shape.beforeA(a.folder));
            }
            if (shape.beforeRunOfA) {
                edits = shape.beforeRunOfA(b.folder);
                ASSERT_NO_FATAL_FAILURE(runClean(b));
            }
            const RunEnd heldEnd = runAHeldWhile(
                a, b,
                [&] {
                    for (const Edit& edit : shape.duringRunOfA(a.folder, b.folder)) {
                        edits.push_back(edit);
                    }
                },
                shape.byB);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_FALSE(heldEnd.killed);
            EXPECT_EQ(heldEnd.exitCode, kExitOk) << logs(a).toStdString();
            EXPECT_TRUE(logs(a).contains(QStringLiteral("durante questa sincronizzazione")))
                << "A's run did not name what it left:\n"
                << logs(a).toStdString();

            std::vector<Edit> lost;
            ASSERT_NO_FATAL_FAILURE(lost = settleAndFindLost(a, b, edits));
            for (const Edit& edit : lost) {
                ADD_FAILURE() << "\"" << edit.bytes.toStdString()
                              << "\" is lost, and no line names it:\nA:\n"
                              << logs(a).toStdString() << "\nB:\n"
                              << logs(b).toStdString();
            }
        }
    }
}

// A's run fetches B's new version of a file and is held after the first block, while B's user
// saves another version (or deletes the file) and B's run sends it. A's run places no file that
// mixes the two versions: it leaves the file as it was, names it, and its next run takes B's
// latest version whole (or deletes the file). A small file comes in one block, but the run
// still asks whether more follows.
TEST_F(OverlappingRuns, ADownloadHeldBetweenBlocksWhileBSendsANewVersionPlacesNoMixedFile) {
    constexpr qsizetype kMiB = 1024 * 1024;
    const struct {
        const char* what;
        qsizetype size;       // of the version A's run fetches
        qsizetype sizeAfter;  // of the version B sends meanwhile; none: B deletes the file
    } cases[] = {
        {"a file of three blocks, the new version as long", 5 * kMiB, 5 * kMiB},
        {"a file of three blocks, the new version longer", 5 * kMiB, 6 * kMiB},
        {"a file of one block, the new version longer", 3000, 9000},
        {"a file of one block, deleted", 3000, -1},
    };
    const QString name = QStringLiteral("grande.bin");
    const QString left = QStringLiteral("lasciato alla prossima: ") + name;
    const QString received = QStringLiteral("Ricevuto dal WEB: ") + name;
    int n = 0;
    int mixed = 0;
    for (const bool localWins : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (localWins ? ", local priority" : ", web priority"));
            ++n;
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Blocchi"), n, localWins, a, b));
            const Edit first = save(a.folder, name, randomBytes(c.size));
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            const Edit fetched = save(b.folder, name, randomBytes(c.size));
            ASSERT_NO_FATAL_FAILURE(runClean(b));

            // Held at a moment of the program's own, not at a log line.
            const QString pause = scratchPath(QStringLiteral("blocks-pause"));
            const auto held = startHeldAt(a, QStringLiteral("download-between-blocks"), pause);
            ASSERT_TRUE(QFile::exists(pause));
            Edit latest{name, "<missing>"};
            if (c.sizeAfter >= 0) {
                latest = save(b.folder, name, randomBytes(c.sizeAfter));
            } else {
                ASSERT_TRUE(QFile::remove(b.folder + u'/' + name));
            }
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            const qsizetype receivedBefore = logs(a).count(received);
            QFile::remove(pause);
            const RunEnd heldEnd = finish(*held);
            EXPECT_FALSE(heldEnd.killed);
            EXPECT_EQ(heldEnd.exitCode, kExitOk) << logs(a).toStdString();

            const QByteArray placed = readFile(a.folder + u'/' + name);
            if (placed != first.bytes && placed != fetched.bytes && placed != latest.bytes) {
                ++mixed;
            }
            EXPECT_TRUE(placed == first.bytes)
                << "A's held run placed " << placed.size() << " bytes, "
                << (placed == fetched.bytes  ? "the version it began to fetch"
                    : placed == latest.bytes ? "B's latest version"
                                             : "no version at all")
                << ":\n"
                << logs(a).toStdString();
            EXPECT_EQ(logs(a).count(received), receivedBefore) << logs(a).toStdString();
            EXPECT_TRUE(logs(a).contains(left)) << logs(a).toStdString();
            EXPECT_EQ(filesBelow(a.folder), QStringList{name}) << "A's folder after the held run";

            ASSERT_NO_FATAL_FAILURE(runClean(a));
            EXPECT_TRUE(readFile(a.folder + u'/' + name) == latest.bytes)
                << "A's next run did not take B's latest change whole";
            EXPECT_TRUE(readFile(webStore(kWebFolder) + u'/' + name) == latest.bytes);
        }
    }
    std::cout << "[figures] download held between blocks while B sends a new version: " << n
              << " trials, a file of no version placed in " << mixed << '\n';
}

// A and B each make an item under one name that no side had; A's run is held after its scans,
// or stopped inside its upload, while B's run brings B's to the web. A held run leaves its own
// where the web now holds B's, names it and ends well; the runs that follow keep both contents
// as when the runs follow each other: neither is lost, nor given up to the conflict rule.
TEST_F(OverlappingRuns, ANameMadeOnBothSidesWhileARunIsHeldKeepsBothContents) {
    // Sent in two parts.
    constexpr qsizetype kPartedSize = 3 * 1024 * 1024;
    struct Case {
        const char* what;
        QString fromA;   // the file A's user saves
        QString fromB;   // B's: under the same name, or in a folder of that name
        QString left;    // what A's held run names as left
        qsizetype size;  // of each file's random bytes; 0: a short text
        bool stopped;    // A's run is stopped between the parts of its upload instead
    };
    const Case cases[] = {
        {"a small file each", "nuovo.txt", "nuovo.txt", "nuovo.txt", 0, false},
        {"a file in parts each", "nuovo.bin", "nuovo.bin", "nuovo.bin", kPartedSize, false},
        {"A a file, B a folder of that name", "nuovo.txt", "nuovo.txt/dentro.txt", "nuovo.txt", 0,
         false},
        {"a file in parts each, A stopped inside its upload",
         "nuovo.bin",
         "nuovo.bin",
         {},
         kPartedSize,
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        int lostA = 0;
        int lostB = 0;
        for (const bool localWins : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << c.what << (localWins ? ", local priority" : ", web priority"));
            ++n;
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Nome"), n, localWins, a, b));
            save(a.folder, "resta.txt", "stays");
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            const auto bytes = [&](const char* who) {
                return c.size > 0 ? randomBytes(c.size) : QByteArray(who) + " " + c.what;
            };
            std::vector<Edit> edits{save(a.folder, c.fromA, bytes("A"))};
            const auto byB = [&] { edits.push_back(save(b.folder, c.fromB, bytes("B"))); };
            if (c.stopped) {
                const RunEnd stopped = runJob(a, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                                   QStringLiteral("upload-between-parts")}});
                ASSERT_TRUE(stopped.killed) << "A's run never reached its upload";
                byB();
                ASSERT_NO_FATAL_FAILURE(runClean(b));
            } else {
                const RunEnd heldEnd = runAHeldWhile(a, b, byB, true);
                ASSERT_FALSE(HasFatalFailure());
                EXPECT_FALSE(heldEnd.killed);
                EXPECT_EQ(heldEnd.exitCode, kExitOk) << logs(a).toStdString();
                EXPECT_TRUE(logs(a).contains(QStringLiteral("durante questa sincronizzazione, "
                                                            "lasciato alla prossima: ") +
                                             c.left))
                    << "A's run did not name what it left:\n"
                    << logs(a).toStdString();
            }
            std::vector<Edit> lostHere;
            ASSERT_NO_FATAL_FAILURE(lostHere = settleAndFindLost(a, b, edits, false));
            for (const Edit& edit : lostHere) {
                const bool ofA = edit.bytes == edits.front().bytes;
                ADD_FAILURE() << (ofA ? "A's " : "B's ") << edit.name.toStdString()
                              << " is lost:\nA:\n"
                              << logs(a).toStdString() << "\nB:\n"
                              << logs(b).toStdString();
                ++(ofA ? lostA : lostB);
            }
        }
        std::cout << "[figures] " << c.what << ": B's content lost in " << lostB << ", A's in "
                  << lostA << " of 2 trials\n";
    }
}

// The office shape: A renames a folder of 300 files while B edits 20 of them, and the two
// scheduled runs start at the same moment. Whichever run acts first, no edit of B's goes: after
// the runs that follow, each is on every side, as when the runs follow each other.
TEST_F(OverlappingRuns, ARenameAndEditsInsideRunAtOnceLoseNoEdit) {
    constexpr int kFiles = 300;
    constexpr int kEdited = 20;
    constexpr int kTrials = 2;
    const auto fileName = [](int i) {
        return QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    };
    int n = 0;
    for (const bool localWins : {false, true}) {
        int lost = 0;
        for (int trial = 1; trial <= kTrials; ++trial) {
            SCOPED_TRACE(::testing::Message()
                         << (localWins ? "local priority" : "web priority") << ", trial " << trial);
            ++n;
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Ufficio"), n, localWins, a, b));
            for (int i = 0; i < kFiles; ++i) {
                save(a.folder, "progetti/" + fileName(i), "first " + fileName(i).toUtf8());
            }
            ASSERT_NO_FATAL_FAILURE(runClean(a));
            ASSERT_NO_FATAL_FAILURE(runClean(b));
            ASSERT_TRUE(
                QDir(a.folder).rename(QStringLiteral("progetti"), QStringLiteral("progetti 2025")));
            std::vector<Edit> edits;
            for (int k = 0; k < kEdited; ++k) {
                const QString name = "progetti/" + fileName(k * (kFiles / kEdited));
                edits.push_back(save(b.folder, name, "B edit of " + name.toUtf8()));
            }
            const auto runA = start(a);
            const auto runB = start(b);
            const RunEnd endA = finish(*runA);
            const RunEnd endB = finish(*runB);
            EXPECT_EQ(endA.exitCode, kExitOk) << logs(a).toStdString();
            EXPECT_EQ(endB.exitCode, kExitOk) << logs(b).toStdString();
            std::vector<Edit> lostHere;
            ASSERT_NO_FATAL_FAILURE(lostHere = settleAndFindLost(a, b, edits, false));
            lost += static_cast<int>(lostHere.size());
        }
        EXPECT_EQ(lost, 0) << "of " << kTrials * kEdited << " edits";
        std::cout << "[figures] office shape, " << (localWins ? "local" : "web")
                  << " priority: " << kTrials * kEdited << " edits, lost " << lost << '\n';
    }
}

}  // namespace
