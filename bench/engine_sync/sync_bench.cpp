// Timed database syncs end to end against a running reference site; not a test.
//
//   bench_engine_sync [ROWS] [REPEAT] [first]
//
// A source table of ROWS rows x 10 columns (100,000 unless given): the first sync into an
// empty web table, then REPEAT rounds (5 unless given) of 1% of the rows changed on the
// source only, then REPEAT rounds of a two-way run with write-back, 0.5% of the rows changed
// on the source and another 0.5% on the web. "first" stops after the first sync. Each line
// gives seconds; a round's line ends with the rows that differ between the source and the
// web afterwards, which must be 0. The last lines give the medians.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>

#include "bench/support/site_bench.h"
#include "corvane/writeback/writeback_component.h"

namespace {

// Seconds of processor time the process has used so far, all its threads, user and system.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

const char* const kColumns = "Codice, Nome, Nota, Prezzo, Giorno, Qta, Marca, Colore, Peso, Attivo";

// A value in one form whichever side it was read from: numbers by value, dates to the
// second, Booleans as true or false.
QString normalValue(const QVariant& v, int column) {
    if (v.isNull()) {
        return QStringLiteral("~");
    }
    switch (column) {
        case 3:
        case 8:
            return QString::number(v.toDouble(), 'g', 17);
        case 4:
            // The source keeps the text "yyyy-mm-dd hh:nn:ss", the web a date.
            return v.typeId() == QMetaType::QDateTime
                       ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : v.toString().left(19);
        case 5:
            return QString::number(v.toLongLong());
        case 9:
            return v.toLongLong() != 0 ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return v.toString();
    }
}

QString rowText(const QSqlQuery& q) {
    QStringList values;
    for (int c = 0; c < 10; ++c) {
        values.append(normalValue(q.value(c), c));
    }
    return values.join(u'|');
}

class SyncBench : public bench::SiteBench {
  protected:
    SyncBench() : SiteBench(QStringLiteral("e2e_bench"), writeBack_) {}

    void makeWideSource(int rows) {
        const QString path = createSource(QStringLiteral("bench-source"));
        sourceExec(QStringLiteral(
            "CREATE TABLE Articoli (Codice text(10) NOT NULL PRIMARY KEY, Nome text(50), Nota "
            "memo, "
            "Prezzo double, Giorno datetime, Qta long, Marca text(30), Colore text(20), "
            "Peso double, Attivo bit)"));
        sourceExec(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "%1) INSERT INTO Articoli SELECT printf('K%04d', i), 'Articolo ' || i, "
                       "'nota ' || i, i + 0.5, '2021-06-01 10:00:00', i, 'Marca', 'Rosso', "
                       "1.25, 1 FROM n")
                       .arg(rows));
        addSync(path, QStringList{QStringLiteral("Codice")});
    }

    // Rows whose values differ between the source and the web, or that one side lacks;
    // both read in key order and compared as they come.
    qint64 differingRows() {
        QSqlQuery local(source_->Database());
        local.setForwardOnly(true);
        QSqlQuery remote(QSqlDatabase::database(webConnection_));
        remote.setForwardOnly(true);
        const QString select =
            QStringLiteral("SELECT %1 FROM Articoli ORDER BY Codice").arg(QLatin1String(kColumns));
        if (!local.exec(select) || !remote.exec(select)) {
            return -1;
        }
        qint64 differing = 0;
        bool moreLocal = local.next();
        bool moreRemote = remote.next();
        while (moreLocal || moreRemote) {
            const QString a = moreLocal ? local.value(0).toString() : QString();
            const QString b = moreRemote ? remote.value(0).toString() : QString();
            if (moreLocal && moreRemote && a == b) {
                differing += rowText(local) != rowText(remote) ? 1 : 0;
                moreLocal = local.next();
                moreRemote = remote.next();
            } else if (moreLocal && (!moreRemote || a < b)) {
                ++differing;
                moreLocal = local.next();
            } else {
                ++differing;
                moreRemote = remote.next();
            }
        }
        return differing;
    }

    // Seconds elapsed; the run's processor seconds go to lastCpu_.
    double timedRun() {
        QElapsedTimer timer;
        const double cpuBefore = cpuSeconds();
        timer.start();
        EXPECT_TRUE(run()) << ui_.log.toStdString();
        lastCpu_ = cpuSeconds() - cpuBefore;
        return timer.elapsed() / 1000.0;
    }

    double lastCpu_ = 0;

    SourceWriteBack writeBack_;
};

TEST_F(SyncBench, FirstSyncThenOnePercentChanged) {
    std::setlocale(LC_NUMERIC, "C");  // seconds with a decimal point, for scripts
    const QStringList args = bench::benchArguments();
    const int rows = args.value(0).toInt() > 0 ? args.value(0).toInt() : 100000;
    const int repeat = args.value(1).toInt() > 0 ? args.value(1).toInt() : 5;
    const bool firstOnly = args.contains(QStringLiteral("first"));
    makeWideSource(rows);

    const double first = timedRun();
    const long peak = peakMegabytes();
    std::printf(
        "first sync: %d rows %.2f s (cpu %.3f s), %.0f rows/s, peak RSS %ld MB, differing %lld\n",
        rows, first, lastCpu_, rows / first, peak, static_cast<long long>(differingRows()));
    std::fflush(stdout);
    if (firstOnly) {
        return;
    }
    const int step = 100;  // 1% of the rows
    QList<double> sourceOnly;
    QList<double> sourceOnlyCpu;
    for (int round = 0; round < repeat; ++round) {
        sourceExec(QStringLiteral("UPDATE Articoli SET Nome = 'sorgente %1' WHERE rowid % %2 = %1")
                       .arg(round)
                       .arg(step));
        sourceOnly.append(timedRun());
        sourceOnlyCpu.append(lastCpu_);
        std::printf("source only 1%%: %d rows %.2f s (cpu %.3f s), differing %lld\n", rows,
                    sourceOnly.last(), lastCpu_, static_cast<long long>(differingRows()));
        std::fflush(stdout);
    }

    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    QList<double> twoWay;
    QList<double> twoWayCpu;
    for (int round = 0; round < repeat; ++round) {
        // Half of the 1% on each side, on different rows.
        sourceExec(QStringLiteral("UPDATE Articoli SET Nome = 'locale %1' WHERE rowid % %2 = %3")
                       .arg(round)
                       .arg(2 * step)
                       .arg(20 + round));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Colore = 'web %1' WHERE "
                           "CAST(SUBSTRING(Codice, 2) AS UNSIGNED) % %2 = %3")
                .arg(round)
                .arg(2 * step)
                .arg(120 + round));
        twoWay.append(timedRun());
        twoWayCpu.append(lastCpu_);
        std::printf("two-way 1%% with write-back: %d rows %.2f s (cpu %.3f s), differing %lld\n",
                    rows, twoWay.last(), lastCpu_, static_cast<long long>(differingRows()));
        std::fflush(stdout);
    }
    std::printf(
        "median source only 1%%: %.2f s (cpu %.3f s)\n"
        "median two-way 1%% with write-back: %.2f s (cpu %.3f s)\n",
        median(sourceOnly), median(sourceOnlyCpu), median(twoWay), median(twoWayCpu));
}

}  // namespace
