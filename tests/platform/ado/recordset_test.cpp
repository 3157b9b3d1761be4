/*
 * Runs the same Recordset checks on one small table through Qt's SQLite driver and through ODBC,
 * so that both give the same rows, nulls and errors. SetUp builds the table and opens the
 * connection; each test then opens its own Recordset on it and moves with MoveNext until Eof. A
 * separate test outside the fixture times a huge query.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "tests/platform/ado/database_fixture.h"

using namespace platform::ado;

namespace {

class RecordsetTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        const QString path = makeSqliteFile(
            "clienti.db",
            {
                "CREATE TABLE Clienti (ID integer, Nome varchar(40), Codice text(10), Saldo "
                "double)",
                "INSERT INTO Clienti VALUES (1, 'Rossi', '007', 10.5), (2, NULL, 'A2', NULL), "
                "(3, 'Verdi', 'A3', -1)",
            });
        const QString driver = GetParam();
        const QString cs = driver == "QSQLITE" ? jetString(path) : sqliteOdbcString(path);
        ASSERT_TRUE(cnn.Open(cs)) << cnn.LastError().toStdString();
        // Makes sure the string really led to the driver under test; otherwise both runs could
        // pass through the same one.
        ASSERT_EQ(cnn.DriverName(), driver);
    }
    Connection cnn;
};

}  // namespace

TEST_P(RecordsetTest, ReadsRowsInOrderByFieldNameInAnyCaseAndByPosition) {
    Recordset rst;
    ASSERT_TRUE(rst.Open("SELECT ID, Nome, Codice, Saldo FROM Clienti ORDER BY ID", cnn))
        << rst.LastError().toStdString();
    ASSERT_EQ(rst.FieldCount(), 4);
    EXPECT_EQ(rst.Fields(1).Name(), "Nome");

    QStringList seen;
    for (; !rst.Eof(); rst.MoveNext()) {
        // read last column first: a forward-only driver must still give every column
        const QString saldo = rst.Value(3).toString();
        const QString id = rst.Value("id").toString();
        seen << id + ":" + rst.Value("NOME").toString() + ":" +
                    rst.Fields("Codice").Value().toString() + ":" + saldo;
    }
    // The nulls of row 2 turn into empty text through toString, hence "2::A2:".
    EXPECT_EQ(seen, QStringList({"1:Rossi:007:10.5", "2::A2:", "3:Verdi:A3:-1"}));
    // Moving on at the end returns false but is no error, so LastError stays empty.
    EXPECT_FALSE(rst.MoveNext());
    EXPECT_TRUE(rst.LastError().isEmpty());
}

TEST_P(RecordsetTest, NullIsANullVariantAndTextDigitsStayText) {
    Recordset rst;
    ASSERT_TRUE(rst.Open("SELECT Nome, Saldo, Codice FROM Clienti WHERE ID = 2", cnn));
    ASSERT_FALSE(rst.Eof());
    // Stricter than isNull: a null that carries a type would still be valid.
    EXPECT_FALSE(rst.Value("Nome").isValid());
    EXPECT_TRUE(rst.Value("Saldo").isNull());

    ASSERT_TRUE(rst.Open("SELECT Codice FROM Clienti WHERE ID = 1", cnn));
    const QVariant code = rst.Value("Codice");
    EXPECT_EQ(code.metaType().id(), QMetaType::QString);
    EXPECT_EQ(code.toString(), "007");
}

TEST_P(RecordsetTest, EmptyResultIsAtEofWithItsFieldsDescribed) {
    Recordset rst;
    ASSERT_TRUE(rst.Open("SELECT * FROM Clienti WHERE ID > 100", cnn));
    EXPECT_TRUE(rst.Eof());
    EXPECT_EQ(rst.FieldCount(), 4);
    // With no row to look at, the type has to come from the column's description.
    EXPECT_EQ(rst.Fields("saldo").Type(), adDouble);
    EXPECT_THROW(rst.Value("Saldo"), Error);  // no current row
}

TEST_P(RecordsetTest, UnknownFieldAndBadStatementAreErrors) {
    Recordset rst;
    ASSERT_TRUE(rst.Open("SELECT ID FROM Clienti", cnn));
    EXPECT_EQ(rst.FindField("Cognome"), nullptr);
    EXPECT_THROW(rst.Fields("Cognome"), Error);
    // The only column has position 0, so 1 and -1 lie just outside either end.
    EXPECT_THROW(rst.Fields(1), Error);
    EXPECT_THROW(rst.Fields(-1), Error);

    // A failed Open also drops the result that was open before: no fields, no row, state closed.
    EXPECT_FALSE(rst.Open("SELECT Cognome FROM Clienti", cnn));
    EXPECT_FALSE(rst.LastError().isEmpty());
    EXPECT_EQ(rst.State(), adStateClosed);
    EXPECT_TRUE(rst.Eof());
    EXPECT_EQ(rst.FieldCount(), 0);
}

TEST_P(RecordsetTest, AMovedRecordsetKeepsReadingWhereItStood) {
    Recordset first;
    ASSERT_TRUE(first.Open("SELECT ID FROM Clienti ORDER BY ID", cnn));
    first.MoveNext();
    Recordset moved = std::move(first);
    // Row 2 was current before the move and must still be, with row 3 yet to be fetched by the new
    // object.
    EXPECT_EQ(moved.Value("ID").toInt(), 2);
    moved.MoveNext();
    EXPECT_EQ(moved.Fields(0).Value().toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, RecordsetTest, ::testing::Values("QSQLITE", "QODBC"));

TEST(RecordsetStreamingTest, RowsAreFetchedOneAtATimeNotAllAtOpen) {
    const QString path = makeSqliteFile("vuoto.db", {"CREATE TABLE T (x integer)"});
    Connection cnn;
    ASSERT_TRUE(cnn.Open(jetString(path)));
    // Far more rows than could be read in the time allowed: only a cursor that fetches
    // as it moves gets through.
    QElapsedTimer timer;
    timer.start();
    Recordset rst;
    ASSERT_TRUE(
        rst.Open("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                 "SELECT x FROM n LIMIT 1000000000",
                 cnn));
    for (int i = 1; i <= 1000; ++i) {
        ASSERT_EQ(rst.Value("x").toInt(), i);
        rst.MoveNext();
    }
    // Closed within the timed span, so closing must not run through the remaining rows either.
    rst.Close();
    EXPECT_LT(timer.elapsed(), 5000);
}
