/*
 * Loads the PRG_Mail row of a fresh Jet database into MailSettings twice through one connection,
 * before and after a row is inserted, to pin down the defaults and the conversion of Null and byte
 * columns.
 */
#include "corvane/tools/mail_settings.h"

#include <gtest/gtest.h>

#include "platform/ado/connection.h"
#include "platform/jet/database.h"
#include "tests/support/scratch.h"

namespace {

TEST(MailSettingsTable, RowLoadsWithNullsAsEmptyAndFlagsAboveZeroAsSet) {
    const QString file = scratchPath("mail.mdb");
    ASSERT_TRUE(platform::jet::createDatabase(file));
    platform::ado::Connection connection;
    ASSERT_TRUE(connection.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file));
    ASSERT_TRUE(connection.Execute(
        "Create table PRG_Mail (fSMTPServer varchar(100),fPort varchar(10) default '25',"
        "fTo varchar(100),fFrom varchar(100),fFromName varchar(50),fSubject varchar(200),"
        "fMessage memo,fCorvane byte,fScheduler byte,fServer byte)"));

    // With no row in the table the load still succeeds, and the port reads 25 instead of empty.
    corvane::tools::MailSettings empty;
    ASSERT_TRUE(corvane::tools::LoadMailSettings(connection, empty));
    EXPECT_EQ(empty.port, "25");
    EXPECT_FALSE(empty.mailOnSyncError);

    // The flags 1, 0 and 2 show that a byte above zero counts as set; a comparison with 1 would
    // lose the 2. The doubled quote is SQL's escape for L'errore.
    ASSERT_TRUE(connection.Execute(
        "Insert into PRG_Mail values ('smtp.example.com','2525','a@x;b@y','c@x','Corvane',"
        "'L''errore',Null,1,0,2)"));
    corvane::tools::MailSettings loaded;
    ASSERT_TRUE(corvane::tools::LoadMailSettings(connection, loaded));
    EXPECT_EQ(loaded.server, "smtp.example.com");
    EXPECT_EQ(loaded.port, "2525");
    EXPECT_EQ(loaded.to, "a@x;b@y");
    EXPECT_EQ(loaded.subject, "L'errore");
    EXPECT_TRUE(loaded.message.isEmpty());
    EXPECT_TRUE(loaded.mailOnSyncError);
    EXPECT_FALSE(loaded.mailScheduler);
    EXPECT_TRUE(loaded.mailServer);
}

}  // namespace
