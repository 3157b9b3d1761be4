/*
 * Runs the copy of staged web rows into the server's work table from end to end, then the entry
 * point that wraps it. The staged rows sit in a real local configuration database and arrive in a
 * real MariaDB table, while the statements meant for SQL Server go to a script that records them
 * and answers from prepared rows. SetUp builds both sides and hands the code a package runner that
 * points the destination at MariaDB. The tests then compare three things: the state that comes
 * back, the statements recorded, and the rows that arrived.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/writeback/server_apply.h"
#include "corvane/writeback/server_work_table.h"
#include "platform/ado/recordset.h"
#include "platform/dts/package.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/support/articoli_sync.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/template_databases.h"
#include "tests/writeback/server/fixture_sync.h"
#include "tests/writeback/server/scripted_server.h"

namespace {

// A non-ASCII letter repeated 400 times shows two faults at once: a note cut short, and a length
// counted in bytes, which in UTF-8 would be 800.
const QString kLongNote = QString(400, QChar(u'à'));

// The staged web rows of Orders in the configuration database, copied by the package for
// real into a work table of the reference site's MariaDB (standing in for the source
// server, whose catalog statements are scripted).
class WorkTableCopy : public testing::Test, protected TemplateDatabases {
  protected:
    // A failed ASSERT leaves SetUp at once, and the test body is then skipped, so the tests can
    // rely on all that is prepared here.
    void SetUp() override {
        openConfigurationDatabases();
        ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral(
            "CREATE TABLE [Sync_Orders] (SyncStatus text(1), SyncDove text(3), id long, "
            "quantita long, nome text(50), note memo)")));
        QSqlQuery q(gcnnLocale->Database());
        // SyncDove is the constant 'Rem' in the statement, so a row binds five values: status, id,
        // quantita, nome and note.
        q.prepare(QStringLiteral("INSERT INTO [Sync_Orders] VALUES (?, 'Rem', ?, ?, ?, ?)"));
        // There is one row for each status, and each has its null in a different column: quantita
        // in the first, nome in the second, note in the third. The apostrophe in the last name
        // would break a copy that pasted values into SQL text.
        const QVariantList rows[] = {
            {"A", 1, QVariant(), QStringLiteral("Perché così"), kLongNote},
            {"U", 2, 3, QVariant(), QStringLiteral("corta")},
            {"D", 3, 4, QStringLiteral("l'ultimo"), QVariant()},
        };
        for (const QVariantList& row : rows) {
            for (const QVariant& v : row) {
                // Values are bound by position, and exec starts the count again, so one prepared
                // query serves all three rows.
                q.addBindValue(v);
            }
            ASSERT_TRUE(q.exec());
        }

        QString error;
        // The returned connection string is kept, because the package runner needs it again to
        // reach the same database.
        mariaDb_ = createSourceDatabase(kSources[0], QStringLiteral("wbcopy"), &error);
        ASSERT_FALSE(mariaDb_.isEmpty()) << error.toStdString();
        ASSERT_TRUE(server_.Open(mariaDb_)) << server_.LastError().toStdString();
        // Both tables are made for real here, since the drop and create statements of the code
        // under test reach only the script. They differ in one point: tmp_strict does not accept a
        // null nome.
        for (const char* sql :
             {"CREATE TABLE tmp_tmp_tmp (SyncDove char(3), SyncStatus char(1), id int NOT NULL, "
              "quantita int NOT NULL, nome varchar(50), note text)",
              "CREATE TABLE tmp_strict (SyncDove char(3), SyncStatus char(1), id int NOT NULL, "
              "quantita int NOT NULL, nome varchar(50) NOT NULL, note text)"}) {
            ASSERT_TRUE(server_.Execute(QLatin1String(sql))) << server_.LastError().toStdString();
        }

        // The source server's catalog: Qty may not be Null; the work tables' columns by name.
        script_.sourceColumns = ordersSourceColumns();
        // The rows are sorted by name, as the server's column query returns them, so the copy
        // cannot lean on table order.
        auto work = [](bool strictName) {
            return QList<ServerRow>{
                ScriptedServer::row({{"name", "id"}, {"length", 4}, {"IsNullable", 0}}),
                ScriptedServer::row(
                    {{"name", "nome"}, {"length", 50}, {"IsNullable", strictName ? 0 : 1}}),
                ScriptedServer::row({{"name", "note"}, {"length", 16}, {"IsNullable", 1}}),
                ScriptedServer::row({{"name", "quantita"}, {"length", 4}, {"IsNullable", 0}}),
            };
        };
        // An answer is chosen by a piece of the statement's text. Qty is not null and has no
        // default, so its nulls must be filled with a value by type; Name accepts nulls, so its
        // nulls are left alone. The entry for Orders has to stay first, because a later test
        // replaces its rows through index 0.
        script_.answers = {
            {QStringLiteral("Sysobjects.name = 'Orders'"),
             {ScriptedServer::row({{"name", "Id"}, {"IsNullable", 0}, {"DefaultV", QVariant()}}),
              ScriptedServer::row({{"name", "Qty"}, {"IsNullable", 0}, {"DefaultV", QVariant()}}),
              ScriptedServer::row({{"name", "Name"}, {"IsNullable", 1}, {"DefaultV", QVariant()}}),
              ScriptedServer::row(
                  {{"name", "Shop"}, {"IsNullable", 0}, {"DefaultV", QStringLiteral("('X')")}})}},
            {QStringLiteral("Sysobjects.name = 'tmp_tmp_tmp'"), work(false)},
            {QStringLiteral("Sysobjects.name = 'tmp_strict'"), work(true)},
        };
        services_.sessions = script_.sessions();
        services_.store.localeFile = localePath_;
        // The package's destination is the source server: here, the MariaDB database.
        services_.runPackage = [this](platform::dts::Package& package) {
            // The id 2 must be the destination, as the package builder numbers it. The provider is
            // checked before it is replaced, so the test still proves that the package was aimed
            // at SQL Server.
            platform::dts::PackageConnection* to = package.ConnectionById(2);
            ASSERT_NE(to, nullptr);
            EXPECT_EQ(to->ProviderID(), QStringLiteral("SQLOLEDB"));
            to->setProviderID(QStringLiteral("MSDASQL"));
            // The server, catalog and user set by the builder are blanked so that the ODBC string
            // below is the only thing naming the target.
            to->setDataSource({});
            to->setCatalog({});
            to->setUserID({});
            to->Properties().Item(QStringLiteral("Extended Properties")).Value = mariaDb_;
            package.Execute();
        };
    }

    // The two connections are globals, so they are closed here and the next test opens its own.
    void TearDown() override {
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }

    // Gives each row as one text with its cells joined by bars, sorted by id so that the order is
    // fixed. A null shows as <null> to keep it apart from an empty text.
    QStringList serverRows(const QString& table) {
        platform::ado::Recordset rs;
        EXPECT_TRUE(rs.Open(QStringLiteral("SELECT SyncDove, SyncStatus, id, quantita, nome, "
                                           "note FROM ") +
                                table + QStringLiteral(" ORDER BY id"),
                            server_));
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < 6; ++i) {
                const QVariant v = rs.Value(i);
                // The note is shortened to its first three characters and its length: "corta"
                // becomes "cor5".
                cells << (v.isNull() ? QStringLiteral("<null>")
                          : i == 5   ? v.toString().left(3) + QString::number(v.toString().size())
                                     : v.toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    RecordingShellUi ui_;
    // This takes a reference to ui_, so it must be declared after it; members are destroyed in
    // reverse order, and the recorder outlives its user.
    ScopedShellUi scopedUi_{ui_};
    ScriptedServer script_;
    WorkTableCopyServices services_;
    QString mariaDb_;
    platform::ado::Connection server_;
};

TEST_F(WorkTableCopy, the_staged_rows_arrive_in_the_work_table_with_their_nulls_filled) {
    ServerWriteBackState state = ordersState();
    // The state is passed by reference and filled by the call, and the checks below read the copy
    // source and the create statement from it.
    ASSERT_TRUE(
        StartCopyAccesToSQL(mappedOrdersSync(), state, QStringLiteral("tmp_tmp_tmp"), services_))
        << ui_.log.toStdString();
    EXPECT_FALSE(state.mblnWasAnError);
    EXPECT_EQ(state.mstrCopySource, QStringLiteral("Sync_Orders"));
    // The order matters: an old work table is dropped, a new one is created from the source, and
    // the row that Select top 1 brought along is deleted before the staged rows arrive.
    EXPECT_EQ(script_.executed, QStringList({"drop table tmp_tmp_tmp", state.mstrCreateWorkTable,
                                             "Delete  from tmp_tmp_tmp"}));
    EXPECT_TRUE(state.mstrCreateWorkTable.endsWith(QLatin1String(" into tmp_tmp_tmp from Orders")));
    // The null quantita of row 1 arrives as 0, since the column accepts no null and the catalog
    // gives no default. The nulls in nome and note stay nulls.
    EXPECT_EQ(serverRows(QStringLiteral("tmp_tmp_tmp")),
              QStringList({"Rem|A|1|0|Perché così|" + kLongNote.left(3) + "400",
                           "Rem|U|2|3|<null>|cor5", "Rem|D|3|4|l'ultimo|<null>"}));
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Copia la tabella Access sul server SQL")));
}

// Row 2 has a null nome, which tmp_strict refuses and which is not filled, because the source
// allows nulls in Name. Row 1 would fit, yet the table must stay empty: the copy is all or
// nothing.
TEST_F(WorkTableCopy, a_row_the_work_table_refuses_fails_the_copy_and_copies_nothing) {
    ServerWriteBackState state = ordersState();
    EXPECT_FALSE(
        StartCopyAccesToSQL(mappedOrdersSync(), state, QStringLiteral("tmp_strict"), services_));
    EXPECT_TRUE(state.mblnWasAnError);
    // One entry, its later lines indented under its first.
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Copy Data from Sync_Orders to srv.shop Step in "
                                                "the DTS package description failed.\r\n") +
                                 QString(20, u' ') + QStringLiteral("Error code:-2147220731\r\n")))
        << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Errore:Copy Data from Sync_Orders")));
    EXPECT_EQ(serverRows(QStringLiteral("tmp_strict")), QStringList());
}

TEST_F(WorkTableCopy, a_work_table_the_server_refuses_ends_the_copy_without_touching_options) {
    // The script refuses a statement that contains this piece of text, here the end of the create
    // statement, while the drop before it still goes through.
    script_.refused = {QStringLiteral(" into tmp_tmp_tmp from Orders")};
    ServerWriteBackState state = ordersState();
    EXPECT_FALSE(
        StartCopyAccesToSQL(mappedOrdersSync(), state, QStringLiteral("tmp_tmp_tmp"), services_));
    EXPECT_TRUE(state.mblnWasAnError);
    EXPECT_EQ(script_.executed, QStringList({"drop table tmp_tmp_tmp", state.mstrCreateWorkTable}))
        << "no database option is changed and nothing is retried";
    EXPECT_TRUE(
        ui_.log.contains(QStringLiteral("clsBack - StartCopyAccesToSQL: I cannot create temporary "
                                        "table \r\n") +
                         QString(20, u' ') + QStringLiteral("refused by the script")));
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Create statement :") + state.mstrCreateWorkTable));
    // The real table exists from SetUp, so finding it empty shows that the package was not run
    // after the refusal.
    EXPECT_EQ(serverRows(QStringLiteral("tmp_tmp_tmp")), QStringList());
}

TEST_F(WorkTableCopy, the_entry_reads_the_sync_copies_and_applies_or_says_what_is_missing) {
    // A database sync: the local copy Orders names the source's columns.
    ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral(
        "CREATE TABLE [Orders] (SyncStatus text(1), SyncDove text(3), id long PRIMARY KEY, "
        "quantita long, nome text(50), note memo)")));
    // The source now has the same column names as the local copy, as a database sync does no
    // renaming.
    script_.sourceColumns = {{QStringLiteral("id"), platform::ado::adInteger, 4},
                             {QStringLiteral("quantita"), platform::ado::adInteger, 4},
                             {QStringLiteral("nome"), platform::ado::adVarChar, 50},
                             {QStringLiteral("note"), platform::ado::adLongVarChar, 0}};
    // Replaces the rows for Orders, the first entry made in SetUp. quantita now has the default
    // ((7)), so the null of row 1 must become 7 here, where the earlier test expects 0.
    script_.answers[0].rows = {
        ScriptedServer::row({{"name", "quantita"}, {"IsNullable", 0}, {"DefaultV", "((7))"}})};
    ServerApplyServices services;
    services.sessions = script_.sessions();
    services.copy = services_;
    QString settled;
    // Writes the three flags as digits, so "111" means that all three were true. The lambda holds
    // settled by reference, so the string has to live as long as services does.
    services.settleWeb = [&settled](bool a, bool u, bool d) {
        settled = QStringLiteral("%1%2%3").arg(a).arg(u).arg(d);
        return QString();
    };

    Specifica& sync = createTableSync(
        QStringLiteral("Provider = SQLOLEDB;Data Source=srv;Initial Catalog=shop;User Id=sa"),
        QStringLiteral("Orders"));
    // This connection string has a catalog and a user but no data source, so the values needed to
    // connect cannot be completed.
    FonteDati& without =
        gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Crea(QStringLiteral("Senza"), QStringLiteral("Vendite"),
                  QStringLiteral("Provider=SQLOLEDB;Initial Catalog=shop;User Id=sa"), {}, {},
                  false, {}, {}, {}, {}, {}, false);
    without.Specifiche().Crea(QStringLiteral("Orders2"), QStringLiteral("Senza"),
                              QStringLiteral("SELECT * FROM Orders"), 0, 1, 100, 0, false, false,
                              false);
    ServerWriteBackState state =
        WriteBackOnSqlServer(*without.Specifiche().Item(QStringLiteral("Orders2")),
                             QStringLiteral("tmp_tmp_tmp"), false, services);
    EXPECT_TRUE(state.mblnWasAnError);
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("names no server, database or user")));
    // The missing server is noticed while the connection string is read, before a single statement
    // goes out.
    EXPECT_TRUE(script_.sent.isEmpty());

    // The same services are used again, now with a complete connection string, so the difference
    // in the result comes from the sync alone.
    state = WriteBackOnSqlServer(sync, QStringLiteral("tmp_tmp_tmp"), false, services);
    EXPECT_FALSE(state.mblnWasAnError) << ui_.log.toStdString();
    EXPECT_EQ(settled, QStringLiteral("111"));
    // value(0) gives an empty text when there are no rows, so a failed copy shows up as a mismatch
    // and not as a crash.
    EXPECT_EQ(serverRows(QStringLiteral("tmp_tmp_tmp")).value(0),
              "Rem|A|1|7|Perché così|" + kLongNote.left(3) + "400")
        << "the Null takes the server's default";
    // The key condition uses id on both sides, the primary key of the local Orders table. No
    // default value is configured for this sync, so only the key and the status bound the delete.
    EXPECT_TRUE(script_.executed.contains(QStringLiteral(
        "Delete [Orders] from [Orders],[tmp_tmp_tmp] where [Orders].[id] = [tmp_tmp_tmp].[id] "
        "AND [tmp_tmp_tmp].Syncstatus = 'D'")))
        << script_.executed.join("\n").toStdString();

    // Default values the configuration cannot give stop the write-back before it sends a
    // statement that they would have bounded.
    ASSERT_TRUE(gcnnLocale->Execute(
        QStringLiteral("ALTER TABLE PRG_SoloPrelievo RENAME TO PRG_SoloPrelievo_altrove")));
    // Both lists still hold the statements of the successful run, and the checks for emptiness
    // below would fail without this.
    script_.executed.clear();
    script_.sent.clear();
    state = WriteBackOnSqlServer(sync, QStringLiteral("tmp_tmp_tmp"), false, services);
    EXPECT_TRUE(state.mblnWasAnError);
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("cannot be read"))) << ui_.log.toStdString();
    // Without its default values a delete or an update could reach more rows than the sync covers,
    // so the run must end with nothing sent, not even the drop of the work table.
    EXPECT_TRUE(script_.executed.isEmpty()) << script_.executed.join("\n").toStdString();
    EXPECT_TRUE(script_.sent.isEmpty());
}

}  // namespace
