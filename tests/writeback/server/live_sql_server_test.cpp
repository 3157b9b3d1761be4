/*
 * Takes staged web rows through ApplyWebRowsOnSqlServer into a real source table, then reads both
 * databases. The source starts with rows 1 and 2; the staged rows change 1, delete 2 and add 3 and
 * 4, where the quantity 0 of row 4 breaks the table's CHECK. The tables, the sync, the connection
 * values and the services must all be ready before the single call that does the work.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/writeback/server_apply.h"
#include "corvane/writeback/server_connection_values.h"
#include "platform/ado/recordset.h"
#include "tests/writeback/server/live_server.h"

namespace {

// The whole write-back into a real SQL Server, when one is named: CORVANE_TEST_SQLSERVER
// holds an ADO connection string to a scratch database (Provider=SQLOLEDB;Data
// Source=host,1433;Initial Catalog=...;User Id=...;Password=...), where the test drops and
// creates the table CvOrders.
class LiveSqlServer : public LiveServerTest {
  protected:
    void SetUp() override { useServerNamedBy("CORVANE_TEST_SQLSERVER", "SQL Server"); }
};

TEST_F(LiveSqlServer, web_changes_reach_the_source_and_a_row_breaking_a_check_is_marked) {
    platform::ado::Connection server;
    ASSERT_TRUE(server.Open(connection_)) << server.LastError().toStdString();
    // The OBJECT_ID test lets the drop succeed in an empty database too, so each statement can be
    // asserted. The CHECK on qty makes the server itself refuse a row, which no check of keys or
    // duplicates would catch beforehand.
    for (const char* sql :
         {"IF OBJECT_ID('CvOrders') IS NOT NULL DROP TABLE CvOrders",
          "CREATE TABLE CvOrders (id int NOT NULL PRIMARY KEY, qty int NOT NULL CHECK (qty > 0), "
          "nome varchar(50) NULL, note varchar(300) NULL)",
          "INSERT INTO CvOrders VALUES (1, 1, 'uno', NULL)",
          "INSERT INTO CvOrders VALUES (2, 2, 'due', NULL)"}) {
        ASSERT_TRUE(server.Execute(QLatin1String(sql))) << sql << server.LastError().toStdString();
    }
    // CvOrders is the local copy, where a refused row gets its mark, and Sync_CvOrders holds the
    // staged changes. The deleted row 2 is only in the second.
    for (const char* sql :
         {"CREATE TABLE [CvOrders] (SyncStatus text(1), SyncDove text(3), id long PRIMARY KEY, "
          "qty long, nome text(50), note memo)",
          "CREATE TABLE [Sync_CvOrders] (SyncStatus text(1), SyncDove text(3), id long, qty long, "
          "nome text(50), note memo)",
          "INSERT INTO [CvOrders] VALUES ('U', 'Rem', 1, 9, 'uno', NULL)",
          "INSERT INTO [CvOrders] VALUES ('A', 'Rem', 3, 3, 'tre', 'àèì')",
          "INSERT INTO [CvOrders] VALUES ('A', 'Rem', 4, 0, 'quattro', NULL)",
          "INSERT INTO [Sync_CvOrders] VALUES ('U', 'Rem', 1, 9, 'uno', NULL)",
          "INSERT INTO [Sync_CvOrders] VALUES ('D', 'Rem', 2, 2, 'due', NULL)",
          "INSERT INTO [Sync_CvOrders] VALUES ('A', 'Rem', 3, 3, 'tre', 'àèì')",
          "INSERT INTO [Sync_CvOrders] VALUES ('A', 'Rem', 4, 0, 'quattro', NULL)"}) {
        ASSERT_TRUE(gcnnLocale->Execute(QLatin1String(sql))) << sql;
    }

    ServerSync sync;
    sync.id = QStringLiteral("CvOrders");
    sync.query = QStringLiteral("SELECT * FROM CvOrders");
    sync.localColumns = {{"SyncStatus", platform::ado::adVarWChar, 1, false},
                         {"SyncDove", platform::ado::adVarWChar, 3, false},
                         {"id", platform::ado::adInteger, 4, true},
                         {"qty", platform::ado::adInteger, 4, false},
                         {"nome", platform::ado::adVarWChar, 50, false},
                         {"note", platform::ado::adLongVarWChar, 0, false}};
    sync.webToSource = {{"id", "id"}, {"qty", "qty"}, {"nome", "nome"}, {"note", "note"}};
    ServerWriteBackState state;
    state.mstrConnection = connection_;
    // Server, database and user are taken out of the connection string into the state, which the
    // apply step receives along with the full string.
    ASSERT_TRUE(FillTheseVariables(connection_, state.mstrServer, state.mstrDatabase,
                                   state.mstrUser, false));
    ServerApplyServices services;
    services.sessions = AdoServerSessions();
    // The copy step has a session factory of its own; giving it the same one keeps both steps on
    // the same kind of connection.
    services.copy.sessions = services.sessions;
    services.copy.store.localeFile = localePath_;
    QString settled;
    // Writes its three flags as digits, so three true values give "111"; if it were not called,
    // settled would stay empty and the comparison below would fail. It holds settled by reference,
    // so that variable must outlive the call.
    services.settleWeb = [&settled](bool a, bool u, bool d) {
        settled = QStringLiteral("%1%2%3").arg(a).arg(u).arg(d);
        return QString();
    };
    ApplyWebRowsOnSqlServer(sync, state, QStringLiteral("tmp_tmp_tmp"), services);
    // One refused row is not a failure of the run: the error flag stays down and only the flag for
    // rows left behind is raised.
    EXPECT_FALSE(state.mblnWasAnError) << ui_.log.toStdString();
    EXPECT_TRUE(state.mblnRowsNotSynchronized);
    EXPECT_EQ(settled, QStringLiteral("111"));

    platform::ado::Recordset rows;
    ASSERT_TRUE(
        rows.Open(QStringLiteral("SELECT id, qty, nome, note FROM CvOrders ORDER BY id"), server));
    QStringList seen;
    for (; !rows.Eof(); rows.MoveNext()) {
        // Both texts go in through one arg call, so a "%4" inside a name would not be taken for a
        // place to fill.
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(rows.Value(0).toInt())
                    .arg(rows.Value(1).toInt())
                    .arg(rows.Value(2).toString(), rows.Value(3).toString());
    }
    // Row 1 has its quantity changed from 1 to 9, row 2 is gone, row 3 is added and row 4 never
    // arrived. A Null note reads as empty text.
    EXPECT_EQ(seen, QStringList({"1|9|uno|", "3|3|tre|àèì"}));
    QSqlQuery mark(gcnnLocale->Database());
    // Row 4 was 'A' in the local copy before the call, so 'W' can only come from the refusal.
    ASSERT_TRUE(mark.exec(QStringLiteral("SELECT SyncStatus FROM [CvOrders] WHERE id = 4")) &&
                mark.next());
    EXPECT_EQ(mark.value(0).toString(), QStringLiteral("W"));
}

}  // namespace
