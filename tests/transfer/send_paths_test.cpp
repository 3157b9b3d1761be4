#include <gtest/gtest.h>

#include <QFileInfo>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/transfer_run.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// The same two-way profile twice, between two pairs of SQLite files: once through the Jet
// provider, whose sides are sent set-based, once through the SQLite ODBC driver, whose
// sides are sent row by row. The destination table has no key of its own, so that a row
// sent twice shows, and refuses negative prices.
struct Path {
    const char* name;
    int profile;
    int firstConnection;
};
const Path kPaths[] = {{"Insieme", 1, 1}, {"RigaPerRiga", 2, 3}};

// The moments of either send at which a test kills a run, and the one after the run settled
// on what they delivered.
const char* const kSendMoments[] = {"send-destination-staged",
                                    "send-destination-applied",
                                    "send-destination-committed",
                                    "send-source-staged",
                                    "send-source-applied",
                                    "send-source-committed",
                                    "run-settled"};

class SendPaths : public testing::Test {
  protected:
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        home_ = std::make_unique<ProfileHome>(QStringLiteral("send_paths_") + name());
        for (const Path& path : kPaths) {
            Pair& pair = pairs_[path.profile - 1];
            const QString base = name() + QLatin1Char('_') + QLatin1String(path.name);
            const QString source = NewJetFile(base + QStringLiteral("_s.db"));
            const QString destination = NewJetFile(base + QStringLiteral("_d.db"));
            ASSERT_TRUE(pair.source.Open(source));
            ASSERT_TRUE(pair.destination.Open(destination));
            CreateArticoli(pair.source);
            exec(pair.destination,
                 "CREATE TABLE prodotti (cod integer NOT NULL, var varchar(10) NOT NULL, "
                 "descrizione varchar(50), costo double CHECK (costo IS NULL OR costo >= 0), "
                 "data datetime)");
            const bool odbc = path.profile == 2;
            const auto reach = [&](const QString& jet) {
                const QString file = jet.mid(jet.indexOf(QStringLiteral("Data Source=")) + 12);
                return odbc ? QStringLiteral(
                                  "Provider=MSDASQL;Extended Properties=\"Driver={"
                                  "SQLite3};Database=") +
                                  file + QLatin1Char('"')
                            : jet;
            };
            const QString quote = odbc ? QStringLiteral("\"") : QString();
            home_->addConnection(path.firstConnection, reach(source),
                                 odbc ? quote : QStringLiteral("["),
                                 odbc ? quote : QStringLiteral("]"));
            home_->addConnection(path.firstConnection + 1, reach(destination),
                                 odbc ? quote : QStringLiteral("["),
                                 odbc ? quote : QStringLiteral("]"));
            home_->addArticoliFields(path.profile);
            home_->sync(
                QStringLiteral("INSERT INTO App_GeneralData (gen_Id, gen_ProfileName, "
                               "gen_IdConnSource, gen_IdConnDestination, gen_Type, gen_Priority, "
                               "gen_OneMany, gen_Select) VALUES (%1, '%2', %3, %4, 1, 0, 0, ' ')")
                    .arg(path.profile)
                    .arg(QLatin1String(path.name))
                    .arg(path.firstConnection)
                    .arg(path.firstConnection + 1));
        }
    }
    void TearDown() override {
        for (Pair& pair : pairs_) {
            pair.source.Close();
            pair.destination.Close();
        }
        home_.reset();
    }

    static QString name() {
        return QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    static void exec(platform::ado::Connection& c, const char* sql) {
        ExecOn(c, QString::fromUtf8(sql));
    }

    // The same statement on the same side of both pairs.
    void both(bool onSource, const QString& sql) {
        for (Pair& pair : pairs_) {
            ExecOn(onSource ? pair.source : pair.destination, sql);
        }
    }

    // Each side's rows, every value with its storage type (quote() spells a text in quotes).
    QStringList sourceRows(int profile) {
        return Lines(pairs_[profile - 1].source,
                     QStringLiteral("SELECT quote(codice), quote(variante), quote(nome), "
                                    "quote(prezzo), quote(nato) FROM articoli ORDER BY 1, 2"));
    }
    QStringList destinationRows(int profile) {
        return Lines(pairs_[profile - 1].destination,
                     QStringLiteral("SELECT quote(cod), quote(var), quote(descrizione), "
                                    "quote(costo), quote(data) FROM prodotti ORDER BY 1, 2"));
    }

    // The profile's run killed at `moment` (one of kSendMoments), then run again to its end.
    void killAtThenRunAgain(const Path& path, const char* moment) {
        const int killed = home_->runUnattended(
            QLatin1String(path.name),
            {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QString::fromLatin1(moment)}});
        // Rows sent one by one are not staged anywhere on their way to the destination.
        const bool staged = path.profile == 1 || QLatin1String(moment) != "send-destination-staged";
        EXPECT_EQ(killed, staged ? -1 : 0) << "the run never reached the moment";
        ASSERT_EQ(home_->runUnattended(QLatin1String(path.name)), 0) << home_->logs().toStdString();
    }

    struct Pair {
        platform::ado::Connection source;
        platform::ado::Connection destination;
    };
    std::unique_ptr<ProfileHome> home_;
    Pair pairs_[2];
};

TEST_F(SendPaths, BothPathsLeaveTheSameTablesAfterTheSameChanges) {
    struct Change {
        bool onSource;
        const char* sql;
    };
    const Change rounds[][9] = {
        {{true,
          "INSERT INTO articoli VALUES (1, 'A', 'uno', 1.5, '2026-01-02 03:04:05'), (2, 'A', "
          "'due', NULL, NULL), (3, 'B', 'tre', 3, NULL), (4, 'A', 'l''ape \"regina\"', 4, NULL)"},
         {false, "INSERT INTO prodotti VALUES (9, 'Z', 'solo qui', 9, NULL)"}},
        {{true, "UPDATE articoli SET nome = 'Caffè' WHERE codice = 1"},
         {true, "DELETE FROM articoli WHERE codice = 3"},
         {true, "INSERT INTO articoli VALUES (5, 'A', 'cinque', 5.25, '2025-12-31 23:59:59')"},
         {true, "INSERT INTO articoli VALUES (7, 'A', 'sette sorgente', 7, NULL)"},
         {false, "UPDATE prodotti SET descrizione = 'destinazione' WHERE cod = 1"},
         {false, "UPDATE prodotti SET costo = 2.5 WHERE cod = 2"},
         {false, "DELETE FROM prodotti WHERE cod = 4"},
         {false, "INSERT INTO prodotti VALUES (6, 'Z', 'sei', NULL, NULL)"},
         {false, "INSERT INTO prodotti VALUES (7, 'A', 'sette destinazione', 70, NULL)"}},
    };
    for (const auto& round : rounds) {
        for (const Change& change : round) {
            if (change.sql != nullptr) {
                both(change.onSource, QString::fromUtf8(change.sql));
            }
        }
        for (const Path& path : kPaths) {
            ASSERT_TRUE(SyncStepA_new(path.profile))
                << path.name << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(destinationRows(1), destinationRows(2));
        EXPECT_EQ(sourceRows(1), sourceRows(2));
    }
    // The source won the row changed and the row added on both sides.
    const QStringList expected{
        "1|'A'|'Caffè'|1.5|'2026-01-02 03:04:05'",   "2|'A'|'due'|2.5|NULL",
        "5|'A'|'cinque'|5.25|'2025-12-31 23:59:59'", "6|'Z'|'sei'|NULL|NULL",
        "7|'A'|'sette sorgente'|7.0|NULL",           "9|'Z'|'solo qui'|9.0|NULL"};
    EXPECT_EQ(destinationRows(1), expected);
    EXPECT_EQ(sourceRows(1), expected);
    // The set-based path leaves no staged rows behind in either side's database.
    for (platform::ado::Connection* side : {&pairs_[0].source, &pairs_[0].destination}) {
        EXPECT_EQ(Lines(*side, QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE "
                                              "'TMP\\_%' ESCAPE '\\'")),
                  QStringList());
    }
}

TEST_F(SendPaths, ARowTheDestinationRefusesCostsOnlyThatRowAndWaitsForTheNextRun) {
    both(true, QStringLiteral("INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL), (8, 'A', "
                              "'negativo', -1, NULL), (9, 'A', 'nove', 9, NULL)"));
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(SyncStepA_new(path.profile));
        EXPECT_EQ(destinationRows(path.profile),
                  (QStringList{"1|'A'|'uno'|1.0|NULL", "9|'A'|'nove'|9.0|NULL"}));
        const QString log = RecentLogTexts().join(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("The following insert failed:")) &&
                    log.contains(QStringLiteral("cod = 8, var = A")))
            << log.toStdString();
    }
    both(true, QStringLiteral("UPDATE articoli SET prezzo = 8 WHERE codice = 8"));
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(SyncStepA_new(path.profile));
        EXPECT_EQ(destinationRows(path.profile),
                  (QStringList{"1|'A'|'uno'|1.0|NULL", "8|'A'|'negativo'|8.0|NULL",
                               "9|'A'|'nove'|9.0|NULL"}));
    }
}

// New rows travel many to a statement: the refused rows of a large send (the first, the
// last, the two on either side of a boundary between statements) cost only themselves, each
// named in the log and sent by the next run; every other row arrives exactly once.
TEST_F(SendPaths, RowsRefusedAmongManyNewRowsCostOnlyThemselves) {
    const QList<int> refused{1, 398, 399, 1200};
    QStringList negative;
    for (int key : refused) {
        negative << QString::number(key);
    }
    both(true, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 1200) INSERT INTO articoli SELECT i, 'A', 'nome ' || i, "
                              "CASE WHEN i IN (%1) THEN -i ELSE i END, NULL FROM n")
                   .arg(negative.join(QStringLiteral(", "))));
    const auto summary = [&](int profile) {
        return Lines(pairs_[profile - 1].destination,
                     QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT cod), SUM(cod), "
                                    "SUM(costo = cod AND descrizione = 'nome ' || cod) FROM "
                                    "prodotti"));
    };
    int sum = 0;
    for (int key : refused) {
        sum += key;
    }
    const int all = 1200 * 1201 / 2;
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(SyncStepA_new(path.profile));
        const int sent = 1200 - static_cast<int>(refused.size());
        EXPECT_EQ(summary(path.profile),
                  QStringList{QStringLiteral("%1|%1|%2|%1").arg(sent).arg(all - sum)});
        const QString log = RecentLogTexts().join(QLatin1Char('\n'));
        for (int key : refused) {
            EXPECT_TRUE(log.contains(QStringLiteral("cod = %1, var = A").arg(key)))
                << key << "\n"
                << log.toStdString();
        }
    }
    both(true, QStringLiteral("UPDATE articoli SET prezzo = -prezzo WHERE prezzo < 0"));
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(SyncStepA_new(path.profile));
        EXPECT_EQ(summary(path.profile), QStringList{QStringLiteral("1200|1200|%1|1200").arg(all)});
    }
}

TEST_F(SendPaths, ADeletionTheDestinationRefusesIsTriedAgainByTheNextRun) {
    both(true, QStringLiteral("INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL), (5, 'A', "
                              "'cinque', 5, NULL)"));
    for (const Path& path : kPaths) {
        ASSERT_TRUE(SyncStepA_new(path.profile));
    }
    both(false, QStringLiteral("CREATE TRIGGER tieni BEFORE DELETE ON prodotti WHEN old.cod = 5 "
                               "BEGIN SELECT RAISE(ABORT, 'tenuta'); END"));
    both(true, QStringLiteral("DELETE FROM articoli"));
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(SyncStepA_new(path.profile));
        EXPECT_EQ(destinationRows(path.profile), QStringList{"5|'A'|'cinque'|5.0|NULL"});
        const QString log = RecentLogTexts().join(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("The following command failed:")) &&
                    log.contains(QStringLiteral("cod = 5, var = A")))
            << log.toStdString();
    }
    both(false, QStringLiteral("DROP TRIGGER tieni"));
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(SyncStepA_new(path.profile));
        EXPECT_EQ(destinationRows(path.profile), QStringList());
        EXPECT_EQ(sourceRows(path.profile), QStringList());
    }
}

// A first run between two tables that already hold some rows alike writes none of them: only
// the row whose values differ (the source wins it) and the rows one side lacks.
TEST_F(SendPaths, AFirstRunWritesNoRowBothSidesAlreadyHoldAlike) {
    both(true, QStringLiteral("INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL), (2, 'A', "
                              "'due', NULL, '2026-01-02 03:04:05'), (3, 'A', 'tre', 3, NULL), (4, "
                              "'A', 'solo sorgente', 4, NULL)"));
    both(false, QStringLiteral("INSERT INTO prodotti VALUES (1, 'A', 'uno', 1, NULL), (2, 'A', "
                               "'due', NULL, '2026-01-02 03:04:05'), (3, 'A', 'tre diverso', 3, "
                               "NULL), (5, 'A', 'solo destinazione', 5, NULL)"));
    for (const auto& [onSource, table] : {std::pair{true, "articoli"}, {false, "prodotti"}}) {
        both(onSource, QStringLiteral("CREATE TABLE scritture (n int)"));
        both(onSource, QStringLiteral("INSERT INTO scritture VALUES (0)"));
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            both(onSource, QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON %2 BEGIN UPDATE "
                                          "scritture SET n = n + 1; END")
                               .arg(QLatin1String(event), QLatin1String(table)));
        }
    }
    const QStringList expected{"1|'A'|'uno'|1.0|NULL", "2|'A'|'due'|NULL|'2026-01-02 03:04:05'",
                               "3|'A'|'tre'|3.0|NULL", "4|'A'|'solo sorgente'|4.0|NULL",
                               "5|'A'|'solo destinazione'|5.0|NULL"};
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(SyncStepA_new(path.profile))
            << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(destinationRows(path.profile), expected);
        EXPECT_EQ(sourceRows(path.profile), expected);
        Pair& pair = pairs_[path.profile - 1];
        const QString written = QStringLiteral("SELECT n FROM scritture");
        EXPECT_EQ(Lines(pair.destination, written), QStringList{"2"});
        EXPECT_EQ(Lines(pair.source, written), QStringList{"1"});
    }
}

// A default value stored by the script editor fills, on each side, a column the profile does
// not map, in the rows inserted there; a column it maps keeps the value sent.
TEST_F(SendPaths, StoredDefaultValuesFillTheUnmappedColumnsOfInsertedRowsBothWays) {
    both(true, QStringLiteral("ALTER TABLE articoli ADD COLUMN origine varchar(20)"));
    both(false, QStringLiteral("ALTER TABLE prodotti ADD COLUMN canale varchar(20)"));
    for (const Path& path : kPaths) {
        const auto store = [&](int connection, const char* table, const char* field,
                               const char* value, const char* toDest) {
            home_->sync(QStringLiteral("INSERT INTO App_DefaultValues (def_Id, def_IdConn, "
                                       "def_FldName, def_TableName, def_Value, def_ToDest) "
                                       "VALUES (%1, %2, '%3', '%4', '%5', '%6')")
                            .arg(path.profile)
                            .arg(connection)
                            .arg(QLatin1String(field), QLatin1String(table), QLatin1String(value),
                                 QLatin1String(toDest)));
        };
        store(path.firstConnection + 1, "prodotti", "canale", "''web''", "S");
        store(path.firstConnection + 1, "prodotti", "descrizione", "''ignorata''", "S");
        store(path.firstConnection, "articoli", "origine", "''negozio''", "N");
    }
    both(true, QStringLiteral("INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL, NULL)"));
    both(false, QStringLiteral("INSERT INTO prodotti VALUES (2, 'B', 'due', 2, NULL, NULL)"));
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_TRUE(SyncStepA_new(path.profile))
            << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
        Pair& pair = pairs_[path.profile - 1];
        EXPECT_EQ(Lines(pair.destination,
                        QStringLiteral("SELECT cod, descrizione, quote(canale) FROM prodotti "
                                       "ORDER BY 1")),
                  (QStringList{"1|uno|'web'", "2|due|NULL"}));
        EXPECT_EQ(Lines(pair.source, QStringLiteral("SELECT codice, nome, quote(origine) FROM "
                                                    "articoli ORDER BY 1")),
                  (QStringList{"1|uno|NULL", "2|due|'negozio'"}));
    }
}

// Runs killed at each step of either send, each followed by a clean run: every change of
// both sides arrives once, and a row one side deleted while the other changed it ends as the
// priority (the source's) says, as it does without a kill: changed at the source, it stays
// changed; deleted at the source, it is gone.
TEST_F(SendPaths, ARunKilledMidSendLosesOrRepeatsNothing) {
    QMap<QString, QString> expected;  // key -> rest of the row, both sides
    both(true, QStringLiteral("INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL), (2, 'A', "
                              "'due', 2, NULL)"));
    expected.insert(QStringLiteral("1|'A'"), QStringLiteral("'uno'|1.0|NULL"));
    expected.insert(QStringLiteral("2|'A'"), QStringLiteral("'due'|2.0|NULL"));
    // Rows 3r and 4r: in round r the source changes 3r and the destination deletes it, the
    // destination changes 4r and the source deletes it.
    for (int r = 1; r <= static_cast<int>(std::size(kSendMoments)); ++r) {
        both(true, QStringLiteral("INSERT INTO articoli VALUES (3%1, 'X', 'x', 3, NULL), (4%1, "
                                  "'Y', 'y', 4, NULL)")
                       .arg(r));
        expected.insert(QStringLiteral("3%1|'X'").arg(r), QStringLiteral("'x'|3.0|NULL"));
        expected.insert(QStringLiteral("4%1|'Y'").arg(r), QStringLiteral("'y'|4.0|NULL"));
    }
    CloseLocalConnections();
    for (const Path& path : kPaths) {
        ASSERT_EQ(home_->runUnattended(QLatin1String(path.name)), 0) << home_->logs().toStdString();
    }
    int round = 0;
    for (const char* moment : kSendMoments) {
        ++round;
        const QString r = QString::number(round);
        both(true,
             QStringLiteral("UPDATE articoli SET nome = 'sorgente %1' WHERE codice = 1").arg(r));
        expected[QStringLiteral("1|'A'")] = QStringLiteral("'sorgente %1'|1.0|NULL").arg(r);
        both(false,
             QStringLiteral("UPDATE prodotti SET descrizione = 'destinazione %1' WHERE cod = 2")
                 .arg(r));
        expected[QStringLiteral("2|'A'")] = QStringLiteral("'destinazione %1'|2.0|NULL").arg(r);
        both(true,
             QStringLiteral("INSERT INTO articoli VALUES (1%1, 'S', 's%1', %1, NULL)").arg(r));
        expected.insert(QStringLiteral("1%1|'S'").arg(r), QStringLiteral("'s%1'|%1.0|NULL").arg(r));
        both(false,
             QStringLiteral("INSERT INTO prodotti VALUES (2%1, 'D', 'd%1', %1, NULL)").arg(r));
        expected.insert(QStringLiteral("2%1|'D'").arg(r), QStringLiteral("'d%1'|%1.0|NULL").arg(r));
        both(true,
             QStringLiteral("UPDATE articoli SET nome = 'cambiato' WHERE codice = 3%1").arg(r));
        both(false, QStringLiteral("DELETE FROM prodotti WHERE cod = 3%1").arg(r));
        both(false,
             QStringLiteral("UPDATE prodotti SET descrizione = 'cambiato' WHERE cod = 4%1").arg(r));
        both(true, QStringLiteral("DELETE FROM articoli WHERE codice = 4%1").arg(r));
        expected[QStringLiteral("3%1|'X'").arg(r)] = QStringLiteral("'cambiato'|3.0|NULL");
        expected.remove(QStringLiteral("4%1|'Y'").arg(r));
        if (round > 1) {
            const QString p = QString::number(round - 1);
            both(true, QStringLiteral("DELETE FROM articoli WHERE codice = 1%1").arg(p));
            expected.remove(QStringLiteral("1%1|'S'").arg(p));
            both(false, QStringLiteral("DELETE FROM prodotti WHERE cod = 2%1").arg(p));
            expected.remove(QStringLiteral("2%1|'D'").arg(p));
        }
        QStringList rows;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            rows << it.key() + QLatin1Char('|') + it.value();
        }
        std::sort(rows.begin(), rows.end());
        for (const Path& path : kPaths) {
            SCOPED_TRACE(::testing::Message() << path.name << " killed at " << moment);
            ASSERT_NO_FATAL_FAILURE(killAtThenRunAgain(path, moment));
            QStringList destination = destinationRows(path.profile);
            QStringList source = sourceRows(path.profile);
            std::sort(destination.begin(), destination.end());
            std::sort(source.begin(), source.end());
            EXPECT_EQ(destination, rows);
            EXPECT_EQ(source, rows);
        }
    }
}

// What a send reads back from the side it wrote, every row in a first run, goes once the run
// settled on it and takes its pages along: the work database is left with none free for the
// next run to rewrite it whole to give back, and the file that held it with a few.
TEST_F(SendPaths, WhatASendReadBackLeavesNoFreePagesBehind) {
    both(true, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 3000) INSERT INTO articoli SELECT i, 'A', "
                              "printf('articolo numero %05d', i), i, NULL FROM n"));
    CloseLocalConnections();
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        ASSERT_EQ(home_->runUnattended(QLatin1String(path.name)), 0) << home_->logs().toStdString();
        ASSERT_EQ(destinationRows(path.profile).size(), 3000);
        clsGeneralData profile;
        profile.lngId = path.profile;
        platform::ado::Connection work;
        ASSERT_TRUE(work.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                              profile.WorkDatabasePath()));
        const auto pragma = [&](const char* name) {
            return Lines(work, QStringLiteral("PRAGMA main.") + QLatin1String(name))
                .value(0)
                .toLongLong();
        };
        EXPECT_LT(pragma("freelist_count") * 10, pragma("page_count"));
        work.Close();
        EXPECT_LT(QFileInfo(profile.WorkFolder() + QStringLiteral("/Delivered.mdb")).size(),
                  64 * 1024);
    }
}

// A destination column that the profile's script fills (from the key) keeps the values the
// destination gives it: those of the rows the destination adds, and one it sets in a row the
// source changes. A run killed at each step of either send, then run again, writes only what
// an unkilled run writes: the source's change, and the destination's new rows to the source.
TEST_F(SendPaths, ARunKilledMidSendWritesOnlyTheChangedColumnsWhenRunAgain) {
    both(false, QStringLiteral("ALTER TABLE prodotti ADD COLUMN etichetta varchar(20)"));
    for (const Path& path : kPaths) {
        home_->addScriptedField(path.profile, 9, QStringLiteral("articoli"),
                                QStringLiteral("prodotti"), QStringLiteral("etichetta"),
                                QStringLiteral("Function etichetta()\r\n"
                                               "    DTSDestination(\"etichetta\") = \"s-\" & "
                                               "DTSSource(\"codice\")\r\n"
                                               "End Function"));
    }
    both(true, QStringLiteral("INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL), (2, 'A', "
                              "'due', 2, NULL)"));
    CloseLocalConnections();
    for (const Path& path : kPaths) {
        ASSERT_EQ(home_->runUnattended(QLatin1String(path.name)), 0) << home_->logs().toStdString();
    }
    both(false, QStringLiteral("UPDATE prodotti SET etichetta = 'propria' WHERE cod = 1"));
    for (const Path& path : kPaths) {
        ASSERT_EQ(home_->runUnattended(QLatin1String(path.name)), 0) << home_->logs().toStdString();
    }
    QStringList expected{"1|A|uno|propria", "2|A|due|s-2"};
    int round = 0;
    for (const char* moment : kSendMoments) {
        const QString r = QString::number(++round);
        both(true,
             QStringLiteral("UPDATE articoli SET nome = 'sorgente %1' WHERE codice = 1").arg(r));
        expected[0] = QStringLiteral("1|A|sorgente %1|propria").arg(r);
        both(false,
             QStringLiteral("INSERT INTO prodotti VALUES (2%1, 'D', 'd%1', %1, NULL, 'd')").arg(r));
        expected << QStringLiteral("2%1|D|d%1|d").arg(r);
        expected.sort();
        for (const Path& path : kPaths) {
            SCOPED_TRACE(::testing::Message() << path.name << " killed at " << moment);
            ASSERT_NO_FATAL_FAILURE(killAtThenRunAgain(path, moment));
            Pair& pair = pairs_[path.profile - 1];
            const auto destination = [&] {
                QStringList rows = Lines(pair.destination,
                                         QStringLiteral("SELECT cod, var, descrizione, etichetta "
                                                        "FROM prodotti"));
                rows.sort();
                return rows;
            };
            EXPECT_EQ(destination(), expected);
            EXPECT_EQ(Lines(pair.source, QStringLiteral("SELECT count(*), sum(nome = 'sorgente ' "
                                                        "|| %1) FROM articoli")
                                             .arg(r))
                          .join(QString()),
                      QStringLiteral("%1|1").arg(expected.size()));
            // A further run finds nothing to write.
            ASSERT_EQ(home_->runUnattended(QLatin1String(path.name)), 0);
            EXPECT_EQ(destination(), expected);
        }
    }
}

}  // namespace
