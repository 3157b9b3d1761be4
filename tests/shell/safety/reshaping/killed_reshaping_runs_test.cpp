#include "tests/shell/safety/installation.h"

namespace {

// A source whose trigger keeps every price to two places, as a numeric(10,2) column would:
// a price the web writes back reaches the source as another value, which the next run must
// give the web. Meanwhile the source edits the name of rows the web edits the price of.
class KilledReshapingRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_reshaping")));
    }

    // A new installation at `priority` (0: the source's changes win, 1: the web's), its
    // trigger made and its first run done.
    void installAt(int priority) {
        ASSERT_NO_FATAL_FAILURE(shop_ = install(QStringLiteral("reshaping%1").arg(priority),
                                                QStringLiteral("Listino"), 3));
        priority_ = priority;
        expected_.clear();
        for (int i = 1; i <= 3; ++i) {
            expected_.insert(key(i), QStringLiteral("Caffè %1|%1.5").arg(i));
        }
        for (const char* when : {"UPDATE OF Prezzo", "INSERT"}) {
            sourceExec(shop_, QStringLiteral("CREATE TRIGGER [Listino %1] AFTER %1 ON [Listino] "
                                             "BEGIN UPDATE [Listino] SET Prezzo = "
                                             "round(new.Prezzo, 2) WHERE Codice = new.Codice; END")
                                  .arg(QLatin1String(when)));
        }
        localeExec(shop_, QStringLiteral("UPDATE PRG_Specifiche SET [Priorità] = %1 WHERE "
                                         "ID_Oggetto = 'Listino'")
                              .arg(priority));
        const RunEnd first = runJob(shop_);
        ASSERT_EQ(first.exitCode, kExitOk) << logs(shop_).toStdString();
        expectConverged(shop_, expected_);
    }

    // The web changes the price of K01 and K02 and adds a row, each price beyond two places;
    // the source changes the name of K02. K02 goes by the priority, whole.
    void changeBothSides() {
        const int r = ++round_;
        const QString price = QStringLiteral("%1.12345").arg(r);
        const QString rounded = QStringLiteral("%1.12").arg(r);
        web(QStringLiteral("UPDATE `Listino` SET SyncStatus = 'V', Prezzo = %1 WHERE Codice IN "
                           "('K01', 'K02')")
                .arg(price));
        web(QStringLiteral("INSERT INTO `Listino` (SyncStatus, Codice, Nome, Prezzo) VALUES ('B', "
                           "'W%1', 'dal web %1', %1.999)")
                .arg(r));
        sourceExec(shop_, QStringLiteral("UPDATE [Listino] SET Nome = 'fonte %1' WHERE Codice = "
                                         "'K02'")
                              .arg(r));
        expected_[key(1)] = expected_[key(1)].section(u'|', 0, 0) + u'|' + rounded;
        expected_[key(2)] = priority_ == 1 ? expected_[key(2)].section(u'|', 0, 0) + u'|' + rounded
                                           : QStringLiteral("fonte %1|").arg(r) +
                                                 expected_[key(2)].section(u'|', 1);
        expected_.insert(QStringLiteral("W%1").arg(r),
                         QStringLiteral("dal web %1|%2").arg(r).arg(r + 1));
    }

    // The source reached through SQLite's ODBC driver: the web's rows are written one
    // statement per row.
    void reachThroughOdbc() {
        localeExec(shop_, QStringLiteral("UPDATE PRG_Fonti SET Stringa = "
                                         "'Driver={SQLite3};Database=%1'")
                              .arg(shop_.source));
    }

    // The web changes the price of K01 and K02, deletes K03 and adds a row; the source
    // makes nothing of it yet.
    void changeTheWeb() {
        const int r = ++round_;
        web(QStringLiteral("UPDATE `Listino` SET SyncStatus = 'V', Prezzo = %1.12345 WHERE "
                           "Codice IN ('K01', 'K02')")
                .arg(r));
        web(QStringLiteral("UPDATE `Listino` SET SyncStatus = 'E' WHERE Codice = 'K03'"));
        web(QStringLiteral("INSERT INTO `Listino` (SyncStatus, Codice, Nome, Prezzo) VALUES ('B', "
                           "'W%1', 'dal web %1', %1.999)")
                .arg(r));
    }

    // The source, after a run stopped inside its write-back: it renames K01 the web
    // repriced, deletes K02 the web repriced, and renames K03 the web deleted (which is
    // gone already where the stopped run committed). What the sync must end with: at the
    // source's priority the source's rows as they are now, with the web's new row; at the
    // web's, the web's rows, their prices as the source rounds them. Where the stopped run
    // had `delivered` the web's rows (the source had committed them), the source's changes
    // came after the web's and keep, at either priority.
    Rows changeTheSourceAfterTheKill(bool delivered) {
        const int r = round_;
        sourceExec(shop_, QStringLiteral("UPDATE [Listino] SET Nome = 'fonte %1' WHERE Codice IN "
                                         "('K01', 'K03')")
                              .arg(r));
        sourceExec(shop_, QStringLiteral("DELETE FROM [Listino] WHERE Codice = 'K02'"));
        const QString rounded = QStringLiteral("%1.12").arg(r);
        Rows expected = sourceRows(shop_);
        if (priority_ == 1 && !delivered) {
            expected.insert(key(1), QStringLiteral("Caffè 1|") + rounded);
            expected.insert(key(2), QStringLiteral("Caffè 2|") + rounded);
            expected.remove(key(3));
        }
        expected.insert(QStringLiteral("W%1").arg(r),
                        QStringLiteral("dal web %1|%2").arg(r).arg(r + 1));
        return expected;
    }

    // Rows the source and the web table hold, duplicates and all: a key held twice counts
    // twice here and once in the rows compared.
    QString rowCounts() {
        const QString source =
            readSource(shop_, QStringLiteral("SELECT 'n', COUNT(*) FROM [Listino]")).value("n");
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM `Listino`")) && q.next());
        return source + u'|' + q.value(0).toString();
    }

    Installation shop_;
    Rows expected_;
    int priority_ = 0;
    int round_ = 0;
};

// Killed at each step of its write-back, the run leaves to the runs after it the rows as the
// unstopped run would: the source's rounded prices on the web (the new row's too, once) and
// the priority's side of the row both sides changed. The run after them sends nothing.
TEST_F(KilledReshapingRuns, WhatTheSourceMakesOfAWebRowReachesTheWebWhereverTheRunWasKilled) {
    const char* moments[] = {"writeback-staged",      "writeback-checked",
                             "writeback-changed",     "writeback-applied",
                             "writeback-committed",   "writeback-local-settled",
                             "writeback-web-settling"};
    for (const int priority : {0, 1}) {
        for (const char* moment : moments) {
            SCOPED_TRACE(::testing::Message() << "priority " << priority << ", " << moment);
            ASSERT_NO_FATAL_FAILURE(installAt(priority));
            changeBothSides();
            const RunEnd stopped = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                                   QString::fromLatin1(moment)}});
            EXPECT_TRUE(stopped.killed) << "the run never reached " << moment;
            // The run that finishes the write-back, then the one that gives the web what the
            // source made of the web's rows, as after an unstopped run.
            const RunEnd finishing = runJob(shop_);
            ASSERT_EQ(finishing.exitCode, kExitOk) << logs(shop_).toStdString();
            ASSERT_NO_FATAL_FAILURE(expectCleanRun(shop_, expected_));
            const QString count = QString::number(expected_.size());
            ASSERT_EQ(rowCounts(), count + u'|' + count);
            QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
            ASSERT_NO_FATAL_FAILURE(expectCleanRun(shop_, expected_));
            ASSERT_TRUE(logs(shop_).contains(QStringLiteral("Record inviati al WEB: 0;")))
                << logs(shop_).toStdString();
        }
    }
}

// Killed at each step of its write-back, and the source then changing rows the web changed
// or deleted before the runs after it: the rows end as the priority says, on all three sides
// and settled, whatever the stopped run had written. The side that loses names what it
// changed, and nothing else: at the source's priority no value the web did not change is
// named as the web's. No row is left waiting on the web for good, and the run after them
// sends nothing. Over the SQLite file, and over SQLite's ODBC driver, whose write-back
// writes row by row. Once the source has committed the web's rows they are delivered: a web row
// still marked but holding what it held then is no change of the web's, and the source's
// later change goes as the unstopped run would have let it, named as discarded nowhere.
TEST_F(KilledReshapingRuns, ASourceChangeAfterAStoppedWriteBackEndsAsThePrioritySays) {
    struct Case {
        bool odbc;
        const char* moment;
        bool delivered;
    };
    const Case cases[] = {
        {false, "writeback-staged", false},      {false, "writeback-checked", false},
        {false, "writeback-changed", false},     {false, "writeback-applied", false},
        {false, "writeback-committed", true},    {false, "writeback-local-settled", true},
        {false, "writeback-web-settling", true}, {true, "writeback-committed", true},
        {true, "writeback-local-settled", true}, {true, "writeback-web-settling", true}};
    for (const int priority : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "priority " << priority << ", " << c.moment
                                              << (c.odbc ? " over ODBC" : " on the file"));
            ASSERT_NO_FATAL_FAILURE(installAt(priority));
            if (c.odbc) {
                reachThroughOdbc();
            }
            changeTheWeb();
            const RunEnd stopped = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                                   QString::fromLatin1(c.moment)}});
            ASSERT_TRUE(stopped.killed) << "the run never reached " << c.moment;
            expected_ = changeTheSourceAfterTheKill(c.delivered);
            QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
            // The first run after the kill settles it all: no web mark stays behind a run
            // that received it.
            const RunEnd finishing = runJob(shop_);
            ASSERT_EQ(finishing.exitCode, kExitOk) << logs(shop_).toStdString();
            ASSERT_NO_FATAL_FAILURE(expectConverged(shop_, expected_));
            ASSERT_FALSE(HasFailure()) << logs(shop_).toStdString();
            ASSERT_NO_FATAL_FAILURE(expectCleanRun(shop_, expected_));
            const QString said = logs(shop_);
            const bool sourceEditNamed =
                said.contains(QStringLiteral("Codice = K01; Nome = fonte %1").arg(round_));
            EXPECT_EQ(sourceEditNamed, priority == 1 && !c.delivered) << said.toStdString();
            if (c.delivered) {
                EXPECT_FALSE(said.contains(QStringLiteral("scartate dalla regola")))
                    << said.toStdString();
            }
            EXPECT_FALSE(said.contains(QStringLiteral("Codice = K01; Nome = Caffè 1")))
                << said.toStdString();
            QDir(shop_.home + QStringLiteral("/CurrentLogs")).removeRecursively();
            ASSERT_NO_FATAL_FAILURE(expectCleanRun(shop_, expected_));
            EXPECT_TRUE(logs(shop_).contains(QStringLiteral("Record inviati al WEB: 0;")))
                << logs(shop_).toStdString();
            EXPECT_FALSE(logs(shop_).contains(QStringLiteral("non scritti nella fonte")))
                << logs(shop_).toStdString();
        }
    }
}

}  // namespace
