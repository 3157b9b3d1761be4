// Times the local exploration of a sync whose source has ROWS rows of 10 columns: a first
// run that finds every row new, then a run after PERCENT of the source rows changed (10
// unless given) and a few were removed. Prints the seconds of each, the longest time each
// held the store's write lock, and the peak resident memory of the process.
//
//   bench_engine_exploration [ROWS] [FOLDER] [PERCENT] [beside|text|accented]
//
// The sync is keyed on the whole number id, unless "text" keys it on the text code
// ("C0000001"... in rising order) or "accented" on a code with an accented letter
// ("Cà0000001"...).
// With "beside", a second process runs the exploration of another, small sync of the same
// store once the second run has held the write lock for a second, and the bench says how
// it ended: a run started beside a long one must wait for it rather than fail.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include <sys/resource.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <thread>

#include "bench/engine/lock_probe.h"
#include "corvane/engine/exploration.h"
#include "corvane/engine/source_export.h"
#include "platform/ado/connection.h"
#include "platform/jet/busy_wait.h"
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

// The local copy of a sync of the source's 10 columns, keyed on `key`.
bool createLocalCopy(const QSqlDatabase& store, const QString& table,
                     const QString& key = QStringLiteral("id")) {
    QString error;
    if (!platform::jet::executeDdl(
            store,
            QStringLiteral("create table [%1] ([SyncStatus] text(1), [id] long, [code] text(20), "
                           "[name] text(50), [price] double, [qty] long, [since] datetime, "
                           "[active] bit, [note] memo, [city] text(30), [rate] currency, "
                           "constraint [PRIMARIA] primary key ([%2]))")
                .arg(table, key),
            &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

// `code` is the SQL giving the code of row i.
void fillSource(platform::ado::Connection& source, const QString& table, qint64 rows,
                const QString& code = QStringLiteral("'C' || i")) {
    source.Execute(QStringLiteral("create table %1 (id long primary key, code text(20), "
                                  "name text(50), price double, qty long, since datetime, "
                                  "active bit, note memo, city text(30), rate currency)")
                       .arg(table));
    source.Execute(
        QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into %2 select i, %3, 'Name \"' || i || '\"', i * 1.25, i % 97, "
            "'2005-03-07 09:05:04', i % 2, 'note ' || i, 'City ' || (i % 50), i * 0.5 from n")
            .arg(rows)
            .arg(table, code));
}

SyncSettings syncOf(const QSqlDatabase& store, const QString& table, const QString& source) {
    SyncSettings sync;
    sync.ID_Specifica = table;
    sync.StringaSql = QStringLiteral("select * from ") + source;
    sync.Tabella = *describeSyncTable(store, table);
    sync.primaryKeyName = QStringLiteral("PRIMARIA");
    return sync;
}

ExplorationPlace placeOf(const platform::jet::Database& store, platform::ado::Connection& source,
                         const QString& runFolder) {
    return ExplorationPlace{store.connection(),
                            store.connection(),
                            &source,
                            runFolder,
                            QStringLiteral("[__tmp_tmp_tmp__]"),
                            false,
                            {}};
}

QString sourceConnection(const QString& folder) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder +
           QStringLiteral("/source.db");
}

const QString kBesideTable = QStringLiteral("Beside");
const QString kBesideSource = QStringLiteral("B");

// The exploration of the small sync beside the bench's, in a process of its own: exit 0
// when it ran to its end.
int runBeside(const QString& folder) {
    platform::jet::setWriterWaitReport([](qint64 pid, const QString&) {
        std::printf("beside: waiting for process %lld, which writes the store\n",
                    static_cast<long long>(pid));
        std::fflush(stdout);
    });
    platform::jet::Database store =
        platform::jet::Database::open(folder + QStringLiteral("/Locale.mdb"));
    platform::ado::Connection source;
    source.Open(sourceConnection(folder));
    const QString runFolder = folder + QStringLiteral("/beside");
    QDir().mkpath(runFolder);
    QString error;
    SyncStepA_optimized(syncOf(store.connection(), kBesideTable, kBesideSource),
                        placeOf(store, source, runFolder), error);
    if (!error.isEmpty()) {
        std::printf("beside: failed: %s\n", qPrintable(error.section(QLatin1Char('\n'), 0, 0)));
        return 1;
    }
    std::printf("beside: ran to its end\n");
    return 0;
}

// Starts the beside run once the store's write lock has been held for a second, unless
// `over` is set first; prints how it ended and after how long.
void besideWhenHeld(const LockProbe& probe, const std::atomic<bool>& over, const QString& folder) {
    while (!over && probe.currentHold() < 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (over) {
        std::printf("beside run: not started, the write lock was never held for a second\n");
        return;
    }
    const qint64 heldBefore = probe.currentHold();
    QElapsedTimer timer;
    timer.start();
    QProcess beside;
    beside.setProcessChannelMode(QProcess::MergedChannels);
    beside.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--beside"), folder});
    beside.waitForFinished(-1);
    std::printf("beside run, started %.1f s into the hold: exit %d after %.1f s\n%s",
                heldBefore / 1000.0, beside.exitCode(), timer.elapsed() / 1000.0,
                beside.readAll().constData());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // seconds with a decimal point, for scripts
    if (argc == 3 && qstrcmp(argv[1], "--beside") == 0) {
        return runBeside(QString::fromLocal8Bit(argv[2]));
    }
    const qint64 rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000;
    const QString folder = argc > 2 && argv[2][0] != '\0'
                               ? QString::fromLocal8Bit(argv[2])
                               : QDir::tempPath() + QStringLiteral("/corvane-bench");
    const double percent = argc > 3 ? QString::fromLocal8Bit(argv[3]).toDouble() : 10;
    const bool beside = argc > 4 && qstrcmp(argv[4], "beside") == 0;
    const bool textKey = argc > 4 && qstrcmp(argv[4], "text") == 0;
    const bool accentedKey = argc > 4 && qstrcmp(argv[4], "accented") == 0;
    const qint64 every = percent > 0 ? qMax<qint64>(1, qRound64(100 / percent)) : 0;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString storePath = folder + QStringLiteral("/Locale.mdb");
    const QString sourcePath = folder + QStringLiteral("/source.db");
    platform::jet::createDatabase(storePath);
    platform::jet::createDatabase(sourcePath);
    platform::jet::Database store = platform::jet::Database::open(storePath);
    if (!createLocalCopy(store.connection(), QStringLiteral("Bench"),
                         textKey || accentedKey ? QStringLiteral("code") : QStringLiteral("id")) ||
        !createLocalCopy(store.connection(), kBesideTable)) {
        return 1;
    }
    platform::ado::Connection source;
    source.Open(sourceConnection(folder));
    fillSource(source, QStringLiteral("S"), rows,
               accentedKey ? QStringLiteral("printf('Cà%07d', i)")
               : textKey   ? QStringLiteral("printf('C%07d', i)")
                           : QStringLiteral("'C' || i"));
    fillSource(source, kBesideSource, 1000);

    const SyncSettings sync =
        syncOf(store.connection(), QStringLiteral("Bench"), QStringLiteral("S"));
    const ExplorationPlace place = placeOf(store, source, folder);
    QString error;

    LockProbe probe(storePath);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the probe's last look
    const qint64 firstHold = probe.takeLongestHold();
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
    probe.takeLongestHold();
    std::atomic<bool> over{false};
    std::thread besideThread;
    if (beside) {
        besideThread = std::thread([&] { besideWhenHeld(probe, over, folder); });
    }
    timer.restart();
    cpu = cpuSeconds();
    SyncStepA_optimized(sync, place, error);
    const qint64 second = timer.elapsed();
    const double secondCpu = cpuSeconds() - cpu;
    over = true;
    if (besideThread.joinable()) {
        besideThread.join();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const qint64 secondHold = probe.takeLongestHold();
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
        "%.3f s (CPU %.3f s), peak RSS %ld MB; %s\n"
        "longest write-lock hold: first run %.2f s, second run %.2f s\n",
        static_cast<long long>(rows), first / 1000.0, firstCpu, percent, second / 1000.0, secondCpu,
        peakKilobytes() / 1024, qPrintable(counts), firstHold / 1000.0, secondHold / 1000.0);
    return 0;
}
