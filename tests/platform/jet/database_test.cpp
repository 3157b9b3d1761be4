/*
 * Checks what the database layer promises about files and connections: how a new file is created,
 * which settings an opened connection has, how two connections share the write lock, and who owns
 * a connection's name. The fixture's handle is one connection; tests that need a second open it on
 * the same path. Relationships are tested through plain SQL, since the cascades depend on foreign
 * keys being switched on when a connection is opened. Failed opens are checked for what they leave
 * behind, both on disk and in Qt's list of connections.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <future>
#include <thread>

#include <sys/stat.h>

#include "platform/jet/catalog.h"
#include "platform/jet/database.h"
#include "tests/platform/jet/jet_test_database.h"

namespace {

using namespace platform::jet;

// Keeps the nine permission bits and drops the file type. If stat fails the test is marked as
// failed, and the zeroed struct makes the result 0.
mode_t permissionsOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

class DatabaseTest : public JetDatabaseTest {};

TEST_F(DatabaseTest, ANewDatabaseIsAnOwnerOnlySqliteFileInWalMode) {
    EXPECT_EQ(permissionsOf(path_), 0600u);
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(16).startsWith("SQLite format 3"));
    // A write makes sure that the -wal file exists when its permissions are read below.
    exec(QStringLiteral("CREATE TABLE t (a long)"));
    // the journal files carry the database's permissions
    EXPECT_EQ(permissionsOf(path_ + QStringLiteral("-wal")), 0600u);
}

TEST_F(DatabaseTest, CreatingOverAnExistingFileIsRefusedAndTheFileKept) {
    exec(QStringLiteral("CREATE TABLE keep (a long)"));
    QString error;
    EXPECT_FALSE(createDatabase(path_, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    // The table made before the refused call is still listed, so the file was neither truncated
    // nor replaced.
    EXPECT_EQ(tableNames(db()), QStringList{QStringLiteral("keep")});

    EXPECT_FALSE(createDatabase(scratchPath(QStringLiteral("no/such/folder/x.mdb")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// How long each connection waits for another's lock is tested in busy_wait_test.cpp.
TEST_F(DatabaseTest, EveryConnectionEnforcesForeignKeysInWal) {
    Database second = Database::open(path_);
    ASSERT_TRUE(second.isOpen());
    // SQLite stores WAL mode in the file but keeps foreign_keys per connection, off by default, so
    // a second connection has to be checked as well as the first.
    for (const QSqlDatabase& connection : {db(), second.connection()}) {
        QSqlQuery query(connection);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "SELECT foreign_keys, journal_mode FROM pragma_foreign_keys, pragma_journal_mode")));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
        EXPECT_EQ(query.value(1).toString(), QStringLiteral("wal"));
    }
}

TEST_F(DatabaseTest, AWriterWaitsForAnotherConnectionsTransactionInsteadOfFailing) {
    exec(QStringLiteral("CREATE TABLE t (who text(10))"));
    std::promise<void> locked;
    // Qt allows a connection to be used only in the thread that created it, so the thread opens
    // its own, from its own copy of the path.
    std::thread other([&, path = path_] {
        Database database = Database::open(path);
        QSqlQuery query(database.connection());
        // IMMEDIATE takes the write lock at once instead of at the first write.
        query.exec(QStringLiteral("BEGIN IMMEDIATE"));
        query.exec(QStringLiteral("INSERT INTO t VALUES ('other')"));
        // Signalled only once the lock is held and the row inserted; any earlier and the main
        // thread could write first, with nothing to wait for.
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        query.exec(QStringLiteral("COMMIT"));
    });
    locked.get_future().wait();
    QSqlQuery query(db());
    const bool written = query.exec(QStringLiteral("INSERT INTO t VALUES ('this')"));
    // Joined before anything is checked, since destroying a thread that is still joinable
    // terminates the process.
    other.join();
    EXPECT_TRUE(written) << query.lastError().text().toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT who FROM t ORDER BY rowid")),
              (QStringList{QStringLiteral("other"), QStringLiteral("this")}));
}

TEST_F(DatabaseTest, TheCascadesOfARelationshipRenameAndDeleteTheChildren) {
    jet(
        QStringLiteral("CREATE TABLE [PRG_Gruppi] ([ID_Gruppo] text(15) COLLATE NOCASE, "
                       "CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Gruppo]))"));
    jet(
        QStringLiteral("CREATE TABLE [PRG_Fonti] ([ID_Fonte] text(15) COLLATE NOCASE, "
                       "[COD_Gruppo] text(15) COLLATE NOCASE, [Stringa] memo, "
                       "CONSTRAINT [PrimaryKey] PRIMARY KEY ([ID_Fonte]), "
                       "FOREIGN KEY ([COD_Gruppo]) REFERENCES [PRG_Gruppi] ([ID_Gruppo]) "
                       "ON UPDATE CASCADE ON DELETE CASCADE)"));
    exec(QStringLiteral("INSERT INTO PRG_Gruppi VALUES ('Vendite'), ('Acquisti')"));
    // F2 refers to 'vendite' in lower case. The parent key's NOCASE collation lets it match
    // 'Vendite', so both F1 and F2 are children of that row.
    exec(
        QStringLiteral("INSERT INTO PRG_Fonti VALUES ('F1', 'Vendite', 'x'), "
                       "('F2', 'vendite', 'y'), ('F3', 'Acquisti', 'z')"));

    // The cascade writes the parent's new value into each matching child, so F2 loses its own
    // spelling and also reads 'Ordini'.
    exec(QStringLiteral("UPDATE PRG_Gruppi SET ID_Gruppo = 'Ordini' WHERE ID_Gruppo = 'Vendite'"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID_Fonte, COD_Gruppo FROM PRG_Fonti ORDER BY 1")),
              (QStringList{QStringLiteral("F1|Ordini"), QStringLiteral("F2|Ordini"),
                           QStringLiteral("F3|Acquisti")}));

    exec(QStringLiteral("DELETE FROM PRG_Gruppi WHERE ID_Gruppo = 'ordini'"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID_Fonte FROM PRG_Fonti")),
              QStringList{QStringLiteral("F3")});

    // A query of its own is needed because exec() would fail the test on the error expected here.
    QSqlQuery orphan(db());
    EXPECT_FALSE(orphan.exec(QStringLiteral("INSERT INTO PRG_Fonti VALUES ('F4', 'none', '')")));
}

TEST_F(DatabaseTest, OpeningAMissingFileFailsAndCreatesNothing) {
    // SQLite by default creates a missing file when it opens one, so the layer has to prevent that
    // for this test to hold.
    const QString missing = freshPath();
    QString error;
    Database database = Database::open(missing, &error);
    EXPECT_FALSE(database.isOpen());
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(DatabaseTest, OpeningAFileThatIsNoDatabaseFailsWithAReason) {
    const QString garbage = freshPath();
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    // The names are compared before and after, so a failed open may not leave its connection
    // registered with Qt.
    const QStringList before = QSqlDatabase::connectionNames();
    QString error;
    Database database = Database::open(garbage, &error);
    EXPECT_FALSE(database.isOpen());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

TEST_F(DatabaseTest, EachHandleOwnsAConnectionOfItsOwnUntilItGoes) {
    QString name;
    {
        Database first = Database::open(path_);
        Database second = Database::open(path_);
        ASSERT_TRUE(first.isOpen() && second.isOpen());
        EXPECT_NE(first.connectionName(), second.connectionName());
        name = first.connectionName();
        EXPECT_TRUE(QSqlDatabase::contains(name));

        // The move hands over the connection under its old name and leaves the source closed, so
        // only the new owner keeps the name registered.
        Database moved = std::move(first);
        EXPECT_FALSE(first.isOpen());
        EXPECT_EQ(moved.connectionName(), name);
        EXPECT_TRUE(moved.connection().isOpen());
    }
    EXPECT_FALSE(QSqlDatabase::contains(name));
}

}  // namespace
