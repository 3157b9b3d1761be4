/*
 * Runs CheckSQLIndexes against a scripted server that answers by pieces of the statement text, so
 * the tests fix the SQL, its order and its effect on the local copy. SetUp creates local Orders
 * rows and the catalog answers; a test then adds answers, counts or refusals before it calls the
 * check. The outcome is read from the returned report, the flags in the state, the statements kept
 * by server_, the log in ui_ and the statuses in gcnnLocale. Scripted answers and expected
 * statements are built from the same text constants, so a change to the SQL has to be made in one
 * place for both.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/writeback/server_index_check.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/template_databases.h"
#include "tests/writeback/server/fixture_sync.h"
#include "tests/writeback/server/scripted_server.h"

namespace {

// The unique-index check against a scripted SQL Server: Orders has the primary key Id, a
// unique index on Name and one on Shop, which the sync fills with a default value.
class ServerIndexCheck : public testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        openConfigurationDatabases();
        ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral(
            "CREATE TABLE [Orders] (SyncStatus text(1), SyncDove text(3), id long PRIMARY KEY, "
            "quantita long, nome text(50), note memo)")));
        // Row 7 is the control: no scripted answer names it, so it must keep its 'U' while 5, 6
        // and 8 change.
        for (int id : {5, 6, 7, 8}) {
            ASSERT_TRUE(gcnnLocale->Execute(
                QStringLiteral("INSERT INTO [Orders] (SyncStatus, SyncDove, id) VALUES ('U', "
                               "'Rem', %1)")
                    .arg(id)));
        }
        auto index = [](const char* name, int primary, const char* column) {
            return ScriptedServer::row(
                {{"IndexName", QLatin1String(name)}, {"IsPrimary", primary}, {"name", column}});
        };
        // A non-zero IsPrimary sets PK_Orders apart from the two plain unique indexes, and the
        // statements expected for it differ: compare kPrimaryClash with kClash.
        server_.answers = {
            {QStringLiteral("as Primaria"), ordersKeyRows("Primaria")},
            {QStringLiteral("as Primara"), ordersKeyRows("Primara")},
            {QStringLiteral("SysIndexKeys.keyno"),
             {index("PK_Orders", 2048, "Id"), index("UX_Name", 0, "Name"),
              index("UX_Shop", 0, "Shop")}},
        };
        // The factory has to work on server_ itself, since the tests go on changing its answers,
        // counts and refusals after this point.
        services_ = server_.sessions();
    }

    // Both connections are globals that outlive the fixture, so they are closed here and the next
    // test starts from databases of its own.
    void TearDown() override {
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }

    RecordingShellUi ui_;
    ScopedShellUi scopedUi_{ui_};
    ScriptedServer server_;
    ServerSessionFactory services_;
};

// Rows are counted per name and status: x with the statuses A, A, U gives the single group (x, A).
const QString kGroups = QStringLiteral(
    "Select [nome],SyncStatus from tmp_tmp_tmp Group By [nome],SyncStatus Having Count(*) > 1");
// The join is on the name alone, so a group found for one status also catches rows of the other;
// with groups (x, A) and (x, U) each row named x comes back twice.
const QString kPaired = QStringLiteral(
    " from tmp_tmp_tmp inner Join tmp_tmp_tmp2 on tmp_tmp_tmp.[nome] = tmp_tmp_tmp2.[nome] where "
    "tmp_tmp_tmp.syncstatus in ('A','U')");
// The comparison of ids keeps a row from clashing with itself: staged row 8 matches source row 8
// by name without harm, but clashes if source row 3 holds that name.
const QString kClash = QStringLiteral(
    " inner Join [Orders] on tmp_tmp_tmp.[nome] = [Orders].[Name] where "
    "tmp_tmp_tmp.SyncStatus IN ('A','U') AND ([Orders].[Id] <> [tmp_tmp_tmp].[id])");
// Only added rows can clash on the primary key, as a changed row is expected to find its own key
// in the source.
const QString kPrimaryClash = QStringLiteral(
    " inner Join [Orders] on tmp_tmp_tmp.[id] = [Orders].[Id] where "
    "tmp_tmp_tmp.SyncStatus IN ('A')");

TEST_F(ServerIndexCheck, existing_keys_become_changes_and_duplicates_are_reported_once_per_row) {
    // Rows 5 and 6 share a name, each pairing with a group of both statuses: the join gives
    // each of them twice. Row 8 takes the name of another source row.
    server_.answers.append({kGroups, {ScriptedServer::row({{"nome", "x"}, {"SyncStatus", "A"}})}});
    server_.answers.append(
        {QStringLiteral("Select tmp_tmp_tmp.*") + kPaired,
         {ScriptedServer::row({{"SyncStatus", "A"}, {"id", 5}, {"nome", "x"}}),
          ScriptedServer::row({{"SyncStatus", "U"}, {"id", 6}, {"nome", "x"}}),
          ScriptedServer::row({{"SyncStatus", "A"}, {"id", 5}, {"nome", "x"}}),
          ScriptedServer::row({{"SyncStatus", "U"}, {"id", 6}, {"nome", "x"}})}});
    server_.answers.append({QStringLiteral("Select [tmp_tmp_tmp].* from [tmp_tmp_tmp]") + kClash,
                            {ScriptedServer::row({{"SyncStatus", "U"}, {"id", 8}})}});
    // The report takes its number from the delete, so item 1 says 2 although the select returned
    // four rows; the 0 for the primary key gives no item.
    server_.counts = {{QStringLiteral("Delete tmp_tmp_tmp") + kPaired, 2},
                      {QStringLiteral("Delete tmp_tmp_tmp from tmp_tmp_tmp") + kPrimaryClash, 0}};
    ServerWriteBackState state = ordersState();
    const QString report = CheckSQLIndexes(mappedOrdersSync(), state, services_);

    // The order matters: added rows whose key exists become 'U' before the primary key's delete
    // looks for 'A'. The work table is dropped before "Select into", which has to create it.
    EXPECT_EQ(server_.executed,
              (QStringList{
                  "Update [tmp_tmp_tmp] Set Syncstatus = 'U' from [tmp_tmp_tmp],[Orders] where "
                  "tmp_tmp_tmp.[id] = [Orders].[Id] and  tmp_tmp_tmp.SyncStatus = 'A'",
                  "Delete tmp_tmp_tmp from tmp_tmp_tmp" + kPrimaryClash,
                  "Drop table tmp_tmp_tmp2",
                  "Select [nome],SyncStatus into tmp_tmp_tmp2 from tmp_tmp_tmp Group By "
                  "[nome],SyncStatus Having Count(*) > 1",
                  "Delete tmp_tmp_tmp" + kPaired,
                  "Drop table tmp_tmp_tmp2",
                  "Delete tmp_tmp_tmp from tmp_tmp_tmp" + kClash,
              }))
        << server_.executed.join("\n").toStdString();
    EXPECT_FALSE(server_.sent.join("\n").contains(QLatin1String("[Shop]")))
        << "a column with the sync's default belongs to no index";
    // The first line of the report is a heading; section from 1 skips it and compares only the
    // numbered items.
    EXPECT_EQ(report.section(QStringLiteral("\r\n"), 1),
              QStringLiteral("1) 2 record hanno valori duplicati (indice unico composto dai "
                             "campi:[nome])\r\n"
                             "2) 1  record duplicheranno valori sul server tabella (indice unico "
                             "composto dai campi:[nome])"));
    // The tab closes the number, so "id = 5" cannot be found inside a longer id such as 50.
    EXPECT_EQ(ui_.log.count(QStringLiteral("id = 5\t")), 1) << ui_.log.toStdString();
    EXPECT_EQ(ui_.log.count(QStringLiteral("id = 6\t")), 1);
    EXPECT_EQ(ui_.log.count(QStringLiteral("id = 8\t")), 1);
    EXPECT_EQ(localOrdersStatus(5), QStringLiteral("W"));
    EXPECT_EQ(localOrdersStatus(6), QStringLiteral("W"));
    EXPECT_EQ(localOrdersStatus(8), QStringLiteral("W"));
    EXPECT_EQ(localOrdersStatus(7), QStringLiteral("U"));
    // Rows held back as duplicates are reported through this flag alone; they do not count as an
    // error of the run.
    EXPECT_TRUE(state.mblnRowsNotSynchronized);
    EXPECT_FALSE(state.mblnWasAnError);
}

TEST_F(ServerIndexCheck, nothing_to_report_and_a_refused_check_both_give_an_empty_report) {
    // This one piece of text begins the deletes of both the primary key and the Name index, so
    // neither removes a row.
    server_.counts = {{QStringLiteral("Delete tmp_tmp_tmp from tmp_tmp_tmp inner Join"), 0}};
    ServerWriteBackState state = ordersState();
    EXPECT_EQ(CheckSQLIndexes(mappedOrdersSync(), state, services_), QString())
        << "no group and no removed row: no item";
    EXPECT_FALSE(state.mblnRowsNotSynchronized);

    // A key whose only column the sync fills: no change of status can be told by it.
    ServerSync keyByDefault = mappedOrdersSync();
    keyByDefault.defaults.append({QStringLiteral("Id"), QStringLiteral("1")});
    // The list grows from call to call; without clearing it, the Update of the first call would
    // fail the check below.
    server_.executed.clear();
    EXPECT_EQ(CheckSQLIndexes(keyByDefault, state, services_), QString());
    EXPECT_FALSE(server_.executed.join("\n").contains(QLatin1String("Set Syncstatus = 'U'")));

    // The empty report is the same as for a run with nothing to tell, so only the log shows that
    // the check broke off.
    server_.refused = {QStringLiteral("Group By")};
    EXPECT_EQ(CheckSQLIndexes(mappedOrdersSync(), state, services_), QString());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("clsBack - CheckSQLIndexes:refused by the script")))
        << ui_.log.toStdString();
    EXPECT_FALSE(state.mblnWasAnError) << "this check's failure leaves the run's flag alone";
}

}  // namespace
