/*
 * Checks how rows of the configuration database become the shell's global settings. The tests run
 * on the fresh database that ConfigurationTest sets up: they empty the table concerned, insert
 * what a case needs, call the reader and compare the globals. Those globals outlive a call, so a
 * case often starts from a value the call has to change; otherwise a reader that did nothing could
 * pass.
 */
#include <QSqlQuery>

#include "corvane/shared/scrambler.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/store_settings.h"
#include "tests/shell/shell_fixture.h"

namespace {

using StoreSettings = ConfigurationTest;

// Rows hold kilobytes and the result is in bytes: 512 gives 512 * 1024 = 524288. Sizes outside the
// three, such as 4096 or 0, and an empty table all give 2097152, the same as 2048.
TEST_F(StoreSettings, TransferPartSizeRecognisesOnlyTheThreeSizes) {
    const struct {
        const char* rows;  // values of prg_Size, "" for an empty table
        int bytes;
    } cases[] = {{"512", 524288},   {"1024", 1048576}, {"2048", 2097152},
                 {"4096", 2097152}, {"0", 2097152},    {"", 2097152}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        exec({QStringLiteral("delete from PRG_UpDw_Daroder")});
        if (*c.rows != '\0') {
            exec({QStringLiteral("insert into PRG_UpDw_Daroder (prg_Size) values (%1)")
                      .arg(QString::fromUtf8(c.rows))});
        }
        // Zero is none of the expected sizes, so a call that returned the size without storing it
        // would fail on the second check.
        glngTransferBlock = 0;
        EXPECT_EQ(ReadTransferBlockSize(), c.bytes);
        EXPECT_EQ(glngTransferBlock, c.bytes);
    }
}

TEST_F(StoreSettings, NoStoreConfiguredIsNotAFailure) {
    exec({QStringLiteral("delete from PRG_SQL")});
    gblnUseSQLServer = false;
    EXPECT_TRUE(OpenSQLConnection());
    EXPECT_FALSE(gblnUseSQLServer);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(StoreSettings, UnreachableStoreIsReportedWithoutThePassword) {
    exec({QStringLiteral("delete from PRG_SQL"),
          QStringLiteral("insert into PRG_SQL (prg_Server, prg_user, prg_Pass, prg_Catalog, "
                         "prg_SharedFolder) values ('127.0.0.1,9', 'sa', 'Segreto!42', "
                         "'Magazzino', '\\\\srv\\share\\\\')")});
    gblnUseSQLServer = true;
    EXPECT_FALSE(OpenSQLConnection());
    EXPECT_FALSE(gblnUseSQLServer);
    EXPECT_FALSE(gcnnSQLServer);
    // Only one trailing separator is dropped.
    EXPECT_EQ(gstrSQLSharedFolder, QStringLiteral("\\\\srv\\share\\"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.styles.value(0), 16);
    EXPECT_TRUE(
        ui.log.contains(QStringLiteral("Server:127.0.0.1,9 - user name:sa - Initial "
                                       "Catalog:Magazzino - Shared folder:\\\\srv\\share\\")))
        << ui.log.toStdString();
    // Searching for the first seven letters alone also catches a password that was cut or altered
    // after them.
    EXPECT_FALSE(ui.log.contains(QStringLiteral("Segreto")));
    EXPECT_FALSE(ui.messages.value(0).contains(QStringLiteral("Segreto")));
}

TEST_F(StoreSettings, WebLoginIsReadBackInClearAndMissingRowsKeepOrClear) {
    // The password is stored scrambled, and the quote and accent in it must survive the way back.
    // The insert puts the scrambled text between plain SQL quotes.
    exec({QStringLiteral("delete from PRG_Parametri"),
          QStringLiteral("insert into PRG_Parametri values ('ConRem', 'http://shop.example/')"),
          QStringLiteral("insert into PRG_Parametri values ('Conto', 'demo')"),
          QStringLiteral("insert into PRG_Parametri values ('Pass', '%1')")
              .arg(EncodeDecodeText(QStringLiteral("pà'ss"), true))});
    // Starts at 4 so that the 1 below can only come from the call.
    glngWebDatabase = 4;
    ReadWebLogin();
    EXPECT_EQ(gstrWebAddress, QStringLiteral("http://shop.example/"));
    EXPECT_EQ(gstrWebAccount, QStringLiteral("demo"));
    EXPECT_EQ(gstrWebPasswd, QStringLiteral("pà'ss"));
    EXPECT_EQ(glngWebDatabase, 1);

    // Without rows the address and the password stay, the account is emptied.
    exec({QStringLiteral("delete from PRG_Parametri")});
    ReadWebLogin();
    EXPECT_EQ(gstrWebAddress, QStringLiteral("http://shop.example/"));
    EXPECT_EQ(gstrWebAccount, QString());
    EXPECT_EQ(gstrWebPasswd, QStringLiteral("pà'ss"));
}

// "Null" goes into the statement unquoted and stores a database null, while nullptr stands for a
// table with no row; both mean no mail.
TEST_F(StoreSettings, MailOnFailuresFollowsTheMailSettings) {
    const struct {
        const char* fCorvane;
        bool mail;
    } cases[] = {{"1", true}, {"0", false}, {"Null", false}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fCorvane ? c.fCorvane : "no row");
        exec({QStringLiteral("delete from PRG_Mail")});
        if (c.fCorvane != nullptr) {
            exec({QStringLiteral("insert into PRG_Mail (fCorvane) values (%1)")
                      .arg(QString::fromUtf8(c.fCorvane))});
        }
        // The opposite of the expected value, so a flag left untouched fails in each case.
        gblnMailOnSyncError = !c.mail;
        ReadMailSettings();
        EXPECT_EQ(gblnMailOnSyncError, c.mail);
    }
}

}  // namespace
