#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/shell/safety/stopped_rounds.h"

namespace {

// Rounds whose runs pass `length(round)` moments (rounds counted from 1) and are stopped where
// asked, as the program's moments stop them; every moment asked is kept.
struct FakeRounds {
    std::function<int(int)> length;
    std::vector<int> asked;

    StoppedRun operator()(int moment) {
        asked.push_back(moment);
        const int passes = length(static_cast<int>(asked.size()));
        StoppedRun run;
        run.moment = moment;
        run.end.killed = moment <= passes;
        run.end.exitCode = run.end.killed ? -1 : kExitOk;
        run.passed = run.end.killed ? moment : passes;
        return run;
    }
};

std::vector<int> oneTo(int last) {
    std::vector<int> moments;
    for (int m = 1; m <= last; ++m) {
        moments.push_back(m);
    }
    return moments;
}

struct EveryMomentCase {
    const char* what;
    int counted;
    std::function<int(int)> length;
    int killed;
    int endedFirst;
};

// However many moments the later rounds pass, each is stopped at the next moment until one
// ends on its own past the count, and none of that is a failure.
TEST(StoppedRounds, EveryMomentIsAskedWhateverTheLengthOfEachRound) {
    const EveryMomentCase cases[] = {
        {"every round as long as the count", 12, [](int) { return 12; }, 12, 1},
        {"later rounds shorter", 48, [](int) { return 41; }, 41, 8},
        {"later rounds longer", 10, [](int) { return 13; }, 13, 1},
        {"lengths going up and down", 20, [](int round) { return round % 2 == 0 ? 17 : 22; }, 19,
         3},
    };
    for (const EveryMomentCase& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRounds fake{c.length, {}};
        const StoppedRounds rounds = stopAtEveryMoment(c.counted, std::ref(fake));
        EXPECT_EQ(rounds.killed, c.killed);
        EXPECT_EQ(rounds.endedFirst, c.endedFirst);
        EXPECT_EQ(fake.asked, oneTo(c.killed + c.endedFirst));
    }
}

// The moments are spread from a run's first to its last; a shorter round spreads those left
// over its own length.
TEST(StoppedRounds, SpreadMomentsFollowARoundThatEndedFirst) {
    FakeRounds same{[](int) { return 40; }, {}};
    const StoppedRounds even = stopAtSpreadMoments(40, 4, std::ref(same));
    EXPECT_EQ(same.asked, (std::vector<int>{1, 14, 27, 40}));
    EXPECT_EQ(even.killed, 4);

    FakeRounds shorter{[](int round) { return round == 1 ? 40 : 10; }, {}};
    const StoppedRounds spread = stopAtSpreadMoments(40, 4, std::ref(shorter));
    EXPECT_EQ(shorter.asked, (std::vector<int>{1, 14, 7, 10}));
    EXPECT_EQ(spread.killed, 3);
    EXPECT_EQ(spread.endedFirst, 1);
}

// What a round must not do: pass its moment and go on, fail where nothing stopped it, or never
// end on its own.
TEST(StoppedRounds, ARoundThatWasNotStoppedWhereAskedIsAFailure) {
    // Rounds of ten moments, but for the fifth, which `fifth` makes of the run.
    const auto withFifth = [](const std::function<void(StoppedRun&)>& fifth) {
        return [fifth, fake = FakeRounds{[](int) { return 10; }, {}}](int moment) mutable {
            StoppedRun run = fake(moment);
            if (moment == 5) {
                fifth(run);
            }
            return run;
        };
    };
    EXPECT_NONFATAL_FAILURE(stopAtEveryMoment(10, withFifth([](StoppedRun& run) {
                                                  run.end = {false, kExitOk};
                                                  run.passed = 10;
                                              })),
                            "passed its moment");
    EXPECT_NONFATAL_FAILURE(stopAtSpreadMoments(10, 5, withFifth([](StoppedRun& run) {
                                                    run.end = {false, kExitOk + 1};
                                                    run.passed = 4;
                                                })),
                            "nothing stopped failed");

    FakeRounds endless{[](int) { return 1000; }, {}};
    EXPECT_NONFATAL_FAILURE(stopAtEveryMoment(10, std::ref(endless)), "went on being stopped");
}

}  // namespace
