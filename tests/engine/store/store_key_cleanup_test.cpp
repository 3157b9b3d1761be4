/*
 * Checks how DeleteDuplicatesOnStore clears a store table of keys held by more than one row: it
 * asks the server for the duplicated keys, deletes the rows of each and reports them in the log. A
 * scripted server plays the store and records what it is sent, so each case pairs the groups the
 * server answers with the deletions expected.
 */
#include <gtest/gtest.h>

#include "corvane/engine/engine_globals.h"
#include "corvane/engine/store_key_cleanup.h"
#include "corvane/shared/ui.h"
#include "platform/ado/ado_types.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scripted_server.h"

using namespace platform::ado;

TEST(StoreDuplicateKeys, EveryRowOfADuplicatedKeyGoesEachKeyLoggedOnce) {
    // The key columns differ in type because each is written its own way in a deletion: text and
    // dates in quotes, the number bare, the Boolean as 1 or 0. Raw, a binary column, is a key only
    // in the last case.
    SyncTableDefinition table;
    table.columns = {{QStringLiteral("Codice"), adVarWChar, 10},
                     {QStringLiteral("Anno"), adInteger, 0},
                     {QStringLiteral("Giorno"), adDate, 0},
                     {QStringLiteral("Fatto"), adBoolean, 0},
                     {QStringLiteral("Raw"), adVarBinary, 8}};
    const QStringList keys{QStringLiteral("Codice"), QStringLiteral("Anno"),
                           QStringLiteral("Giorno"), QStringLiteral("Fatto")};
    const QString select = QStringLiteral(
        "Select [Codice], [Anno], [Giorno], [Fatto] from [W] Group By [Codice], [Anno], [Giorno], "
        "[Fatto] Having Count(*) > 1");
    // Group By puts Nulls in one group, so a duplicated key can hold a Null. Its deletion needs Is
    // NULL, since a comparison with = NULL matches no row.
    struct Case {
        const char* name;
        QList<ServerRow> groups;
        QStringList keys;
        QStringList deletions;
        bool skipped;
    } cases[] = {
        {"no duplicate: nothing removed, nothing logged", {}, keys, {}, false},
        {"two groups, a quote and a Null",
         {ScriptedServer::row({{"Codice", QStringLiteral("O'Hara")},
                               {"Anno", 2024},
                               {"Giorno", QStringLiteral("2024-03-07 09:05:00")},
                               {"Fatto", true}}),
          ScriptedServer::row({{"Codice", QStringLiteral("B")},
                               {"Anno", QVariant()},
                               {"Giorno", QStringLiteral("2024-03-08 00:00:00")},
                               {"Fatto", false}})},
         keys,
         {QStringLiteral("Delete from [W] where [Codice]='O''Hara' AND [Anno]=2024 AND [Giorno] = "
                         "'2024-03-07 09:05:00' AND [Fatto]=1"),
          QStringLiteral("Delete from [W] where [Codice]='B' AND [Anno] Is NULL AND [Giorno] = "
                         "'2024-03-08 00:00:00' AND [Fatto]=0")},
         true},
        {"a key the condition cannot name keeps every row",
         {ScriptedServer::row({{"Codice", QStringLiteral("A")}, {"Raw", QByteArray("x")}})},
         {QStringLiteral("Codice"), QStringLiteral("Raw")},
         {},
         true},
    };
    for (const Case& c : cases) {
        RecordingUi ui;
        ScopedShellUi installed(ui);
        ScriptedServer server;
        server.answers = {{QStringLiteral("Having Count(*) > 1"), c.groups}};
        auto session = server.sessions()();
        // This flag is global and a case before may have left it true.
        gblnSomeRowsSkipped = false;
        // True only when the server reports no duplicate; a group whose rows are kept still gives
        // false.
        EXPECT_EQ(DeleteDuplicatesOnStore(*session, table, c.keys, QStringLiteral("[W]")),
                  c.groups.isEmpty())
            << c.name;
        // The expected select names the four shared keys, so the last case, with keys of its own,
        // is not compared.
        if (c.keys == keys) {
            EXPECT_EQ(server.sent.value(0), select) << c.name;
        }
        EXPECT_EQ(server.executed, c.deletions) << c.name;
        EXPECT_EQ(gblnSomeRowsSkipped, c.skipped) << c.name;
        // The two deletions share one notice, and the last case, which deletes nothing, logs none
        // although it sets the skipped flag.
        EXPECT_EQ(ui.log.count(QStringLiteral("Alcuni record non vengono sincronizzati")),
                  c.deletions.isEmpty() ? 0 : 1)
            << c.name;
        if (!c.deletions.isEmpty()) {
            EXPECT_TRUE(ui.log.contains(QStringLiteral("Codice = O'Hara;Anno = 2024;"))) << c.name;
            // The log window shows the newest line first: the message comes after the keys.
            EXPECT_GT(ui.log.indexOf(QStringLiteral("Codice = B;Anno = Null;")),
                      ui.log.indexOf(QStringLiteral("Alcuni record")));
        }
    }
}
