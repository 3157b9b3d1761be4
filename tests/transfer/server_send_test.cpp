/*
 * Checks how changed rows are sent: which providers get set-based statements, how many statements
 * that takes, and the exact text and order of a whole send. ServerSend replaces the sender's
 * outside services with its own: server_ supplies the sessions and records the statements, and the
 * copy package is not run but taken apart into copied_. A send reads the staged local table, makes
 * a work table on the server, has the package fill it and applies it in one transaction. Profile
 * and services must be in place before a Synchronize call, and a failed send leaves its sender_
 * unusable.
 */
#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/shared/log.h"
#include "corvane/transfer/script_transformation.h"
#include "corvane/transfer/send_changes.h"
#include "corvane/transfer/send_statements.h"
#include "corvane/transfer/transfer_profile.h"
#include "corvane/transfer/work_tables.h"
#include "platform/dts/data_pump_task.h"
#include "tests/support/qt_printing.h"
#include "tests/support/scripted_server.h"
#include "tests/transfer/profile_fixture.h"

namespace {

// Provider names are matched without regard to case or outer spaces, as " SqlOleDb " shows. The
// version counts: Jet 4.0 is sent set-based and 3.51 is not. An empty name falls to row by row.
TEST(SendChoice, SqlServerAndJet4SidesAreSentSetBasedEveryOtherRowByRow) {
    const std::pair<const char*, bool> providers[] = {{"SQLOLEDB", true},
                                                      {"sqloledb", true},
                                                      {" SqlOleDb ", true},
                                                      {"Microsoft.Jet.OLEDB.4.0", true},
                                                      {"MSDAORA", false},
                                                      {"MSDASQL", false},
                                                      {"Microsoft.Jet.OLEDB.3.51", false},
                                                      {"", false}};
    for (const auto& [provider, setBased] : providers) {
        EXPECT_EQ(SendsSetBased(QLatin1String(provider)), setBased) << provider;
    }
}

TEST(SendChoice, ChangedRowsAreUpdatedThirtyColumnsAtATime) {
    // One update covers up to thirty columns, and three fixed statements come on top in both
    // dialects. So 30 columns give 1 + 3 = 4 statements, 31 give 2 + 3 = 5 and 61 give 3 + 3 = 6.
    for (const auto& [columns, updates] : {std::pair{1, 1}, {30, 1}, {31, 2}, {61, 3}}) {
        SetBasedTarget target;
        target.table = QStringLiteral("T");
        target.work = QStringLiteral("W");
        for (int i = 0; i < columns; ++i) {
            target.columns << QStringLiteral("c%1").arg(i);
        }
        // The key is also one of the columns and counts towards the thirty; were it left out, 31
        // columns would still fit one update.
        target.keys << QStringLiteral("c0");
        for (SendDialect dialect : {SendDialect::SqlServer, SendDialect::FileDatabase}) {
            // The re-marking, the updates, the deletion and the insertion.
            EXPECT_EQ(SetBasedStatements(dialect, target).size(), updates + 3) << columns;
        }
    }
}

// A destination on SQL Server, which cannot run here: its work table and statements are
// read from what a scripted server was sent, and the copy package from what it was built as.
class ServerSend : public testing::Test {
  protected:
    void SetUp() override {
        gblnSilentMode = true;
        home_ = std::make_unique<ProfileHome>(QStringLiteral("server_send"));
        profile_.lngId = 1;
        // Matches def_IdConn in the stored defaults below, which ties them to this side.
        profile_.ConnIdD = 2;
        profile_.conD.strType = QStringLiteral("SQLOLEDB");
        // The catalog name comes back in the sp_dboption statement that is expected when the work
        // table cannot be made.
        profile_.conD.strConnect =
            QStringLiteral("Provider=SQLOLEDB;Data Source=negozio;Initial Catalog=Vendite");
        profile_.conD.strLsep = QStringLiteral("[");
        profile_.conD.strRSep = QStringLiteral("]");
        profile_.strTableDest = QStringLiteral("prodotti");
        profile_.strTableSource = QStringLiteral("articoli");
        profile_.TMP = QStringLiteral("TMP__TMP__TMP__TMP_1");
        // Two keys make the join conditions need an AND, and the plain field shows how a column
        // outside the key is treated.
        for (const auto& [source, destination, key] : {std::tuple{"codice", "cod", true},
                                                       {"variante", "var", true},
                                                       {"nome", "descrizione", false}}) {
            TransferField field;
            field.strFieldSource = QLatin1String(source);
            field.strFieldDest = QLatin1String(destination);
            field.blnKey = key;
            profile_.obFields.push_back(field);
        }
        // The local tables take the destination's column names, with SyncStatus ahead of them. The
        // inserts into tbl_source and tbl_destination give no column names and depend on that
        // order.
        ASSERT_TRUE(CreateTables(profile_,
                                 {{QStringLiteral("cod"), {platform::ado::adInteger}},
                                  {QStringLiteral("var"), {platform::ado::adVarWChar, 10}},
                                  {QStringLiteral("descrizione"), {platform::ado::adVarWChar, 50}}},
                                 profile_.KeyFields()));
        // One row is marked for sending and one carries 'S', a mark that the package's select
        // leaves out.
        ASSERT_TRUE(profile_.cnnLocal()->Execute(QStringLiteral(
            "INSERT INTO tbl_source VALUES ('A', 1, 'a', 'nuovo'), ('S', 2, 'a', 'fermo')")));
        // Stored defaults: only the first is this side's, for this table, and not mapped.
        home_->sync(QStringLiteral(
            "INSERT INTO App_DefaultValues (def_Id, def_IdConn, def_FldName, def_TableName, "
            "def_Value, def_ToDest) VALUES (1, 2, 'creato', 'prodotti', 'GETDATE()', 'S'), "
            "(1, 2, 'descrizione', 'prodotti', '''x''', 'S'), (1, 2, 'altro', 'articoli', '0', "
            "'S'), (1, 2, 'lato', 'prodotti', '1', 'N')"));
        // The sender gets the address of profile_, which is declared before sender_ and therefore
        // destroyed after it.
        sender_.Profile = &profile_;
        // The work table as select-into makes it: the real columns' types.
        server_.sourceColumns = {{QStringLiteral("SyncStatus"), platform::ado::adVarChar, 1},
                                 {QStringLiteral("cod"), platform::ado::adInteger, 0},
                                 {QStringLiteral("var"), platform::ado::adVarChar, 10},
                                 {QStringLiteral("descrizione"), platform::ado::adVarChar, 50}};
        sender_.Services.sessions = server_.sessions();
        // Only notes which side was asked for; no value is filled in.
        sender_.Services.fillNulls = [this](clsGeneralData&, bool source) {
            filled_ << (source ? QStringLiteral("source") : QStringLiteral("destination"));
        };
        // Adds four entries for a package, in the order name, select, destination table and
        // script, so a size of 4 means that exactly one was run. Returning true reports success
        // although no row is copied. The casts need the first task to be a data pump whose first
        // transformation is a script.
        sender_.Services.runPackage = [this](platform::dts::Package& package, QString*) {
            auto* pump =
                static_cast<platform::dts::DataPumpTask*>(package.Tasks().front()->GetCustomTask());
            const auto* script =
                static_cast<const ScriptTransformation*>(pump->Transformations().front().get());
            copied_ << package.Name << pump->SourceSQLStatement << pump->DestinationObjectName
                    << script->Text;
            return true;
        };
    }
    void TearDown() override {
        // The profile lets go of its local side while home_ still exists.
        profile_.releaseLocal();
        home_.reset();
    }

    std::unique_ptr<ProfileHome> home_;
    clsGeneralData profile_;
    ScriptedServer server_;
    clsSendData sender_;
    QStringList copied_;
    QStringList filled_;  // the sides whose staged Nulls were filled
};

TEST_F(ServerSend, TheWorkTableIsFilledByAPackageAndAppliedInOneTransaction) {
    int side = 1;
    ASSERT_TRUE(sender_.SynchronizeToDestination(side));
    const QString W = QStringLiteral("[TMP__TMP__TMP__TMP_1]");
    // Both key columns must match; joining on cod alone would pair a staged row with other
    // variants of the same article.
    const QString K = W + QStringLiteral(".[cod] = [prodotti].[cod] AND ") + W +
                      QStringLiteral(".[var] = [prodotti].[var]");
    // Re-marking has to come before the insertion. The staged row 'A', 1, 'a' becomes 'U' if
    // prodotti already holds that key, and is then updated; otherwise it stays 'A' and is
    // inserted. Without that step an existing key would be inserted a second time. The default for
    // creato appears in the insertion alone, so an update leaves the stored value as it is.
    const QStringList expected{
        QStringLiteral("Drop table ") + W,
        QStringLiteral("Select Top 1 'A' as SyncStatus, [cod], [var], [descrizione] Into ") + W +
            QStringLiteral(" from [prodotti]"),
        QStringLiteral("Delete from ") + W,
        // Made again with every column nullable: a staged Null waits for the null filling.
        QStringLiteral("Drop table ") + W,
        QStringLiteral("Create table ") + W +
            QStringLiteral(" ([SyncStatus] varchar(1) null, [cod] int null, [var] varchar(10) "
                           "null, [descrizione] varchar(50) null)"),
        QStringLiteral("BEGIN TRANSACTION"),
        QStringLiteral("update ") + W + QStringLiteral(" Set ") + W +
            QStringLiteral(".SyncStatus = 'U'  from [prodotti], ") + W +
            QStringLiteral("\r\n where ") + K + QStringLiteral(" AND \r\n ") + W +
            QStringLiteral(".SyncStatus = 'A'"),
        QStringLiteral("update [prodotti] Set [prodotti].[cod] = ") + W +
            QStringLiteral(".[cod],[prodotti].[var] = ") + W +
            QStringLiteral(".[var],[prodotti].[descrizione] = ") + W +
            QStringLiteral(".[descrizione]\r\n from [prodotti],") + W +
            QStringLiteral("\r\n WHERE ") + K + QStringLiteral(" AND \r\n ") + W +
            QStringLiteral(".SyncStatus = 'U'"),
        QStringLiteral("delete [prodotti] From [prodotti], ") + W + QStringLiteral("\r\n WHERE ") +
            K + QStringLiteral(" \r\n AND ") + W + QStringLiteral(".SyncStatus = 'D'"),
        QStringLiteral("Insert into  [prodotti] ([cod], [var], [descrizione], [creato])  Select "
                       "[cod], [var], [descrizione], GETDATE() As [creato] from ") +
            W + QStringLiteral(" Where ") + W + QStringLiteral(".SyncStatus = 'A'"),
        QStringLiteral("COMMIT TRANSACTION"),
        // The sent rows leave the server with their work table.
        QStringLiteral("Drop table ") + W};
    EXPECT_EQ(server_.executed, expected);
    // A send in this direction asks for the destination's Nulls alone, and once.
    EXPECT_EQ(filled_, QStringList{"destination"});
    ASSERT_EQ(copied_.size(), 4);
    EXPECT_TRUE(copied_[0].endsWith(QStringLiteral(" - Copy data from local table 1")));
    // The select passes any mark except 'B', 'S' and 'V'. 'A' passes as less than 'B', 'D' lies
    // between 'B' and 'S', and 'U' between 'S' and 'V'; the staged 'S' row meets none of the four
    // conditions and stays behind.
    EXPECT_EQ(
        copied_[1],
        QStringLiteral("Select * from tbl_source where (SyncStatus < 'B' OR (SyncStatus > 'B' "
                       "AND SyncStatus < 'S') OR (SyncStatus > 'S' AND SyncStatus < 'V') OR "
                       "SyncStatus > 'V')"));
    // The package takes the bare table name, while the statements put it in the connection's
    // brackets.
    EXPECT_EQ(copied_[2], QStringLiteral("TMP__TMP__TMP__TMP_1"));
    // The mark must travel with the data, because the statements that follow pick their rows by
    // SyncStatus in the work table.
    EXPECT_TRUE(copied_[3].contains(
        QStringLiteral("DTSDestination(\"descrizione\") = DTSSource(\"descrizione\")\r\n"
                       "DTSDestination(\"SyncStatus\") = DTSSource(\"SyncStatus\")\r\n"
                       "Main = DTSTransformStat_OK")))
        << copied_[3].toStdString();
}

// A work table that cannot be made nullable again is made once more as before, and the
// send goes on; the failure is in the log.
TEST_F(ServerSend, AWorkTableThatCannotBeMadeNullableIsMadeAgainAndTheSendGoesOn) {
    server_.refused << QStringLiteral("Create table");
    int side = 1;
    ASSERT_TRUE(sender_.SynchronizeToDestination(side));
    // The first table comes from a select-into, which is not refused here. The second select-into
    // replaces it after the nullable version has failed, and the four entries in copied_ show that
    // the package still ran once.
    EXPECT_EQ(server_.executed.filter(QStringLiteral("Select Top 1")).size(), 2);
    EXPECT_EQ(copied_.size(), 4);
    EXPECT_TRUE(RecentLogTexts()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("RecreateTMPToDropNulls - RecreateTMPToDropNulls:")));
}

TEST_F(ServerSend, AWorkTableTheServerWillNotMakeEndsTheSendBeforeAnythingIsCopied) {
    server_.refused << QStringLiteral("Select Top 1");
    int side = 1;
    EXPECT_FALSE(sender_.SynchronizeToDestination(side));
    // The failure is reported twice, by the return value and by WasAnError, and the package was
    // never started.
    EXPECT_TRUE(sender_.WasAnError());
    EXPECT_TRUE(copied_.isEmpty());
    // The retry after turning the database's select-into option on.
    EXPECT_EQ(server_.executed.filter(QStringLiteral("Select Top 1")).size(), 2);
    EXPECT_TRUE(server_.executed.contains(
        QStringLiteral("exec sp_dboption @dbname = 'Vendite',@optname = 'Select "
                       "into/bulkcopy',@optvalue = 'True'")));
    // The send stopped before opening a transaction, so there is nothing to roll back.
    EXPECT_TRUE(server_.executed.filter(QStringLiteral("TRANSACTION")).isEmpty());
    // The object's failure stays: a later send of the same object copies nothing.
    server_.refused.clear();
    // The server would now accept the statement, yet the send still fails: trying again takes a
    // new sender.
    EXPECT_FALSE(sender_.SynchronizeToDestination(side));
    EXPECT_TRUE(copied_.isEmpty());
}

}  // namespace

namespace {

TEST_F(ServerSend, TheCopyBackToTheSourceRunsTheBackScriptWithTheRowsMarkAdded) {
    // Both sides now use the same SQL Server settings, so the way back is set-based as well and
    // server_ can record it.
    profile_.conS = profile_.conD;
    profile_.ConnIdS = 1;
    profile_.setKind(1, 0);
    // The row to send back is staged in tbl_destination, the table this direction reads.
    ASSERT_TRUE(profile_.cnnLocal()->Execute(
        QStringLiteral("INSERT INTO tbl_destination VALUES ('U', 1, 'a', 'cambiato')")));
    // Main ends in lower case here and is followed by a helper with its own End Function. The
    // sender therefore has to find the result line whatever its case, and put the mark into Main
    // and not into the helper.
    sender_.Services.backScript = [](clsGeneralData&) {
        return QStringLiteral(
            "Function Main()\r\n\tCall nome_Back\r\nmain = dtstransformstat_ok\r\nEnd "
            "Function\r\n\r\nFunction nome_Back()\r\n  DTSDestination(\"nome\") = "
            "UCase(DTSSource(\"descrizione\"))\r\nEnd Function\r\n");
    };
    ASSERT_TRUE(sender_.SynchronizeToSource());
    ASSERT_EQ(copied_.size(), 4);
    // The number at the end tells the directions apart: 0 for the copy to the source, 1 for the
    // copy to the destination.
    EXPECT_TRUE(copied_[0].endsWith(QStringLiteral(" - Copy data from local table 0")));
    EXPECT_EQ(
        copied_[1],
        QStringLiteral("Select * from tbl_destination where (SyncStatus < 'B' OR (SyncStatus > "
                       "'B' AND SyncStatus < 'S') OR (SyncStatus > 'S' AND SyncStatus < 'V') OR "
                       "SyncStatus > 'V')"));
    // The script's own result line has given way to the copying of the mark, followed by a new
    // result line. The call to nome_Back stays ahead of both, so the field is converted first.
    EXPECT_TRUE(copied_[3].contains(
        QStringLiteral("\tCall nome_Back\r\n\r\nDTSDestination(\"SyncStatus\") = "
                       "DTSSource(\"SyncStatus\")\r\nMain = DTSTransformStat_OK\r\nEnd Function")))
        << copied_[3].toStdString();
    // The source's own names, its table, and the source wins a new row whose key it holds.
    EXPECT_TRUE(server_.executed.contains(
        QStringLiteral("Select Top 1 'A' as SyncStatus, [codice], [variante], [nome] Into "
                       "[TMP__TMP__TMP__TMP_1] from [articoli]")));
    // A key already present in articoli gets 'V' here, where the send to the destination marks it
    // 'U' and updates the row.
    EXPECT_FALSE(
        server_.executed.filter(QStringLiteral(".SyncStatus = 'V'  from [articoli]")).isEmpty());
}

}  // namespace
