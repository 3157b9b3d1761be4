// Timed write-backs of many web edits, end to end against a running reference site; not a
// test.
//
//   bench_writeback [odbc] [EDITS...]
//
// A SQLite source table of as many rows as the largest count of edits (1,000, 10,000 and
// 50,000 unless given), synced to the web; then, for each count, a run whose web rows of
// that many keys were edited, with automatic write-back. Each line gives the seconds of the
// whole run and of its write-back alone (elapsed, and the process's processor time, which
// says more on a shared machine), and the rows that differ between the source and the web
// afterwards, which must be 0. With `odbc` the source is reached through SQLite's ODBC
// driver, which the write-back serves row by row; without it the write-back into the file
// goes by sets.
#include <time.h>

#include <QElapsedTimer>
#include <clocale>
#include <cstdio>

#include "bench/support/site_bench.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/writeback/writeback_component.h"

namespace {

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The program's write-back, timed.
class TimedWriteBack : public SyncWriteBack {
  public:
    WriteBackOutcome writeBack(Specifica& sync, const QString& serverKind) override {
        QElapsedTimer timer;
        timer.start();
        const double processor = processorSeconds();
        const WriteBackOutcome outcome = inner_.writeBack(sync, serverKind);
        elapsed = timer.elapsed() / 1000.0;
        processorTime = processorSeconds() - processor;
        return outcome;
    }

    double elapsed = 0;
    double processorTime = 0;

  private:
    SourceWriteBack inner_;
};

class WriteBackBench : public bench::SiteBench {
  protected:
    WriteBackBench() : SiteBench(QStringLiteral("wb_bench"), writeBack_) {}

    // The rows that differ between the source and the web, or that one side lacks.
    qint64 differingRows() {
        auto read = [](const QSqlDatabase& db) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            QMap<QString, QString> rows;
            if (q.exec(QStringLiteral("SELECT Codice, Nome, Prezzo FROM Articoli"))) {
                while (q.next()) {
                    rows.insert(q.value(0).toString(),
                                q.value(1).toString() + u'|' +
                                    QString::number(q.value(2).toDouble(), 'g', 17));
                }
            }
            return rows;
        };
        const auto source = read(source_->Database());
        const auto web = read(QSqlDatabase::database(webConnection_));
        qint64 differing = 0;
        for (auto it = source.begin(); it != source.end(); ++it) {
            differing += web.value(it.key()) != it.value() ? 1 : 0;
        }
        for (auto it = web.begin(); it != web.end(); ++it) {
            differing += source.contains(it.key()) ? 0 : 1;
        }
        return differing;
    }

    TimedWriteBack writeBack_;
};

TEST_F(WriteBackBench, WebEditsWrittenBack) {
    std::setlocale(LC_NUMERIC, "C");  // seconds with a decimal point, for scripts
    QStringList args = bench::benchArguments();
    const bool odbc = args.removeAll(QStringLiteral("odbc")) > 0;
    QList<int> counts;
    for (const QString& a : args) {
        if (a.toInt() > 0) {
            counts.append(a.toInt());
        }
    }
    if (counts.isEmpty()) {
        counts = {1000, 10000, 50000};
    }
    const int rows = *std::max_element(counts.begin(), counts.end());
    const QString path = createSource(QStringLiteral("bench-source"));
    sourceExec(
        QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL PRIMARY KEY, Nome "
                       "text(50), Prezzo double)"));
    sourceExec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %1) INSERT INTO Articoli SELECT printf('K%06d', i), "
                              "'Articolo ' || i, i + 0.5 FROM n")
                   .arg(rows));
    addSync(path, QStringList{QStringLiteral("Codice")});
    if (odbc) {
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio"));
        fonte.setStringaConnessione(QStringLiteral("Driver={SQLite3};Database=") + path);
        ASSERT_TRUE(fonte.Salva());
    }
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    int round = 0;
    for (const int edits : counts) {
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Nome = 'web %1', Prezzo = %1 "
                           "WHERE CAST(SUBSTRING(Codice, 2) AS UNSIGNED) <= %2")
                .arg(++round)
                .arg(edits));
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(run()) << ui_.log.toStdString();
        const double whole = timer.elapsed() / 1000.0;
        std::printf(
            "%s, %d web edits of %d rows: run %.2f s, write-back %.2f s (processor "
            "%.2f s), differing %lld\n",
            odbc ? "odbc" : "file", edits, rows, whole, writeBack_.elapsed,
            writeBack_.processorTime, static_cast<long long>(differingRows()));
        std::fflush(stdout);
    }
}

}  // namespace
