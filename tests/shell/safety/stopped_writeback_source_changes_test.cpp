#include "tests/shell/safety/installation.h"

namespace {

// A run stopped inside its write-back after the source took the web's rows, and the
// source's user at work before the next run: those changes came after the web's, and the
// runs after the stop end as the unstopped run would have ended with them, at either
// priority, with nothing named as discarded.
class StoppedWriteBackSourceChanges : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_stopped_wb")));
    }

    // A new installation at `priority` (0: the source's changes win, 1: the web's), the
    // source reached over SQLite's ODBC driver when `odbc`, its first run done.
    void installAt(int priority, bool odbc) {
        ASSERT_NO_FATAL_FAILURE(
            shop_ = install(QStringLiteral("stopped%1%2").arg(priority).arg(odbc ? "odbc" : ""),
                            QStringLiteral("Listino"), 4));
        setPriorityAndReach(priority, odbc);
        const RunEnd first = runJob(shop_);
        ASSERT_EQ(first.exitCode, kExitOk) << logs(shop_).toStdString();
        ASSERT_NO_FATAL_FAILURE(expectConverged(shop_, sourceRows(shop_)));
    }

    // The sync of shop_ at `priority`, its source reached over SQLite's ODBC driver when `odbc`.
    void setPriorityAndReach(int priority, bool odbc) {
        localeExec(shop_, QStringLiteral("UPDATE PRG_Specifiche SET [Priorità] = %1 WHERE "
                                         "ID_Oggetto = 'Listino'")
                              .arg(priority));
        if (odbc) {
            localeExec(shop_, QStringLiteral("UPDATE PRG_Fonti SET Stringa = "
                                             "'Driver={SQLite3};Database=%1'")
                                  .arg(shop_.source));
        }
    }

    // The web reprices K01 and K02, deletes K03 and adds W1 and W2.
    void changeTheWeb() {
        web(
            QStringLiteral("UPDATE `Listino` SET SyncStatus = 'V', Prezzo = 11.25 WHERE Codice "
                           "IN ('K01', 'K02')"));
        web(QStringLiteral("UPDATE `Listino` SET SyncStatus = 'E' WHERE Codice = 'K03'"));
        web(
            QStringLiteral("INSERT INTO `Listino` (SyncStatus, Codice, Nome, Prezzo) VALUES "
                           "('B', 'W1', 'dal web 1', 1.5), ('B', 'W2', 'dal web 2', 2.5)"));
    }

    // The source's user, who finds the web's rows there: renames K01, deletes K02 and adds it
    // again, adds K03 again, deletes W1. What the sync must end with: the source as it is.
    Rows changeTheSource() {
        sourceExec(shop_, QStringLiteral("UPDATE [Listino] SET Nome = 'fonte' WHERE Codice = "
                                         "'K01'"));
        sourceExec(shop_, QStringLiteral("DELETE FROM [Listino] WHERE Codice = 'K02'"));
        sourceExec(shop_, QStringLiteral("INSERT INTO [Listino] VALUES ('K02', 'di nuovo', 8.5)"));
        sourceExec(shop_, QStringLiteral("INSERT INTO [Listino] VALUES ('K03', 'rinato', 9.5)"));
        sourceExec(shop_, QStringLiteral("DELETE FROM [Listino] WHERE Codice = 'W1'"));
        return sourceRows(shop_);
    }

    struct Case {
        bool odbc;
        const char* moment;
    };

    // The run stopped at the case's moment, the source's user at work, then the runs after.
    // Its failures are not fatal, so that the other cases still run: a case ends at its
    // first failing step.
    void stopAndChangeTheSource(int priority, const Case& c) {
        ASSERT_NO_FATAL_FAILURE(installAt(priority, c.odbc));
        changeTheWeb();
        const auto failures = [] {
            return ::testing::UnitTest::GetInstance()
                ->current_test_info()
                ->result()
                ->total_part_count();
        };
        const int before = failures();
        const RunEnd stopped = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                               QString::fromLatin1(c.moment)}});
        EXPECT_TRUE(stopped.killed) << "the run never reached " << c.moment;
        EXPECT_EQ(sourceRows(shop_).value(QStringLiteral("W1")), QStringLiteral("dal web 1|1.5"))
            << "the source never took the web's rows";
        if (failures() != before) {
            return;
        }
        const Rows expected = changeTheSource();
        for (const bool first : {true, false}) {
            QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
            const RunEnd end = runJob(shop_);
            const QString said = logs(shop_);
            EXPECT_EQ(end.exitCode, kExitOk) << said.toStdString();
            expectConverged(shop_, expected);
            if (first) {
                EXPECT_FALSE(said.contains(QStringLiteral("scartat"))) << said.toStdString();
            } else {
                EXPECT_TRUE(said.contains(QStringLiteral("Record inviati al WEB: 0;")))
                    << said.toStdString();
            }
            if (failures() != before) {
                return;
            }
        }
    }

    Installation shop_;
};

TEST_F(StoppedWriteBackSourceChanges, KeepAtEitherPriorityWhereverTheRunStoppedAfterTheCommit) {
    // Over the SQLite file the web's rows go in sets, over the ODBC driver row by row. Right
    // after the source's commit the store has not noted it yet: the source's rows tell it.
    const Case cases[] = {
        {false, "writeback-source-committed"}, {false, "writeback-committed"},
        {false, "writeback-local-settled"},    {false, "writeback-web-settling"},
        {true, "writeback-source-committed"},  {true, "writeback-committed"},
        {true, "writeback-local-settled"},     {true, "writeback-web-settling"}};
    for (const int priority : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "priority " << priority << ", " << c.moment
                                              << (c.odbc ? " over ODBC" : " on the file"));
            stopAndChangeTheSource(priority, c);  // a case's failure ends that case alone
        }
    }
}

// A web application that edits a row's key (K01 to Z01) leaves the web without K01, which the
// local copy records as settled there. A run stopped anywhere after the source took Z01 leaves
// the question to the next run, whose write-back finds Z01 known by then: that run names K01,
// and the run after sends it to the web again.
TEST_F(StoppedWriteBackSourceChanges, ARowTheWebLostByAKeyEditIsNamedAfterAStop) {
    for (const char* moment : {"writeback-committed", "writeback-local-settled",
                               "writeback-web-settling", "writeback-settled"}) {
        SCOPED_TRACE(moment);
        ASSERT_NO_FATAL_FAILURE(installAt(0, false));
        web(
            QStringLiteral("UPDATE `Listino` SET SyncStatus = 'V', Codice = 'Z01' WHERE Codice = "
                           "'K01'"));
        const RunEnd stopped = runJob(
            shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QString::fromLatin1(moment)}});
        ASSERT_TRUE(stopped.killed) << "the run never reached " << moment;
        const Rows source = sourceRows(shop_);
        ASSERT_TRUE(source.contains(QStringLiteral("K01")) &&
                    source.contains(QStringLiteral("Z01")));
        for (const bool naming : {true, false}) {
            QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
            const RunEnd end = runJob(shop_);
            const QString said = logs(shop_);
            EXPECT_EQ(end.exitCode, kExitOk) << said.toStdString();
            EXPECT_EQ(said.contains(QStringLiteral("Record che il WEB non ha più")) &&
                          said.contains(QStringLiteral("Codice = K01;")),
                      naming)
                << said.toStdString();
        }
        expectConverged(shop_, source);
    }
}

// The rows a run keeps from before it, in the configuration, emptied or replaced after the run
// stopped before its source took the web's rows: they cannot say what the local copy held, so
// the next run stops, names the table and leaves every side as it was, the source's change
// made after the stop included.
TEST_F(StoppedWriteBackSourceChanges, AKeptRowsTableEmptiedOrReplacedStopsTheNextRunAndIsNamed) {
    struct Case {
        const char* name;
        const char* statements;
    };
    const Case cases[] = {
        {"emptied", "DELETE FROM [SyncPrima_Listino]"},
        {"replaced",
         "DROP TABLE [SyncPrima_Listino];CREATE TABLE [SyncPrima_Listino] AS SELECT * "
         "FROM [Listino] WHERE 0"}};
    for (const int priority : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "priority " << priority << ", " << c.name);
            ASSERT_NO_FATAL_FAILURE(installAt(priority, false));
            changeTheWeb();
            const RunEnd stopped = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                                   QStringLiteral("writeback-staged")}});
            ASSERT_TRUE(stopped.killed);
            for (const QString& sql : QString::fromLatin1(c.statements).split(u';')) {
                localeExec(shop_, sql);
            }
            sourceExec(shop_, QStringLiteral("UPDATE [Listino] SET Nome = 'fonte' WHERE Codice = "
                                             "'K04'"));
            const Rows source = sourceRows(shop_);
            const Rows web = webRows(shop_.table);
            QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
            const RunEnd refused = runJob(shop_);
            EXPECT_NE(refused.exitCode, kExitOk);
            EXPECT_TRUE(logs(shop_).contains(QStringLiteral("SyncPrima_Listino")))
                << logs(shop_).toStdString();
            EXPECT_EQ(sourceRows(shop_), source);
            EXPECT_EQ(webRows(shop_.table), web);
            ASSERT_FALSE(HasFailure());
        }
    }
}

// A yes/no value the web application writes as 1 on a row it adds keeps that form on the web
// after a run stopped once the source committed the row: the runs after settle the row as the
// unstopped run does, without sending the source's form of the same truth (-1) over it.
TEST_F(StoppedWriteBackSourceChanges, AWebYesNoValueKeepsItsFormAfterAStop) {
    for (const char* moment :
         {"writeback-source-committed", "writeback-committed", "writeback-local-settled"}) {
        SCOPED_TRACE(moment);
        Installation made;
        made.source = scratchPath(QStringLiteral("yesno-%1-source.db").arg(moment));
        QFile::remove(made.source);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(made.source, &error)) << error.toStdString();
        sourceExec(made, QStringLiteral("CREATE TABLE [Listino] (Codice text(10) NOT NULL, Nome "
                                        "text(50), Prezzo double, Attivo bit)"));
        sourceExec(made, QStringLiteral("INSERT INTO [Listino] VALUES ('K01', 'uno', 1.5, 0)"));
        const std::vector<Installation> syncs = installSyncs(
            QStringLiteral("yesno-%1").arg(moment), {QStringLiteral("Listino")}, 0, made.source);
        ASSERT_EQ(syncs.size(), 1U);
        shop_ = syncs.front();
        ASSERT_EQ(runJob(shop_).exitCode, kExitOk) << logs(shop_).toStdString();
        web(
            QStringLiteral("INSERT INTO `Listino` (SyncStatus, Codice, Nome, Prezzo, Attivo) "
                           "VALUES ('B', 'W1', 'dal web', 2.5, 1)"));
        const RunEnd stopped = runJob(
            shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QString::fromLatin1(moment)}});
        ASSERT_TRUE(stopped.killed) << "the run never reached " << moment;
        for (int again = 0; again < 2; ++again) {
            ASSERT_EQ(runJob(shop_).exitCode, kExitOk) << logs(shop_).toStdString();
            QSqlQuery q(QSqlDatabase::database(webConnection_));
            ASSERT_TRUE(
                q.exec(QStringLiteral("SELECT SyncStatus, Attivo FROM `Listino` WHERE "
                                      "Codice = 'W1'")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString() + u'|' + q.value(1).toString(), QStringLiteral("S|1"))
                << logs(shop_).toStdString();
        }
    }
}

// A run stopped right after the source committed the web's new rows and edits, before the
// store noted the commit, and the source's user deleting some of those rows: the runs after
// know the stopped run's rows by the ones the source still holds as it wrote them. The
// deletions reach the web, and every other row keeps the web's yes/no `1`, at either priority,
// on the file and over ODBC.
TEST_F(StoppedWriteBackSourceChanges, RowsDeletedAfterAStopRightAfterTheCommitStayDeleted) {
    for (const int priority : {0, 1}) {
        for (const bool odbc : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "priority " << priority
                                              << (odbc ? " over ODBC" : " on the file"));
            Installation made;
            made.source = scratchPath(QStringLiteral("deleted-%1%2-source.db")
                                          .arg(priority)
                                          .arg(odbc ? "odbc" : ""));
            QFile::remove(made.source);
            QString error;
            ASSERT_TRUE(platform::jet::createDatabase(made.source, &error)) << error.toStdString();
            sourceExec(made, QStringLiteral("CREATE TABLE [Listino] (Codice text(10) NOT NULL, "
                                            "Nome text(50), Prezzo double, Attivo bit)"));
            for (const char* k : {"K01", "K02", "K03"}) {
                sourceExec(made, QStringLiteral("INSERT INTO [Listino] VALUES ('%1', 'uno', 1.5, "
                                                "0)")
                                     .arg(QLatin1String(k)));
            }
            const std::vector<Installation> syncs = installSyncs(
                QStringLiteral("deleted-%1%2").arg(priority).arg(odbc ? "odbc" : ""),
                {QStringLiteral("Listino")}, 0, made.source);
            ASSERT_EQ(syncs.size(), 1U);
            shop_ = syncs.front();
            setPriorityAndReach(priority, odbc);
            ASSERT_EQ(runJob(shop_).exitCode, kExitOk) << logs(shop_).toStdString();
            web(QStringLiteral("UPDATE `Listino` SET SyncStatus = 'V', Attivo = 1 WHERE Codice IN "
                               "('K01', 'K02')"));
            for (int i = 1; i <= 6; ++i) {
                web(QStringLiteral("INSERT INTO `Listino` (SyncStatus, Codice, Nome, Prezzo, "
                                   "Attivo) VALUES ('B', 'W%1', 'dal web', 2.5, 1)")
                        .arg(i));
            }
            const RunEnd stopped =
                runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                QStringLiteral("writeback-source-committed")}});
            ASSERT_TRUE(stopped.killed) << "the run never reached the source's commit";
            ASSERT_EQ(sourceRows(shop_).size(), 9) << "the source never took the web's rows";
            sourceExec(shop_, QStringLiteral("DELETE FROM [Listino] WHERE Codice IN ('W1', "
                                             "'W3', 'W5', 'K02')"));
            const Rows expected = sourceRows(shop_);
            for (int again = 0; again < 2; ++again) {
                QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
                ASSERT_EQ(runJob(shop_).exitCode, kExitOk) << logs(shop_).toStdString();
                expectConverged(shop_, expected);
                QSqlQuery q(QSqlDatabase::database(webConnection_));
                ASSERT_TRUE(q.exec(QStringLiteral("SELECT Codice, Attivo FROM `Listino`")));
                Rows yesNo;
                while (q.next()) {
                    yesNo.insert(q.value(0).toString(), q.value(1).toString());
                }
                const Rows web{{QStringLiteral("K01"), QStringLiteral("1")},
                               {QStringLiteral("K03"), QStringLiteral("0")},
                               {QStringLiteral("W2"), QStringLiteral("1")},
                               {QStringLiteral("W4"), QStringLiteral("1")},
                               {QStringLiteral("W6"), QStringLiteral("1")}};
                EXPECT_EQ(yesNo, web) << logs(shop_).toStdString();
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

// The same stop with the source's user deleting every row the stopped run wrote: nothing the
// source holds tells the commit, so the web's rows, still marked, are written again, and the
// log names each of them.
TEST_F(StoppedWriteBackSourceChanges, RowsAllDeletedAfterAStopRightAfterTheCommitAreNamed) {
    ASSERT_NO_FATAL_FAILURE(installAt(0, false));
    web(QStringLiteral("INSERT INTO `Listino` (SyncStatus, Codice, Nome, Prezzo) VALUES ('B', "
                       "'W1', 'dal web 1', 1.5), ('B', 'W2', 'dal web 2', 2.5)"));
    const RunEnd stopped = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                           QStringLiteral("writeback-source-committed")}});
    ASSERT_TRUE(stopped.killed);
    sourceExec(shop_, QStringLiteral("DELETE FROM [Listino] WHERE Codice IN ('W1', 'W2')"));
    QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
    ASSERT_EQ(runJob(shop_).exitCode, kExitOk) << logs(shop_).toStdString();
    const QString said = logs(shop_);
    const qsizetype named = said.indexOf(QStringLiteral(
        "Record del WEB che un'esecuzione interrotta può aver già scritto nella fonte"));
    ASSERT_GE(named, 0) << said.toStdString();
    EXPECT_TRUE(said.indexOf(QStringLiteral("Codice = W1;"), named) > named &&
                said.indexOf(QStringLiteral("Codice = W2;"), named) > named)
        << said.toStdString();
    EXPECT_EQ(sourceRows(shop_).value(QStringLiteral("W2")), QStringLiteral("dal web 2|2.5"));
}

}  // namespace
