/*
 * Checks that compacting the configuration database clears what unattended runs left behind and
 * keeps the user's rows. A copy of the template gets a leftover work table, a taken slot and a
 * group, is compacted, and is then read through the global connection, which CompactLocalDb must
 * leave open.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <memory>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shell/compaction.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/shell_globals.h"
#include "platform/ado/connection.h"
#include "platform/jet/catalog.h"

namespace {

TEST(Compaction, DropsLeftoverWorkTablesFreesTheSlotsAndKeepsTheConfiguration) {
    // The counts below are exact, so rows from an earlier test's file must not be there.
    QFile::remove(LocaleDatabasePath());
    ASSERT_TRUE(SaveResourceToFile(LocaleDatabasePath()));
    ASSERT_TRUE(OpenLocaleConnection());
    SetWorkNames(false, 0);
    QSqlQuery query(gcnnLocale->Database());
    ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE [__tmp_tmp_tmp__3] (a text)")));
    ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO PRG_CommandID (CommId) VALUES (3)")));
    ASSERT_TRUE(
        query.exec(QStringLiteral("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Negozio')")));

    ASSERT_TRUE(CompactLocalDb());

    ASSERT_TRUE(gcnnLocale && gcnnLocale->IsOpen());
    const QSqlDatabase db = gcnnLocale->Database();
    EXPECT_FALSE(platform::jet::tableExists(db, QStringLiteral("__tmp_tmp_tmp__3")));
    QSqlQuery check(db);
    ASSERT_TRUE(check.exec(QStringLiteral("SELECT (SELECT count(*) FROM PRG_CommandID), "
                                          "(SELECT count(*) FROM PRG_Gruppi)")) &&
                check.next());
    EXPECT_EQ(check.value(0).toInt(), 0);
    EXPECT_EQ(check.value(1).toInt(), 1);
    // PrepareLocaleDatabase takes such a file for an interrupted compaction when the configuration
    // is missing, so none may stay behind.
    EXPECT_FALSE(QFileInfo::exists(TmpDatabasePath()));
    CloseLocalConnections();
}

}  // namespace
