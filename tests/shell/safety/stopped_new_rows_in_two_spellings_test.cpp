#include "tests/shell/safety/installation.h"

namespace {

// Both sides add one new code in two letter cases (n1 in the source, N1 from the web
// application) while the web reprices K01; the run that settles them by the priority is
// stopped inside its write-back. The runs after end as the unstopped run would have: one row
// of the code on every side, the winner's spelling and values, none lost and none doubled.
class StoppedNewRowsInTwoSpellings : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_stopped_twins")));
    }

    struct Case {
        bool odbc;
        const char* moment;
    };

    void stopAndRunAgain(int priority, const Case& c, int number) {
        ASSERT_NO_FATAL_FAILURE(
            shop_ = install(QStringLiteral("twins%1").arg(number), QStringLiteral("Listino"), 3));
        localeExec(shop_, QStringLiteral("UPDATE PRG_Specifiche SET [Priorità] = %1 WHERE "
                                         "ID_Oggetto = 'Listino'")
                              .arg(priority));
        if (c.odbc) {
            localeExec(shop_, QStringLiteral("UPDATE PRG_Fonti SET Stringa = "
                                             "'Driver={SQLite3};Database=%1'")
                                  .arg(shop_.source));
        }
        ASSERT_EQ(runJob(shop_).exitCode, kExitOk) << logs(shop_).toStdString();
        Rows expected = sourceRows(shop_);
        expected[QStringLiteral("K01")] = QStringLiteral("Caffè 1|11.25");
        if (priority == 0) {
            expected[QStringLiteral("n1")] = QStringLiteral("fonte|1.5");
        } else {
            expected[QStringLiteral("N1")] = QStringLiteral("web|2.5");
        }
        sourceExec(shop_, QStringLiteral("INSERT INTO [Listino] VALUES ('n1', 'fonte', 1.5)"));
        web(
            QStringLiteral("UPDATE `Listino` SET SyncStatus = 'V', Prezzo = 11.25 WHERE Codice = "
                           "'K01'"));
        web(
            QStringLiteral("INSERT INTO `Listino` (SyncStatus, Codice, Nome, Prezzo) VALUES "
                           "('B', 'N1', 'web', 2.5)"));
        const RunEnd stopped = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                               QString::fromLatin1(c.moment)}});
        ASSERT_TRUE(stopped.killed) << "the run never reached " << c.moment;
        for (const bool first : {true, false}) {
            QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
            const RunEnd end = runJob(shop_);
            const QString said = logs(shop_);
            EXPECT_EQ(end.exitCode, kExitOk) << said.toStdString();
            if (!first) {
                expectConverged(shop_, expected);
                EXPECT_TRUE(said.contains(QStringLiteral("Record inviati al WEB: 0;")))
                    << said.toStdString();
                EXPECT_FALSE(said.contains(QStringLiteral("duplicati"))) << said.toStdString();
            }
        }
    }

    Installation shop_;
};

TEST_F(StoppedNewRowsInTwoSpellings, EndAsOneRowOfTheWinnerWhereverTheWriteBackStopped) {
    // Over the SQLite file the web's rows go in sets, over the ODBC driver row by row.
    const Case cases[] = {{false, "writeback-staged"},    {false, "writeback-changed"},
                          {false, "writeback-committed"}, {false, "writeback-web-settling"},
                          {true, "writeback-committed"},  {true, "writeback-local-settled"}};
    int number = 0;
    for (const int priority : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "priority " << priority << ", " << c.moment
                                              << (c.odbc ? " over ODBC" : " on the file"));
            stopAndRunAgain(priority, c, ++number);
        }
    }
}

}  // namespace
