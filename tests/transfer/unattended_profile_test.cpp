/*
 * Runs whole unattended synchronisations between a SQLite file and a MariaDB database, then judges
 * them by the rows on both sides, the exit code and the logs. The fixture gives each test fresh
 * tables and a stored profile, "Listino"; a test fills the tables through its own two connections,
 * starts a run, and reads the result back through the same connections. Triggers add every row
 * written to a counter on each side, which shows rewrites that a comparison of rows cannot. Edits
 * of the stored profile are followed by CloseLocalConnections before the next run starts.
 */
#include <gtest/gtest.h>

#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// `corvane /PROFILE/n` between a SQLite file (articoli) and a MariaDB database reached
// through ODBC (prodotti, other column names), keyed by two columns; one profile per kind.
struct ProfileKind {
    // Becomes part of the file names, of the database name in lower case (nsync_oneway) and of the
    // test's own name, so it must be unique and made of letters and digits.
    const char* name;
    int type;      // 0 one way, 1 both ways
    int priority;  // 0 the source wins, 1 the destination
};

// The source has priority in both kinds, so only the direction differs; the tests branch on type >
// 0 for what holds both ways.
const ProfileKind kKinds[] = {{"OneWay", 0, 0}, {"TwoWay", 1, 0}};

// The kind comes from GetParam(), so each test body runs once one way and once both ways.
class UnattendedProfile : public testing::TestWithParam<ProfileKind> {
  protected:
    // An ASSERT that fails here ends SetUp and keeps the test body from running, so a test can
    // count on both sides being open and the profile being stored.
    void SetUp() override {
        const ProfileKind& kind = GetParam();
        home_ =
            std::make_unique<ProfileHome>(QStringLiteral("unattended_") + QLatin1String(kind.name));
        const QString source =
            NewJetFile(QStringLiteral("unattended_%1.db").arg(QLatin1String(kind.name)));
        QString error;
        const QString odbc = createSourceDatabase(
            kSources[0], QStringLiteral("nsync_") + QString::fromLatin1(kind.name).toLower(),
            &error);
        ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
        // An ODBC string has semicolons between its own pairs; the double quotes keep it together
        // as the single value of Extended Properties.
        const QString destination =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        ASSERT_TRUE(source_.Open(source));
        ASSERT_TRUE(destination_.Open(destination)) << destination_.LastError().toStdString();
        // The two tables differ on purpose: other column names, a double against a decimal(10,2),
        // and an etichetta that the destination alone has and the script fills.
        exec(source_,
             "CREATE TABLE articoli (codice integer NOT NULL, variante varchar(10) NOT NULL, "
             "nome varchar(50), prezzo double, nato datetime, PRIMARY KEY (codice, variante))");
        exec(destination_,
             "CREATE TABLE prodotti (cod int NOT NULL, var varchar(10) NOT NULL, "
             "descrizione varchar(50), costo decimal(10,2), data datetime, etichetta varchar(80), "
             "PRIMARY KEY (cod, var))");
        // One row per side starts at 0, and each inserted, updated or deleted row adds 1: a
        // statement that touches three rows adds 3. The tests' own statements count as well, so a
        // test compares the counter before and after a run instead of expecting a fixed number.
        for (auto [side, table] :
             {std::pair{&destination_, "prodotti"}, std::pair{&source_, "articoli"}}) {
            exec(*side, "CREATE TABLE scritture (n int)");
            exec(*side, "INSERT INTO scritture VALUES (0)");
            for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
                // Both SQLite and MariaDB accept this trigger text. arg() fills every %1, so
                // INSERT gives conta_INSERT AFTER INSERT; the two sides can share the names
                // because each has its own database.
                exec(*side, QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON %2 FOR EACH ROW "
                                           "BEGIN UPDATE scritture SET n = n + 1; END")
                                .arg(QLatin1String(event), QLatin1String(table)));
            }
        }
        // Id 1 is the source and id 2 the destination; the test of a side that cannot be opened
        // changes the connection with id 2. The last two arguments are the quotes for names:
        // brackets for the file, backticks for MariaDB.
        home_->addConnection(1, source, QStringLiteral("["), QStringLiteral("]"));
        home_->addConnection(2, destination, QStringLiteral("`"), QStringLiteral("`"));
        home_->addArticoliFields(1);
        // For variante 'A' and codice 1 the script gives "a-1". The value mixes a lower-cased text
        // and a number, so it can be told from any column that is merely copied.
        home_->addScriptedField(
            1, 5, QStringLiteral("articoli"), QStringLiteral("prodotti"),
            QStringLiteral("etichetta"),
            QStringLiteral("Function etichetta()\r\n"
                           "    DTSDestination(\"etichetta\") = LCase(DTSSource(\"variante\")) & "
                           "\"-\" & DTSSource(\"codice\")\r\n"
                           "End Function"));
        home_->addProfile(1, QStringLiteral("Listino"), kind.type, kind.priority);
        CloseLocalConnections();
    }
    // Runs even when SetUp stopped at an assertion, so either connection may not have been opened
    // yet.
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    // ASSERT_TRUE returns from this function only: a failed statement marks the test as failed,
    // but the caller goes on with its next line.
    static void exec(platform::ado::Connection& c, const QString& sql) {
        ASSERT_TRUE(c.Execute(sql)) << sql.toStdString() << ": " << c.LastError().toStdString();
    }
    // The files' literals hold accented letters as UTF-8, so they are decoded as such before the
    // statement is sent.
    static void exec(platform::ado::Connection& c, const char* sql) {
        exec(c, QString::fromUtf8(sql));
    }

    QStringList sourceRows() { return ArticoliRows(source_); }
    // The server itself turns costo and data into text, so a decimal(10,2) shows both its
    // decimals: 0.3 reads "0.30". etichetta is left out because articoli has no such column, and
    // the lines can then be compared with sourceRows().
    QStringList destinationRows() {
        return Lines(destination_,
                     QStringLiteral("SELECT cod, var, descrizione, CAST(costo AS CHAR), "
                                    "CAST(data AS CHAR) FROM prodotti ORDER BY 1, 2"));
    }
    // An empty result gives 0, since value(0) of an empty list is an empty string and toInt()
    // makes 0 of it.
    int writes() {
        return Lines(destination_, QStringLiteral("SELECT n FROM scritture")).value(0).toInt();
    }
    int sourceWrites() {
        return Lines(source_, QStringLiteral("SELECT n FROM scritture")).value(0).toInt();
    }

    // Held by pointer because its name depends on the kind, which SetUp reads.
    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

// Three runs in a row: the first copies, the second carries an update and a deletion, the third
// finds nothing to do.
TEST_P(UnattendedProfile, RowsArriveExactlyAndTheSecondRunMovesNothing) {
    // The doubled apostrophe is one apostrophe in SQL, so the stored name is Caffè l'"aroma"
    // àèìòù: both sorts of quote and several letters of two bytes in UTF-8.
    exec(source_,
         "INSERT INTO articoli VALUES (1, 'A', 'Caffè l''\"aroma\" àèìòù', 12.34, '2026-03-04 "
         "05:06:07')");
    exec(source_, "INSERT INTO articoli VALUES (1, 'B', NULL, NULL, NULL)");
    exec(source_, "INSERT INTO articoli VALUES (2, 'A', 'Tè', -0.1, '1999-12-31 23:59:59')");
    // Both ways, the destination starts with a row of its own. Its 'x-7' is also what the script
    // would give for X and 7, so the labels checked below follow one pattern for all four rows.
    if (GetParam().type > 0) {
        exec(destination_,
             "INSERT INTO prodotti VALUES (7, 'X', 'Dalla destinazione €', 99.99, '2020-02-29 "
             "12:00:00', 'x-7')");
    }
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0) << home_->logs().toStdString();
    const QStringList destination = destinationRows();
    // Three rows come from the source; both ways the destination's own row makes four.
    EXPECT_EQ(destination.size(), GetParam().type > 0 ? 4 : 3);
    EXPECT_TRUE(destination.contains(
        QStringLiteral("1|A|Caffè l'\"aroma\" àèìòù|12.34|2026-03-04 05:06:07")))
        << destination.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(destination.contains(QStringLiteral("1|B|NULL|NULL|NULL")));
    // Both ways the two tables must end up with the same rows, so row 7 has reached the source and
    // the NULLs and the decimals read alike on either side.
    if (GetParam().type > 0) {
        EXPECT_EQ(sourceRows(), destination);
    }
    // By cod and var the rows are (1,A), (1,B), (2,A) and, both ways, (7,X).
    EXPECT_EQ(
        Lines(destination_, QStringLiteral("SELECT etichetta FROM prodotti ORDER BY cod, var")),
        (GetParam().type > 0 ? QStringList{"a-1", "b-1", "a-2", "x-7"}
                             : QStringList{"a-1", "b-1", "a-2"}));

    // An update and a deletion in the same run: row 2 must change both its columns and keep its
    // date, and row 1|B must go from the destination too.
    exec(source_, "UPDATE articoli SET nome = 'Orzo', prezzo = 0.3 WHERE codice = 2");
    exec(source_, "DELETE FROM articoli WHERE codice = 1 AND variante = 'B'");
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0) << home_->logs().toStdString();
    EXPECT_TRUE(destinationRows().contains(QStringLiteral("2|A|Orzo|0.30|1999-12-31 23:59:59")));
    EXPECT_FALSE(destinationRows().join(QLatin1Char(' ')).contains(QStringLiteral("1|B|")));

    // Read after the second run, so the counter already holds everything the earlier runs and
    // statements wrote; the third run must leave it as it is.
    const int before = writes();
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0);
    EXPECT_EQ(writes(), before) << "a run without changes wrote to the destination";
}

// Both ways, a destination column the script fills keeps the values the destination gives it
// (a row it adds, one it sets in a row the source changes) through a run killed at each step
// of either send and run again: the rerun writes only what an unkilled run writes.
TEST_P(UnattendedProfile, ARunKilledMidSendKeepsTheDestinationsOwnValues) {
    // GTEST_SKIP returns from the test, so everything below is for the kind that goes both ways.
    if (GetParam().type == 0) {
        GTEST_SKIP() << "one way, the destination's rows are never read";
    }
    // The first run fills the labels by script: a-1 and a-2.
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'uno', 1, NULL), (2, 'A', 'due', 2, NULL)");
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0) << home_->logs().toStdString();
    // The label is set by hand to a text the script would not give, and a complete run follows, so
    // the value has been through one normal run before the first kill.
    exec(destination_, "UPDATE prodotti SET etichetta = 'propria' WHERE cod = 1");
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0) << home_->logs().toStdString();
    // The state that each rerun must reach. Every round replaces the first line and appends one;
    // the new keys 21 to 25 sort after 1 and 2, so the order of appending is also that of the
    // query. After five rounds there are seven lines.
    QStringList expected{"1|A|uno|propria", "2|A|due|a-2"};
    // One round per moment, first those of the send to the destination, then those of the send to
    // the source. The rounds share the same tables, so each starts from what the rerun before it
    // left.
    const char* const moments[] = {"send-destination-applied", "send-destination-committed",
                                   "send-source-staged", "send-source-applied",
                                   "send-source-committed"};
    int round = 0;
    for (const char* moment : moments) {
        SCOPED_TRACE(moment);
        const QString r = QString::number(++round);
        // Each round changes both sides before the kill: the source renames row 1, whose label was
        // set by hand, and the destination adds a row.
        exec(source_,
             QStringLiteral("UPDATE articoli SET nome = 'sorgente %1' WHERE codice = 1").arg(r));
        expected[0] = QStringLiteral("1|A|sorgente %1|propria").arg(r);
        // Round 1 adds (21, 'D', 'd1', 1, NULL, 'd'). The script would make "d-21" of that key, so
        // a label that is still 'd' shows that the destination's value was kept.
        exec(destination_,
             QStringLiteral("INSERT INTO prodotti VALUES (2%1, 'D', 'd%1', %1, NULL, 'd')").arg(r));
        expected << QStringLiteral("2%1|D|d%1|d").arg(r);
        // A run that passes the moment without being killed would not give -1. This is an EXPECT,
        // so the rerun and the comparison of rows still take place when it fails.
        EXPECT_EQ(home_->runUnattended(QStringLiteral("Listino"),
                                       {{QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"),
                                         QString::fromLatin1(moment)}}),
                  -1)
            << "the run never reached the moment";
        // The same command without the variable: it starts from whatever the killed run left and
        // must end normally.
        ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0)
            << home_->logs().toStdString();
        EXPECT_EQ(Lines(destination_, QStringLiteral("SELECT cod, var, descrizione, etichetta FROM "
                                                     "prodotti ORDER BY cod, var")),
                  expected);
        // The row added on the destination must be in the source exactly once: after round 1 that
        // makes three rows, and a second copy or a missing one would change the count.
        EXPECT_EQ(Lines(source_, QStringLiteral("SELECT count(*) FROM articoli")),
                  QStringList{QString::number(expected.size())});
    }
}

// A script's text with accents and quotes arrives byte for byte: as the work database keeps
// it and as the server stores it, without a character added at its end; read back from the
// server, it is the same text, so a run without changes writes nothing.
TEST_P(UnattendedProfile, AScriptedTextArrivesByteForByte) {
    // The stored script is replaced before the first run, through the work database of this
    // process, with one that makes capitals of the name: "Tè" and 2 give "TÈ-2".
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    // char(13, 10) is SQLite's way to write the CR and LF between the script's lines. There is no
    // WHERE, so every stored script gets this text.
    home_->sync(QStringLiteral(
        "UPDATE App_Transformations SET tra_ScriptSource = 'Function etichetta()' || char(13, "
        "10) || '    DTSDestination(\"etichetta\") = UCase(DTSSource(\"nome\")) & \"-\" & "
        "DTSSource(\"codice\")' || char(13, 10) || 'End Function'"));
    CloseLocalConnections();
    exec(source_, "INSERT INTO articoli VALUES (1, 'A', 'Caffè l''\"aroma\" àèìòù', 12.34, NULL)");
    // A NULL name counts as an empty text when VBScript joins it with &, so this row's label is
    // "-1" and not NULL.
    exec(source_, "INSERT INTO articoli VALUES (1, 'B', NULL, NULL, NULL)");
    exec(source_, "INSERT INTO articoli VALUES (2, 'A', 'Tè', NULL, NULL)");
    // Read from the server, a text with several accented letters comes back whole: both
    // ways it arrives as it was written.
    const QString accented = QStringLiteral("CAFFÈ L'\"AROMA\" ÀÈÌÒÙ-1");
    if (GetParam().type > 0) {
        // replace() changes the string in place, so it works on a copy and `accented` stays as it
        // is for the comparison. The text is in capitals already: the label inserted with "-3" at
        // its end is the one the script gives for this row, and the run has no reason to change
        // it.
        QString literal = accented;
        exec(destination_,
             QStringLiteral("INSERT INTO prodotti (cod, var, descrizione, etichetta) VALUES "
                            "(3, 'Z', '%1', '%1-3')")
                 .arg(literal.replace(u'\'', QStringLiteral("''"))));
    }
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0) << home_->logs().toStdString();
    if (GetParam().type > 0) {
        // Compared as hexadecimal digits, so that a changed, lost or added byte shows; SQLite's
        // hex() writes capitals, hence toUpper().
        EXPECT_EQ(Lines(source_, QStringLiteral("SELECT hex(nome) FROM articoli WHERE codice = 3"))
                      .join(u' ')
                      .toStdString(),
                  accented.toUtf8().toHex().toUpper().toStdString());
    }
    // In key order: (1,A), (1,B) and (2,A). The queries below keep to cod < 3 because row 3 exists
    // only both ways.
    const QStringList labels{QStringLiteral("CAFFÈ L'\"AROMA\" ÀÈÌÒÙ-1"), QStringLiteral("-1"),
                             QStringLiteral("TÈ-2")};
    // The server's lines add the length in characters to the bytes: "TÈ-2" gives 54C3882D32|4,
    // five bytes but four characters. size() counts UTF-16 units, which equals char_length() for
    // these letters.
    QStringList server;
    QStringList work;
    for (const QString& label : labels) {
        const QString hex = QString::fromLatin1(label.toUtf8().toHex().toUpper());
        server << hex + QLatin1Char('|') + QString::number(label.size());
        work << hex;
    }
    EXPECT_EQ(Lines(destination_, QStringLiteral("SELECT HEX(etichetta), char_length(etichetta) "
                                                 "FROM prodotti WHERE cod < 3 ORDER BY cod, var"))
                  .join(u' ')
                  .toStdString(),
              server.join(u' ').toStdString());
    // The work copy is read straight from its file; its tbl_source names the columns as the
    // destination does (cod, var, etichetta).
    platform::ado::Connection workDatabase;
    ASSERT_TRUE(workDatabase.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                  home_->home + QStringLiteral("/DB1/DB.mdb")));
    EXPECT_EQ(
        Lines(workDatabase, QStringLiteral("SELECT HEX(etichetta) FROM tbl_source WHERE cod < 3 "
                                           "ORDER BY cod, var"))
            .join(u' ')
            .toStdString(),
        work.join(u' ').toStdString());
    // Closed so that this process holds no connection of its own to the work database during the
    // next run.
    workDatabase.Close();

    // Both counters are taken after the first run. If a label came back from the server different
    // by a single character, the next run would see a change and one of them would move.
    const int before = writes();
    const int sourceBefore = sourceWrites();
    ASSERT_EQ(home_->runUnattended(QStringLiteral("Listino")), 0) << home_->logs().toStdString();
    EXPECT_EQ(writes(), before) << "a run without changes wrote to the destination";
    EXPECT_EQ(sourceWrites(), sourceBefore) << "a run without changes wrote to the source";
}

// Two ways to fail: a destination whose driver does not exist, and a profile name that is not
// stored. Each must give an exit code other than 0.
TEST_P(UnattendedProfile, ASideThatCannotBeOpenedEndsWithAFailureAndALogLine) {
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    home_->sync(QStringLiteral(
        "UPDATE App_Connections SET con_ConnectionString = "
        "'Provider=MSDASQL;Extended Properties=\"Driver={Nessun driver}\"' WHERE con_Id = 2"));
    CloseLocalConnections();
    EXPECT_NE(home_->runUnattended(QStringLiteral("Listino")), 0);
    EXPECT_NE(home_->runUnattended(QStringLiteral("Nessun profilo")), 0);
    // The driver's name appears only in the connection string set above, so finding it in the logs
    // shows that the failed opening was written down.
    EXPECT_TRUE(home_->logs().contains(QStringLiteral("Nessun driver")))
        << home_->logs().toStdString();
}

// The name of the kind ends the test's name, as in Kinds/UnattendedProfile.<test>/OneWay, in place
// of an index.
INSTANTIATE_TEST_SUITE_P(Kinds, UnattendedProfile, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
