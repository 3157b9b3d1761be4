/*
 * Checks how TransformDataToCanBePutOnOracle rewrites staged rows in the local database, with a
 * scripted server in place of Oracle's dictionary. SetUp stages two rows, the column sizes in
 * PRG_As and the constraints that the dictionary query will return. The function combines the
 * three through the column map of sync_, and stagedRows turns the outcome into text that a test
 * can compare before and after.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/shared/globals.h"
#include "corvane/writeback/oracle_preparation.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/template_databases.h"
#include "tests/writeback/server/scripted_server.h"

namespace {

using namespace platform::ado;

// Staged web rows of a sync of the web product over the Oracle table ORDERS, with Nulls
// where Oracle wants values and texts longer than the source's columns.
class OraclePreparation : public testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        openConfigurationDatabases();
        // Both long texts have 40 characters and a source size of 30. The sizes are stored as
        // text, and for nome that matters: "100" sorts before "30" as text, so only a comparison
        // of numbers finds that the web column is the longer one and cuts to 30.
        for (const char* sql : {
                 "CREATE TABLE [Sync_Orders] (SyncStatus text(1), SyncDove text(3), id long, "
                 "quantita long, nome text(50), nata datetime, attivo bit, note memo)",
                 "INSERT INTO [Sync_Orders] VALUES ('A', 'Rem', 1, NULL, NULL, NULL, NULL, "
                 "'x123456789x123456789x123456789x123456789')",
                 "INSERT INTO [Sync_Orders] VALUES ('D', 'Rem', 2, 5, "
                 "'abcdefghijabcdefghijabcdefghijabcdefghij', '2005-05-05 10:42:00', 1, NULL)",
                 "INSERT INTO [PRG_As] (ID_Oggetto, WebCol, LocCol, WebType, LocType, WebSize, "
                 "LocSize) VALUES ('Orders', 'note', 'NOTE', 'Text', 'Text', '40', '30')",
                 "INSERT INTO [PRG_As] (ID_Oggetto, WebCol, LocCol, WebType, LocType, WebSize, "
                 "LocSize) VALUES ('Orders', 'nome', 'NAME', 'Text', 'Text', '100', '30')",
             }) {
            ASSERT_TRUE(gcnnLocale->Execute(QLatin1String(sql)))
                << sql << gcnnLocale->LastError().toStdString();
        }
        sync_.id = QStringLiteral("Orders");
        sync_.isZk = 1;
        sync_.localColumns = {{"id", adInteger, 4, true},      {"quantita", adInteger, 4, false},
                              {"nome", adVarWChar, 50, false}, {"nata", adDate, 8, false},
                              {"attivo", adBoolean, 2, false}, {"note", adLongVarWChar, 0, false}};
        sync_.webToSource = {{"id", "ID"},     {"quantita", "QTY"},  {"nome", "NAME"},
                             {"nata", "DATA"}, {"attivo", "ATTIVO"}, {"note", "NOTE"}};
        auto constraint = [](const char* condition, const char* column) {
            return ScriptedServer::row({{"Constraint_name", "SYS_C1"},
                                        {"Search_condition", QLatin1String(condition)},
                                        {"Column_name", QLatin1String(column)}});
        };
        // A column counts as NOT NULL when that is its whole condition, with or without quotes
        // around the name. NOTE has a further clause, so the Null note of row 2 stays; OTHER is in
        // no column map and must be passed over without a failure.
        oracle_.answers = {
            {QStringLiteral("User_constraints"),
             {constraint("\"QTY\" IS NOT NULL", "QTY"), constraint("NAME IS NOT NULL", "NAME"),
              constraint("\"DATA\" IS NOT NULL", "DATA"),
              constraint("\"ATTIVO\" IS NOT NULL", "ATTIVO"),
              constraint("NOTE IS NOT NULL AND LENGTH(NOTE) > 1", "NOTE"),
              constraint("\"OTHER\" IS NOT NULL", "OTHER")}}};
    }

    void TearDown() override {
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }

    QStringList stagedRows() {
        QSqlQuery q(gcnnLocale->Database());
        q.exec(
            QStringLiteral("SELECT id, quantita, nome, nata, attivo, note FROM [Sync_Orders] "
                           "ORDER BY id"));
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 6; ++i) {
                // Nulls are spelled out because an untouched Null and a filler that is blank would
                // otherwise be hard to tell apart.
                cells << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // The order of these members counts: scopedUi_ is built on ui_, so ui_ must come first and be
    // destroyed last.
    RecordingShellUi ui_;
    ScopedShellUi scopedUi_{ui_};
    ScriptedServer oracle_;
    ServerSync sync_;
};

TEST_F(OraclePreparation, not_null_columns_get_fillers_and_long_web_texts_are_cut) {
    // The first call gives the factory and the second opens a session from it.
    auto session = oracle_.sessions()();
    EXPECT_TRUE(TransformDataToCanBePutOnOracle(sync_, QStringLiteral("Sync_Orders"),
                                                QStringLiteral("ORDERS"), *session));
    // The dictionary query is the only thing sent to Oracle; the fillers and cuts are made in the
    // local staged table.
    EXPECT_EQ(oracle_.sent, QStringList({OracleNotNullQuery(QStringLiteral("ORDERS"))}));
    // Every row, whatever its code; the Boolean keeps its Null; sizes compare as numbers.
    EXPECT_EQ(stagedRows(),
              QStringList({"1|0| |1900-01-01 |<null>|x123456789x123456789x123456789",
                           "2|5|abcdefghijabcdefghijabcdefghij|2005-05-05 10:42:00|1|<null>"}));

    // A database sync gets the fillers but never a cut.
    sync_.isZk = 0;
    // The first call has already cut this note to 30, so it is set back to 40 characters to give
    // the second call something it could cut.
    ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral(
        "UPDATE [Sync_Orders] SET note = 'x123456789x123456789x123456789x123456789'")));
    EXPECT_TRUE(TransformDataToCanBePutOnOracle(sync_, QStringLiteral("Sync_Orders"),
                                                QStringLiteral("ORDERS"), *session));
    // Field 5, counted from 0, is the note; its full 40 characters show that the sizes in PRG_As
    // were not applied.
    EXPECT_EQ(stagedRows().first().section(QLatin1Char('|'), 5).size(), 40);
}

TEST_F(OraclePreparation, a_dictionary_that_cannot_be_read_leaves_the_rows_and_says_why) {
    // The refusal hits the query that tells which columns need fillers.
    oracle_.refused = {QStringLiteral("User_constraints")};
    const QStringList before = stagedRows();
    auto session = oracle_.sessions()();
    EXPECT_FALSE(TransformDataToCanBePutOnOracle(sync_, QStringLiteral("Sync_Orders"),
                                                 QStringLiteral("ORDERS"), *session));
    // Neither step was applied: row 1 keeps its Nulls and also its note of 40 characters, though
    // the cut depends on local sizes only. A caller that gets false therefore still has the rows
    // as they were staged.
    EXPECT_EQ(stagedRows(), before);
    EXPECT_TRUE(
        ui_.log.contains(QStringLiteral("clsbackRowByRow:TransformDataToCanBePutOnOracle")));
}

}  // namespace
