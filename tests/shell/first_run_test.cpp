/*
 * Checks how the start-up gets its local databases ready: where a missing configuration comes
 * from, when the marker file causes an existing one to be replaced, and how the transfer database
 * gains two columns. The number of rows in PRG_Gruppi tells which file is in place, 0 for the
 * template and 1 for the one written by writeKnownConfiguration. The fixture closes the global
 * connections and removes the files before each of its tests. The last test starts the real
 * program on a folder that does not exist yet.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "corvane/resources/templates.h"
#include "corvane/shared/log_files.h"
#include "corvane/shell/startup.h"
#include "platform/appfolder/appfolder.h"
#include "platform/jet/catalog.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/scratch.h"

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    // An empty marker has a meaning of its own, so a file that cannot be read must not look like
    // an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A configuration database that is recognisably not the template: it has a group.
void writeKnownConfiguration(const QString& path) {
    QFile::remove(path);
    ASSERT_TRUE(SaveResourceToFile(path));
    // Local to this function, so its life ends before the caller goes on; the marker tests depend
    // on whether the configuration is in use.
    platform::ado::Connection connection;
    ASSERT_TRUE(connection.Open(LocalConnectionString(path)));
    QSqlQuery query(connection.Database());
    ASSERT_TRUE(query.exec(QStringLiteral("insert into PRG_Gruppi (ID_Gruppo) values ('Kept')")));
}

// Gives -1 when the file cannot be opened or the query fails, which keeps a broken database apart
// from the template with its 0 groups.
int groups(const QString& path) {
    platform::ado::Connection connection;
    if (!connection.Open(LocalConnectionString(path))) {
        return -1;
    }
    QSqlQuery query(connection.Database());
    return query.exec(QStringLiteral("select count(*) from PRG_Gruppi")) && query.next()
               ? query.value(0).toInt()
               : -1;
}

class FirstRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the removal, so that no global connection left by an earlier test still
        // refers to a file that is about to go.
        CloseLocalConnections();
        for (const char* name : {"Locale.mdb", "tmp.mdb", "Corvane.dat", "SyncDB.mdb"}) {
            QFile::remove(platform::appFile(QString::fromUtf8(name)));
        }
    }
    void TearDown() override { CloseLocalConnections(); }

    QString marker() const { return platform::appFile(QStringLiteral("Corvane.dat")); }
    // The length is what counts: an empty marker announces a fresh installation, and one with text
    // does not.
    void writeEmptyMarker() { ASSERT_TRUE(WriteOwnerOnlyFile(marker(), QByteArray(), false)); }
};

TEST_F(FirstRun, MissingConfigurationComesFromTheInterruptedCompactionOrTheTemplate) {
    QString error;
    ASSERT_TRUE(PrepareLocaleDatabase(&error)) << error.toStdString();
    // Neither file existed, so the configuration came from the template, which has no groups.
    EXPECT_EQ(groups(LocaleDatabasePath()), 0);

    QFile::remove(LocaleDatabasePath());
    // The state an interrupted compaction leaves: no configuration, but its temporary copy. A
    // count of 1 afterwards shows that the copy was used and not the template, which would give 0.
    writeKnownConfiguration(TmpDatabasePath());
    ASSERT_TRUE(PrepareLocaleDatabase(&error)) << error.toStdString();
    EXPECT_EQ(groups(LocaleDatabasePath()), 1);
    EXPECT_FALSE(QFileInfo::exists(TmpDatabasePath()));
}

TEST_F(FirstRun, FreshInstallationMarkerReplacesAConfigurationNobodyHasOpen) {
    writeKnownConfiguration(LocaleDatabasePath());
    writeEmptyMarker();
    QString error;
    ASSERT_TRUE(PrepareLocaleDatabase(&error)) << error.toStdString();
    // The count falls from 1 to 0 because the template took the place of the known file.
    EXPECT_EQ(groups(LocaleDatabasePath()), 0);
    EXPECT_EQ(contents(marker()), QByteArray("do not delete this!"));

    // The rewritten marker is not an installation any more: the configuration stays.
    writeKnownConfiguration(LocaleDatabasePath());
    // Same known configuration as in the first half, but the marker now has text, so the count
    // stays 1.
    ASSERT_TRUE(PrepareLocaleDatabase(&error));
    EXPECT_EQ(groups(LocaleDatabasePath()), 1);
}

TEST_F(FirstRun, FreshInstallationMarkerKeepsAConfigurationThisStartOpened) {
    writeKnownConfiguration(LocaleDatabasePath());
    writeEmptyMarker();
    // The only difference from the test before: the configuration is already open through the
    // global connection, and it is kept. The marker is rewritten all the same, so the next start
    // does not take it for a new installation.
    ASSERT_TRUE(OpenLocaleConnection());
    QString error;
    ASSERT_TRUE(PrepareLocaleDatabase(&error)) << error.toStdString();
    CloseLocalConnections();
    EXPECT_EQ(groups(LocaleDatabasePath()), 1);
    EXPECT_EQ(contents(marker()), QByteArray("do not delete this!"));
}

TEST_F(FirstRun, TransferDatabaseGainsItsImportAndDeleteColumnsWithZeroInEveryRow) {
    ASSERT_TRUE(CreateSyncDB());
    {
        // The block ends this connection's life before OpenSyncDatabase opens the same file.
        platform::ado::Connection connection;
        ASSERT_TRUE(connection.Open(LocalConnectionString(SyncDatabasePath())));
        QSqlQuery query(connection.Database());
        // The row is in place before OpenSyncDatabase runs, so the query at the end reads a row
        // older than that call and checks that its name is kept.
        ASSERT_TRUE(query.exec(QStringLiteral(
            "insert into App_GeneralData (gen_Id, gen_ProfileName) values (1, 'Listino')")));
    }
    QString error;
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    // A second start finds them and changes nothing.
    ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
    QSqlQuery query(gcnnSyncDB->Database());
    ASSERT_TRUE(query.exec(
        QStringLiteral("select gen_Import, gen_Delete, gen_ProfileName from App_GeneralData")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 0);
    EXPECT_EQ(query.value(1).toInt(), 0);
    EXPECT_EQ(query.value(2).toString(), QStringLiteral("Listino"));
}

TEST(FirstRunOfTheProgram, CreatesTheApplicationFolderAndItsDatabases) {
    const QString home = scratchPath(QStringLiteral("never-used/corvane"));
    // A folder left by an earlier run of the tests would hide a program that fails to create it.
    QDir(home).removeRecursively();
    QProcess program;
    // The compaction is a command that ends by itself, so the start-up can be checked without an
    // operator.
    ASSERT_TRUE(RunProgram(program, home, {QStringLiteral("/compact")}));
    // The compaction command runs once the start-up has made the databases.
    EXPECT_EQ(program.exitCode(), kExitOk) << program.readAllStandardError().toStdString();
    EXPECT_EQ(QFileInfo(home).permissions() & 0077, 0);
    for (const char* file : {"Locale.mdb", "SyncDB.mdb", "AccessData/Velmor.mdb"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFileInfo::exists(home + u'/' + QString::fromUtf8(file)));
    }
    platform::ado::Connection connection;
    ASSERT_TRUE(connection.Open(LocalConnectionString(home + QStringLiteral("/Locale.mdb"))));
    const QSqlDatabase db = connection.Database();
    EXPECT_TRUE(platform::jet::tableExists(db, QStringLiteral("Prg_MainOptions")));
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("select count(*) from PRG_CommandID")) && query.next());
    // The ended command holds no slot any more.
    EXPECT_EQ(query.value(0).toInt(), 0);
}

}  // namespace
