/*
 * Copies a SQLite table with one column per declared type into a table created from the proposed
 * statement, on MariaDB and on PostgreSQL, and compares every value as the server writes it. The
 * test creates and fills the source, describes its columns, creates the destination table from
 * them, stores a one-way profile over the same columns, runs it and reads the copy back. The
 * columns found by the description drive the CREATE, the field list and the final SELECT, so these
 * three cannot drift apart.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/model/stored_connection.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/transfer_ui/create_table_statement.h"
#include "platform/ado/column_description.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/qt_printing.h"
#include "tests/transfer/profile_fixture.h"

namespace {

using namespace platform::ado;

// A database file's table copied by `corvane /NAME/n` into the table "Crea nuova tabella"
// proposes on a server: every value of each declared type arrives as the file holds it (a
// real to its last bit, trailing blanks, a lone blank, dates, times of day with a fraction, a
// bigint beyond a server's int, a tinyint's -128 and 255, milliseconds, an int holding any
// 64-bit whole number as SQLite keeps one there).
struct Server {
    // Supplies the test's name and the quote for column names, besides the server to connect to.
    OdbcSource odbc;
    const char* asText;  // a column as the server writes it, %1 the column
    // The expected lines in key order, in the server's own way of writing.
    QStringList rows;
};

// SQLite treats the declared types as a preference and not as a limit, which lets c hold a lone
// blank without padding and i a number beyond 32 bits.
const char kSourceTable[] =
    "CREATE TABLE origine (k integer NOT NULL PRIMARY KEY, r real, v varchar(30), c char(5), "
    "d date, t time, b bigint, ti tinyint, dt datetime, i int)";

// Values at the edges: 4294967296 is 2^32, one more than 32 bits can hold; -128 and 255 together
// fit neither a signed nor an unsigned byte; 5e-324 is the smallest positive double, which a
// 32-bit real would lose. The third row sets an empty text beside NULLs.
const char* const kSourceRows[] = {
    "(1, 99999.99, 'abc   ', ' ', '2024-02-29', '00:00:00', 4294967296, -128, "
    "'2024-01-02 03:04:05.123', 3000000000)",
    "(2, 0.1, 'x', 'abcde', '0001-01-01', '23:59:59', -4294967297, 255, '9999-12-31 23:59:59', "
    "-9223372036854775807)",
    "(3, 5e-324, '', NULL, NULL, '12:34:56.789', NULL, 0, NULL, NULL)",
};

// The angle brackets make trailing blanks visible and tell an empty text, <>, from NULL. The
// servers differ only in fractions of a second: MariaDB writes all six digits, .123000, and
// PostgreSQL drops the zeros at the end, .123.
const Server kServers[] = {
    {kSources[0],
     "CASE WHEN %1 IS NULL THEN 'NULL' ELSE CONCAT('<', CAST(%1 AS CHAR), '>') END",
     {"<1>|<99999.99>|<abc   >|< >|<2024-02-29>|<00:00:00.000000>|<4294967296>|<-128>|"
      "<2024-01-02 03:04:05.123000>|<3000000000>",
      "<2>|<0.1>|<x>|<abcde>|<0001-01-01>|<23:59:59.000000>|<-4294967297>|<255>|"
      "<9999-12-31 23:59:59.000000>|<-9223372036854775807>",
      "<3>|<5e-324>|<>|NULL|NULL|<12:34:56.789000>|NULL|<0>|NULL|NULL"}},
    {postgresSource("PostgresUnicode", "PostgreSQL Unicode"),
     "CASE WHEN %1 IS NULL THEN 'NULL' ELSE '<' || CAST(%1 AS TEXT) || '>' END",
     {"<1>|<99999.99>|<abc   >|< >|<2024-02-29>|<00:00:00>|<4294967296>|<-128>|"
      "<2024-01-02 03:04:05.123>|<3000000000>",
      "<2>|<0.1>|<x>|<abcde>|<0001-01-01>|<23:59:59>|<-4294967297>|<255>|<9999-12-31 23:59:59>|"
      "<-9223372036854775807>",
      "<3>|<5e-324>|<>|NULL|NULL|<12:34:56.789>|NULL|<0>|NULL|NULL"}},
};

// GoogleTest finds this by the type of its argument and prints the server's name in its messages
// in place of the bytes of the struct.
void PrintTo(const Server& server, std::ostream* os) {
    *os << server.odbc.name;
}

class CreatedTableRun : public testing::TestWithParam<Server> {};

TEST_P(CreatedTableRun, EveryValueOfTheFileArrivesInTheProposedTable) {
    gblnSilentMode = true;
    gblnMailOnSyncError = false;
    const Server& server = GetParam();
    const QString tag = QString::fromLatin1(server.odbc.name).toLower();
    // The tag keeps the files of the two servers apart, as in created_postgresunicode.db.
    ProfileHome home(QStringLiteral("created_") + tag);
    const QString file = NewJetFile(QStringLiteral("created_%1.db").arg(tag));
    QString error;
    const QString odbc = createSourceDatabase(server.odbc, QStringLiteral("created"), &error);
    ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
    const QString destination =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + odbc + QLatin1Char('"');
    Connection source;
    Connection target;
    ASSERT_TRUE(source.Open(file)) << source.LastError().toStdString();
    ASSERT_TRUE(target.Open(destination)) << target.LastError().toStdString();
    ExecOn(source, QLatin1String(kSourceTable));
    for (const char* row : kSourceRows) {
        ExecOn(source, QStringLiteral("INSERT INTO origine VALUES ") + QLatin1String(row));
    }

    // The rows are in the table already, so the query can stand on its first row when its columns
    // are described.
    QSqlQuery described(source.Database());
    ASSERT_TRUE(described.exec(QStringLiteral("SELECT * FROM origine")));
    described.next();
    const std::vector<ColumnDescription> columns = describeColumns(described, source.DriverName());
    described.finish();
    clsConnections to;
    to.strType = QStringLiteral("MSDASQL");
    to.strLsep = QLatin1String(server.odbc.quote);
    to.strRSep = QLatin1String(server.odbc.quote);
    // The target must be open by now: both the dialect and the way booleans are handled are worked
    // out from the live connection. k is passed as the key of the new table.
    const QString create =
        CreateTableStatement(columns, to, TableDialectOf(to, &target), QStringLiteral("copia"),
                             {QStringLiteral("k")}, ReadsBooleansBack(target));
    ASSERT_TRUE(target.Execute(create))
        << create.toStdString() << ": " << target.LastError().toStdString();

    // The quotes used for the CREATE are stored with the connection too, so the run names the
    // table and its columns in the same way.
    home.addConnection(1, file, QStringLiteral("["), QStringLiteral("]"));
    home.addConnection(2, destination, to.strLsep, to.strRSep);
    // Each column goes to the one of the same name; the last argument is true for k alone, which
    // makes it the key that pairs the rows.
    for (const ColumnDescription& column : columns) {
        home.addField(1, QStringLiteral("origine"), column.name, QStringLiteral("copia"),
                      column.name, column.name == QLatin1String("k"));
    }
    home.addProfile(1, QStringLiteral("Creata"), 0, 0);
    CloseLocalConnections();
    home.runUnattended(QStringLiteral("Creata"));

    QStringList texts;
    for (const ColumnDescription& column : columns) {
        // arg() fills both %1 of the pattern with the quoted name, so each column is tested for
        // NULL and converted by the server.
        texts << QString::fromLatin1(server.asText).arg(to.strLsep + column.name + to.strRSep);
    }
    // Column 1 is the converted key, so the rows are sorted as text: <1>, <2>, <3>. Keys of one
    // digit keep this the same as the order by number, whereas a key of 10 would come before 2. On
    // a difference the CREATE statement and the run's logs are printed.
    EXPECT_EQ(Lines(target, QStringLiteral("SELECT ") + texts.join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM copia ORDER BY 1")),
              server.rows)
        << create.toStdString() << "\n"
        << home.logs().toStdString();
}

// Each server's name ends its test's name, so the names must differ and contain only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Servers, CreatedTableRun, testing::ValuesIn(kServers),
                         [](const auto& info) { return std::string(info.param.odbc.name); });

}  // namespace
