/*
 * Runs the whole server write-back step, SyncStepC_optimized, against a scripted server that
 * returns prepared rows, refuses chosen statements and records what it was sent. The tests compare
 * the recorded statements and their order, the statuses left in the local Orders table, the log
 * and the outcome flags handed to the settlement callbacks. Together they cover the set-based
 * path, the row-by-row path taken when a set statement is refused, and the taking out of rows that
 * break a check or a foreign key. The local database, the log and the scripted server are shared
 * by the cases of one test, so looping tests reset what they compare.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/writeback/server_apply.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/template_databases.h"
#include "tests/writeback/server/fixture_sync.h"
#include "tests/writeback/server/scripted_server.h"

namespace {

// The apply against a scripted SQL Server: the source table Orders has the key Id and the
// check ([Qty]>(0)), which the staged new row 5 breaks.
class ServerApplyFlow : public testing::Test, protected TemplateDatabases {
  protected:
    // The local table uses its own column names, such as quantita for the source's Qty, so the
    // expected statements also show the mapping at work. Row 5 is staged as new and row 6 as
    // changed, while row 7 is settled with status 'S'.
    void SetUp() override {
        openConfigurationDatabases();
        for (const char* sql :
             {"CREATE TABLE [Orders] (SyncStatus text(1), SyncDove text(3), id long PRIMARY KEY, "
              "quantita long, nome text(50), note memo)",
              "INSERT INTO [Orders] (SyncStatus, SyncDove, id) VALUES ('A', 'Rem', 5)",
              "INSERT INTO [Orders] (SyncStatus, SyncDove, id) VALUES ('U', 'Rem', 6)",
              "INSERT INTO [Orders] (SyncStatus, SyncDove, id) VALUES ('S', 'Loc', 7)"}) {
            ASSERT_TRUE(gcnnLocale->Execute(QLatin1String(sql))) << sql;
        }
        server_.sourceColumns = ordersSourceColumns();
        // Each entry pairs a piece of statement text with the rows returned for it. The check
        // arrives as ([Qty]>(0)) and is looked for as NOT ([quantita]>(0)), which reports row 5
        // with a quantity of 0. The order matters: a later test removes the check's entry by its
        // index, 2.
        server_.answers = {
            {QStringLiteral("as Primaria"), ordersKeyRows("Primaria")},
            {QStringLiteral("as Primara"), ordersKeyRows("Primara")},
            {QStringLiteral("xtype = 'C'"), {ScriptedServer::row({{"text", "([Qty]>(0))"}})}},
            {QStringLiteral("NOT ([quantita]>(0))"),
             {ScriptedServer::row({{"SyncStatus", "A"}, {"id", 5}, {"quantita", 0}})}},
        };
        services_.sessions = server_.sessions();
        // The callbacks stand in for the index check and both settlements and record that they
        // ran. An empty string from checkIndexes and settleWeb lets the apply go on.
        services_.checkIndexes = [this](const ServerSync&, ServerWriteBackState&,
                                        const ServerSessionFactory&) {
            indexChecks_ << QStringLiteral("check");
            return QString();
        };
        // The flags come in the order insert, update, delete and are written as digits, so "101"
        // means that the update alone failed.
        services_.settleLocalCopy = [this](bool a, bool u, bool d) {
            localSettled_ = QStringLiteral("%1%2%3").arg(a).arg(u).arg(d);
        };
        services_.settleWeb = [this](bool a, bool u, bool d) {
            webSettled_ = QStringLiteral("%1%2%3").arg(a).arg(u).arg(d);
            return QString();
        };
        // With this global set the apply also logs its statements, which the tests look for in
        // ui_.log.
        gblnViewStatementSync = true;
    }

    void TearDown() override {
        gblnViewStatementSync = false;
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }

    // ui_ must stay declared before scopedUi_, which is built from a reference to it and destroyed
    // first.
    RecordingShellUi ui_;
    ScopedShellUi scopedUi_{ui_};
    ScriptedServer server_;
    ServerApplyServices services_;
    QStringList indexChecks_;
    QString localSettled_;
    QString webSettled_;
};

const QString kDelete = QStringLiteral(
    "Delete [Orders] from [Orders],[tmp_tmp_tmp] where [Orders].[Id] = [tmp_tmp_tmp].[id] AND "
    "[Orders].[Shop] = 'X' AND [tmp_tmp_tmp].Syncstatus = 'D'");
const QString kUpdateStart = QStringLiteral("Update [Orders] Set [Qty] = tmp_tmp_tmp.[quantita]");
const QString kInsertStart =
    QStringLiteral("Insert into [Orders] ([Id],[Qty],[Name],[Notes],[Shop])");

TEST_F(ServerApplyFlow, rows_breaking_a_check_are_marked_and_the_rest_is_applied_set_based) {
    ServerWriteBackState state = ordersState();
    SyncStepC_optimized(mappedOrdersSync(), state, services_);

    // The count is a fatal assertion because the lines below index into the list up to 10. The
    // expected order is: take out the rejected rows, begin, delete, update, clear the 'U' rows
    // from the work table, insert, commit, drop the work table. A savepoint precedes each of the
    // three set statements, at 2, 4 and 7.
    ASSERT_EQ(server_.executed.size(), 11) << server_.executed.join("\n").toStdString();
    EXPECT_EQ(server_.executed[0],
              QStringLiteral("Delete  from tmp_tmp_tmp where  NOT ([quantita]>(0)) And SyncStatus "
                             "In ('A','U')"))
        << "only the rows reported leave the work table";
    EXPECT_EQ(server_.executed[1], QStringLiteral("BEGIN TRANSACTION"));
    EXPECT_EQ(server_.executed[3], kDelete);
    EXPECT_TRUE(server_.executed[5].startsWith(kUpdateStart));
    EXPECT_EQ(server_.executed[6],
              QStringLiteral("Delete from [tmp_tmp_tmp] where SyncStatus = 'U'"));
    EXPECT_TRUE(server_.executed[8].startsWith(kInsertStart));
    EXPECT_EQ(server_.executed[9], QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(server_.executed[10], QStringLiteral("drop table [tmp_tmp_tmp]"));
    for (int i : {2, 4, 7}) {
        EXPECT_EQ(server_.executed[i], QStringLiteral("SAVE TRANSACTION corvane_set"));
    }
    EXPECT_TRUE(server_.sent.contains(
        QStringLiteral(" Select * from tmp_tmp_tmp where  NOT ([quantita]>(0)) And SyncStatus In "
                       "('A','U')")));

    EXPECT_EQ(indexChecks_, QStringList({"check", "check"}));
    EXPECT_EQ(localOrdersStatus(5), QStringLiteral("W"));
    // Row 6 keeps 'U' although its update went through, because the fixture's settleLocalCopy just
    // records its flags; the next test runs the real settlement.
    EXPECT_EQ(localOrdersStatus(6), QStringLiteral("U"));
    EXPECT_EQ(webSettled_, QStringLiteral("111"));
    EXPECT_EQ(localSettled_, QStringLiteral("111"));
    // A rejected row is not an error of the run: it is reported through mblnRowsNotSynchronized
    // and the mail flag, and the three kinds still count as applied.
    EXPECT_FALSE(state.mblnWasAnError);
    EXPECT_TRUE(state.mblnRowsNotSynchronized);
    EXPECT_TRUE(state.blnSendMail);
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("1) 1 record non hanno ([Qty]>(0))")))
        << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("id = 5\t")));
    EXPECT_TRUE(ui_.log.contains(kDelete)) << "statements are logged when asked for";
}

TEST_F(ServerApplyFlow,
       the_local_copy_is_settled_for_the_kinds_applied_and_rejected_rows_stay_marked) {
    // Sync_Orders carries the web's pending statuses. It marks row 7 as 'D' while Orders still has
    // it as 'S', so a successful deletion shows as row 7 leaving Orders.
    for (const char* sql :
         {"CREATE TABLE [Sync_Orders] (SyncStatus text(1), SyncDove text(3), id long, quantita "
          "long, nome text(50), note memo)",
          "INSERT INTO [Sync_Orders] (SyncStatus, SyncDove, id) VALUES ('A', 'Rem', 5)",
          "INSERT INTO [Sync_Orders] (SyncStatus, SyncDove, id) VALUES ('U', 'Rem', 6)",
          "INSERT INTO [Sync_Orders] (SyncStatus, SyncDove, id) VALUES ('D', 'Rem', 7)"}) {
        ASSERT_TRUE(gcnnLocale->Execute(QLatin1String(sql))) << sql;
    }
    // Refusing one kind must hold back the settlement of that kind alone. With the update refused,
    // row 6 stays 'U' but row 7 is still removed; with the deletion refused, row 6 becomes 'S' and
    // row 7 remains. The text "nothing" matches no statement, so the last case has no refusal.
    struct Case {
        const char* refused;
        const char* row6;  // the changed row
        const char* row7;  // the deleted row ("" once gone)
    } cases[] = {
        {"Update [Orders]", "U", ""},
        {"Delete [Orders]", "S", "S"},
        {"nothing", "S", ""},
    };
    services_.settleLocalCopy = nullptr;  // the apply's own settlement
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        // Settlement changes Orders, so each case starts again from the same three rows.
        ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral("DELETE FROM [Orders]")));
        ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral(
            "INSERT INTO [Orders] (SyncStatus, SyncDove, id) VALUES ('A', 'Rem', 5), "
            "('U', 'Rem', 6), ('S', 'Loc', 7)")));
        server_.refused = {QLatin1String(c.refused)};
        ServerWriteBackState state = ordersState();
        SyncStepC_optimized(mappedOrdersSync(), state, services_);
        EXPECT_EQ(localOrdersStatus(5), QStringLiteral("W")) << "the rejected row stays marked";
        EXPECT_EQ(localOrdersStatus(6), QLatin1String(c.row6));
        EXPECT_EQ(localOrdersStatus(7), QLatin1String(c.row7));
    }
}

TEST_F(ServerApplyFlow, a_refused_statement_goes_row_by_row_and_a_refused_row_costs_only_itself) {
    // The work table holds the deletion 7, the change 6 and the new rows 5 and 9.
    auto rowsOf = [](std::initializer_list<int> ids, const char* status) {
        QList<ServerRow> rows;
        for (int id : ids) {
            rows.append(ScriptedServer::row({{"SyncStatus", status}, {"id", id}}));
        }
        return rows;
    };
    // These answers supply the rows for the row-by-row pass, one list for each status.
    server_.answers.append({QStringLiteral("where SyncStatus = 'D'"), rowsOf({7}, "D")});
    server_.answers.append({QStringLiteral("where SyncStatus = 'U'"), rowsOf({6}, "U")});
    server_.answers.append({QStringLiteral("where SyncStatus = 'A'"), rowsOf({5, 9}, "A")});
    // A kind counts as failed as soon as one of its rows is refused: in the third case the set
    // insert and row 5 are refused, row 9 still reaches the source, and the outcome is "011". The
    // ids in reached follow the order of work: deletion, change, new rows. A refused COMMIT undoes
    // everything, so no row is reported as reached and the run is an error, unlike a refused row.
    struct Case {
        QStringList refused;     // pieces of the statements the server refuses
        const char* connection;  // the source's connection string, when not SQL Server's
        const char* settled;     // insert, update, delete outcomes handed to the web
        QList<int> reached;      // the work-table rows that reached the source
        bool error;
        const char* logged;
    } cases[] = {
        {{"Delete [Orders]"},
         nullptr,
         "110",
         {6, 5, 9},
         false,
         "Impossibile cancellare i record nella tabella di provenienza!"},
        {{"Update [Orders]"},
         nullptr,
         "101",
         {7, 5, 9},
         false,
         "Impossibile aggiornare i record nella tabella di provenienza!"},
        {{"SyncStatus = 'A' )", "[tmp_tmp_tmp].[id] = 5"},
         nullptr,
         "011",
         {7, 6, 9},
         false,
         "Impossibile aggiungere record alla tabella di provenienza!"},
        {{"COMMIT"}, nullptr, "000", {}, true, "refused by the script"},
        {{}, "Provider=MSDAORA;Data Source=ora", "000", {}, true, "cannot be found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // The server and the log outlive each case; without clearing them, a rollback or message
        // from an earlier case could satisfy the checks below.
        server_.executed.clear();
        server_.refused = c.refused;
        ui_.log.clear();
        ServerWriteBackState state = ordersState();
        if (c.connection != nullptr) {
            state.mstrConnection = QLatin1String(c.connection);
        }
        SyncStepC_optimized(mappedOrdersSync(), state, services_);
        EXPECT_EQ(webSettled_, QLatin1String(c.settled));
        EXPECT_EQ(localSettled_, QLatin1String(c.settled));
        QList<int> reached;
        for (const ServerRow& row : state.reachedRows) {
            reached.append(row.value(QStringLiteral("id")).toInt());
        }
        EXPECT_EQ(reached, c.reached);
        EXPECT_EQ(state.mblnWasAnError, c.error);
        EXPECT_TRUE(state.blnSendMail);
        EXPECT_TRUE(ui_.log.contains(QLatin1String(c.logged))) << ui_.log.toStdString();
        if (!c.error) {
            // The refused row is logged with the statement that names its key, undone alone.
            const qsizetype undo =
                server_.executed.indexOf(QStringLiteral("ROLLBACK TRANSACTION corvane_row"));
            // indexOf gives -1 when nothing was rolled back, and the lines below read two entries
            // before the match. The expected trio is savepoint, refused statement, rollback to
            // that savepoint.
            ASSERT_GT(undo, 1) << server_.executed.join("\n").toStdString();
            EXPECT_EQ(server_.executed[undo - 2], QStringLiteral("SAVE TRANSACTION corvane_row"));
            EXPECT_TRUE(ui_.log.contains(server_.executed[undo - 1]));
            EXPECT_TRUE(
                server_.executed[undo - 1].contains(QLatin1String("[tmp_tmp_tmp].[id] = ")));
        }
    }
}

TEST_F(ServerApplyFlow, rows_whose_foreign_key_has_no_parent_are_marked_and_taken_out) {
    server_.answers.removeAt(2);  // no check constraint
    // In these rows oPadre and colPadre name the table and column that hold the key, and oFigli
    // and colFigli the table and column it refers to. Orders.Qty must therefore exist in
    // Stock.Code, and the test on the work table uses the mapped name quantita.
    server_.answers.append({QStringLiteral("SysForeignkeys"),
                            {ScriptedServer::row({{"oPadre", "Orders"},
                                                  {"colPadre", "Qty"},
                                                  {"oFigli", "Stock"},
                                                  {"colFigli", "Code"}}),
                             ScriptedServer::row({{"oPadre", "Orders"},
                                                  {"colPadre", "Shop"},
                                                  {"oFigli", "Shops"},
                                                  {"colFigli", "Code"}})}});
    const QString orphans = QStringLiteral("[quantita] not in ( Select [Code] from [Stock])");
    // The scripted server reports row 6 as the one without a parent, so that row must end as 'W'
    // while row 5 keeps its 'A'.
    server_.answers.append({orphans, {ScriptedServer::row({{"SyncStatus", "U"}, {"id", 6}})}});
    ServerWriteBackState state = ordersState();
    SyncStepC_optimized(mappedOrdersSync(), state, services_);

    // Shop has the sync's default: its key is not checked.
    EXPECT_FALSE(server_.sent.join("\n").contains(QLatin1String("[Shops]")));
    EXPECT_TRUE(server_.sent.contains(
        QStringLiteral("Select *  from [tmp_tmp_tmp] where SyncStatus In ('A','U') AND "
                       "[quantita] Is Not Null AND ") +
        orphans));
    // A Null key and a web deletion stay in the work table.
    EXPECT_EQ(server_.executed.value(0),
              QStringLiteral("Delete  from [tmp_tmp_tmp] where SyncStatus In ('A','U') AND "
                             "[quantita] Is Not Null AND ") +
                  orphans);
    EXPECT_EQ(localOrdersStatus(6), QStringLiteral("W"));
    EXPECT_EQ(localOrdersStatus(5), QStringLiteral("A"));
    EXPECT_TRUE(ui_.log.contains(
        QStringLiteral("1) 1 record non si trovano nella tabella relazionale Qty ")))
        << ui_.log.toStdString();
    // Taking out the orphan does not count as a failed update: all three kinds are still handed to
    // the web as applied.
    EXPECT_EQ(webSettled_, QStringLiteral("111"));
}

}  // namespace
