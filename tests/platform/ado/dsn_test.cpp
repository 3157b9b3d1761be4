/*
 * Writes one data source into the file that ODBCINI names, opens it through Connection by two
 * spellings of the connection string, and reads a row back with a Recordset.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "tests/platform/ado/database_fixture.h"

// A data source reached by its name alone, as the configuration stores it
// ("Provider=MSDASQL;Data Source=NAME"), opens through the user's odbc.ini.
TEST(OdbcDataSource, OpensByNameAlone) {
    const QString file =
        makeSqliteFile("dsn.db", {"CREATE TABLE t (a text(5))", "INSERT INTO t VALUES ('007')"});
    // WriteOnly truncates, so entries already in this file are lost; with ODBCINI unset the file
    // name is empty and the open below fails.
    QFile ini(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[corvane_dsn]\nDriver=SQLite3\nDatabase=" + file + "\n").toUtf8());
    // Closed before the loop because the buffered text must be on disk when ODBC looks the name
    // up.
    ini.close();

    for (const QString& cs : {QString("Provider=MSDASQL;Data Source=corvane_dsn"),
                              QString("DSN=corvane_dsn;UID=someone")}) {
        platform::ado::Connection connection;
        ASSERT_TRUE(connection.Open(cs)) << connection.LastError().toStdString();
        platform::ado::Recordset rs;
        ASSERT_TRUE(rs.Open("SELECT a FROM t", connection));
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs.Value("a").toString(), "007");
    }
}
