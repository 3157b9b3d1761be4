/*
 * Checks when a table proposed for the result of a statement may keep NOT NULL: only if the
 * statement reads a single stored table, since a join can give Null where the stored column
 * forbids it. The fixture's test goes all the way, from describing a query's columns to creating
 * the proposed table and filling it with the same statement. The other test needs no database and
 * checks only which table is found in a statement's text.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include "corvane/model/stored_connection.h"
#include "corvane/transfer_ui/create_table_statement.h"
#include "corvane/transfer_ui/one_table_source.h"
#include "platform/ado/column_description.h"
#include "platform/ado/connection.h"
#include "platform/jet/database.h"
#include "tests/support/scratch.h"

namespace {

using namespace platform::ado;

// A database file with clients, their orders and a client without any: an outer join gives
// Null for the order's columns, which the orders table declares NOT NULL.
class NewTableNulls : public testing::Test {
  protected:
    // A file left by an earlier run is removed first, because the CREATE statements below expect
    // an empty database.
    void SetUp() override {
        const QString file = scratchPath(QStringLiteral("outer-join.db"));
        QFile::remove(file);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(file, &error)) << error.toStdString();
        ASSERT_TRUE(
            source_.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file))
            << source_.LastError().toStdString();
        // The order counts: the view and the rows need their tables. Client 2 has no order, so the
        // outer join gives (2, 'Verdi', NULL, NULL), the row that a NOT NULL on Numero or Totale
        // would refuse.
        for (const char* statement :
             {"CREATE TABLE Clienti (Codice long NOT NULL PRIMARY KEY, Nome text(50) NOT NULL)",
              "CREATE TABLE Ordini (Numero long NOT NULL PRIMARY KEY, Cliente long, Totale "
              "double NOT NULL)",
              "CREATE VIEW ClientiOrdini AS SELECT c.Codice, c.Nome, o.Numero, o.Totale FROM "
              "Clienti c LEFT JOIN Ordini o ON o.Cliente = c.Codice",
              "INSERT INTO Clienti VALUES (1, 'Rossi')", "INSERT INTO Clienti VALUES (2, 'Verdi')",
              "INSERT INTO Ordini VALUES (10, 1, 5.5)"}) {
            ASSERT_TRUE(source_.Execute(QString::fromLatin1(statement)))
                << statement << ": " << source_.LastError().toStdString();
        }
        // Brackets and the Jet type fit the dialect the test asks for, so the proposed table can
        // be created in the source file itself.
        destination_.strLsep = QStringLiteral("[");
        destination_.strRSep = QStringLiteral("]");
        destination_.strType = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    }

    // The columns of `statement` as the wizard proposes them.
    std::vector<ColumnDescription> proposed(const QString& statement) {
        // Describes the columns from the running query first, then lets
        // KeepNotNullOfOneStoredTable settle their notNull marks from the statement's text and the
        // stored tables. The query is finished in between, before the connection is used again.
        QSqlQuery query(source_.Database());
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        std::vector<ColumnDescription> columns = describeColumns(query, source_.DriverName());
        query.finish();
        KeepNotNullOfOneStoredTable(source_, statement, columns);
        return columns;
    }

    Connection source_;
    clsConnections destination_;
};

// The Null an outer join gives is copied into the table proposed for its rows; a statement
// that reads one stored table keeps the columns it declares NOT NULL.
TEST_F(NewTableNulls, NotNullOnlyWhereTheStatementReadsOneStoredTable) {
    // Ordini.Cliente may be Null, so it is missing from the first list. The view looks like one
    // table in the text but hides an outer join. The last two statements could not give a Null in
    // these columns, yet they lose NOT NULL as well: reading a second table is enough.
    const struct {
        const char* statement;
        const char* notNull;  // the proposed NOT NULL columns
    } cases[] = {
        {"Select * from [Ordini]", "Numero,Totale"},
        {"SELECT o.Numero, o.Totale FROM Ordini AS o WHERE o.Totale > 0 ORDER BY o.Numero",
         "Numero,Totale"},
        {"SELECT c.Codice, c.Nome, o.Numero, o.Totale FROM Clienti c LEFT JOIN Ordini o ON "
         "o.Cliente = c.Codice",
         ""},
        {"SELECT * FROM ClientiOrdini", ""},
        {"SELECT c.Codice, o.Numero FROM Clienti c, Ordini o WHERE o.Cliente = c.Codice", ""},
        {"SELECT Nome FROM Clienti WHERE Codice IN (SELECT Cliente FROM Ordini)", ""},
    };
    for (const auto& c : cases) {
        const QString statement = QString::fromLatin1(c.statement);
        SCOPED_TRACE(c.statement);
        const std::vector<ColumnDescription> columns = proposed(statement);
        QStringList notNull;
        // Names are gathered in column order, which the expected lists must follow.
        for (const ColumnDescription& column : columns) {
            if (column.notNull) {
                notNull.append(column.name);
            }
        }
        EXPECT_EQ(notNull.join(u',').toStdString(), c.notNull);
        // The proposed table takes every row of its source, the client without orders too.
        const QString create =
            CreateTableStatement(columns, destination_, TableDialect::JetFile, "Copia");
        // If the table cannot be created, the INSERT below has nothing to fill, so the test stops
        // here.
        ASSERT_TRUE(source_.Execute(create)) << source_.LastError().toStdString();
        EXPECT_TRUE(source_.Execute(QStringLiteral("INSERT INTO Copia ") + statement))
            << create.toStdString() << ": " << source_.LastError().toStdString();
        // Every case uses the name Copia again, so a table left behind would make the next CREATE
        // fail.
        ASSERT_TRUE(source_.Execute(QStringLiteral("DROP TABLE Copia")));
    }
}

// The name comes back without quotes or schema: dbo.[Le righe] gives Le righe. A JOIN inside a
// comment does not count, nor does a final semicolon, and the parentheses of count(*) are
// accepted. A second table, a nested SELECT, a UNION, a table hint or a statement that is no
// SELECT gives none.
TEST(OneTableOfStatement, TheTableOfAStatementThatReadsOneOnly) {
    const struct {
        const char* statement;
        const char* table;  // "" for none
    } cases[] = {
        {"Select * from [Ordini]", "Ordini"},
        {"select a from dbo.[Le righe] r where a > 1", "Le righe"},
        {"SELECT \"x\" FROM \"T\" -- LEFT JOIN U\n ;", "T"},
        {"SELECT a FROM t GROUP BY a HAVING count(*) > 1", "t"},
        {"SELECT a FROM t LEFT JOIN u ON u.a = t.a", ""},
        {"SELECT a FROM t INNER JOIN u ON u.a = t.a", ""},
        {"SELECT a FROM t JOIN u ON u.a = t.a", ""},
        {"SELECT a FROM t, u", ""},
        {"SELECT a FROM (SELECT a FROM t) s", ""},
        {"SELECT a FROM t UNION SELECT 1", ""},
        {"SELECT (SELECT max(b) FROM u) FROM t", ""},
        {"SELECT 1", ""},
        {"UPDATE t SET a = 1", ""},
        {"SELECT a FROM t WITH (NOLOCK)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // No table is turned into "", so a single comparison serves both outcomes.
        EXPECT_EQ(OneTableOfStatement(QString::fromLatin1(c.statement)).value_or("").toStdString(),
                  c.table);
    }
}

}  // namespace
