// Times the local exploration of a sync whose source has ROWS rows of 10 columns: a first
// run that finds every row new, then a run after PERCENT of the source rows changed (10
// unless given) and a few were removed. Prints the seconds of each and the peak resident
// memory of the process.
//
//   bench_engine_exploration [ROWS] [FOLDER] [PERCENT]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <sys/resource.h>

#include <clocale>
#include <cstdio>

#include "corvane/engine/exploration.h"
#include "corvane/engine/source_export.h"
#include "platform/ado/connection.h"
#include "platform/jet/database.h"
#include "platform/jet/ddl.h"

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Seconds of CPU the process has used, user and system: steadier than the elapsed time
// when the machine is shared.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool run(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n", qPrintable(sql));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // seconds with a decimal point, for scripts
    const qint64 rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000;
    const QString folder = argc > 2 && argv[2][0] != '\0'
                               ? QString::fromLocal8Bit(argv[2])
                               : QDir::tempPath() + QStringLiteral("/corvane-bench");
    const double percent = argc > 3 ? QString::fromLocal8Bit(argv[3]).toDouble() : 10;
    const qint64 every = percent > 0 ? qMax<qint64>(1, qRound64(100 / percent)) : 0;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString storePath = folder + QStringLiteral("/Locale.mdb");
    const QString sourcePath = folder + QStringLiteral("/source.db");
    platform::jet::createDatabase(storePath);
    platform::jet::createDatabase(sourcePath);
    platform::jet::Database store = platform::jet::Database::open(storePath);
    QString error;
    if (!platform::jet::executeDdl(
            store.connection(),
            QStringLiteral(
                "create table [Bench] ([SyncStatus] text(1), [id] long, [code] text(20), "
                "[name] text(50), [price] double, [qty] long, [since] datetime, "
                "[active] bit, [note] memo, [city] text(30), [rate] currency, "
                "constraint [PRIMARIA] primary key ([id]))"),
            &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    platform::ado::Connection source;
    source.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + sourcePath);
    source.Execute(QStringLiteral(
        "create table S (id long primary key, code text(20), name text(50), price double, "
        "qty long, since datetime, active bit, note memo, city text(30), rate currency)"));
    source.Execute(
        QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into S select i, 'C' || i, 'Name \"' || i || '\"', i * 1.25, i % 97, "
            "'2005-03-07 09:05:04', i % 2, 'note ' || i, 'City ' || (i % 50), i * 0.5 from n")
            .arg(rows));

    SyncSettings sync;
    sync.ID_Specifica = QStringLiteral("Bench");
    sync.StringaSql = QStringLiteral("select * from S");
    sync.Tabella = *describeSyncTable(store.connection(), QStringLiteral("Bench"));
    sync.primaryKeyName = QStringLiteral("PRIMARIA");
    const ExplorationPlace place{store.connection(),
                                 store.connection(),
                                 &source,
                                 folder,
                                 QStringLiteral("[__tmp_tmp_tmp__]"),
                                 false,
                                 {}};

    QElapsedTimer timer;
    timer.start();
    error = saveRecordsetSourceIntoTextFile(sync, source, folder, QStringLiteral("tmpdb.txt"),
                                            QStringLiteral("schema.ini"));
    std::printf("export alone: %.3f s (peak RSS %ld MB)\n", timer.elapsed() / 1000.0,
                peakKilobytes() / 1024);
    timer.restart();
    double cpu = cpuSeconds();
    SyncStepA_optimized(sync, place, error);
    const qint64 first = timer.elapsed();
    const double firstCpu = cpuSeconds() - cpu;
    std::printf("first run: peak RSS %ld MB\n", peakKilobytes() / 1024);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QSqlQuery q(store.connection());
    run(q, QStringLiteral("update [Bench] set SyncStatus = 'S'"));
    if (every > 0) {
        source.Execute(
            QStringLiteral("update S set name = name || '!' where id % %1 = 0").arg(every));
    }
    source.Execute(QStringLiteral("delete from S where id % 1000 = 1"));
    std::printf("before second run: peak RSS %ld MB\n", peakKilobytes() / 1024);
    timer.restart();
    cpu = cpuSeconds();
    SyncStepA_optimized(sync, place, error);
    const qint64 second = timer.elapsed();
    const double secondCpu = cpuSeconds() - cpu;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    run(q,
        QStringLiteral("select SyncStatus, count(*) from [Bench] group by SyncStatus order by 1"));
    QString counts;
    while (q.next()) {
        counts +=
            q.value(0).toString() + QLatin1Char('=') + q.value(1).toString() + QLatin1Char(' ');
    }
    std::printf(
        "rows %lld: first run (all new) %.3f s (CPU %.3f s), second run (%g%% changed) "
        "%.3f s (CPU %.3f s), peak RSS %ld MB; %s\n",
        static_cast<long long>(rows), first / 1000.0, firstCpu, percent, second / 1000.0, secondCpu,
        peakKilobytes() / 1024, qPrintable(counts));
    return 0;
}
