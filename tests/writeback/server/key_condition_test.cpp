/*
 * Compares, as exact text, the conditions that join a source table and a staged table on their
 * key. RetrivePKeysCondition picks where to look for the key by the provider in
 * state.mstrConnection: a real Jet file serves one branch and scripted sessions the server's.
 * RetrivePKeysConditionAcces works from the sync's local columns alone. An empty condition can be
 * a valid result or a failure, and state.mblnWasAnError tells the two apart.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "corvane/writeback/server_key_condition.h"
#include "platform/ado/connection.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/scratch.h"
#include "tests/writeback/server/fixture_sync.h"
#include "tests/writeback/server/scripted_server.h"

namespace {

// A Jet source whose Orders table has the key (Id, Riga), Riga first in the table.
QString jetSourceWithCompositeKey() {
    // An earlier run may have left the file, whose Orders table would make CREATE TABLE fail. The
    // temporary QFile closes at the end of its statement, before the connection opens the path.
    const QString path = scratchPath(QStringLiteral("jet_source.mdb"));
    QFile::remove(path);
    QFile(path).open(QIODevice::WriteOnly);
    platform::ado::Connection c;
    EXPECT_TRUE(c.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path));
    // The table order (Riga, Qty, Id) differs from the key order (Id, Riga), so a condition that
    // starts with Id proves that the key's order is followed. EXPECT is used because gtest's
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(
        c.Execute(QStringLiteral("CREATE TABLE Orders (Riga long, Qty long, Id long, "
                                 "CONSTRAINT pk PRIMARY KEY (Id, Riga))")));
    return path;
}

TEST(ServerKeys, the_key_condition_comes_from_the_sources_own_key_else_the_local_copys) {
    ServerSync sync = mappedOrdersSync();
    // The fixture's map has no riga, and a key column without a web column makes the call fail.
    sync.webToSource.append({QStringLiteral("riga"), QStringLiteral("Riga")});
    // A number in Primaria marks a key column, whatever its value: Qty has Null and is passed
    // over, Id has 3 and gives the condition.
    const QList<ServerRow> serverKey = {
        ScriptedServer::row({{"name", "Qty"}, {"Primaria", QVariant()}}),
        ScriptedServer::row({{"name", "Id"}, {"Primaria", 3}}),
    };
    // The first case creates the Jet file while the array is being built and the second opens the
    // same file, so their order must stay.
    struct Case {
        const char* name;
        QString connection;
        QList<ServerRow> keyRows;
        const char* defaultField;  // a source column the sync gives a default
        const char* condition;
    } cases[] = {
        {"jet catalog",
         QStringLiteral("Provider = Microsoft.Jet.OLEDB.4.0;Data Source=") +
             jetSourceWithCompositeKey(),
         {},
         "",
         "[Orders].[Id] = [W].[id] AND [Orders].[Riga] = [W].[riga]"},
        {"jet key column with a default",
         QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
             scratchPath(QStringLiteral("jet_source.mdb")),
         {},
         "Riga",
         "[Orders].[Id] = [W].[id]"},
        {"server catalog", QStringLiteral("Provider=SQLOLEDB;Data Source=srv"), serverKey, "",
         "[Orders].[Id] = [W].[id]"},
        {"server without key: the local copy's",
         QStringLiteral("Provider=SQLNCLI11;Data Source=srv"),
         {},
         "",
         "[Orders].[Id] = [W].[id]"},
        {"every key column with a default", QStringLiteral("Provider=SQLOLEDB;Data Source=srv"),
         serverKey, "Id", ""},
        {"another provider", QStringLiteral("Provider=MSDAORA;Data Source=ora"), serverKey, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.answers = {{QStringLiteral("as Primaria"), c.keyRows}};
        // The sync is shared by the cases; replacing the whole list drops the fixture's default
        // and that of the previous case.
        sync.defaults = {{QLatin1String(c.defaultField), QStringLiteral("1")}};
        ServerWriteBackState state = ordersState();
        state.mstrConnection = c.connection;
        EXPECT_EQ(RetrivePKeysCondition(sync, state, QStringLiteral("[Orders]"),
                                        QStringLiteral("[W]"), server.sessions()),
                  QLatin1String(c.condition));
        // No key column left to join on, or a provider that is not handled, gives an empty
        // condition without raising the error flag.
        EXPECT_FALSE(state.mblnWasAnError);
    }
}

TEST(ServerKeys, a_key_column_outside_the_column_map_is_a_reported_failure) {
    RecordingShellUi ui;
    ScopedShellUi scoped(ui);
    ScriptedServer server;
    server.answers = {{QStringLiteral("as Primaria"),
                       {ScriptedServer::row({{"name", "Codice"}, {"Primaria", 1}})}}};
    // Codice is a key column on the server but is missing from webToSource, so no web column can
    // be paired with it.
    ServerWriteBackState state = ordersState();
    EXPECT_EQ(RetrivePKeysCondition(mappedOrdersSync(), state, QStringLiteral("[Orders]"),
                                    QStringLiteral("[W]"), server.sessions()),
              QString());
    EXPECT_TRUE(state.mblnWasAnError);
    EXPECT_TRUE(ui.log.contains(QStringLiteral("clsBack - clsBack: RetrivePKeysCondition:")));
}

TEST(ServerKeys, the_local_copys_key_joins_with_the_same_names_in_key_order) {
    ServerSync sync;
    // The last number is the place in the key: a is 1, b is 2, SyncStatus is 3, and c with 0 is
    // outside it. The condition follows these numbers and not the order of the list.
    sync.localColumns = {{"SyncStatus", platform::ado::adVarWChar, 1, true, 3},
                         {"b", platform::ado::adInteger, 4, true, 2},
                         {"a", platform::ado::adInteger, 4, true, 1},
                         {"c", platform::ado::adInteger, 4, false, 0}};
    EXPECT_EQ(RetrivePKeysConditionAcces(sync, QStringLiteral("[L]"), QStringLiteral("[S]")),
              QStringLiteral("[L].[a] = [S].[a] AND [L].[b] = [S].[b] AND [L].[SyncStatus] = "
                             "[S].[SyncStatus]"));
    // A key column with a default drops out of the condition, and the others keep their order.
    sync.defaults = {{QStringLiteral("b"), QStringLiteral("7")}};
    EXPECT_EQ(RetrivePKeysConditionAcces(sync, QStringLiteral("[L]"), QStringLiteral("[S]")),
              QStringLiteral("[L].[a] = [S].[a] AND [L].[SyncStatus] = [S].[SyncStatus]"));
}

}  // namespace
