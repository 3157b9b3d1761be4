#include <sys/resource.h>

#include <QElapsedTimer>

#include "tests/engine/end_to_end/sync_fixture.h"

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class SyncBench : public EndToEndTest {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_bench"), QStringLiteral("v5")); }

    void makeWideSource(int rows) {
        const QString path = createSource(QStringLiteral("bench-source"));
        sourceExec(QStringLiteral(
            "CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50), Nota memo, "
            "Prezzo double, Giorno datetime, Qta long, Marca text(30), Colore text(20), "
            "Peso double, Attivo bit)"));
        ASSERT_TRUE(source_->BeginTrans());
        for (int i = 1; i <= rows; ++i) {
            sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('%1', 'Articolo %2', "
                                      "'nota %2', %2.5, '2021-06-01 10:00:00', %2, 'Marca', "
                                      "'Rosso', 1.25, 1)")
                           .arg(key(i))
                           .arg(i));
        }
        ASSERT_TRUE(source_->CommitTrans());
        addSync(path, QStringList{QStringLiteral("Codice")});
    }
};

TEST_F(SyncBench, FirstSyncThenOnePercentChanged) {
    const int rows = qEnvironmentVariableIntValue("BENCH_ROWS") > 0
                         ? qEnvironmentVariableIntValue("BENCH_ROWS")
                         : 100000;
    makeWideSource(rows);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const qint64 first = timer.restart();
    const long peakFirst = peakKilobytes();
    // 0.5% changed on the source and 0.5% on the web.
    const int half = rows / 200;
    sourceExec(QStringLiteral("UPDATE Articoli SET Nome = 'cambiato' WHERE rowid % %1 = 0")
                   .arg(rows / half));
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Colore = 'Blu' WHERE "
                       "CAST(SUBSTRING(Codice, 2) AS UNSIGNED) % %1 = 1")
            .arg(rows / half));
    timer.restart();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const qint64 second = timer.elapsed();
    printf("rows %d: first sync %.2f s (peak %ld MB), 1%% changed %.2f s (peak %ld MB)\n", rows,
           first / 1000.0, peakFirst / 1024, second / 1000.0, peakKilobytes() / 1024);
}

}  // namespace
