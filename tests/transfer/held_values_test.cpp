#include <gtest/gtest.h>

#include "corvane/shell/shell_globals.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// `corvane /NAME/n` from a MariaDB table into an existing table of a database file and of
// PostgreSQL: a float, a bigint unsigned, times outside one day and fractions of a second
// arrive as the source holds them where the destination holds them too, and a row whose value
// the destination cannot hold is refused and named in the log, never stored as another value.
// A second run after a change of a fraction alone carries the change.
struct Destination {
    const char* name;
    std::optional<OdbcSource> odbc;  // none: a database file through the Jet provider
    const char* create;              // the destination table
    const char* asText;              // each column as text, %1 the column
    QStringList rows;                // after the first run
    QStringList refused;             // the keys the log names as refused
    QStringList second;              // after the second run
    QStringList refusedThen;         // the keys the log names as refused by then
};

const char kSourceTable[] =
    "CREATE TABLE valori (k int NOT NULL PRIMARY KEY, f float, ub bigint unsigned, tm time, "
    "t3 time(3), dt datetime(6))";

const char* const kSourceRows[] = {
    "(1, 99999.9921875, 18446744073709551615, '12:00:00', '12:34:56.789', "
    "'2024-01-02 03:04:05.123456')",
    "(2, 16777216, 9223372036854775808, '24:00:00', '00:00:00.001', "
    "'2024-01-02 03:04:05.120')",
    "(3, 1234567.875, 1, '838:59:59', NULL, '9999-12-31 23:59:59.999999')",
    "(4, NULL, 0, '-838:59:59', '12:34:56.000', '0001-01-01 00:00:00')",
    "(5, -0.5, NULL, '100:00:00', '23:59:59.999', NULL)",
    "(6, 0.1, 42, '-00:00:01', '00:00:00', '2024-02-29 00:00:00.5')",
};

// The source's changes between the runs: a fraction alone (in a row that a database file
// refuses too, and in one that it takes), and a time outside one day over one a day holds.
const char* const kChanges[] = {
    "UPDATE valori SET dt = '2024-01-02 03:04:05.123457', t3 = '12:34:56.788' WHERE k = 1",
    "UPDATE valori SET dt = '2024-02-29 00:00:00.500001', t3 = '00:00:00.001' WHERE k = 6",
    "UPDATE valori SET tm = '100:00:00' WHERE k = 2",
};

const Destination kDestinations[] = {
    {"DatabaseFile",
     std::nullopt,
     "CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, f float, ub bigint unsigned, tm time, "
     "t3 time, dt datetime)",
     "CASE WHEN %1 IS NULL THEN 'NULL' WHEN typeof(%1) = 'real' THEN printf('%!.17g', %1) ELSE "
     "CAST(%1 AS TEXT) END",
     // A file's integers end at 2^63 - 1: the rows of the bigint unsigned values beyond are
     // refused at every run, where SQLite would store the nearest real.
     {"3|1234567.875|1|838:59:59|NULL|9999-12-31 23:59:59.999999",
      "4|NULL|0|-838:59:59|12:34:56|0001-01-01 00:00:00", "5|-0.5|NULL|100:00:00|23:59:59.999|NULL",
      "6|0.10000000149011612|42|-00:00:01|00:00:00|2024-02-29 00:00:00.5"},
     {"k = 1", "k = 2"},
     {"3|1234567.875|1|838:59:59|NULL|9999-12-31 23:59:59.999999",
      "4|NULL|0|-838:59:59|12:34:56|0001-01-01 00:00:00", "5|-0.5|NULL|100:00:00|23:59:59.999|NULL",
      "6|0.10000000149011612|42|-00:00:01|00:00:00.001|2024-02-29 00:00:00.500001"},
     {"k = 1", "k = 2"}},
    {"Postgres",
     kSources[2],
     "CREATE TABLE arrivi (k integer NOT NULL PRIMARY KEY, f real, ub double precision, tm time, "
     "t3 time(3), dt timestamp(6))",
     "COALESCE(CAST(%1 AS TEXT), 'NULL')",
     // PostgreSQL's time ends at 24:00:00 and does not go below zero.
     {"1|99999.99|1.8446744073709552e+19|12:00:00|12:34:56.789|2024-01-02 03:04:05.123456",
      "2|1.6777216e+07|9.223372036854776e+18|24:00:00|00:00:00.001|2024-01-02 03:04:05.12"},
     {"k = 3", "k = 4", "k = 5", "k = 6"},
     // the update of a time outside one day is refused: the day's time stays
     {"1|99999.99|1.8446744073709552e+19|12:00:00|12:34:56.788|2024-01-02 03:04:05.123457",
      "2|1.6777216e+07|9.223372036854776e+18|24:00:00|00:00:00.001|2024-01-02 03:04:05.12"},
     {"k = 2", "k = 3", "k = 4", "k = 5", "k = 6"}},
    {"MariaDb",
     kSources[0],
     "CREATE TABLE arrivi (k int NOT NULL PRIMARY KEY, f float, ub bigint unsigned, tm time, "
     "t3 time(3), dt datetime(6))",
     // the float as the double it is: MariaDB's text of a float has six digits
     "COALESCE(IF('%1' = 'f', CAST(CAST(%1 AS DOUBLE) AS CHAR), CAST(%1 AS CHAR)), 'NULL')",
     // every value, a bigint unsigned beyond 2^63 to its last digit
     {"1|99999.9921875|18446744073709551615|12:00:00|12:34:56.789|2024-01-02 03:04:05.123456",
      "2|16777216|9223372036854775808|24:00:00|00:00:00.001|2024-01-02 03:04:05.120000",
      "3|1234567.875|1|838:59:59|NULL|9999-12-31 23:59:59.999999",
      "4|NULL|0|-838:59:59|12:34:56.000|0001-01-01 00:00:00.000000",
      "5|-0.5|NULL|100:00:00|23:59:59.999|NULL",
      "6|0.10000000149011612|42|-00:00:01|00:00:00.000|2024-02-29 00:00:00.500000"},
     {},
     {"1|99999.9921875|18446744073709551615|12:00:00|12:34:56.788|2024-01-02 03:04:05.123457",
      "2|16777216|9223372036854775808|100:00:00|00:00:00.001|2024-01-02 03:04:05.120000",
      "3|1234567.875|1|838:59:59|NULL|9999-12-31 23:59:59.999999",
      "4|NULL|0|-838:59:59|12:34:56.000|0001-01-01 00:00:00.000000",
      "5|-0.5|NULL|100:00:00|23:59:59.999|NULL",
      "6|0.10000000149011612|42|-00:00:01|00:00:00.001|2024-02-29 00:00:00.500001"},
     {}},
};

void PrintTo(const Destination& destination, std::ostream* os) {
    *os << destination.name;
}

class HeldValues : public testing::TestWithParam<Destination> {
  protected:
    void SetUp() override {
        gblnSilentMode = true;
        gblnMailOnSyncError = false;
        const Destination& to = GetParam();
        const QString tag = QString::fromLatin1(to.name).toLower();
        home_ = std::make_unique<ProfileHome>(QStringLiteral("held_") + tag);
        QString error;
        const QString odbc =
            createSourceDatabase(kSources[0], QStringLiteral("held_") + tag, &error);
        ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
        const QString source =
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
        QString destination;
        if (to.odbc) {
            const QString server =
                createSourceDatabase(*to.odbc, QStringLiteral("held_") + tag, &error);
            ASSERT_FALSE(server.isEmpty()) << error.toStdString();
            destination = QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + server +
                          QLatin1Char('"');
        } else {
            destination = NewJetFile(QStringLiteral("held_%1.db").arg(tag));
        }
        ASSERT_TRUE(source_.Open(source)) << source_.LastError().toStdString();
        ASSERT_TRUE(destination_.Open(destination)) << destination_.LastError().toStdString();
        ExecOn(source_, QLatin1String(kSourceTable));
        for (const char* row : kSourceRows) {
            ExecOn(source_, QStringLiteral("INSERT INTO valori VALUES ") + QLatin1String(row));
        }
        ExecOn(destination_, QLatin1String(to.create));
        if (!to.odbc) {
            // The writes into the file's table, counted: a run with nothing changed makes none.
            ExecOn(destination_, QStringLiteral("CREATE TABLE scritture (n int)"));
            ExecOn(destination_, QStringLiteral("INSERT INTO scritture VALUES (0)"));
            for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
                ExecOn(destination_,
                       QStringLiteral("CREATE TRIGGER conta_%1 AFTER %1 ON arrivi FOR EACH ROW "
                                      "BEGIN UPDATE scritture SET n = n + 1; END")
                           .arg(QLatin1String(event)));
            }
        }
        home_->addConnection(1, source, QStringLiteral("`"), QStringLiteral("`"));
        const QString quote = to.odbc ? QLatin1String(to.odbc->quote) : QStringLiteral("[");
        home_->addConnection(2, destination, quote, to.odbc ? quote : QStringLiteral("]"));
        for (const char* column : {"k", "f", "ub", "tm", "t3", "dt"}) {
            home_->addField(1, QStringLiteral("valori"), QLatin1String(column),
                            QStringLiteral("arrivi"), QLatin1String(column), column[0] == 'k');
        }
        home_->addProfile(1, QStringLiteral("Tenuti"), 0, 0);
    }
    void TearDown() override {
        source_.Close();
        destination_.Close();
        home_.reset();
    }

    QStringList destinationRows() {
        QStringList columns;
        for (const char* column : {"k", "f", "ub", "tm", "t3", "dt"}) {
            columns << QString::fromLatin1(GetParam().asText).arg(QLatin1String(column));
        }
        return Lines(destination_, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM arrivi ORDER BY k"));
    }

    // The keys of `refused` that the log names beside a refused statement.
    QStringList named(const QStringList& refused) {
        const QString log = home_->logs();
        QStringList found;
        for (const QString& key : refused) {
            if (log.contains(QStringLiteral("(") + key + QStringLiteral(")"))) {
                found << key;
            }
        }
        return found;
    }

    std::unique_ptr<ProfileHome> home_;
    platform::ado::Connection source_;
    platform::ado::Connection destination_;
};

TEST_P(HeldValues, EachValueArrivesAsTheSourceHoldsItOrItsRowIsRefusedByName) {
    const Destination& to = GetParam();
    CloseLocalConnections();
    home_->runUnattended(QStringLiteral("Tenuti"));
    EXPECT_EQ(destinationRows(), to.rows) << home_->logs().toStdString();
    EXPECT_EQ(named(to.refused), to.refused) << home_->logs().toStdString();

    for (const char* change : kChanges) {
        ExecOn(source_, QLatin1String(change));
    }
    home_->runUnattended(QStringLiteral("Tenuti"));
    EXPECT_EQ(destinationRows(), to.second) << home_->logs().toStdString();
    EXPECT_EQ(named(to.refusedThen), to.refusedThen) << home_->logs().toStdString();

    // Nothing changed: the values read again are those the run before kept.
    if (!to.odbc) {
        const QStringList writes = Lines(destination_, QStringLiteral("SELECT n FROM scritture"));
        home_->runUnattended(QStringLiteral("Tenuti"));
        EXPECT_EQ(Lines(destination_, QStringLiteral("SELECT n FROM scritture")), writes)
            << home_->logs().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, HeldValues, testing::ValuesIn(kDestinations),
                         [](const testing::TestParamInfo<Destination>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
