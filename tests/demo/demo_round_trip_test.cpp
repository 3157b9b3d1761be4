/*
 * Drives the demo programs as separate processes against a SQLite source and the MySQL database of
 * the running reference site. The fixture builds the source, drops the old web table and runs the
 * set-up program; the test then alternates job runs with edits to the web table and compares both
 * sides. Child processes find their configuration through CORVANE_HOME, so set-up and job must get
 * the same folder. A second group runs only the set-up program, on sources with different key
 * types. Without a site address the tests are skipped.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "tests/support/query_rows.h"
#include "tests/support/scratch.h"
#include "tests/support/site_run.h"

// GoogleTest finds this overload through argument-dependent lookup, so it must stay in QString's
// own namespace, the global one; failures then show readable text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The account name is also part of the web database's name: here cw_demo_round_trip_zk3.
const QString kDemoAccount = QStringLiteral("demo_round_trip");
const QString kDemoPassword = QStringLiteral("round-trip");

// The demo's source table, a few of its articles, its configuration made by the demo's
// set-up program in an application folder of its own, and the web table of an account of
// the test's own, all driven as scripts/demo drives them.
class DemoRoundTrip : public ::testing::Test {
  protected:
    // GoogleTest runs TearDown even after a skip or a failure here, so the clean-up must cope with
    // connections that were never added.
    void SetUp() override {
        const QString address = siteRunFile(QStringLiteral("address"));
        if (address.isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        // An empty answer means the account is ready; any other text is shown as the reason of the
        // failure.
        ASSERT_EQ(createSiteAccount(kDemoAccount, kDemoPassword), QString());

        // Both scratch paths have fixed names, so what an earlier run left there must go first;
        // otherwise CREATE TABLE would meet the old table.
        home_ = scratchPath(QStringLiteral("demo-home"));
        QDir(home_).removeRecursively();
        sourcePath_ = scratchPath(QStringLiteral("demo-catalogo.db"));
        QFile::remove(sourcePath_);
        source_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("source"));
        source_.setDatabaseName(sourcePath_);
        ASSERT_TRUE(source_.open());
        sourceExec(QStringLiteral(
            "CREATE TABLE Articoli (Codice varchar(12) NOT NULL PRIMARY KEY, Descrizione "
            "varchar(80), Prezzo currency, Giacenza long, Aggiornato datetime, Note "
            "varchar(120))"));
        // Each %1 takes the same number: for 3 the row is ART3, Articolo 3, 3.5, 3, 2024-01-03
        // 10:00:00. The date has a fixed 0 before the day, so the number must stay at one digit.
        for (int i = 1; i <= 5; ++i) {
            sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('ART%1', 'Articolo %1', %1.5, "
                                      "%1, '2024-01-0%1 10:00:00', NULL)")
                           .arg(i));
        }

        web_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("web"));
        // The connection goes through the site's local socket as its admin user, not as the test's
        // account, which only the demo programs use.
        web_.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + siteRunFile("socket"));
        web_.setUserName(siteRunFile(QStringLiteral("admin-user")));
        web_.setDatabaseName(QStringLiteral("cw_%1_zk3").arg(kDemoAccount));
        ASSERT_TRUE(web_.open()) << web_.lastError().text().toStdString();
        webExec(QStringLiteral("SET NAMES utf8mb4"));
        // Rows of an earlier run would otherwise still be there and spoil the count after the
        // first job.
        webExec(QStringLiteral("DROP TABLE IF EXISTS Articoli"));

        // This comes last because the program reads the source table made above and writes its
        // configuration under home_, which runJob then relies on.
        ASSERT_EQ(runProgram(qEnvironmentVariable("CORVANE_BINARY_DIR") +
                                 QStringLiteral("/corvane_demo_setup"),
                             {sourcePath_, address, kDemoAccount, kDemoPassword}),
                  0);
    }

    void TearDown() override {
        // Both handles must let go of their connections before these are removed, or Qt warns that
        // they are still in use. Removing a name that was never added does nothing.
        source_ = web_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("source"));
        QSqlDatabase::removeDatabase(QStringLiteral("web"));
    }

    // Runs a program to its end and returns its exit code. The checks are EXPECT and not ASSERT
    // because a fatal assertion cannot return from a function that gives a value; callers assert
    // on the result. Every non-zero code is already a failure here, reported with the program's
    // standard error, so this cannot serve for a run that is meant to fail.
    int runProgram(const QString& program, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the child's environment changes; the test's own process keeps its settings.
        env.insert(QStringLiteral("CORVANE_HOME"), home_);
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
        const int status = process.exitCode();
        EXPECT_EQ(status, 0) << program.toStdString() << ": "
                             << process.readAllStandardError().toStdString();
        return status;
    }

    int runJob() {
        return runProgram(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                          {QStringLiteral("/Articoli/s")});
    }

    // A failed ASSERT leaves only this helper: the test is marked as failed, but the caller goes
    // on with its next line.
    void sourceExec(const QString& sql) {
        QSqlQuery query(source_);
        ASSERT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
    void webExec(const QString& sql) {
        QSqlQuery query(web_);
        ASSERT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }

    // The fixed order by key makes the list comparable; the columns of a row are joined with a
    // bar, as in "ART1|Articolo 1".
    QStringList sourceRows() {
        return queryRows(source_, QStringLiteral("SELECT Codice, Descrizione FROM Articoli "
                                                 "ORDER BY Codice"));
    }
    QStringList webRows() {
        return queryRows(web_, QStringLiteral("SELECT SyncStatus, Codice, Descrizione FROM "
                                              "Articoli ORDER BY Codice"));
    }

    QString home_;
    QString sourcePath_;
    QSqlDatabase source_;
    QSqlDatabase web_;
};

TEST_F(DemoRoundTrip, WebChangesReachTheSourceDatabaseAndStay) {
    ASSERT_EQ(runJob(), 0);
    // The web table was dropped in SetUp, so these five rows can only come from this first run.
    ASSERT_EQ(webRows().size(), 5);

    // The web application's changes, in the letters of the site's version 5.
    webExec(
        QStringLiteral("UPDATE Articoli SET Descrizione = 'Cambiato dal web', SyncStatus = 'V' "
                       "WHERE Codice = 'ART2'"));
    // Only the status letter changes, the row itself stays in the web table; the next job must
    // delete ART4 from the source because of it.
    webExec(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'ART4'"));
    webExec(QStringLiteral(
        "INSERT INTO Articoli (SyncStatus, Codice, Descrizione, Prezzo, Giacenza, Aggiornato) "
        "VALUES ('B', 'WEB1', 'Nuovo dal web', 7.5, 3, '2024-12-02 18:45:00')"));
    ASSERT_EQ(runJob(), 0);
    // ART2 has the new text, ART4 is gone and WEB1 is added, so one run carries an update, a
    // deletion and an insertion.
    const QStringList afterWriteBack = {
        "ART1|Articolo 1", "ART2|Cambiato dal web", "ART3|Articolo 3",
        "ART5|Articolo 5", "WEB1|Nuovo dal web",
    };
    EXPECT_EQ(sourceRows(), afterWriteBack);

    // A run with nothing new on either side undoes nothing.
    ASSERT_EQ(runJob(), 0);
    EXPECT_EQ(sourceRows(), afterWriteBack);
    // Every remaining row ends with the letter S: the V and B set above are no longer there, and
    // the row marked E has left the web table too.
    EXPECT_EQ(webRows(),
              (QStringList{"S|ART1|Articolo 1", "S|ART2|Cambiato dal web", "S|ART3|Articolo 3",
                           "S|ART5|Articolo 5", "S|WEB1|Nuovo dal web"}));
}

}  // namespace

namespace {

// The demo's set-up program on sources whose key the web may or may not index: it ends
// with its own status and, on an error, its message; never with a crash on its way out.
TEST(DemoSetUp, EndsWithItsStatusWhateverTheKeysType) {
    const QString address = siteRunFile(QStringLiteral("address"));
    if (address.isEmpty()) {
        GTEST_SKIP() << "the reference site is not running";
    }
    // This test does not use the fixture, so it prepares the account itself.
    ASSERT_EQ(createSiteAccount(kDemoAccount, kDemoPassword), QString());
    const struct {
        // Names the case in failure traces and keeps its home folder and source file apart from
        // those of the other cases.
        const char* name;
        const char* keyType;
        int status;
        const char* says;  // on standard output, or standard error when the status is not 0
    } cases[] = {
        {"text", "text", 0, "configured"},
        {"memo", "memo", 0, "configured"},
        // A key the web cannot take: the error, then the program's own end.
        {"blob", "longbinary", 1, "Specifica: AggiungiIndice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString home = scratchPath(QStringLiteral("demo-key-home-") + QLatin1String(c.name));
        QDir(home).removeRecursively();
        const QString path = scratchPath(QStringLiteral("demo-key-") + QLatin1String(c.name) +
                                         QStringLiteral(".db"));
        QFile::remove(path);
        {
            // The inner block ends the life of the query and the handle before removeDatabase is
            // called, which also frees the connection name for the next case.
            QSqlDatabase source =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("key-source"));
            source.setDatabaseName(path);
            ASSERT_TRUE(source.open());
            QSqlQuery query(source);
            ASSERT_TRUE(query.exec(QStringLiteral("CREATE TABLE Articoli (Codice %1 NOT NULL "
                                                  "PRIMARY KEY, Descrizione varchar(80))")
                                       .arg(QLatin1String(c.keyType))));
            ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO Articoli VALUES ('A1', 'uno')")));
            // Closed before the set-up program opens the same file from its own process.
            source.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("key-source"));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), home);
        process.setProcessEnvironment(env);
        // Unlike the fixture, this passes a fifth argument, the SELECT for the source. The process
        // is started directly and not through runProgram, which would count the expected status 1
        // as a failure.
        process.start(
            qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane_demo_setup"),
            {path, address, kDemoAccount, kDemoPassword,
             QStringLiteral("SELECT Codice, Descrizione FROM Articoli")});
        ASSERT_TRUE(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // Checked before the exit code, which has no meaning after a crash.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), c.status) << err.toStdString();
        // For "blob" the text is looked for on standard error, for the other two on standard
        // output; both streams are printed on a failure.
        EXPECT_TRUE((c.status == 0 ? out : err).contains(QLatin1String(c.says)))
            << out.toStdString() << err.toStdString();
    }
}

}  // namespace
