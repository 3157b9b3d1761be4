// The site describes the contacts table and lists its contact series as the wizard reads
// them.
#include <gtest/gtest.h>

#include "corvane/web/remote_sql.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "corvane/zkeditor/contact_series.h"
#include "corvane/zkeditor/table_columns.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/site_run.h"

namespace {

// Prepares a logged-in site account and a known set of contact rows, then checks what the wizard's
// two loaders read back over the web. SetUp creates the account, fills the web globals and reads
// the account's databases before it sends any SQL, and the test then asks for database 0. Without
// a running site the test is skipped.
class ZkSiteRequests : public EditorsTest {
  protected:
    void SetUp() override {
        EditorsTest::SetUp();
        const QString address = siteRunFile(QStringLiteral("address"));
        if (address.isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        const QString made = createSiteAccount(QStringLiteral("zkeditor_site"), kPassword);
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        gstrWebAddress = address;
        gstrWebAccount = QStringLiteral("zkeditor_site");
        gstrWebPasswd = kPassword;
        gblnAppRunning = true;
        ASSERT_TRUE(ReadDatabases(nullptr));
        // The deletes come first, so rows left by an earlier run cannot change the series counted
        // below. AZ1 is both registered and used by a contact, WEB and WP appear only on contacts,
        // and PE1 only in the series table.
        for (const char* statement :
             {"delete from zk_contacts_syncseries", "delete from zk_contacts",
              "insert into zk_contacts_syncseries values ('AZ1', 'c_code`c_name', 'company'), "
              "('PE1', 'c_code', 'person')",
              "insert into zk_contacts (c_serie, c_gentype, c_code) values ('WEB', 'company', "
              "'x'), ('AZ1', 'company', 'y'), ('WP', 'person', 'z')"}) {
            QString err;
            ASSERT_TRUE(Remote_DoSqlCmd(QString::fromLatin1(statement), err, -1, false, true, 0))
                << statement << ": " << err.toStdString();
        }
    }
    void TearDown() override {
        WebDatabaseList.clear();
        EditorsTest::TearDown();
    }
    static inline const QString kPassword = QStringLiteral("zk-site-pass");
};

TEST_F(ZkSiteRequests, TheContactsTableAndItsSeries) {
    QString error;
    const auto columns = LoadWebTableStructure(0, QStringLiteral("zk_contacts"), &error);
    ASSERT_TRUE(columns) << error.toStdString();
    QStringList names;
    for (const WebColumnInfo& c : *columns) {
        names.append(c.name);
    }
    // The positions checked below rest on this order: index 1 is c_id, the key, and index 2 is
    // c_serie.
    EXPECT_EQ(names.mid(0, 4), (QStringList{"SyncStatus", "c_id", "c_serie", "c_gentype"}));
    EXPECT_TRUE(names.contains(QStringLiteral("tsync4")));
    EXPECT_TRUE(columns->at(1).isKey);
    EXPECT_EQ(columns->at(1).type, QStringLiteral("Long"));
    EXPECT_EQ(columns->at(2).type, QStringLiteral("Text"));
    EXPECT_EQ(columns->at(2).size, 50);

    // An unknown table must give no columns and a message, not an empty list.
    EXPECT_FALSE(LoadWebTableStructure(0, QStringLiteral("zk_nowhere"), &error));
    EXPECT_FALSE(error.isEmpty());

    const auto companies = LoadContactSeries(0, false, &error);
    ASSERT_TRUE(companies) << error.toStdString();
    // AZ1 comes from both tables but counts once, so registered AZ1 plus WEB makes two. The size
    // is asserted first because at() needs a valid index.
    ASSERT_EQ(companies->size(), 2);
    EXPECT_EQ(companies->at(0).code, QStringLiteral("AZ1"));
    EXPECT_EQ(companies->at(0).keyColumns, QStringLiteral("c_code`c_name"));
    EXPECT_EQ(companies->at(1).code, QStringLiteral("WEB"));
    // WEB has no row in the series table, so its key columns are unknown and stay empty.
    EXPECT_EQ(companies->at(1).keyColumns, QString());
    const auto persons = LoadContactSeries(0, true, &error);
    ASSERT_TRUE(persons) << error.toStdString();
    ASSERT_EQ(persons->size(), 2);
    EXPECT_EQ(persons->at(0).code, QStringLiteral("PE1"));
    EXPECT_EQ(persons->at(1).code, QStringLiteral("WP"));
}

}  // namespace
