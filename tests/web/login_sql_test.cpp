/*
 * Checks the login, the version question, remote SQL and the web table helpers against the running
 * reference site. Each test opens a session, calls the remote functions, and reads the messages,
 * questions or log lines that the session collected. The global glngWebDatabase holds the current
 * web database and is both checked and set here, because the table helpers work on whichever one
 * is current. Statements that leave tables behind are written so that a second run can start from
 * them.
 */
#include <gtest/gtest.h>

#include "corvane/shared/errors.h"
#include "corvane/web/remote_login.h"
#include "corvane/web/remote_sql.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_table_helpers.h"
#include "tests/support/refused_port.h"
#include "tests/web/reference_site.h"
#include "tests/web/web_session.h"

namespace {

TEST(SiteLogin, AcceptsTheDemoAccountAndRefusesAWrongPassword) {
    WebSession session(siteAddress());
    EXPECT_TRUE(Remote_Check("demo", "demo", 1));
    EXPECT_TRUE(session.shellUi.messages.isEmpty());
    EXPECT_TRUE(Remote_Check(kAccount, kPassword, 1)) << "a password that needs encoding";
    // A refused login is reported by the result and by one message, without an exception. The two
    // good logins before it must have added no message, as the list is compared whole.
    EXPECT_FALSE(Remote_Check("demo", "wrong", 1));
    EXPECT_EQ(session.shellUi.messages,
              QStringList{"Il sito ha rifiutato l'accesso: Login failed"});
}

// The address of a site whose server is not running: a loopback port nothing listens on.
QString stoppedSiteAddress() {
    // The static object keeps its port for the rest of the process, so every call returns the same
    // address.
    static const RefusedPort refused;
    return QStringLiteral("http://127.0.0.1:%1").arg(refused.port());
}

// An unattended job's first request after its login: a wrong password and a stopped site
// leave two different lines in the log, each saying what happened.
TEST(SiteLogin, WrongPasswordAndStoppedSiteLogTheirOwnReasons) {
    QStringList logs;
    for (const bool stopped : {false, true}) {
        WebSession session(stopped ? stoppedSiteAddress() : siteAddress(), "demo", "wrong");
        // An unattended job has nobody to read a message, so the reason is looked for in the log.
        // The mode is set after the session is created and before the first request.
        gblnSilentMode = true;
        EXPECT_THROW(ReadDatabases(nullptr), CorvaneError);
        logs.append(session.shellUi.log);
    }
    EXPECT_TRUE(logs.at(0).contains("Login failed")) << logs.at(0).toStdString();
    EXPECT_TRUE(logs.at(1).contains("Connection refused")) << logs.at(1).toStdString();
    EXPECT_NE(logs.at(0), logs.at(1));
}

TEST(SiteLogin, RepeatAnswerIsFollowedByASecondRequest) {
    // The site's own script prepares the repeat answer for this account. It must have ended with
    // code 0 before the login is tried, otherwise the test could pass without a repeat taking
    // place.
    QProcess serve;
    serve.start(qEnvironmentVariable("CORVANE_SOURCE_DIR") + "/site/serve",
                {siteDir(), "repeat-check", kAccount, "1"});
    ASSERT_TRUE(serve.waitForFinished(60000));
    ASSERT_EQ(serve.exitCode(), 0);
    WebSession session(siteAddress());
    EXPECT_TRUE(Remote_Check(kAccount, kPassword, 1));
    EXPECT_TRUE(session.shellUi.messages.isEmpty());
}

// The version has to be compared as a number: as text, "10.1" would sort before "5". The address
// without a prefix counts as version 5 or later too.
TEST(SiteVersion, VersionFiveOrLaterSelectsTheNewForms) {
    const struct {
        const char* prefix;
        bool version5;
    } cases[] = {{"/v4", false}, {"/v4.9", false}, {"/v5", true}, {"/v10.1", true}, {"", true}};
    for (const auto& c : cases) {
        WebSession session(siteAddress() + c.prefix);
        EXPECT_EQ(Remote_Version(), c.version5) << c.prefix;
    }
}

TEST(SiteRemoteSql, StatementsRunOnTheChosenWebDatabase) {
    WebSession session(siteAddress(), kAccount, kPassword);
    QString err;
    // Dropping the table first lets the plain CREATE below succeed on every run.
    ASSERT_TRUE(
        Remote_DoSqlCmd("DROP TABLE IF EXISTS `web_sql_probe`", err, -1, -1, false, true, 1))
        << err.toStdString();
    ASSERT_TRUE(Remote_DoSqlCmd("CREATE TABLE `web_sql_probe` (id int, name varchar(20))", err))
        << err.toStdString();
    EXPECT_EQ(glngWebDatabase, 1);

    // The table was created on web database 1, so the insert fails on 4 and the next one works on
    // 1. This shows that the last argument really selects the database.
    EXPECT_FALSE(SendSQLCommandToWeb("INSERT INTO `web_sql_probe` VALUES (1, 'x')", err, 4));
    EXPECT_TRUE(err.startsWith("Errore Database Web : ")) << err.toStdString();
    EXPECT_TRUE(SendSQLCommandToWeb(
        QString::fromUtf8("INSERT INTO `web_sql_probe` VALUES (1, 'Città')"), err, 1))
        << err.toStdString();
    // In 43697474E0 the last byte, E0, is the à in Windows-1252; UTF-8 would have stored C3A0.
    // Comparing the hex form checks the bytes themselves.
    EXPECT_TRUE(
        webConditionHolds(QString::fromUtf8("(SELECT COUNT(*) FROM `web_sql_probe` WHERE name = "
                                            "'Città' AND HEX(name) = '43697474E0') = 1")))
        << "the text arrives as its Windows-1252 bytes";
}

// Here a wrong password comes back as false with a text in `err`, not as an exception.
TEST(SiteRemoteSql, WrongLoginIsAWebDatabaseError) {
    WebSession session(siteAddress(), kAccount, "wrong");
    QString err;
    EXPECT_FALSE(Remote_DoSqlCmd("select 1", err));
    EXPECT_TRUE(err.startsWith("Errore Database Web : ")) << err.toStdString();
}

TEST(SiteWebTables, NameCheckProbesTheCurrentWebDatabase) {
    WebSession session(siteAddress(), kAccount, kPassword);
    QString err;
    ASSERT_TRUE(Remote_DoSqlCmd("CREATE TABLE IF NOT EXISTS `web_taken` (id int)", err, -1, -1,
                                false, true, 1));
    // The table may remain from an earlier run, so it is emptied to make the count of 2 rows in
    // the question exact.
    ASSERT_TRUE(Remote_DoSqlCmd("DELETE FROM `web_taken`", err, -1, -1, false, true, 1));
    ASSERT_TRUE(Remote_DoSqlCmd("INSERT INTO `web_taken` VALUES (1), (2)", err, -1, -1, false,
                                true, 1));
    // The operator's prepared answer is no, so the taken name is turned down.
    session.webUi.answers = {false};
    EXPECT_FALSE(CheckRemoteTable("web_taken"));
    // A reference, so the later check also sees any question the calls on web database 4 might
    // add.
    const QStringList& questions = session.webUi.questions;
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.value(0).contains("'web_taken'"));
    EXPECT_TRUE(questions.value(0).contains("La tabella ha 2 righe sul WEB"))
        << questions.value(0).toStdString();

    // On this database the name is free, so it is accepted without a question. The second call
    // gives the same result only if the first left no table behind.
    glngWebDatabase = 4;
    EXPECT_TRUE(CheckRemoteTable("web_taken"));
    EXPECT_TRUE(CheckRemoteTable("web_taken")) << "the probe table was dropped";
    EXPECT_EQ(questions.size(), 1);
}

TEST(SiteWebTables, ContactsSeriesRowIsStoredOnWebDatabaseZero) {
    WebSession session(siteAddress(), kAccount, kPassword);
    platform::jet::Table table;
    table.name = "contatti";
    platform::jet::Index key;
    key.name = "PRIMARIA";
    key.columns = {"c_serie", "c_code"};
    table.indexes.append(key);
    // The quote in the series must be doubled in the SQL. The key columns are stored joined by a
    // backtick, as c_serie`c_code, and type "P" is stored as 'person'.
    EXPECT_TRUE(SaveContactsSyncSeries("P'01", table, "P"));
    // The call leaves web database 0 as the current one, although the session's other helpers may
    // have used another.
    EXPECT_EQ(glngWebDatabase, 0);
    EXPECT_TRUE(
        webConditionHolds("(SELECT COUNT(*) FROM zk_contacts_syncseries WHERE cs_serie = 'P''01' "
                          "AND cs_fields = 'c_serie`c_code' AND cs_type = 'person') = 1"));
    EXPECT_FALSE(webConditionHolds(
        "(SELECT COUNT(*) FROM zk_contacts_syncseries WHERE cs_serie = 'none') = 1"))
        << "the check itself can fail";
}

}  // namespace
