/*
 * Proposes new tables with CreateTableStatement and has live ODBC servers execute them, once for
 * PostgreSQL and once for the server of kSources[0]. Each test makes its own database with
 * createSourceDatabase, describes source columns through their driver, turns them into a statement
 * in the dialect of the open server and executes it. The results are then judged from the server's
 * side: by describing the new table, by inserting rows, or by reading values back as text. The
 * order matters, because both the dialect and the handling of booleans are asked of the open
 * connection before the statement is built.
 */
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "corvane/model/stored_connection.h"
#include "corvane/transfer_ui/create_table_statement.h"
#include "corvane/transfer_ui/one_table_source.h"
#include "corvane/transfer_ui/profile_fields.h"
#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"
#include "platform/ado/table_keys.h"
#include "platform/jet/database.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/scratch.h"
#include "tests/transfer/profile_fixture.h"

namespace {

using namespace platform::ado;

// Describes the columns of a result set rather than the table's catalog entry. The name goes into
// the SQL as given, so a caller whose server needs quotes passes it already quoted. A failed query
// is only recorded as a test failure, and the function still returns.
std::vector<ColumnDescription> columnsOf(Connection& connection, const QString& table) {
    QSqlQuery query(connection.Database());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM ") + table))
        << query.lastError().text().toStdString();
    // The result is ignored: the tables described here are still empty, so there is no row to
    // stand on.
    query.next();
    return describeColumns(query, connection.DriverName());
}

// A stored ODBC data source of the server, as the wizard's destination.
clsConnections odbcDestination(const OdbcSource& odbc) {
    // Only the provider and the two delimiters are set. MSDASQL stands for PostgreSQL and MySQL
    // alike, so this record alone cannot tell the dialect, and the tests pass the open connection
    // to TableDialectOf as well.
    clsConnections destination;
    destination.strType = QStringLiteral("MSDASQL");
    destination.strLsep = QLatin1String(odbc.quote);
    destination.strRSep = QLatin1String(odbc.quote);
    return destination;
}

// The wizard's "Crea nuova tabella" on a server destination: the statement it proposes for
// a database file's table is taken by the server as it is, and the table it makes is one the
// wizard's own field mapping pairs with the source, key included.
class NewDestinationTable : public ::testing::TestWithParam<OdbcSource> {};

// Follows one table from a Jet file to the server: describe the source, read its key, create the
// proposed table, describe that, then compare the two column by column in position order.
TEST_P(NewDestinationTable, TheServerTakesItAndTheMappingPairsEveryColumn) {
    const OdbcSource& odbc = GetParam();
    const QString file = scratchPath(QStringLiteral("new-table-source.db"));
    // The file name is the same for both servers, so a file left by the previous run is removed
    // before a new one is created.
    QFile::remove(file);
    QString error;
    ASSERT_TRUE(platform::jet::createDatabase(file, &error)) << error.toStdString();
    Connection source;
    ASSERT_TRUE(source.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file))
        << source.LastError().toStdString();
    // Codice has to stay the first column, because the loop below takes index 0 as the key.
    // Codice, Nome and Prezzo are the NOT NULL columns the loop expects by position or name.
    ASSERT_TRUE(source.Execute(QStringLiteral(
        "CREATE TABLE Articoli (Codice text(10) NOT NULL PRIMARY KEY, Nome text(50) NOT NULL, "
        "Note memo, Prezzo double NOT NULL, Pezzi long, Giorno datetime, Attivo bit, "
        "Importo currency)")))
        << source.LastError().toStdString();
    const std::vector<ColumnDescription> sourceColumns =
        columnsOf(source, QStringLiteral("Articoli"));
    TableKeys sourceKeys;
    ASSERT_TRUE(readTableKeys(source, QStringLiteral("Articoli"), sourceKeys, &error))
        << error.toStdString();

    const QString connectionString = createSourceDatabase(odbc, QStringLiteral("newtable"), &error);
    // An empty connection string means no database could be made on this server, so the test is
    // skipped with the reason instead of failing.
    if (connectionString.isEmpty()) {
        GTEST_SKIP() << error.toStdString();
    }
    Connection server;
    ASSERT_TRUE(server.Open(connectionString)) << server.LastError().toStdString();
    const clsConnections destination = odbcDestination(odbc);
    const TableDialect dialect = TableDialectOf(destination, &server);
    EXPECT_EQ(dialect, odbc.server == OdbcSource::Server::Postgres ? TableDialect::PostgreSql
                                                                   : TableDialect::MySql);
    // The last argument matters for Attivo: where the driver does not read booleans back as such,
    // PostgreSQL gets a smallint in place of a boolean, so that the column still pairs with the
    // source's Boolean.
    const QString statement =
        CreateTableStatement(sourceColumns, destination, dialect, QStringLiteral("Articoli"),
                             sourceKeys.primaryKey, ReadsBooleansBack(server));
    ASSERT_TRUE(server.Execute(statement))
        << statement.toStdString() << ": " << server.LastError().toStdString();

    // PostgreSQL folds unquoted names to lower case, so a bare Articoli would look for articoli
    // and miss the table created under its quoted name.
    const QString quoted = destination.strLsep + QStringLiteral("Articoli") + destination.strRSep;
    const std::vector<ColumnDescription> made = columnsOf(server, quoted);
    // The loop indexes both lists with the same i, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(made.size(), sourceColumns.size()) << statement.toStdString();
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(sourceColumns[i].name.toStdString());
        FieldListRow from;
        FieldListRow to;
        // CheckPairing works on listed types, not on ADO numbers, so both sides are translated
        // first; adInteger, for example, becomes Long.
        ASSERT_TRUE(DescribeListedType(sourceColumns[i].type.type,
                                       sourceColumns[i].type.definedSize, from));
        ASSERT_TRUE(DescribeListedType(made[i].type.type, made[i].type.definedSize, to));
        EXPECT_EQ(made[i].name.toLower(), sourceColumns[i].name.toLower());
        // A column the source declares NOT NULL is so in the new table, and no other.
        const bool notNull = i == 0 || made[i].name.toLower() == QLatin1String("nome") ||
                             made[i].name.toLower() == QLatin1String("prezzo");
        // Checking the source's flag as well tells a driver that does not report NOT NULL from a
        // statement that loses it.
        EXPECT_EQ(sourceColumns[i].notNull, notNull);
        EXPECT_EQ(made[i].notNull, notNull) << statement.toStdString();
        const bool key = i == 0;
        // The destination comes first and the source second, and the last argument asks for a
        // one-way pairing. For the key the text sizes must match too: Codice is Text 10 in the
        // source, and any other size in the new table would give AskKeySizes instead of Accept.
        EXPECT_EQ(CheckPairing(to, from, key, false), PairingCheck::Accept)
            << to.type.toStdString() << " from " << from.type.toStdString() << " in "
            << statement.toStdString();
    }
    QSqlQuery key(server.Database());
    // These are SQL expressions appended to the query unquoted, so the server evaluates them.
    // MySQL's information_schema puts the database name in table_schema, while PostgreSQL puts the
    // schema there.
    const QString schema = odbc.server == OdbcSource::Server::Postgres
                               ? QStringLiteral("current_schema()")
                               : QStringLiteral("DATABASE()");
    // The join compares the table as well as the constraint name, because MySQL calls each table's
    // primary key PRIMARY and the name alone would match the keys of other tables.
    ASSERT_TRUE(key.exec(
        QStringLiteral(
            "SELECT k.column_name FROM information_schema.table_constraints t JOIN "
            "information_schema.key_column_usage k ON k.constraint_name = t.constraint_name AND "
            "k.table_schema = t.table_schema AND k.table_name = t.table_name WHERE "
            "t.constraint_type = 'PRIMARY KEY' AND t.table_name = 'Articoli' AND "
            "t.table_schema = ") +
        schema))
        << key.lastError().text().toStdString();
    QStringList madeKey;
    while (key.next()) {
        madeKey.append(key.value(0).toString());
    }
    EXPECT_EQ(madeKey, QStringList{QStringLiteral("Codice")});
}

// A server source: a client without orders gives Null for the order's columns through an
// outer join, whatever its driver says of them; the new table proposed for the join takes
// that row, and one proposed for the orders table keeps its NOT NULL columns.
TEST_P(NewDestinationTable, AnOuterJoinOnTheServerIsProposedNullable) {
    const OdbcSource& odbc = GetParam();
    QString error;
    const QString connectionString =
        createSourceDatabase(odbc, QStringLiteral("outerjoin"), &error);
    if (connectionString.isEmpty()) {
        GTEST_SKIP() << error.toStdString();
    }
    Connection server;
    ASSERT_TRUE(server.Open(connectionString)) << server.LastError().toStdString();
    // The order counts: tables first, then rows. Client 2 gets no order, so the outer join gives
    // (1, Rossi, 10, 5) and (2, Verdi, Null, Null).
    for (const char* statement :
         {"CREATE TABLE clienti (codice integer NOT NULL PRIMARY KEY, nome varchar(50) NOT NULL)",
          "CREATE TABLE ordini (numero integer NOT NULL PRIMARY KEY, cliente integer, totale "
          "integer NOT NULL)",
          "INSERT INTO clienti VALUES (1, 'Rossi')", "INSERT INTO clienti VALUES (2, 'Verdi')",
          "INSERT INTO ordini VALUES (10, 1, 5)"}) {
        ASSERT_TRUE(server.Execute(QString::fromLatin1(statement)))
            << statement << ": " << server.LastError().toStdString();
    }
    const clsConnections destination = odbcDestination(odbc);
    const TableDialect dialect = TableDialectOf(destination, &server);
    const struct {
        const char* statement;
        // The columns expected to stay NOT NULL, in lower case and joined by commas. The join
        // expects none, not even codice and nome, which are NOT NULL in clienti.
        const char* notNull;
    } cases[] = {
        {"SELECT numero, totale FROM ordini", "numero,totale"},
        {"SELECT c.codice, c.nome, o.numero, o.totale FROM clienti c LEFT JOIN ordini o ON "
         "o.cliente = c.codice",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const QString statement = QString::fromLatin1(c.statement);
        QSqlQuery query(server.Database());
        ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        std::vector<ColumnDescription> columns = describeColumns(query, server.DriverName());
        // The descriptions are already held in columns, so the result is closed before more
        // statements run on the same connection.
        query.finish();
        // The flags collected below are those left in columns after this call, which looks at the
        // query's text as well as at the driver's description.
        KeepNotNullOfOneStoredTable(server, statement, columns);
        QStringList notNull;
        for (const ColumnDescription& column : columns) {
            if (column.notNull) {
                notNull.append(column.name.toLower());
            }
        }
        EXPECT_EQ(notNull.join(u',').toStdString(), c.notNull);
        // The key list is empty because a key column is proposed as not null whatever its
        // description says; here NOT NULL must come from the flags alone.
        const QString create = CreateTableStatement(
            columns, destination, dialect, QStringLiteral("copia"), {}, ReadsBooleansBack(server));
        ASSERT_TRUE(server.Execute(create))
            << create.toStdString() << ": " << server.LastError().toStdString();
        // This is an EXPECT so that a refused row still lets the DROP below run, leaving the name
        // copia free for the next case.
        EXPECT_TRUE(server.Execute(QStringLiteral("INSERT INTO copia ") + statement))
            << create.toStdString() << ": " << server.LastError().toStdString();
        ASSERT_TRUE(server.Execute(QStringLiteral("DROP TABLE copia")));
    }
}

// A MariaDB table's columns, as its driver describes them, proposed on each server: the
// proposed table takes the source's edge values as they are, and keeps the fractions of a
// second a datetime(3) and a time(3) hold.
TEST_P(NewDestinationTable, AMariaDbTablesEdgeValuesFitTheProposedTable) {
    const OdbcSource& odbc = GetParam();
    QString error;
    // The source is kSources[0] whichever server is being tested. When that is the destination
    // too, the two database names keep source and copy apart.
    const QString sourceString = createSourceDatabase(kSources[0], QStringLiteral("edges"), &error);
    ASSERT_FALSE(sourceString.isEmpty()) << error.toStdString();
    Connection source;
    ASSERT_TRUE(source.Open(sourceString)) << source.LastError().toStdString();
    ASSERT_TRUE(source.Execute(QStringLiteral(
        "CREATE TABLE bordi (ub bigint unsigned, u int unsigned, t tinyint, dt datetime(3), "
        "tm time(3), c char(5), v varchar(30))")))
        << source.LastError().toStdString();
    const std::vector<ColumnDescription> columns = columnsOf(source, QStringLiteral("bordi"));
    const QString connectionString = createSourceDatabase(odbc, QStringLiteral("edgesto"), &error);
    ASSERT_FALSE(connectionString.isEmpty()) << error.toStdString();
    Connection server;
    ASSERT_TRUE(server.Open(connectionString)) << server.LastError().toStdString();
    const clsConnections destination = odbcDestination(odbc);
    const QString create =
        CreateTableStatement(columns, destination, TableDialectOf(destination, &server),
                             QStringLiteral("bordi"), {}, ReadsBooleansBack(server));
    ASSERT_TRUE(server.Execute(create))
        << create.toStdString() << ": " << server.LastError().toStdString();
    // The row goes straight into the proposed table. It holds 2^64-1, 2^32-1, the lowest tinyint,
    // times with milliseconds, and a varchar ending in three blanks.
    ASSERT_TRUE(server.Execute(
        QStringLiteral("INSERT INTO bordi VALUES (18446744073709551615, 4294967295, -128, "
                       "'2024-01-02 03:04:05.123', '12:34:56.789', 'ab', 'abc   ')")))
        << create.toStdString() << ": " << server.LastError().toStdString();
    // The server's own pattern for showing a column as text, with a placeholder that arg() fills
    // with the column name.
    const QString text = QLatin1String(odbc.asText);
    QStringList read;
    for (const char* column : {"ub", "u", "t", "dt", "tm", "v"}) {
        read << text.arg(QLatin1String(column));
    }
    // The angle brackets make padding visible: a value filled up to five characters would read <ab
    // > and not <ab>.
    read << QStringLiteral("CONCAT('<', c, '>')");
    const QStringList expected{
        QStringLiteral("18446744073709551615|4294967295|-128|2024-01-02 03:04:05.123|12:34:"
                       "56.789|abc   |<ab>")};
    EXPECT_EQ(Lines(server, QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM bordi")),
              expected)
        << create.toStdString();
}

// The name function gives each run a readable suffix; gtest accepts only letters, digits and
// underscores there, so a source's name must keep to them.
INSTANTIATE_TEST_SUITE_P(Servers, NewDestinationTable,
                         ::testing::Values(postgresSource("PostgresUnicode", "PostgreSQL Unicode"),
                                           kSources[0]),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
