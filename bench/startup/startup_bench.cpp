// Start-up of an unattended job with many syncs configured: the same trivial job (a folder
// sync of an empty folder) timed with one sync configured and with BENCH_SYNCS syncs, each
// with its local and shadow tables, from the program's start to its exit.
//
//   CORVANE_SITE_DIR=<running site> bench_startup
// Environment: BENCH_SYNCS (1000), BENCH_RUNS (5).

#include <QCoreApplication>

#include "bench/support/bench_home.h"
#include "corvane/folders/cartelli.h"
#include "corvane/model/gruppi.h"

namespace {

int setting(const char* name, int fallback) {
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// Syncs number `from` to `to` of the source "Negozio": rows and tables of ten columns.
void addSyncs(bench::BenchHome& home, int from, int to) {
    home.execute(QStringLiteral("BEGIN"));
    for (int i = from; i <= to; ++i) {
        const QString name = QStringLiteral("Tabella%1").arg(i, 4, 10, QChar(u'0'));
        home.execute(QStringLiteral("INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, "
                                    "StringaSql, MaxRighe, [Priorità], WriteBack, SyncDatabase) "
                                    "VALUES ('%1', 'Negozio', 'SELECT * FROM %1', 100, 0, 0, 1)")
                         .arg(name));
        const QString columns = QStringLiteral(
            "(Codice text(10) NOT NULL, Nome text(50), Nota memo, Prezzo double, Giorno "
            "datetime, Qta long, Marca text(30), Colore text(20), Peso double, Attivo bit, "
            "SyncStatus text(1))");
        home.execute(QStringLiteral("CREATE TABLE [%1] ").arg(name) + columns);
        home.execute(QStringLiteral("CREATE TABLE [Sync_%1] ").arg(name) + columns);
    }
    home.execute(QStringLiteral("COMMIT"));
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
    {
        Gruppi root;
        root.Crea(QStringLiteral("Vendite"))
            .FontiDati()
            .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
                  QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                      home.path(QStringLiteral("negozio.mdb")),
                  {}, {}, false, QStringLiteral("["), QStringLiteral("]"), QStringLiteral("#"),
                  QStringLiteral("'"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"), false);
    }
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

    addSyncs(home, 1, 1);
    home.run({QStringLiteral("/Vuota/c")});  // the first run settles the folder's rows
    const double one = bench::median(timedRuns(home, runs));
    addSyncs(home, 2, syncs);
    const double many = bench::median(timedRuns(home, runs));
    std::printf("RESULT startup_one_sync %.3f\n", one);
    std::printf("RESULT startup_many_syncs %.3f\n", many);
    std::printf("a trivial job: median %.2f s with 1 sync, %.2f s with %d syncs (%d runs each)\n",
                one, many, syncs, runs);
    return 0;
}
