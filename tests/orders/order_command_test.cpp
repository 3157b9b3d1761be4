/*
 * Runs the whole order import against a live reference site: orders wait in the site's MySQL
 * database, RunOrderImport moves them into a scratch SQLite ERP file, and the ERP's numbers are
 * written back. The program under test takes its address, account and library name from globals,
 * which the fixture fills before each test. AddDLLFileFromWeb or ReLogin has to install the import
 * library before orders can move. The tests then compare rows on both sides and read the messages
 * and log that a recording UI collects instead of showing them.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QUuid>

#include "corvane/orders/order_import_command.h"
#include "corvane/orders/trusted_library.h"
#include "corvane/orders/util_library.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/relogin.h"
#include "corvane/web/import_library.h"
#include "corvane/web/web_globals.h"
#include "tests/support/order_fixture.h"
#include "tests/support/query_rows.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/site_run.h"
#include "tests/support/template_databases.h"

namespace {

// Gives each test a fresh ERP file, empty web order tables and three waiting orders, so the ERP
// numbers in the expectations can be fixed values starting at 1.
class OrdersCommand : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp here, yet TearDown still runs, so TearDown has to cope
        // with members that were never filled.
        if (siteRunFile(QStringLiteral("address")).isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        openConfigurationDatabases();
        // every test installs the site's library afresh
        QDir(corvane::web::ImportLibraryFolder()).removeRecursively();
        erpPath_ = scratchPath(QStringLiteral("erp.mdb"));
        createErpDatabase(erpPath_);
        createLocalOrderTables(*gcnnLocale, erpPath_, 12);
        // An empty reply means the account was created. Any other text is the reason and appears
        // in the failure.
        ASSERT_EQ(createSiteAccount(QStringLiteral("ordini"), QStringLiteral("ordini-pass")), "");
        gstrWebAddress = siteRunFile(QStringLiteral("address")) + QStringLiteral("/v5");
        gstrWebAccount = QStringLiteral("ordini");
        gstrWebPasswd = QStringLiteral("ordini-pass");
        gstrDllName = QStringLiteral("libcorvane_util.so");
        gstrDllClass = QStringLiteral("Util.ImportOrdini");

        // Qt keeps connections in a registry by name; a new UUID for each test keeps this one
        // apart from every other connection in the process.
        webConnection_ = QUuid::createUuid().toString();
        web_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), webConnection_);
        web_.setConnectOptions(QStringLiteral("UNIX_SOCKET=") +
                               siteRunFile(QStringLiteral("socket")));
        web_.setUserName(siteRunFile(QStringLiteral("admin-user")));
        web_.setDatabaseName(QStringLiteral("cw_ordini_zk2"));
        ASSERT_TRUE(web_.open()) << web_.lastError().text().toStdString();
        webExec(QStringLiteral("Delete from tbl_orders_heads"));
        webExec(QStringLiteral("Delete from tbl_orders_details"));
        // three orders wait; the ERP knows no article ZZ
        for (const auto& [number, articles] : std::vector<std::pair<int, QStringList>>{
                 {101, {"A1", "B2"}}, {102, {"A1", "ZZ"}}, {103, {"B2"}}}) {
            for (const QString& sql : waitingOrderStatements(number, articles)) {
                webExec(sql);
                // The same statements go to the local database, so both copies of the waiting list
                // start out equal.
                ASSERT_TRUE(gcnnLocale->Execute(sql)) << sql.toStdString();
            }
        }
    }
    void TearDown() override {
        // The handle must be dropped before removeDatabase, or Qt warns that the connection is
        // still in use.
        web_ = QSqlDatabase();
        // Empty when SetUp skipped or failed before the web connection was named; then there is
        // nothing to remove.
        if (!webConnection_.isEmpty()) {
            QSqlDatabase::removeDatabase(webConnection_);
        }
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }
    // Returns void because ASSERT_TRUE needs it. A failing statement leaves only this helper, and
    // the caller goes on with the test already marked as failed.
    void webExec(const QString& sql) {
        QSqlQuery query(web_);
        ASSERT_TRUE(query.exec(sql))
            << sql.toStdString() << " " << query.lastError().text().toStdString();
    }
    // Reads the ERP file through a connection of its own, so the result shows what the import
    // really stored. Each row comes back as one string with its columns joined by "|". The fixed
    // connection name can be reused because every call removes it again.
    QStringList erpRows(const QString& sql) {
        QSqlDatabase erp =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("erp-check"));
        erp.setDatabaseName(erpPath_);
        erp.open();
        const QStringList rows = queryRows(erp, sql);
        erp.close();
        // Replaces the last handle on the connection, which has to be gone before the name is
        // removed.
        erp = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("erp-check"));
        return rows;
    }

    RecordingShellUi ui;
    // Must stay below ui: members are built in order and destroyed in reverse, so the recorder
    // exists for as long as this object refers to it.
    ScopedShellUi scopedUi{ui};
    QString erpPath_;
    QString webConnection_;
    QSqlDatabase web_;
};

TEST_F(OrdersCommand, TheWebsOrdersReachTheErpAndTheirNumbersTheWeb) {
    // the site hands out the library the program trusts: no warning about a missing one
    ASSERT_TRUE(AddDLLFileFromWeb()) << ui.log.toStdString();
    EXPECT_FALSE(ui.log.contains("Contatta il tuo rivenditore"));

    RunOrderImport();
    // 103 gets number 2, not 3: the refused order 102 uses up no ERP number.
    EXPECT_EQ(erpRows("Select numord, conto from testord order by numord"),
              (QStringList{"1|C101", "2|C103"}));
    // Imported orders carry their ERP number and status V. Order 102 keeps number 0 and status W,
    // so it is still waiting.
    EXPECT_EQ(queryRows(web_,
                        "Select ordernumber, numord, SyncStatus from tbl_orders_heads "
                        "order by ordernumber"),
              (QStringList{"101|1|V", "102|0|W", "103|2|V"}));
    // Both rows of order 101 carry the ERP number 1 of their head.
    EXPECT_EQ(queryRows(web_,
                        "Select ordernumber, riga, numord from tbl_orders_details where "
                        "ordernumber = 101 order by riga"),
              (QStringList{"101|1|1", "101|2|1"}));
    EXPECT_TRUE(ui.log.contains("Ord. 102")) << ui.log.toStdString();

    // a second import changes nothing
    RunOrderImport();
    // Orders already marked V are not taken again, and 102 fails as before, so the ERP still holds
    // two.
    EXPECT_EQ(erpRows("Select count(*) from testord"), QStringList{"2"});
    EXPECT_EQ(queryRows(web_, "Select count(*) from tbl_orders_heads where SyncStatus = 'V'"),
              QStringList{"2"});
}

TEST_F(OrdersCommand, AnOrderRepeatingAnArticleReachesTheErpAndLeavesTheWaitingList) {
    ASSERT_TRUE(AddDLLFileFromWeb()) << ui.log.toStdString();
    // The web numbers the rows 2, 3 and 5 (B2, A1, A1); the ERP numbers them 1, 2 and 3.
    for (const QString& sql : waitingOrderStatements(301, {"A1", "B2", "A1", "B2", "A1"})) {
        webExec(sql);
        ASSERT_TRUE(gcnnLocale->Execute(sql)) << sql.toStdString();
    }
    // Leaves rows 2, 3 and 5 in both databases: a gap at the start, a gap in the middle and
    // article A1 twice.
    for (const char* sql : {"Delete from tbl_orders_details where ordernumber = 301 and riga in "
                            "(1, 4)"}) {
        webExec(QString::fromLatin1(sql));
        ASSERT_TRUE(gcnnLocale->Execute(QString::fromLatin1(sql)));
    }
    // Starts from an empty list, so each message found below comes from the imports. The refusal
    // of order 102 must not open a box either.
    ui.messages.clear();
    RunOrderImport();
    for (const auto& message : ui.messages) {
        ADD_FAILURE() << message.prompt.toStdString();
    }
    // Number 3, since 101 and 103 take 1 and 2 in the same run.
    EXPECT_EQ(erpRows("Select riga, codart from movord where numord = 3 order by riga"),
              (QStringList{"1|B2", "2|A1", "3|A1"}));
    // The web rows take over the ERP's numbering: 2 becomes 1, 3 becomes 2 and 5 becomes 3. With
    // A1 on two rows, the article code alone could not tell them apart.
    EXPECT_EQ(queryRows(web_,
                        "Select riga, code, numord, SyncStatus from tbl_orders_details where "
                        "ordernumber = 301 order by riga"),
              (QStringList{"1|B2|3|V", "2|A1|3|V", "3|A1|3|V"}));
    // The local copy of the order head receives the ERP number as well.
    EXPECT_EQ(queryRows(gcnnLocale->Database(),
                        "Select numord from tbl_orders_heads where ordernumber = 301"),
              QStringList{"3"});

    // The order no longer waits: a second import adds nothing and shows no box.
    RunOrderImport();
    for (const auto& message : ui.messages) {
        ADD_FAILURE() << message.prompt.toStdString();
    }
    // Three orders in all: 101, 103 and 301.
    EXPECT_EQ(erpRows("Select count(*) from testord"), QStringList{"3"});
}

TEST_F(OrdersCommand, ALibraryThatIsNotTheTrustedBuildIsNeverLoaded) {
    ASSERT_TRUE(AddDLLFileFromWeb());
    const QString installed = RegisteredImportLibrary(gstrDllClass);
    ASSERT_FALSE(installed.isEmpty());
    // The appended bytes change the file's content while its name and registration stay as they
    // were, so only a check of the content can tell the difference.
    QFile file(installed);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("tampered");
    // Closing flushes the buffered bytes to disk before the import reads the file.
    file.close();
    RunOrderImport();
    ASSERT_FALSE(ui.messages.isEmpty());
    // The user sees the general "missing or not registered" message; the exact reason goes to the
    // log, which the next check reads.
    EXPECT_EQ(ui.messages.last().prompt,
              "Il file libcorvane_util.so è inesistente oppure non è stato registrato!");
    EXPECT_TRUE(ui.log.contains("is not the order-import library of this program"));
    EXPECT_EQ(erpRows("Select count(*) from testord"), QStringList{"0"});
}

// The site may name any file as the library. The installed trusted library stays when the
// site's file is not the program's build, and a file larger than a library may be is not
// even fetched.
TEST_F(OrdersCommand, OnlyTheTrustedLibraryReplacesTheInstalledOneAndNoHugeFileIsFetched) {
    corvane::web::SetTrustedImportLibraryDigest(TrustedUtilLibraryDigest());
    const QString siteLibrary = qEnvironmentVariable("CORVANE_SITE_DIR") + "/library/";
    QFile trusted(siteLibrary + "libcorvane_util.so");
    ASSERT_TRUE(trusted.open(QIODevice::ReadOnly));
    const QByteArray trustedBytes = trusted.readAll();
    // Puts a file into the site's library folder. A size of 0 writes just the bytes; a size above
    // their length extends the file to that size.
    const auto place = [&](const QString& name, const QByteArray& bytes, qint64 size) {
        QFile file(siteLibrary + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        if (size > bytes.size()) {
            ASSERT_TRUE(file.resize(size));  // sparse: no disk is spent on it
        }
    };
    // A name used by this test alone, so the site's real library file is left as it is.
    gstrDllName = "libcorvane_trial.so";
    place(gstrDllName, trustedBytes, 0);
    ASSERT_TRUE(AddDLLFileFromWeb()) << ui.log.toStdString();
    const QString installed = corvane::web::ImportLibraryPath(gstrDllName);
    // A good library has to be in place first, otherwise the next step could not show that a
    // refused one leaves it there.
    ASSERT_EQ(FileDigest(installed), TrustedUtilLibraryDigest());

    place(gstrDllName, "not the program's library", 0);
    ui.messages.clear();
    EXPECT_FALSE(AddDLLFileFromWeb());
    EXPECT_EQ(FileDigest(installed), TrustedUtilLibraryDigest()) << "the trusted file stays";
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages.last().prompt.contains("resta installata quella di prima"))
        << ui.messages.last().prompt.toStdString();

    gstrDllName = "libcorvane_huge.so";
    // One byte above the limit, the smallest size that must be refused.
    place(gstrDllName, "x", corvane::web::kLargestImportLibrary + 1);
    ui.messages.clear();
    EXPECT_FALSE(AddDLLFileFromWeb());
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages.last().prompt.contains("64 MB"))
        << ui.messages.last().prompt.toStdString();
    // Hidden files are listed too, so a partial download under a dotted name containing "huge"
    // would also show up.
    EXPECT_EQ(QDir(corvane::web::ImportLibraryFolder())
                  .entryList(QDir::Files | QDir::Hidden)
                  .filter("huge"),
              QStringList())
        << "nothing of it is written";
    // The site's folder outlives the test, so the files placed there are taken out again.
    QFile::remove(siteLibrary + "libcorvane_trial.so");
    QFile::remove(siteLibrary + "libcorvane_huge.so");
    corvane::web::SetTrustedImportLibraryDigest({});
}

TEST_F(OrdersCommand, ALoginInstallsTheSitesLibraryWithoutAWarning) {
    ASSERT_TRUE(gcnnLocale->Execute(QStringLiteral("delete from PRG_Parametri")));
    // Stores the address, account and encoded password where the login looks for them. One arg()
    // call fills both places at once, so a percent sign in the first value cannot be taken for the
    // second placeholder.
    ASSERT_TRUE(gcnnLocale->Execute(
        QStringLiteral("insert into PRG_Parametri values ('ConRem', '%1'), ('Conto', 'ordini'), "
                       "('Pass', '%2')")
            .arg(gstrWebAddress, EncodeDecodeText(gstrWebPasswd, true))));
    // Clears what SetUp filled in, so the values checked below can only come from the login.
    gstrDllName.clear();
    gstrDllClass.clear();
    LoginSetup setup;
    EXPECT_TRUE(ReLogin(setup)) << ui.log.toStdString();
    EXPECT_EQ(gstrDllName, "libcorvane_util.so");
    EXPECT_FALSE(RegisteredImportLibrary(gstrDllClass).isEmpty());
    EXPECT_FALSE(ui.log.contains("rivenditore")) << ui.log.toStdString();
    for (const auto& message : ui.messages) {
        ADD_FAILURE() << message.prompt.toStdString();
    }
}

}  // namespace
