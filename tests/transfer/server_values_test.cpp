/*
 * Runs unattended jobs between two databases and compares their tables as text, to show that
 * date-times, decimals, doubles and the numbers in Boolean columns arrive unaltered. Each test
 * creates its own databases, makes a source table `misure` and a destination table `arrivi`, and
 * describes both connections, the column pairs and a profile to a ProfileHome. It closes the local
 * connections, runs the profile by name, and reads the tables back through its own ADO connections
 * with Lines. Later runs in the same test follow an edit, or no edit at all, so they show both
 * that a change travels and that unchanged values stay put. What differs by database sits in
 * parameter tables: create statements, casts to text and expected lines.
 */
#include <gtest/gtest.h>

#include "corvane/shell/shell_globals.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// `corvane /NAME/n` from a MariaDB table, run in the Italian time zone, into an existing
// table of a database file, of PostgreSQL and of MariaDB: date-times in the spring clock
// change arrive as written, decimals with a scale keep every digit where the destination
// declares a decimal (a file's `double` column takes the nearest double), and a Boolean
// column's numbers other than 0 and 1 arrive as the numbers they are where the destination
// holds them. A second run carries a change of a date-time into the clock change and of a
// decimal's last digit.
struct Destination {
    // Ends the test's name and, in lower case, the tag its databases are named from, so it must be
    // unique even when case is ignored and hold only letters, digits and underscores.
    const char* name;
    std::optional<OdbcSource> odbc;  // none: a database file through the Jet provider
    const char* create;              // the destination table
    // Applied to every column, the key included, so it has to work for an integer, a date-time, a
    // decimal and the Boolean alike. A NULL must come out as the word NULL, as the expected lines
    // write it.
    const char* asText;              // each column as text, %1 the column
    QStringList rows;                // after the first run
    // The whole table again, not only the changed lines, so a row that should have stayed as it
    // was is checked too.
    QStringList second;              // after the second run
    // Each key is spelled as the log puts it between round brackets, for example `k = 1`. Entries
    // whose destination takes every row leave the list empty.
    QStringList refused = {};        // the keys the log names as refused at every run
};

// MariaDB's boolean is a one-byte integer, which is what lets the rows below put -1, 2 and 127
// into `b`.
const char kSourceTable[] =
    "CREATE TABLE misure (k int NOT NULL PRIMARY KEY, dt datetime(3), d30 decimal(30,10), "
    "d20 decimal(20,2), b boolean)";

// In Rome the clocks jump from 02:00 to 03:00 on 2024-03-31, so 02:30 in rows 1 and 2 is no local
// time there, and 01:59:59 in row 3 is the last second before the gap. On 2024-10-27 02:30 happens
// twice. Row 1 fills its decimals to the last digit: 20 digits before the point and 10 after in
// `d30`, 18 and 2 in `d20`.
const char* const kSourceRows[] = {
    "(1, '2024-03-31 02:30:00', 12345678901234567890.1234567890, 123456789012345678.91, -1)",
    "(2, '2024-03-31 02:30:00.123', 0.5, 999999999999999999.99, 2)",
    "(3, '2024-03-31 01:59:59', -1.25, -0.01, 127)",
    "(4, NULL, NULL, NULL, 0)",
    "(5, '2024-10-27 02:30:00', 1, 1, 1)",
};

// The first change moves row 3 from just before the clock change into the missing hour. The second
// raises only the last digit of each decimal in row 1, a difference that is lost if the values
// pass through a double on the way or in the comparison.
const char* const kChanges[] = {
    "UPDATE misure SET dt = '2024-03-31 02:10:00' WHERE k = 3",
    "UPDATE misure SET d30 = 12345678901234567890.1234567891, d20 = 123456789012345678.92 "
    "WHERE k = 1",
};

// A SQLite file's table with `double` columns for the decimals: a double holds no last digit
// of them, so only the date-time's change shows after the second run.
Destination databaseFile(const char* name, std::optional<OdbcSource> odbc) {
    // Doubles near 1.2e17 lie 16 apart, so 123456789012345678.91 and the changed .92 are both
    // stored as 1.2345678901234568e+17, and row 1 reads the same in both lists. Near 1e18 the step
    // is larger still, and 999999999999999999.99 becomes 1.0e+18. The typeof branch prints 17
    // significant digits, enough to tell any two doubles apart, where a plain cast to text could
    // round them.
    return {name,
            std::move(odbc),
            "CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, dt datetime, d30 double, "
            "d20 double, b boolean)",
            "CASE WHEN %1 IS NULL THEN 'NULL' WHEN typeof(%1) = 'real' THEN printf('%!.17g', %1) "
            "ELSE CAST(%1 AS TEXT) END",
            {"1|2024-03-31 02:30:00|1.2345678901234567e+19|1.2345678901234568e+17|-1",
             "2|2024-03-31 02:30:00.123|0.5|1.0e+18|2", "3|2024-03-31 01:59:59|-1.25|-0.01|127",
             "4|NULL|NULL|NULL|0", "5|2024-10-27 02:30:00|1.0|1.0|1"},
            {"1|2024-03-31 02:30:00|1.2345678901234567e+19|1.2345678901234568e+17|-1",
             "2|2024-03-31 02:30:00.123|0.5|1.0e+18|2", "3|2024-03-31 02:10:00|-1.25|-0.01|127",
             "4|NULL|NULL|NULL|0", "5|2024-10-27 02:30:00|1.0|1.0|1"}};
}

// The same value reads differently by type, and the lists follow that. PostgreSQL drops the empty
// fraction of a timestamp while MariaDB's datetime(3) shows .000, and a decimal is padded to its
// scale, so 0.5 reads 0.5000000000. In PostgresBoolean the rows with -1, 2 and 127 are missing as
// a whole, not just their `b`; both changes touch refused rows, so its two lists are equal.
const Destination kDestinations[] = {
    // a database file, through the Jet provider and through the SQLite ODBC driver
    databaseFile("DatabaseFile", std::nullopt),
    databaseFile("SqliteOdbc", kSources[3]),
    {"Postgres",
     kSources[2],
     "CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, dt timestamp(3), d30 numeric(30,10), "
     "d20 numeric(20,2), b smallint)",
     "COALESCE(CAST(%1 AS TEXT), 'NULL')",
     {"1|2024-03-31 02:30:00|12345678901234567890.1234567890|123456789012345678.91|-1",
      "2|2024-03-31 02:30:00.123|0.5000000000|999999999999999999.99|2",
      "3|2024-03-31 01:59:59|-1.2500000000|-0.01|127", "4|NULL|NULL|NULL|0",
      "5|2024-10-27 02:30:00|1.0000000000|1.00|1"},
     {"1|2024-03-31 02:30:00|12345678901234567890.1234567891|123456789012345678.92|-1",
      "2|2024-03-31 02:30:00.123|0.5000000000|999999999999999999.99|2",
      "3|2024-03-31 02:10:00|-1.2500000000|-0.01|127", "4|NULL|NULL|NULL|0",
      "5|2024-10-27 02:30:00|1.0000000000|1.00|1"}},
    // A Boolean column that holds no number but 0 and 1 refuses the other numbers' rows.
    {"PostgresBoolean",
     kSources[2],
     "CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, dt timestamp(3), d30 numeric(30,10), "
     "d20 numeric(20,2), b boolean)",
     "COALESCE(CAST(%1 AS TEXT), 'NULL')",
     {"4|NULL|NULL|NULL|false", "5|2024-10-27 02:30:00|1.0000000000|1.00|true"},
     {"4|NULL|NULL|NULL|false", "5|2024-10-27 02:30:00|1.0000000000|1.00|true"},
     {"k = 1", "k = 2", "k = 3"}},
    {"MariaDb",
     kSources[0],
     "CREATE TABLE arrivi (k int NOT NULL PRIMARY KEY, dt datetime(3), d30 decimal(30,10), "
     "d20 decimal(20,2), b boolean)",
     "COALESCE(CAST(%1 AS CHAR), 'NULL')",
     {"1|2024-03-31 02:30:00.000|12345678901234567890.1234567890|123456789012345678.91|-1",
      "2|2024-03-31 02:30:00.123|0.5000000000|999999999999999999.99|2",
      "3|2024-03-31 01:59:59.000|-1.2500000000|-0.01|127", "4|NULL|NULL|NULL|0",
      "5|2024-10-27 02:30:00.000|1.0000000000|1.00|1"},
     {"1|2024-03-31 02:30:00.000|12345678901234567890.1234567891|123456789012345678.92|-1",
      "2|2024-03-31 02:30:00.123|0.5000000000|999999999999999999.99|2",
      "3|2024-03-31 02:10:00.000|-1.2500000000|-0.01|127", "4|NULL|NULL|NULL|0",
      "5|2024-10-27 02:30:00.000|1.0000000000|1.00|1"}},
};

// gtest finds this by the argument's namespace, so it must stay beside Destination; without it a
// failure would show the parameter as raw bytes.
void PrintTo(const Destination& destination, std::ostream* os) {
    *os << destination.name;
}

// The order here is the order of the fields in each expected line.
const char* const kColumns[] = {"k", "dt", "d30", "d20", "b"};

// Passed to the runs that carry date-times, so that the clock-change hours matter whatever zone
// the test machine is set to.
const QList<QPair<QString, QString>> kRome = {
    {QStringLiteral("TZ"), QStringLiteral("Europe/Rome")}};

class ServerValues : public testing::TestWithParam<Destination> {
  protected:
    // A failed ASSERT in here ends the set-up and gtest then skips the test body, so the body can
    // rely on both connections being open and both tables being in place.
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        const Destination& to = GetParam();
        const QString tag = QStringLiteral("srvval_") + QString::fromLatin1(to.name).toLower();
        home_ = std::make_unique<ProfileHome>(tag);
        QString error;
        const QString odbc = createSourceDatabase(kSources[0], tag, &error);
        ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
        // The quotes keep the semicolons inside the ODBC string from ending the Extended
        // Properties value.
        const QString source =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        QString destination;
        if (to.odbc) {
            // The suffix keeps the two databases apart when source and destination are on the same
            // server, as they are for the MariaDb entry.
            const QString server =
                createSourceDatabase(*to.odbc, tag + QStringLiteral("_to"), &error);
            ASSERT_FALSE(server.isEmpty()) << error.toStdString();
            destination = QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + server +
                          QLatin1Char('"');
        } else {
            destination = NewJetFile(tag + QStringLiteral(".db"));
        }
        ASSERT_TRUE(source_.Open(source)) << source_.LastError().toStdString();
        ASSERT_TRUE(destination_.Open(destination)) << destination_.LastError().toStdString();
        ExecOn(source_, QLatin1String(kSourceTable));
        for (const char* row : kSourceRows) {
            ExecOn(source_, QStringLiteral("INSERT INTO misure VALUES ") + QLatin1String(row));
        }
        ExecOn(destination_, QLatin1String(to.create));
        home_->addConnection(1, source, QStringLiteral("`"), QStringLiteral("`"));
        // An ODBC source uses one character on both sides of a name, whereas the database file
        // needs a different opening and closing bracket.
        const QString quote = to.odbc ? QLatin1String(to.odbc->quote) : QStringLiteral("[");
        home_->addConnection(2, destination, quote, to.odbc ? quote : QStringLiteral("]"));
        // Columns are paired by equal names. The last argument is true for `k` alone, which holds
        // only as long as no other column's name begins with that letter.
        for (const char* column : kColumns) {
            home_->addField(1, QStringLiteral("misure"), QLatin1String(column),
                            QStringLiteral("arrivi"), QLatin1String(column), column[0] == 'k');
        }
        // The first 0 makes the profile one way, from `misure` to `arrivi`.
        home_->addProfile(1, QStringLiteral("Valori"), 0, 0);
    }
    // gtest calls this even after a failed set-up, so either connection may never have been
    // opened. Both are closed before the home is dropped.
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    // Puts each column name into the destination's asText pattern and joins the results into one
    // SELECT. Sorting by `k` makes the lines comparable with a fixed list.
    QStringList destinationRows() {
        QStringList columns;
        for (const char* column : kColumns) {
            columns << QString::fromLatin1(GetParam().asText).arg(QLatin1String(column));
        }
        return Lines(destination_, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM arrivi ORDER BY k"));
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

TEST_P(ServerValues, EachValueArrivesAsTheSourceWritesIt) {
    const Destination& to = GetParam();
    CloseLocalConnections();
    QString errors;
    // The expected result is 0 for PostgresBoolean too: refused rows are named in the log but do
    // not make the run fail.
    EXPECT_EQ(home_->runUnattended(QStringLiteral("Valori"), kRome, &errors), 0)
        << errors.toStdString();
    EXPECT_EQ(destinationRows(), to.rows) << home_->logs().toStdString();

    // Written straight to the source between the runs, so the second run has two changed rows to
    // carry and three that it should leave alone.
    for (const char* change : kChanges) {
        ExecOn(source_, QLatin1String(change));
    }
    EXPECT_EQ(home_->runUnattended(QStringLiteral("Valori"), kRome, &errors), 0)
        << errors.toStdString();
    EXPECT_EQ(destinationRows(), to.second) << home_->logs().toStdString();
    const QString log = home_->logs();
    // Collects the expected keys that the log really names, in the order of `refused`, so a failed
    // comparison shows which key is missing.
    QStringList named;
    for (const QString& key : to.refused) {
        // refused at both runs
        if (log.count(QStringLiteral("(") + key + QStringLiteral(")")) >= 2) {
            named << key;
        }
    }
    EXPECT_EQ(named, to.refused) << log.toStdString();
    // The word must appear when rows are refused and must be absent when none are, which also
    // catches a failure at a destination that should take every row.
    EXPECT_EQ(log.contains(QStringLiteral("failed")), !to.refused.isEmpty()) << log.toStdString();
}

// Both ways between MariaDB and PostgreSQL in the Italian time zone: the destination's edit of
// a date-time into the spring clock change and of a decimal's last digit reach the source as
// written, and a run with nothing changed then leaves both sides equal.
TEST(ServerValuesBothWays, TheDestinationsEditsReachTheSourceAsWritten) {
    gblnSilentMode = true;
    gblnMailOnSyncError = false;
    const QString tag = QStringLiteral("srvval_twoway");
    // Declared before the connections, so it is destroyed after them, the same order the fixture's
    // TearDown keeps.
    ProfileHome home(tag);
    QString error;
    const QString mariaDb = createSourceDatabase(kSources[0], tag, &error);
    ASSERT_FALSE(mariaDb.isEmpty()) << error.toStdString();
    const QString postgres = createSourceDatabase(kSources[2], tag + QStringLiteral("_to"), &error);
    ASSERT_FALSE(postgres.isEmpty()) << error.toStdString();
    const auto connect = [](const QString& odbc) {
        return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
    };
    platform::ado::Connection source;
    platform::ado::Connection destination;
    ASSERT_TRUE(source.Open(connect(mariaDb))) << source.LastError().toStdString();
    ASSERT_TRUE(destination.Open(connect(postgres))) << destination.LastError().toStdString();
    ExecOn(source, QStringLiteral("CREATE TABLE misure (k int NOT NULL PRIMARY KEY, dt "
                                  "datetime(3), d30 decimal(30,10))"));
    // Row 1 starts at an ordinary hour and is edited later; row 2 is in the missing hour from the
    // start and is never edited, so it shows whether the way back disturbs it.
    ExecOn(source, QStringLiteral("INSERT INTO misure VALUES (1, '2024-03-31 01:00:00', "
                                  "12345678901234567890.1234567890), (2, '2024-03-31 "
                                  "02:30:00.123', 0.5)"));
    ExecOn(destination, QStringLiteral("CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, dt "
                                       "timestamp(3), d30 numeric(30,10))"));
    home.addConnection(1, connect(mariaDb), QStringLiteral("`"), QStringLiteral("`"));
    home.addConnection(2, connect(postgres), QStringLiteral("\""), QStringLiteral("\""));
    for (const char* column : {"k", "dt", "d30"}) {
        home.addField(1, QStringLiteral("misure"), QLatin1String(column), QStringLiteral("arrivi"),
                      QLatin1String(column), column[0] == 'k');
    }
    // The 1 makes the profile run both ways, so an edit in `arrivi` can travel back to `misure`.
    home.addProfile(1, QStringLiteral("Entrambi"), 1, 0);
    CloseLocalConnections();
    // Casting to text on the server keeps every digit and stops the client from turning the
    // date-time into a local time before the comparison.
    const auto sourceRows = [&] {
        return Lines(source, QStringLiteral("SELECT k, CAST(dt AS CHAR), CAST(d30 AS CHAR) FROM "
                                            "misure ORDER BY k"));
    };
    const auto destinationRows = [&] {
        return Lines(destination, QStringLiteral("SELECT k, CAST(dt AS TEXT), CAST(d30 AS TEXT) "
                                                 "FROM arrivi ORDER BY k"));
    };
    QString errors;
    EXPECT_EQ(home.runUnattended(QStringLiteral("Entrambi"), kRome, &errors), 0)
        << errors.toStdString();
    EXPECT_EQ(destinationRows(),
              (QStringList{"1|2024-03-31 01:00:00|12345678901234567890.1234567890",
                           "2|2024-03-31 02:30:00.123|0.5000000000"}))
        << home.logs().toStdString();

    // Only the destination is touched here, so the next run has nothing to carry forward and one
    // row to carry back.
    ExecOn(destination, QStringLiteral("UPDATE arrivi SET dt = '2024-03-31 02:30:00', d30 = "
                                       "12345678901234567890.1234567891 WHERE k = 1"));
    // The edit as MariaDB writes it, with the .000 that the PostgreSQL side leaves out.
    const QStringList edited = {"1|2024-03-31 02:30:00.000|12345678901234567890.1234567891",
                                "2|2024-03-31 02:30:00.123|0.5000000000"};
    EXPECT_EQ(home.runUnattended(QStringLiteral("Entrambi"), kRome, &errors), 0)
        << errors.toStdString();
    EXPECT_EQ(sourceRows(), edited) << home.logs().toStdString();
    // A value shifted by an hour or rounded on the way back would look like a fresh difference
    // now, so both tables are read again after a run without edits.
    EXPECT_EQ(home.runUnattended(QStringLiteral("Entrambi"), kRome, &errors), 0)
        << errors.toStdString();
    EXPECT_EQ(sourceRows(), edited) << home.logs().toStdString();
    EXPECT_EQ(destinationRows(),
              (QStringList{"1|2024-03-31 02:30:00|12345678901234567890.1234567891",
                           "2|2024-03-31 02:30:00.123|0.5000000000"}))
        << home.logs().toStdString();
    EXPECT_FALSE(home.logs().contains(QStringLiteral("failed"))) << home.logs().toStdString();
}

// A database file's doubles (SQLite REALs in its `decimal` columns) into a server's decimals of
// more digits than a double carries: each arrives as the digits that give the double back (the
// file's own text of a double has 15), one way and both ways, and a run with nothing changed
// writes nothing on either side. (A double with more digits after the point than its column's
// scale is refused by name: DecimalScales.)
struct FileDoubles {
    const char* name;
    OdbcSource server;
    int profileType;      // 0 one way, 1 both ways
    // Statements are separated by line breaks, not semicolons, because the function's body
    // contains semicolons of its own. A null pointer means that the test creates one trigger per
    // event instead.
    const char* counter;  // lines that make the server count the writes into `arrivi`
    const char* asText;   // a decimal column as text, %1 the column
};

// PostgreSQL is tried one way and both ways with the same counter, since a run both ways could
// also write the values back to the file.
const FileDoubles kFileDoubles[] = {
    {"PostgresOneWay", kSources[2], 0,
     "CREATE FUNCTION conta() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN UPDATE scritture SET "
     "n = n + 1; RETURN NULL; END'\nCREATE TRIGGER conta AFTER INSERT OR UPDATE OR DELETE ON "
     "arrivi FOR EACH ROW EXECUTE FUNCTION conta()",
     "CAST(%1 AS TEXT)"},
    {"PostgresBothWays", kSources[2], 1,
     "CREATE FUNCTION conta() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN UPDATE scritture SET "
     "n = n + 1; RETURN NULL; END'\nCREATE TRIGGER conta AFTER INSERT OR UPDATE OR DELETE ON "
     "arrivi FOR EACH ROW EXECUTE FUNCTION conta()",
     "CAST(%1 AS TEXT)"},
    {"MariaDbBothWays", kSources[0], 1, nullptr, "CAST(%1 AS CHAR)"},
};

void PrintTo(const FileDoubles& sides, std::ostream* os) {
    *os << sides.name;
}

class FileDoublesIntoWideDecimals : public testing::TestWithParam<FileDoubles> {};

TEST_P(FileDoublesIntoWideDecimals, ArriveWithTheDigitsThatGiveThemBack) {
    gblnSilentMode = true;
    gblnMailOnSyncError = false;
    const FileDoubles& sides = GetParam();
    const QString tag =
        QStringLiteral("srvval_doubles_") + QString::fromLatin1(sides.name).toLower();
    ProfileHome home(tag);
    const QString file = NewJetFile(tag + QStringLiteral(".db"));
    QString error;
    const QString odbc = createSourceDatabase(sides.server, tag, &error);
    ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
    const QString server =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
    platform::ado::Connection source;
    platform::ado::Connection destination;
    ASSERT_TRUE(source.Open(file)) << source.LastError().toStdString();
    ASSERT_TRUE(destination.Open(server)) << destination.LastError().toStdString();
    ExecOn(source, QStringLiteral("CREATE TABLE misure (k integer NOT NULL PRIMARY KEY, d30 "
                                  "decimal(30,10), d38 decimal(38,20))"));
    // 1e19 is past the file's integers: a REAL too, written without an exponent
    ExecOn(source, QStringLiteral("INSERT INTO misure VALUES (1, 0.3, "
                                  "0.30000000000000004), (2, 1234567.1234567891, "
                                  "1234567.1234567891), (3, 1e19, -2.5)"));
    // Guards the test's premise. A `decimal` column in SQLite stores a whole number that fits 64
    // bits as an integer, and then no double would be under test. All three rows must give the
    // same line, so the missing ORDER BY does no harm.
    ASSERT_EQ(Lines(source, QStringLiteral("SELECT typeof(d30), typeof(d38) FROM misure")),
              (QStringList{"real|real", "real|real", "real|real"}));
    ExecOn(destination, QStringLiteral("CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, d30 "
                                       "decimal(30,10), d38 decimal(38,20))"));
    // A single row holding the number of writes; it and the triggers exist before the first run,
    // so that run's inserts are counted.
    ExecOn(destination, QStringLiteral("CREATE TABLE scritture (n int)"));
    ExecOn(destination, QStringLiteral("INSERT INTO scritture VALUES (0)"));
    if (sides.counter != nullptr) {
        for (const QString& statement :
             QString::fromLatin1(sides.counter).split(QLatin1Char('\n'))) {
            ExecOn(destination, statement);
        }
    } else {
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            ExecOn(destination, QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON arrivi FOR "
                                               "EACH ROW UPDATE scritture SET n = n + 1")
                                    .arg(QLatin1String(event)));
        }
    }
    // The source's counter comes after its rows were inserted and therefore starts at 0 with only
    // the job's writes still to count.
    ExecOn(source, QStringLiteral("CREATE TABLE scritture (n int)"));
    ExecOn(source, QStringLiteral("INSERT INTO scritture VALUES (0)"));
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        ExecOn(source, QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON misure FOR EACH ROW "
                                      "BEGIN UPDATE scritture SET n = n + 1; END")
                           .arg(QLatin1String(event)));
    }
    home.addConnection(1, file, QStringLiteral("["), QStringLiteral("]"));
    const QString quote = QLatin1String(sides.server.quote);
    home.addConnection(2, server, quote, quote);
    for (const char* column : {"k", "d30", "d38"}) {
        home.addField(1, QStringLiteral("misure"), QLatin1String(column), QStringLiteral("arrivi"),
                      QLatin1String(column), column[0] == 'k');
    }
    home.addProfile(1, QStringLiteral("Doppi"), sides.profileType, 0);
    CloseLocalConnections();
    // Each decimal is cast by the server, so trailing zeros up to the column's scale are part of
    // the comparison.
    const auto arrived = [&] {
        const QString text = QString::fromLatin1(sides.asText);
        return Lines(destination,
                     QStringLiteral("SELECT k, %1, %2 FROM arrivi ORDER BY k")
                         .arg(text.arg(QLatin1String("d30")), text.arg(QLatin1String("d38"))));
    };
    const auto written = [](platform::ado::Connection& side) {
        return Lines(side, QStringLiteral("SELECT n FROM scritture"));
    };
    // In `d38` 0.30000000000000004 keeps its 17 digits and gains three zeros to reach scale 20; 15
    // digits would have made it 0.3, another double. The double nearest 1234567.1234567891 reads
    // back as 1234567.1234567892, where 15 digits would give 1234567.12345679. 1e19 has 20 digits
    // before the point, the most that decimal(30,10) can hold.
    const QStringList expected = {"1|0.3000000000|0.30000000000000004000",
                                  "2|1234567.1234567892|1234567.12345678920000000000",
                                  "3|10000000000000000000.0000000000|-2.50000000000000000000"};
    QString errors;
    EXPECT_EQ(home.runUnattended(QStringLiteral("Doppi"), {}, &errors), 0) << errors.toStdString();
    EXPECT_EQ(arrived(), expected) << home.logs().toStdString();
    // One insert for each of the three rows and no update after it; the source stays at 0 even
    // when the profile runs both ways.
    EXPECT_EQ(written(destination), QStringList{"3"});
    EXPECT_EQ(written(source), QStringList{"0"});

    // Equal rows alone would not reveal a job that rewrites the same values each time, so the
    // counters have to stand still as well.
    EXPECT_EQ(home.runUnattended(QStringLiteral("Doppi"), {}, &errors), 0) << errors.toStdString();
    EXPECT_EQ(arrived(), expected) << home.logs().toStdString();
    EXPECT_EQ(written(destination), QStringList{"3"}) << "a run with nothing changed";
    EXPECT_EQ(written(source), QStringList{"0"}) << "a run with nothing changed";
    // The file's own doubles are unchanged. Here 0.3 prints as 0.29999999999999999 with 17 digits,
    // yet it arrived as 0.3000000000: the digits sent are those that suffice to give the double
    // back, not a fixed 17.
    EXPECT_EQ(Lines(source, QStringLiteral("SELECT k, printf('%!.17g', d30), printf('%!.17g', "
                                           "d38) FROM misure ORDER BY k")),
              (QStringList{"1|0.29999999999999999|0.30000000000000004",
                           "2|1234567.1234567892|1234567.1234567892", "3|1.0e+19|-2.5"}));
    EXPECT_FALSE(home.logs().contains(QStringLiteral("failed"))) << home.logs().toStdString();
}

// The generator puts the entry's name at the end of the test's name in place of an index, so a
// single pair of sides can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Sides, FileDoublesIntoWideDecimals, testing::ValuesIn(kFileDoubles),
                         [](const testing::TestParamInfo<FileDoubles>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Destinations, ServerValues, testing::ValuesIn(kDestinations),
                         [](const testing::TestParamInfo<Destination>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
