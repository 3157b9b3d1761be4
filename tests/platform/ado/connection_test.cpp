/*
 * Exercises Connection against real drivers: SQLite files reached through Jet-style strings, the
 * same kind of file through unixODBC, and FreeTDS with no server to answer. Each test that needs
 * data builds its own file first, opens it through Connection and checks the results through
 * Execute's row count, LastError or a Recordset. The failure cases matter as much as the others:
 * state, error text and data must be right after a refused call.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "tests/platform/ado/database_fixture.h"

using namespace platform::ado;

namespace {

// Builds the file anew on each call, so every test starts with the same three orders, IDs 1 to 3.
QString makeOrders() {
    return makeSqliteFile(
        "orders.db", {
                         "CREATE TABLE Ordini (ID long PRIMARY KEY, Cliente text(50), Nota memo)",
                         "INSERT INTO Ordini VALUES (1, 'Rossi', NULL), (2, 'Bianchi', '007'), (3, "
                         "'Verdi', 'x')",
                     });
}

// Uses EXPECT because ASSERT returns without a value and so works only in void functions. The
// table name goes into the SQL as it is, so callers pass plain names.
qint64 countRows(Connection& cnn, const QString& table) {
    Recordset rst;
    EXPECT_TRUE(rst.Open("SELECT count(*) AS n FROM " + table, cnn))
        << rst.LastError().toStdString();
    return rst.Value("n").toLongLong();
}

}  // namespace

TEST(ConnectionTest, JetStringOpensTheSqliteFileAndExecuteCountsTheRowsItChanged) {
    const QString path = makeOrders();
    Connection cnn;
    // jetString writes the path with backslashes, so Open also has to turn it back into a path
    // this system can find.
    ASSERT_TRUE(cnn.Open(jetString(path))) << cnn.LastError().toStdString();
    EXPECT_EQ(cnn.State(), adStateOpen);
    EXPECT_EQ(cnn.DriverName(), "QSQLITE");
    // The kind follows the provider named in the string, not the driver that does the work:
    // ACCESS, although the file is SQLite.
    EXPECT_EQ(cnn.DatabaseKind(), "ACCESS");

    // A value no statement here can report, so the checks below show that Execute really wrote the
    // count.
    qint64 affected = -99;
    ASSERT_TRUE(cnn.Execute("UPDATE Ordini SET Nota = 'z' WHERE ID >= 2", &affected));
    EXPECT_EQ(affected, 2);
    // Matching no row is still a success; it only reports 0.
    ASSERT_TRUE(cnn.Execute("DELETE FROM Ordini WHERE ID = 42", &affected));
    EXPECT_EQ(affected, 0);
    // a query reports no count, not the last statement's
    ASSERT_TRUE(cnn.Execute("SELECT * FROM Ordini", &affected));
    EXPECT_EQ(affected, -1);
}

TEST(ConnectionTest, JetStringOpensLikeEveryConfigurationDatabaseCascadesAndWal) {
    const QString path = makeSqliteFile(
        "gruppi.db", {
                         "CREATE TABLE Gruppi (ID text(20) PRIMARY KEY)",
                         "CREATE TABLE Fonti (ID text(20), Gruppo text(20) REFERENCES Gruppi (ID) "
                         "ON UPDATE CASCADE ON DELETE CASCADE)",
                         "INSERT INTO Gruppi VALUES ('G1')",
                         "INSERT INTO Fonti VALUES ('F1', 'G1')",
                     });
    Connection cnn;
    ASSERT_TRUE(cnn.Open(jetString(path))) << cnn.LastError().toStdString();
    // SQLite leaves foreign keys off unless each connection turns them on. F1 follows its group
    // from G1 to G2 only if Open did so.
    ASSERT_TRUE(cnn.Execute("UPDATE Gruppi SET ID = 'G2'"));
    Recordset rst;
    ASSERT_TRUE(rst.Open("SELECT Gruppo FROM Fonti", cnn));
    EXPECT_EQ(rst.Value("Gruppo").toString(), "G2");
    // The fixture made the file with SQLite's default journal, so "wal" here means that Open
    // switched it.
    ASSERT_TRUE(rst.Open("PRAGMA journal_mode", cnn));
    EXPECT_EQ(rst.Value(0).toString(), "wal");
}

TEST(ConnectionTest, FailuresGiveTheDriversWordsAndLeaveDataUntouched) {
    const QString path = makeOrders();
    Connection cnn;
    ASSERT_TRUE(cnn.Open(jetString(path)));
    // Starts at 7 to show that a failed statement sets the count to 0 and does not leave an old
    // value behind.
    qint64 affected = 7;
    EXPECT_FALSE(cnn.Execute("UPDATE Mancante SET x = 1", &affected));
    EXPECT_EQ(affected, 0);
    EXPECT_TRUE(cnn.LastError().contains("no such table: Mancante"))
        << cnn.LastError().toStdString();

    // ID 1 is taken by Rossi, so the primary key refuses the row and the count stays at three.
    EXPECT_FALSE(cnn.Execute("INSERT INTO Ordini (ID, Cliente) VALUES (1, 'doppio')"));
    EXPECT_TRUE(cnn.LastError().contains("UNIQUE")) << cnn.LastError().toStdString();
    EXPECT_EQ(countRows(cnn, "Ordini"), 3);

    ASSERT_TRUE(cnn.Execute("DELETE FROM Ordini WHERE ID = 3"));
    // A success clears the error text of the failure before it, so LastError speaks for the latest
    // call only.
    EXPECT_TRUE(cnn.LastError().isEmpty());
}

// SQLite by itself creates a database file that does not exist. Open has to report the missing
// file instead, or a mistyped path would turn into an empty database.
TEST(ConnectionTest, MissingFileIsAnErrorAndIsNotCreated) {
    const QString path = scratchPath("mancante/Locale.mdb");
    Connection cnn;
    EXPECT_FALSE(cnn.Open(jetString(path)));
    EXPECT_EQ(cnn.State(), adStateClosed);
    EXPECT_TRUE(cnn.LastError().contains("Locale.mdb")) << cnn.LastError().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // On a closed connection Execute returns false.
    EXPECT_FALSE(cnn.Execute("SELECT 1"));
}

TEST(ConnectionTest, RolledBackWorkIsGoneAndCommittedWorkStays) {
    const QString path = makeOrders();
    Connection cnn;
    ASSERT_TRUE(cnn.Open(jetString(path)));

    ASSERT_TRUE(cnn.BeginTrans()) << cnn.LastError().toStdString();
    ASSERT_TRUE(cnn.Execute("DELETE FROM Ordini"));
    ASSERT_TRUE(cnn.RollbackTrans());
    // All three rows were deleted inside the transaction, so a count of 3 proves the rollback.
    EXPECT_EQ(countRows(cnn, "Ordini"), 3);

    ASSERT_TRUE(cnn.BeginTrans());
    ASSERT_TRUE(cnn.Execute("DELETE FROM Ordini WHERE ID = 1"));
    ASSERT_TRUE(cnn.CommitTrans());
    cnn.Close();

    // A second connection, opened after the first has closed, sees only what reached the file: two
    // rows once the delete of ID 1 is committed.
    Connection again;
    ASSERT_TRUE(again.Open(jetString(path)));
    EXPECT_EQ(countRows(again, "Ordini"), 2);
}

TEST(ConnectionTest, ClosingReleasesTheQtConnectionAndOpenTwiceIsRefused) {
    const QString path = makeOrders();
    QString name;
    {
        Connection cnn;
        ASSERT_TRUE(cnn.Open(jetString(path)));
        // Kept outside the block, because the name is needed after the connection object is gone.
        name = cnn.Database().connectionName();
        EXPECT_TRUE(QSqlDatabase::contains(name));
        // The refused second Open must leave the first connection working, as the next check
        // shows.
        EXPECT_FALSE(cnn.Open(jetString(path)));
        EXPECT_TRUE(cnn.IsOpen());

        // The move hands over the open connection and leaves cnn closed, so only one object is
        // left to release it at the end of the block.
        Connection moved = std::move(cnn);
        EXPECT_TRUE(moved.IsOpen());
        EXPECT_FALSE(cnn.IsOpen());
    }
    // Had the destructor kept a handle or skipped the removal, the name would still be in Qt's
    // registry.
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

TEST(ConnectionTest, OdbcStringOpensThroughUnixOdbc) {
    const QString path = makeOrders();
    Connection cnn;
    ASSERT_TRUE(cnn.Open(sqliteOdbcString(path))) << cnn.LastError().toStdString();
    EXPECT_EQ(cnn.DriverName(), "QODBC");
    // An ODBC string names no provider, so the kind is OTHER even though the file is of the same
    // sort as above.
    EXPECT_EQ(cnn.DatabaseKind(), "OTHER");
    qint64 affected = 0;
    ASSERT_TRUE(cnn.Execute("UPDATE Ordini SET Nota = 'o' WHERE ID < 3", &affected))
        << cnn.LastError().toStdString();
    // IDs 1 and 2 match, so the row count also has to come through the ODBC driver.
    EXPECT_EQ(affected, 2);
    EXPECT_FALSE(cnn.Execute("SELECT * FROM Mancante"));
    EXPECT_FALSE(cnn.LastError().isEmpty());
}

// The driver name is not configured, so unixODBC fails before any database is reached; its message
// must still arrive in LastError.
TEST(ConnectionTest, UnknownOdbcDriverFailsWithUnixOdbcsMessage) {
    Connection cnn;
    EXPECT_FALSE(cnn.Open("Driver=NoSuchDriver;Database=x"));
    EXPECT_EQ(cnn.State(), adStateClosed);
    EXPECT_FALSE(cnn.LastError().isEmpty());
}

TEST(ConnectionTest, SqlServerStringReachesFreeTdsAndReportsItsFailure) {
    // Nothing listens on port 1: the driver answers at once, in its own words.
    Connection cnn;
    QElapsedTimer timer;
    timer.start();
    // The data source uses SQL Server's "host,port" form. User and password are passed as separate
    // arguments.
    EXPECT_FALSE(
        cnn.Open("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;"
                 "Initial Catalog=master;Data Source=127.0.0.1,1",
                 "sa", "segreto"));
    EXPECT_EQ(cnn.State(), adStateClosed);
    // The name in the text shows that the string was mapped to the FreeTDS driver and that the
    // failure came from there.
    EXPECT_TRUE(cnn.LastError().contains("FreeTDS")) << cnn.LastError().toStdString();
    // Error texts may end up in logs or message boxes, so the password must not appear in them.
    EXPECT_FALSE(cnn.LastError().contains("segreto"));
    // A wide bound: it only catches an Open that hangs instead of failing.
    EXPECT_LT(timer.elapsed(), 30000);
}
