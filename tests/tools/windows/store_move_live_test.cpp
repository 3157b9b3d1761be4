#include "corvane/model/linked_tables.h"
#include "corvane/model/sql_server_store.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "tests/tools/windows/store_fixture.h"

namespace {

using namespace corvane::tools;

// The move into a real SQL Server, when one is named: CORVANE_TEST_SQLSERVER holds the ADO
// connection string of a scratch database (Provider=SQLOLEDB;Data Source=host,1433;Initial
// Catalog=...;User Id=...;Password=...) and CORVANE_TEST_SQLSERVER_SHARE a folder that this
// program writes and the server reads under the same path. The test drops and creates the
// tables "Ordini Web" and "Sync_Ordini Web" there.
class LiveStoreMove : public StoreMoveFixture {
  protected:
    void SetUp() override {
        connection_ = qEnvironmentVariable("CORVANE_TEST_SQLSERVER");
        share_ = qEnvironmentVariable("CORVANE_TEST_SQLSERVER_SHARE");
        if (connection_.isEmpty() || share_.isEmpty()) {
            GTEST_SKIP() << "no SQL Server here: set CORVANE_TEST_SQLSERVER to the ADO "
                            "connection string of a scratch database and "
                            "CORVANE_TEST_SQLSERVER_SHARE to a folder it reads to run it";
        }
        StoreMoveFixture::SetUp();
        SetStoreStatementSinkForTesting({});
        gcnnSQLServer = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(gcnnSQLServer->Open(connection_)) << gcnnSQLServer->LastError().toStdString();
    }
    void TearDown() override {
        gcnnSQLServer.reset();
        if (!connection_.isEmpty() && !share_.isEmpty()) {
            StoreMoveFixture::TearDown();
        }
    }

    QString connection_;
    QString share_;
};

TEST_F(LiveStoreMove, TheRowsArriveOnTheStoreAsTheyWereAndTheTablesAreLinked) {
    createOrdiniWeb();
    RecordingMoveView view;
    StoreMove move(view);
    move.strFolderDestination = share_;
    ASSERT_TRUE(move.ImportSpecifiche(QStringLiteral("Ordini Web"))) << lines(prompts());
    EXPECT_TRUE(corvane::model::LinkDefinitionExists(QStringLiteral("Sync_Ordini Web")));

    platform::ado::Recordset rows;
    ASSERT_TRUE(rows.Open(QStringLiteral("SELECT Riga, Codice, Cod, Data, prezzo, Importo, Evaso, "
                                         "Nota FROM [Ordini Web] ORDER BY Riga"),
                          *gcnnSQLServer))
        << rows.LastError().toStdString();
    QStringList seen;
    for (; !rows.Eof(); rows.MoveNext()) {
        QStringList values;
        for (int i = 0; i < rows.FieldCount(); ++i) {
            values << (rows.Value(i).isNull() ? QStringLiteral("Null") : rows.Value(i).toString());
        }
        seen << values.join(u'|');
    }
    ASSERT_EQ(seen.size(), 3) << lines(seen);
    EXPECT_TRUE(seen[0].startsWith(QString::fromUtf8("1|A'1|A|2024-03-05")));
    EXPECT_TRUE(seen[0].endsWith(QString::fromUtf8("àè \"x\"\ttab\r\nriga"))) << lines(seen);
    EXPECT_TRUE(seen[1].contains(QStringLiteral("10:20:30"))) << lines(seen);
    EXPECT_TRUE(seen[2].endsWith(QString::fromUtf8("|Null|l'€ è caro"))) << lines(seen);
}

}  // namespace
