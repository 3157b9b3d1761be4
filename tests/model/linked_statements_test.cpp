/*
 * Checks where statements go once some configuration tables are linked to the store. Three tables
 * are created locally, two of them are saved as links, and a scripted server plays the store and
 * records what it receives. The choice of place is tested first by itself, then through execution.
 */
#include "corvane/model/linked_tables.h"
#include "corvane/model/sql_server_store.h"
#include "model_fixture.h"
#include "tests/support/scripted_server.h"

using namespace corvane::model;

// A statement meant for the configuration database reaches a linked table on the store;
// one that names a table of both sides is refused rather than run half on the wrong one.
TEST_F(ModelTest, StatementsOnLinkedTablesGoToTheStore) {
    exec(QStringLiteral("CREATE TABLE [Articoli] (Codice text(10), SyncStatus text(1))"));
    exec(QStringLiteral("CREATE TABLE [Sync_Articoli] (Codice text(10), SyncDove text(3))"));
    exec(QStringLiteral("CREATE TABLE [tmp_tmp_tmp_BACK] (Codice text(10))"));
    SaveLinkDefinition(QStringLiteral("Articoli"), QStringLiteral("ODBC;"));
    SaveLinkDefinition(QStringLiteral("Sync_Articoli"), QStringLiteral("ODBC;"));
    ScriptedServer server;
    SetStoreSessionsForTesting(server.sessions());
    // Table names match without regard to case or brackets, as `update articoli` shows. A linked
    // name inside a string literal does not count, so the fourth statement stays local.
    struct Case {
        QString sql;
        StatementPlace place;
    } cases[] = {
        {QStringLiteral("DELETE FROM [Sync_Articoli] WHERE SyncDove = 'Non'"),
         StatementPlace::Store},
        {QStringLiteral("update articoli set SyncStatus = 'S'"), StatementPlace::Store},
        {QStringLiteral("INSERT INTO [Articoli] SELECT * FROM [Sync_Articoli]"),
         StatementPlace::Store},
        {QStringLiteral("DELETE FROM tmp_tmp_tmp_BACK WHERE Codice = 'Sync_Articoli'"),
         StatementPlace::Locale},
        {QStringLiteral("INSERT INTO tmp_tmp_tmp_BACK SELECT Codice FROM [Sync_Articoli]"),
         StatementPlace::Refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceOfStatement(c.sql), c.place) << c.sql.toStdString();
    }
    QString error;
    EXPECT_TRUE(ExecuteThroughLinks(cases[0].sql, &error)) << error.toStdString();
    EXPECT_TRUE(ExecuteThroughLinks(cases[3].sql, &error)) << error.toStdString();
    EXPECT_FALSE(ExecuteThroughLinks(cases[4].sql, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("tmp_tmp_tmp_BACK"))) << error.toStdString();
    // Only the first statement reached the store: the local one ran elsewhere, and the refused one
    // was not sent even in part.
    EXPECT_EQ(server.sent, QStringList{cases[0].sql});
    // The scripted server ends with this test, so its sessions must not stay installed for later
    // ones.
    SetStoreSessionsForTesting({});
}
