#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <functional>
#include <utility>

#include "corvane/shell/startup.h"
#include "tests/shell/safety/installation.h"
#include "tests/support/scratch.h"

// Rounds of a kill test: each makes its changes and runs the program stopped at one of its
// numbered moments. How many moments a run passes is not the same from round to round (a
// request the site answers late is asked again, a log line more or less), so a round is
// judged by the moments its own run passed, never by a count taken on another round.

// A run asked to stop at its `moment`-th moment, and the moments it passed: `moment` itself
// where it was stopped, all of its own where it ended first.
struct StoppedRun {
    int moment = 0;
    RunEnd end;
    int passed = 0;
};

// What a series of rounds came to, for the test's figures.
struct StoppedRounds {
    int killed = 0;
    int endedFirst = 0;  // rounds whose run had fewer moments than the one asked
};

// The moments the program wrote into the counter `path`; 0 when it passed none.
inline int passedMoments(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

// The environment a run is started with, beside the test's own.
using RunEnvironment = QList<std::pair<QString, QString>>;

// `run` (a run of the program with the environment it is given) asked to stop at its
// `moment`-th moment, counting the moments it passes.
inline StoppedRun runStoppedAt(int moment,
                               const std::function<RunEnd(const RunEnvironment&)>& run) {
    const QString counter = scratchPath(QStringLiteral("passed-moments"));
    QFile::remove(counter);
    StoppedRun stopped;
    stopped.moment = moment;
    stopped.end = run({{QStringLiteral("CORVANE_TEST_KILL_AT"), QString::number(moment)},
                       {QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter}});
    stopped.passed = passedMoments(counter);
    return stopped;
}

// A round is sound when its run was stopped at its moment, or had fewer moments and ended
// well: a run that passed its moment and went on, or failed, is a fault.
inline void expectStoppedOrEndedFirst(const StoppedRun& run) {
    if (run.end.killed) {
        EXPECT_EQ(run.passed, run.moment) << "stopped at another moment than asked";
        return;
    }
    EXPECT_LT(run.passed, run.moment) << "the run passed its moment and was not stopped";
    EXPECT_EQ(run.end.exitCode, kExitOk) << "a run that nothing stopped failed";
}

// Keeps the count of a round; false when the test must stop (a fatal failure in the round).
inline bool tally(const StoppedRun& run, StoppedRounds& rounds) {
    if (::testing::Test::HasFatalFailure()) {
        return false;
    }
    expectStoppedOrEndedFirst(run);
    (run.end.killed ? rounds.killed : rounds.endedFirst) += 1;
    return true;
}

// `round(moment)` for moment 1, 2, 3, …: a run is stopped at each moment in turn. Goes on to
// the `counted` moments a whole run passed before, and past them while runs are still
// stopped, so that a longer round has its last moments stopped too; ends with the first run
// past `counted` that ends on its own (the round of no kill, whose changes settle as well).
// A round that grows (a file more each round) would never end: a test keeps its rounds alike.
inline StoppedRounds stopAtEveryMoment(int counted, const std::function<StoppedRun(int)>& round) {
    StoppedRounds rounds;
    // A bound for a run that would never end on its own: far more moments than any round had.
    const int bound = 2 * counted + 20;
    for (int moment = 1; moment <= bound; ++moment) {
        SCOPED_TRACE(::testing::Message()
                     << "stopped at moment " << moment << " of " << counted << " counted");
        const StoppedRun run = round(moment);
        if (!tally(run, rounds)) {
            return rounds;
        }
        if (!run.end.killed && moment > counted) {
            return rounds;
        }
    }
    ADD_FAILURE() << "runs went on being stopped past moment " << bound;
    return rounds;
}

// `round(moment)` for `kills` moments spread evenly from a run's first moment to its last, as
// the `counted` moments of a whole run place them; a round whose run ended on its own, having
// fewer, spreads the moments left over the run it had.
inline StoppedRounds stopAtSpreadMoments(int counted, int kills,
                                         const std::function<StoppedRun(int)>& round) {
    StoppedRounds rounds;
    int length = counted;
    for (int i = 0; i < kills; ++i) {
        const int moment = 1 + i * (length - 1) / std::max(1, kills - 1);
        SCOPED_TRACE(::testing::Message()
                     << "stopped at moment " << moment << " of " << length << " counted");
        const StoppedRun run = round(moment);
        if (!tally(run, rounds)) {
            return rounds;
        }
        if (!run.end.killed) {
            length = std::max(run.passed, 1);
        }
    }
    return rounds;
}
