// Start-up of an unattended job with many syncs configured: the same trivial job (a folder
// sync of an empty folder) timed with one sync configured and with BENCH_SYNCS syncs, each
// with its local and shadow tables, from the program's start to its exit.
//
//   CORVANE_SITE_DIR=<running site> bench_startup
// Environment: BENCH_SYNCS (1000), BENCH_RUNS (5).

#include <QCoreApplication>

#include "bench/support/bench_home.h"
#include "bench/support/bench_syncs.h"
#include "corvane/folders/cartelli.h"

namespace {

int setting(const char* name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

std::vector<double> timedRuns(bench::BenchHome& home, int runs) {
    std::vector<double> seconds;
    for (int round = 0; round < runs; ++round) {
        seconds.push_back(home.run({QStringLiteral("/Vuota/c")}));
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int syncs = setting("BENCH_SYNCS", 1000);
    const int runs = setting("BENCH_RUNS", 5);

    bench::BenchHome home(QStringLiteral("bench_startup"));
    bench::addSource(home);
    const QString empty = home.path(QStringLiteral("vuota"));
    QDir().mkpath(empty);
    QDir(home.webStore(QStringLiteral("vuota"))).removeRecursively();
    QDir().mkpath(home.webStore(QStringLiteral("vuota")));
    {
        Cartelli cartelli;
        QString error;
        cartelli.Crea(QStringLiteral("Vuota"), empty, QString(), true, error,
                      QStringLiteral("vuota"));
    }

    bench::addSyncs(home, 1, 1);
    home.run({QStringLiteral("/Vuota/c")});  // the first run settles the folder's rows
    const double one = bench::median(timedRuns(home, runs));
    bench::addSyncs(home, 2, syncs);
    const double many = bench::median(timedRuns(home, runs));
    std::printf("RESULT startup_one_sync %.3f\n", one);
    std::printf("RESULT startup_many_syncs %.3f\n", many);
    std::printf("a trivial job: median %.2f s with 1 sync, %.2f s with %d syncs (%d runs each)\n",
                one, many, syncs, runs);
    return 0;
}
