#include <QDateTime>
#include <QFile>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "tests/shell/safety/folder_pair_test.h"

namespace {

const QString kSameMomentFolder = QStringLiteral("stessomomento");
const QString kFile = QStringLiteral("ordine.txt");
// Where a run is held: after its scans; once its upload is recorded, not committed.
const QString kAfterScans = QStringLiteral("Iniziare il nocciolo di sincronizzazione");
const QString kAfterUpload = QStringLiteral("small-upload-recorded");
// The lines that tell an installation its own edit of the file gave way.
const QString kDiscardedHere =
    QStringLiteral("Modifica scartata dalla regola dei conflitti (vince il lato W): ordine.txt");
const QString kReplacedHere = QStringLiteral(
    "Modifica inviata da qui sostituita dal WEB con quella di un'altra installazione (vinta per "
    "la priorità, o fatta dopo): ordine.txt");

// Two offices, A and B, whose users both edited one file during the day, and whose nightly jobs
// start together: their runs meet in every order a test can hold.
class SameMomentEdits : public FolderPairTest {
  protected:
    SameMomentEdits() : FolderPairTest("run_safety_same_moment", kSameMomentFolder) {}

    // How the two runs of one night meet: `x` and `y` are A and B, or B and A. Where it may leave
    // an edit unsent (an upload the site refused, the web having changed since the scan), the
    // next night's order matters too.
    struct Night {
        const char* what;
        std::function<void(const Installation& x, const Installation& y)> runs;
        bool mayLeaveAnEditUnsent = false;
    };

    std::vector<Night> nights() {
        return {
            {"X then Y",
             [this](const Installation& x, const Installation& y) {
                 runClean(x);
                 runClean(y);
             }},
            {"X held after its scans while Y runs",
             [this](const Installation& x, const Installation& y) {
                 holdAcross(x, kAfterScans, y);
             },
             true},
            {"X held after its upload while Y runs",
             [this](const Installation& x, const Installation& y) {
                 holdAcross(x, kAfterUpload, y);
             }},
            {"both held after their scans, X goes on first",
             [this](const Installation& x, const Installation& y) {
                 holdBoth(x, kAfterScans, y, kAfterScans);
             },
             true},
            {"X held after its upload, Y after its scans, X goes on first",
             [this](const Installation& x, const Installation& y) {
                 holdBoth(x, kAfterUpload, y, kAfterScans);
             },
             true},
        };
    }

    // A and B anew, synchronised with ordine.txt, which both users then edit.
    void editAtBoth(int n, bool localWins, Installation& a, Installation& b) {
        ASSERT_NO_FATAL_FAILURE(installPair(QStringLiteral("Stesso"), n, localWins, a, b));
        save(a.folder, kFile, "prima versione");
        save(a.folder, QStringLiteral("resta.txt"), "resta");
        ASSERT_NO_FATAL_FAILURE(runClean(a));
        ASSERT_NO_FATAL_FAILURE(runClean(b));
        save(a.folder, kFile, "modifica di A");
        save(b.folder, kFile, "modifica di B");
    }

    // After the runs of A and B that follow the nights, every side holds one of the two texts,
    // and the log of the installation whose edit gave way names the file (the conflict rule
    // discarded it there, or the web's copy replaced the version sent from there), while the
    // other's does not. Whether the losing installation was told.
    bool settledAndTold(const Installation& a, const Installation& b) {
        for (const Installation* shop : {&a, &b}) {
            runClean(*shop);
            if (HasFatalFailure()) {
                return false;
            }
        }
        const QByteArray kept = readFile(webStore(kSameMomentFolder) + u'/' + kFile);
        EXPECT_EQ(readFile(a.folder + u'/' + kFile), kept);
        EXPECT_EQ(readFile(b.folder + u'/' + kFile), kept);
        EXPECT_TRUE(kept == "modifica di A" || kept == "modifica di B") << kept.data();
        const Installation& loser = kept == "modifica di A" ? b : a;
        const Installation& winner = kept == "modifica di A" ? a : b;
        const QString lost = logs(loser);
        const bool told = lost.contains(kDiscardedHere) || lost.contains(kReplacedHere);
        EXPECT_TRUE(told) << "the log of " << (&loser == &a ? "A" : "B")
                          << ", whose edit gave way:\n"
                          << lost.toStdString();
        EXPECT_FALSE(logs(winner).contains(kDiscardedHere) || logs(winner).contains(kReplacedHere))
            << logs(winner).toStdString();
        return told;
    }
};

// A and B hold ordine.txt; both users edit it during the day. Their jobs meet that night in every
// order a test can hold, and the next night they follow each other (either way where the first
// night may have left an edit unsent: the one that then wins may have seen its own version on
// the web before the other's run replaced it). The installation whose edit gave way is told, at
// both priorities.
TEST_F(SameMomentEdits, TheInstallationWhoseEditGaveWayIsToldEveryTime) {
    const std::vector<Night> first = nights();
    const Night next = first.front();
    int n = 0;
    for (const bool localWins : {false, true}) {
        int trials = 0;
        int told = 0;
        for (const Night& night : first) {
            for (const bool aFirst : {true, false}) {
                for (const bool aFirstNext : {true, false}) {
                    if (!night.mayLeaveAnEditUnsent && !aFirstNext) {
                        continue;
                    }
                    SCOPED_TRACE(::testing::Message()
                                 << night.what << " with X " << (aFirst ? "A" : "B")
                                 << ", the next night " << (aFirstNext ? "A" : "B") << " first"
                                 << (localWins ? ", local priority" : ", web priority"));
                    Installation a;
                    Installation b;
                    ASSERT_NO_FATAL_FAILURE(editAtBoth(++n, localWins, a, b));
                    ASSERT_NO_FATAL_FAILURE(aFirst ? night.runs(a, b) : night.runs(b, a));
                    ASSERT_NO_FATAL_FAILURE(aFirstNext ? next.runs(a, b) : next.runs(b, a));
                    bool named = false;
                    ASSERT_NO_FATAL_FAILURE(named = settledAndTold(a, b));
                    ++trials;
                    told += named ? 1 : 0;
                }
            }
        }
        std::cout << "[figures] " << (localWins ? "local" : "web") << " priority: the losing "
                  << "installation told in " << told << " of " << trials << " trials\n";
    }
}

// The same with both jobs started at once on three nights, as cron starts them, in whatever
// order the machine runs them.
TEST_F(SameMomentEdits, TheInstallationWhoseEditGaveWayIsToldWhenTheJobsStartTogether) {
    constexpr int kTrials = 8;
    int n = 0;
    for (const bool localWins : {false, true}) {
        int told = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            SCOPED_TRACE(::testing::Message()
                         << "trial " << trial
                         << (localWins ? ", local priority" : ", web priority"));
            Installation a;
            Installation b;
            ASSERT_NO_FATAL_FAILURE(editAtBoth(++n, localWins, a, b));
            for (int night = 0; night < 3; ++night) {
                const auto runA = start(a);
                const auto runB = start(b);
                endHeld(*runA, a);
                endHeld(*runB, b);
            }
            bool named = false;
            ASSERT_NO_FATAL_FAILURE(named = settledAndTold(a, b));
            told += named ? 1 : 0;
        }
        std::cout << "[figures] jobs started together, " << (localWins ? "local" : "web")
                  << " priority: the losing installation told in " << told << " of " << kTrials
                  << " trials\n";
    }
}

}  // namespace
