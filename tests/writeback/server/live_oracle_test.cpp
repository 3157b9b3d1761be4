/*
 * Stages one local row full of Nulls, lets TransformDataToCanBePutOnOracle read the column rules
 * of a real Oracle table, and reads the staged row back. CVORDERS is there for its NOT NULL rules
 * and stays empty, since what is checked is the change in Sync_CvOrders.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/writeback/oracle_preparation.h"
#include "platform/ado/connection.h"
#include "tests/writeback/server/live_server.h"

namespace {

// The Oracle preparation against a real Oracle, when one is named: CORVANE_TEST_ORACLE
// holds an ADO connection string of a scratch schema, where the test drops and creates the
// table CVORDERS.
class LiveOracle : public LiveServerTest {
  protected:
    // A skip raised inside SetUp also keeps gtest from running the test body, so the body can
    // count on an open gcnnLocale and a filled connection_.
    void SetUp() override {
        useServerNamedBy("CORVANE_TEST_ORACLE", "Oracle (its ODBC driver installed as \"Oracle\")");
    }
};

TEST_F(LiveOracle, nulls_of_not_null_columns_are_filled_from_the_dictionary) {
    platform::ado::Connection oracle;
    ASSERT_TRUE(oracle.Open(connection_)) << oracle.LastError().toStdString();
    // The result is ignored on purpose: in a fresh schema there is no table to drop.
    oracle.Execute(QStringLiteral("DROP TABLE CVORDERS"));
    ASSERT_TRUE(oracle.Execute(QStringLiteral(
        "CREATE TABLE CVORDERS (ID NUMBER(10) PRIMARY KEY, QTY NUMBER(10) NOT NULL, NOME "
        "VARCHAR2(50) NOT NULL, DATA DATE NOT NULL, NOTE VARCHAR2(50))")))
        << oracle.LastError().toStdString();
    ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral(
        "CREATE TABLE [Sync_CvOrders] (SyncStatus text(1), SyncDove text(3), id long, qty long, "
        "nome text(50), data datetime, note text(50))")));
    ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral(
        "INSERT INTO [Sync_CvOrders] VALUES ('A', 'Rem', 1, NULL, NULL, NULL, NULL)")));

    ServerSync sync;
    sync.id = QStringLiteral("CvOrders");
    sync.localColumns = {{"id", platform::ado::adInteger, 4, true},
                         {"qty", platform::ado::adInteger, 4, false},
                         {"nome", platform::ado::adVarWChar, 50, false},
                         {"data", platform::ado::adDate, 8, false},
                         {"note", platform::ado::adVarWChar, 50, false}};
    sync.webToSource = {
        {"id", "ID"}, {"qty", "QTY"}, {"nome", "NOME"}, {"data", "DATA"}, {"note", "NOTE"}};
    const std::unique_ptr<ServerSession> session = SessionOn(oracle);
    ASSERT_TRUE(TransformDataToCanBePutOnOracle(sync, QStringLiteral("Sync_CvOrders"),
                                                QStringLiteral("CVORDERS"), *session))
        << ui_.log.toStdString();
    QSqlQuery q(gcnnLocale->Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT qty, nome, data, note FROM [Sync_CvOrders]")) &&
                q.next());
    // Number, text and date each get their filler. Oracle takes an empty text for Null, so a NOT
    // NULL text needs at least the one blank. NOTE allows Null and is left alone.
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral(" "));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("1900-01-01 "));
    EXPECT_TRUE(q.isNull(3));
}

}  // namespace
