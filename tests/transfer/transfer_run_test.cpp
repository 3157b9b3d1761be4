/*
 * Runs whole transfers between two small databases and compares the tables on both sides
 * afterwards. Profile 1 serves the one-way cases and profile 2 the two-way ones; both share one
 * field map. Tests change rows through their own connections, call SyncStepA_new or start an
 * unattended process, and then read the rows, the write counter and the log. Because the counter
 * only grows, a repeated run that leaves it unchanged shows that nothing was sent again. The
 * databases and the home are named after the running test, which keeps the cases apart.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer/transfer_run.h"
#include "platform/settings/settings.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// Source table `articoli` (codice, variante, nome, prezzo, nato) mapped onto destination
// table `prodotti` (cod, var, descrizione, costo, data) keyed by the first two columns. A
// trigger table counts every write the destination receives.
class TransferRun : public testing::Test {
  protected:
    // The tables and triggers must exist before a test adds rows, since the counter sees only
    // writes made after its triggers were created.
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        home_ = std::make_unique<ProfileHome>(QStringLiteral("run_") + name());
        const QString source = NewJetFile(name() + QStringLiteral("_source.db"));
        const QString destination = NewJetFile(name() + QStringLiteral("_destination.db"));
        ASSERT_TRUE(source_.Open(source));
        ASSERT_TRUE(destination_.Open(destination));
        exec(source_,
             "CREATE TABLE articoli (codice integer NOT NULL, variante varchar(10) NOT NULL, "
             "nome varchar(50), prezzo double, nato datetime, PRIMARY KEY (codice, variante))");
        exec(destination_,
             "CREATE TABLE prodotti (cod integer NOT NULL, var varchar(10) NOT NULL, "
             "descrizione varchar(50), costo double, data datetime, PRIMARY KEY (cod, var))");
        exec(destination_, "CREATE TABLE scritture (n integer)");
        // The triggers use UPDATE, which would change nothing in an empty table, so the counter
        // needs this one row to start from.
        exec(destination_, "INSERT INTO scritture VALUES (0)");
        // The event fills both places marked %1, giving for example conta_INSERT with AFTER
        // INSERT. Rows a test puts into prodotti itself are counted too, so tests that do this
        // compare against a count taken just before the run.
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            exec(destination_, QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON prodotti BEGIN "
                                              "UPDATE scritture SET n = n + 1; END")
                                   .arg(QLatin1String(event)));
        }
        home_->addConnection(1, source, QStringLiteral("["), QStringLiteral("]"));
        home_->addConnection(2, destination, QStringLiteral("["), QStringLiteral("]"));
        for (int profile : {1, 2}) {
            home_->addArticoliFields(profile);
        }
        // Both profiles map the same columns and differ in name and in the last two arguments: 0,
        // 0 for the one-way profile and 1, 1 for the two-way one.
        home_->addProfile(1, QStringLiteral("Andata"), 0, 0);
        home_->addProfile(2, QStringLiteral("Andata e ritorno"), 1, 1);
    }
    // The connections are closed before the home object is destroyed.
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    // GoogleTest knows the current test only while one is running, so this works in SetUp and in
    // test bodies but not in static initialisation.
    static QString name() {
        return QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // statement. The SQL and the database's message are therefore printed here.
    static void exec(platform::ado::Connection& c, const QString& sql) {
        ASSERT_TRUE(c.Execute(sql)) << sql.toStdString() << ": " << c.LastError().toStdString();
    }
    // Literals are decoded as UTF-8, so accented text such as 'Tè' reaches the database intact.
    static void exec(platform::ado::Connection& c, const char* sql) {
        exec(c, QString::fromUtf8(sql));
    }

    // The columns are listed in the order of their mapped partners in destinationRows() and sorted
    // by the same two key columns, so the two lists can be compared directly. Each row becomes one
    // string such as "1|A|uno|1|NULL".
    QStringList sourceRows() {
        return Lines(
            source_,
            QStringLiteral(
                "SELECT codice, variante, nome, prezzo, nato FROM articoli ORDER BY 1, 2"));
    }
    QStringList destinationRows() {
        return Lines(destination_,
                     QStringLiteral(
                         "SELECT cod, var, descrizione, costo, data FROM prodotti ORDER BY 1, 2"));
    }
    // An empty result gives value(0) an empty string and toInt() then 0, so a failed read looks
    // like a count of zero.
    int writes() {
        return Lines(destination_, QStringLiteral("SELECT n FROM scritture")).value(0).toInt();
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

TEST_F(TransferRun, OneWayCarriesNewChangedAndGoneRowsExactlyAndThenNothing) {
    // The values are chosen to be awkward to carry: an apostrophe and double quotes in the text,
    // fractions, a negative number, dates with a time, and a row whose non-key columns are all
    // NULL.
    exec(
        source_,
        "INSERT INTO articoli VALUES (1, 'A', 'Caffè l''\"aroma\"', 12.34, '2026-03-04 05:06:07')");
    exec(source_, "INSERT INTO articoli VALUES (1, 'B', NULL, NULL, NULL)");
    exec(source_, "INSERT INTO articoli VALUES (2, 'A', 'Tè', -0.1, '1999-12-31 23:59:59')");
    ASSERT_TRUE(SyncStepA_new(1)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(destinationRows(), sourceRows());
    // Three new rows, one write each.
    EXPECT_EQ(writes(), 3);

    // One row is changed, one deleted and one added, so exactly three more writes are expected: 3
    // + 3 = 6. A run that rewrote the untouched row (1, 'A') would give a higher count.
    exec(source_, "UPDATE articoli SET nome = 'Orzo', prezzo = 0.3 WHERE codice = 2");
    exec(source_, "DELETE FROM articoli WHERE codice = 1 AND variante = 'B'");
    exec(source_, "INSERT INTO articoli VALUES (3, 'A', 'Ginseng', 1e-3, NULL)");
    ASSERT_TRUE(SyncStepA_new(1));
    EXPECT_EQ(destinationRows(), sourceRows());
    EXPECT_EQ(writes(), 6);

    ASSERT_TRUE(SyncStepA_new(1));
    EXPECT_EQ(writes(), 6) << "a run without changes wrote to the destination";
}

// The destination already holds both rows while the working database still marks them as pending.
// Sending them again as plain inserts would hit the primary key (cod, var), so the next run has to
// cope with rows that are already there.
TEST_F(TransferRun, ARunStoppedAfterItsSendButBeforeSettlingIsMadeGoodByTheNext) {
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL)");
    exec(source_, "INSERT INTO articoli VALUES (2, 'A', 'due', 2, NULL)");
    ASSERT_TRUE(SyncStepA_new(1));
    // As if the run had ended right after the destination committed the new rows.
    platform::ado::Connection work;
    // This opens the working database the first run left under the home's DB1 folder, which is why
    // a complete run has to come first.
    ASSERT_TRUE(work.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                          home_->home + QStringLiteral("/DB1/DB.mdb")));
    // Without a WHERE clause this marks both rows, as neither had been settled.
    exec(work, "UPDATE tbl_source SET SyncStatus = 'A'");
    // Closed first, so that the test's own connection is not open on the working database during
    // the next run.
    work.Close();
    ASSERT_TRUE(SyncStepA_new(1)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(destinationRows(), sourceRows());
}

TEST_F(TransferRun, TwoWayMeetsInTheMiddleAndTheDestinationWinsItsConflicts) {
    // Key 2 exists on both sides with different text, while key 1 is only in the source and key 3
    // only in the destination. The first run has to cross-fill the single-sided rows and settle
    // key 2 as 'DUE'.
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL)");
    exec(source_, "INSERT INTO articoli VALUES (2, 'A', 'due', 2, NULL)");
    exec(destination_, "INSERT INTO prodotti VALUES (2, 'A', 'DUE', 2, NULL)");
    exec(destination_, "INSERT INTO prodotti VALUES (3, 'A', 'tre', 3, '2026-01-01 00:00:00')");
    ASSERT_TRUE(SyncStepA_new(2)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sourceRows(), destinationRows());
    EXPECT_TRUE(sourceRows().contains(QStringLiteral("2|A|DUE|2|NULL")))
        << sourceRows().join(' ').toStdString();

    // The second round mixes three cases: row 1 changed on both sides, row 3 deleted at the source
    // after it had been copied there, and row 4 new at the destination. Row 3 must vanish from the
    // destination rather than come back to the source, which depends on what the first run
    // remembered.
    exec(source_, "UPDATE articoli SET nome = 'sorgente' WHERE codice = 1");
    exec(destination_, "UPDATE prodotti SET descrizione = 'destinazione' WHERE cod = 1");
    exec(source_, "DELETE FROM articoli WHERE codice = 3");
    exec(destination_, "INSERT INTO prodotti VALUES (4, 'Z', 'nuovo', NULL, NULL)");
    ASSERT_TRUE(SyncStepA_new(2));
    EXPECT_EQ(sourceRows(), destinationRows());
    EXPECT_EQ(sourceRows(),
              (QStringList{"1|A|destinazione|1|NULL", "2|A|DUE|2|NULL", "4|Z|nuovo|NULL|NULL"}));

    // The count already includes this test's own inserts and updates, so only its difference
    // across the run matters.
    const int before = writes();
    ASSERT_TRUE(SyncStepA_new(2));
    EXPECT_EQ(writes(), before);
}

// Each way has its script, as the editor stores them: upper case towards the destination,
// lower case back to the source; what arrives on one side reads back the same from the
// other, so the next run writes nothing.
TEST_F(TransferRun, TwoWayAppliesTheScriptOfEachWay) {
    // Transformation 4 writes descrizione from nome and transformation 5 writes nome from
    // descrizione. The flag tells the two ways apart: true towards the destination, false back.
    home_->addTransformation(2, 4, true, QStringLiteral("descrizione"),
                             QStringLiteral("Function descrizione()\r\n"
                                            "    DTSDestination(\"descrizione\") = "
                                            "UCase(DTSSource(\"nome\"))\r\nEnd Function"));
    home_->addTransformation(2, 5, false, QStringLiteral("descrizione_Back"),
                             QStringLiteral("Function descrizione_Back()\r\n"
                                            "    DTSDestination(\"nome\") = "
                                            "LCase(DTSSource(\"descrizione\"))\r\nEnd Function"));
    // Ties both scripts to the one mapping they serve, profile 2's descrizione field; the other
    // columns stay plain copies.
    home_->sync(
        QStringLiteral("UPDATE App_Fields SET fie_IdTransfDest = 4, fie_IdTransf = 5 "
                       "WHERE fie_IdFather = 2 AND fie_FldNameDest = 'descrizione'"));
    // One row starts on each side, so both scripts run in the same transfer: 'caffè' becomes
    // 'CAFFÈ' and 'TÈ VERDE' becomes 'tè verde'. The accented letters check that case conversion
    // goes beyond ASCII.
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'caffè', 1, NULL)");
    exec(destination_, "INSERT INTO prodotti VALUES (7, 'X', 'TÈ VERDE', 2, NULL)");
    ASSERT_TRUE(SyncStepA_new(2)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sourceRows(), (QStringList{"1|A|caffè|1|NULL", "7|X|tè verde|2|NULL"}));
    EXPECT_EQ(destinationRows(), (QStringList{"1|A|CAFFÈ|1|NULL", "7|X|TÈ VERDE|2|NULL"}));

    // A scripted and a plain column change together: 'ORZO' must come back as 'orzo' while the
    // cost 3 arrives unchanged.
    exec(destination_, "UPDATE prodotti SET descrizione = 'ORZO', costo = 3 WHERE cod = 7");
    ASSERT_TRUE(SyncStepA_new(2)) << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sourceRows(), (QStringList{"1|A|caffè|1|NULL", "7|X|orzo|3|NULL"}));

    const int before = writes();
    ASSERT_TRUE(SyncStepA_new(2));
    EXPECT_EQ(writes(), before);
    // The write counter watches only prodotti, so the source is compared by its contents.
    EXPECT_EQ(sourceRows(), (QStringList{"1|A|caffè|1|NULL", "7|X|orzo|3|NULL"}));
}

// A normal-sync database whose field table has lost its key can hold a second mapping onto
// a destination column (here in other letter case): the run refuses the map, moving nothing.
TEST_F(TransferRun, TwoMappingsOntoOneDestinationColumnStopTheRunBeforeAnythingMoves) {
    // CREATE TABLE AS SELECT copies the rows but not the key, so the rebuilt table accepts a
    // second row for the same destination column.
    home_->sync(QStringLiteral("ALTER TABLE App_Fields RENAME TO App_Fields_Old"));
    home_->sync(QStringLiteral("CREATE TABLE App_Fields AS SELECT * FROM App_Fields_Old"));
    // COSTO differs from the already mapped costo only in case, so the run must compare column
    // names without regard to case to notice the clash.
    home_->addField(1, QStringLiteral("articoli"), QStringLiteral("nome"),
                    QStringLiteral("prodotti"), QStringLiteral("COSTO"), false);
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL)");
    EXPECT_FALSE(SyncStepA_new(1));
    EXPECT_TRUE(RecentLogTexts().contains(
        QStringLiteral("Scripting - clsFieldsN.ColFields property get:\r\nThis key is already "
                       "associated with an element of this collection (457)")))
        << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(destinationRows(), QStringList());
}

// The two failures come at different depths: profile 99 has no definition to load, while profile 1
// loads and then fails when its source is opened.
TEST_F(TransferRun, AnUnknownProfileOrAnUnreachableSideFails) {
    EXPECT_FALSE(SyncStepA_new(99));
    // Connection 1 is the source, so pointing it at a driver that does not exist makes the first
    // copy step fail.
    home_->sync(QStringLiteral(
        "UPDATE App_Connections SET con_ConnectionString = "
        "'Provider=MSDASQL;Extended Properties=\"Driver={No such driver}\"' WHERE con_Id = 1"));
    EXPECT_FALSE(SyncStepA_new(1));
    const QString log = RecentLogTexts().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("StartCopySourceToDestination"))) << log.toStdString();
    // The failed copy is named as the operator knows it: its step and the package's purpose.
    EXPECT_TRUE(
        log.contains(QStringLiteral("Step 1 in the Copy data from table source to table "
                                    "tbl_source_tmp failed.\r\nError code:")))
        << log.toStdString();
}

// A profile's run holds its exclusion from start to end: a second run of the same profile,
// in this process or in an unattended job, is refused and leaves both sides alone; a
// database sync of the same name has an exclusion of its own.
TEST_F(TransferRun, ASecondRunOfAProfileIsRefusedWhileTheFirstHoldsIt) {
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL)");
    {
        // The lock is taken as 'andata' while the profile is called 'Andata', so the refusal also
        // shows that the name is matched without regard to case. The enclosing block sets how long
        // it is held.
        const auto held = TakeRunExclusion(QStringLiteral("andata"), RunLockKind::TransferProfile);
        ASSERT_TRUE(held);
        EXPECT_FALSE(SyncStepA_new(1));
        EXPECT_TRUE(RecentLogTexts()
                        .join(QLatin1Char('\n'))
                        .contains(QStringLiteral("Andata non può essere sincronizzato")))
            << RecentLogTexts().join(QLatin1Char('\n')).toStdString();
        // The unattended run is another process working on the same home, so this process lets go
        // of its local connections first.
        CloseLocalConnections();
        EXPECT_NE(home_->runUnattended(QStringLiteral("Andata")), 0);
        EXPECT_EQ(destinationRows(), QStringList());
        // The same name with the other kind of lock can still be taken while the profile's own
        // lock is held.
        EXPECT_TRUE(TakeRunExclusion(QStringLiteral("Andata"), false));
    }
    // The lock ended with the block above, so the same command that was refused now succeeds and
    // the row arrives.
    EXPECT_EQ(home_->runUnattended(QStringLiteral("Andata")), 0) << home_->logs().toStdString();
    EXPECT_EQ(destinationRows(), QStringList{"1|A|uno|1|NULL"});
}

// An unattended run writes its log as it goes: one killed in its send leaves the lines of
// what it did, and a run to its end leaves one log file with every line.
TEST_F(TransferRun, AnUnattendedRunWritesItsLogAsItGoes) {
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL)");
    CloseLocalConnections();
    // The variable makes the child process end at the named moment of its send, and -1 is what
    // runUnattended gives for a process that did not finish normally.
    EXPECT_EQ(home_->runUnattended(QStringLiteral("Andata"),
                                   {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                     QStringLiteral("send-destination-applied")}}),
              -1);
    const QString killed = home_->logs();
    EXPECT_TRUE(killed.contains(QStringLiteral("Inizio sincronizzazione dati per: Andata")) &&
                killed.contains(QStringLiteral("Inizio sincronizzazione dati nella tabella "
                                               "destinazione")))
        << killed.toStdString();
    // The killed run's log is removed, so that the file and line counts below belong to the second
    // run alone.
    QDir(home_->home + QStringLiteral("/CurrentLogs")).removeRecursively();
    EXPECT_EQ(home_->runUnattended(QStringLiteral("Andata")), 0);
    const QStringList files =
        QDir(home_->home + QStringLiteral("/CurrentLogs")).entryList({QStringLiteral("*.txt")});
    ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
    // Exactly one start line means that lines written during the run are not written again at its
    // end.
    EXPECT_EQ(home_->logs().count(QStringLiteral("Inizio sincronizzazione dati per: Andata")), 1);
    EXPECT_TRUE(home_->logs().contains(QStringLiteral("\"Andata\" (n) è terminato correttamente.")))
        << home_->logs().toStdString();
}

// A transformation caught in an endless loop ends the run after the per-row time limit,
// with a message that says so and names the row and the line, and nothing reaches the
// destination.
TEST_F(TransferRun, AScriptInAnEndlessLoopFailsTheRunWithinItsTimeLimit) {
    exec(destination_, "ALTER TABLE prodotti ADD COLUMN etichetta varchar(20)");
    // The loop has no exit and never assigns a value, so only the time limit can end it.
    home_->addScriptedField(1, 7, QStringLiteral("articoli"), QStringLiteral("prodotti"),
                            QStringLiteral("etichetta"),
                            QStringLiteral("Function etichetta()\r\n"
                                           "    Do While True\r\n"
                                           "    Loop\r\n"
                                           "End Function"));
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL)");
    // One second keeps the test short, and the same number is expected in the message below.
    platform::saveSetting(AppTitle(), QStringLiteral("Startup"),
                          QStringLiteral("ScriptSecondsPerRow"), QStringLiteral("1"));
    QElapsedTimer clock;
    clock.start();
    const bool ran = SyncStepA_new(1);
    const qint64 took = clock.elapsed();
    // Replaced before the checks, so the one-second limit does not stay stored for runs that
    // follow.
    platform::saveSetting(AppTitle(), QStringLiteral("Startup"),
                          QStringLiteral("ScriptSecondsPerRow"), QString());
    EXPECT_FALSE(ran);
    // The bound of 30 seconds is far above the one-second limit, which leaves room for the rest of
    // the run on a slow machine while still catching a limit that has no effect.
    EXPECT_LT(took, 30000);
    const QString log = RecentLogTexts().join(QLatin1Char('\n'));
    // The row is named by its key, codice=1, and the limit may be worded in Italian or English,
    // depending on the language in force.
    EXPECT_TRUE(log.contains(QStringLiteral("row codice=1")) &&
                log.contains(QStringLiteral(", line ")) &&
                (log.contains(QStringLiteral("tempo massimo di 1 secondi")) ||
                 log.contains(QStringLiteral("longer than 1 seconds"))))
        << log.toStdString();
    EXPECT_EQ(destinationRows(), QStringList());
}

}  // namespace
