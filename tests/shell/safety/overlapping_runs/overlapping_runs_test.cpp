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
            save(a.folder, "resta.txt", "stays");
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
            const QString pause = scratchPath(QStringLiteral("overlap-pause"));
            const auto held = startHeldAt(a, kHeldAt, pause);
            for (const Edit& edit : shape.duringRunOfA(a.folder, b.folder)) {
                edits.push_back(edit);
            }
            if (shape.byB) {
                ASSERT_NO_FATAL_FAILURE(runClean(b));
            }
            QFile::remove(pause);
            const RunEnd heldEnd = finish(*held);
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
