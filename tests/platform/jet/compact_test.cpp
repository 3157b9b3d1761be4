/*
 * Exercises shrinking a database file in place, writing a compact copy to a new path, and deleting
 * a database together with its journal files. The fixture leaves a file that is mostly free pages
 * around one small keyed table, so a working compaction shows in the file size. A test that
 * expects a compaction to succeed closes the inherited handle first, because an open one makes the
 * in-place call refuse. The file's identity is judged by inode and size, its content by opening it
 * again and querying.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>

#include "platform/jet/catalog.h"
#include "platform/jet/compact.h"
#include "tests/platform/jet/jet_test_database.h"

namespace {

using namespace platform::jet;

ino_t inodeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_ino;
}

class CompactTest : public JetDatabaseTest {
  protected:
    // Fills the file, then drops most of it again, as work tables do.
    void SetUp() override {
        JetDatabaseTest::SetUp();
        jet(
            QStringLiteral("CREATE TABLE keep ([k] text(10), [v] memo, "
                           "CONSTRAINT PRIMARIA PRIMARY KEY ([k]))"));
        exec(QStringLiteral("INSERT INTO keep VALUES ('007', 'kept')"));
        jet(QStringLiteral("CREATE TABLE work ([v] memo)"));
        // 2000 rows of 500 characters come to about 1 MB. Dropping the table then turns those
        // pages into free ones, which SQLite keeps in the file unless auto-vacuum is on.
        exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 2000) INSERT INTO work SELECT printf('%.500c', 'x') FROM n"));
        exec(QStringLiteral("DROP TABLE work"));
    }
};

TEST_F(CompactTest, CompactingInPlaceKeepsTheDataAndReplacesTheFile) {
    // Closing the last connection also checkpoints the WAL into the main file, so the size read
    // next counts the dropped table's pages.
    database_.close();
    const qint64 sizeBefore = QFileInfo(path_).size();
    const ino_t inodeBefore = inodeOf(path_);

    QString error;
    ASSERT_TRUE(compactInPlace(path_, &error)) << error.toStdString();

    EXPECT_LT(QFileInfo(path_).size(), sizeBefore / 4);
    // A different inode shows that another file took over the path, rather than the old one being
    // rewritten.
    EXPECT_NE(inodeOf(path_), inodeBefore);
    EXPECT_FALSE(QFileInfo::exists(path_ + QStringLiteral(".compact")));
    struct stat info {};
    ::stat(QFile::encodeName(path_).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    database_ = Database::open(path_, &error);
    ASSERT_TRUE(database_.isOpen()) << error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM keep")), QStringList{QStringLiteral("007|kept")});
    EXPECT_EQ(describeTable(db(), QStringLiteral("keep"))->primaryKey->name,
              QStringLiteral("PRIMARIA"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

TEST_F(CompactTest, ADatabaseInUseIsNotCompactedAndStaysIntact) {
    const ino_t inodeBefore = inodeOf(path_);
    QString error;
    // The handle from SetUp is still open here, and that alone makes the call refuse.
    EXPECT_FALSE(compactInPlace(path_, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("in use"))) << error.toStdString();
    EXPECT_EQ(inodeOf(path_), inodeBefore);
    EXPECT_FALSE(QFileInfo::exists(path_ + QStringLiteral(".compact")));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM keep")), QStringList{QStringLiteral("007|kept")});
    exec(QStringLiteral("INSERT INTO keep VALUES ('008', 'still writable')"));
}

TEST_F(CompactTest, ACompactCopyNeedsANewDestinationAndLeavesTheSourceAlone) {
    database_.close();
    const QString copy = freshPath();
    const qint64 sourceSize = QFileInfo(path_).size();
    QString error;
    ASSERT_TRUE(compactDatabase(path_, copy, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(path_).size(), sourceSize);
    {
        Database compacted = Database::open(copy, &error);
        ASSERT_TRUE(compacted.isOpen()) << error.toStdString();
        QSqlQuery query(compacted.connection());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT v FROM keep")) && query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("kept"));
    }
    // The block above has closed the copy by now, so this size is settled and can be compared
    // after the refused second call.
    const qint64 copySize = QFileInfo(copy).size();
    EXPECT_FALSE(compactDatabase(path_, copy, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    EXPECT_EQ(QFileInfo(copy).size(), copySize);

    // The source path was only generated, with no file made there, so this call fails for its
    // source and not its destination.
    EXPECT_FALSE(compactDatabase(freshPath(), freshPath(), &error));
}

TEST_F(CompactTest, RemovingADatabaseTakesItsWalFilesAlong) {
    exec(QStringLiteral("INSERT INTO keep VALUES ('009', 'in the wal')"));
    Database reader = Database::open(path_);
    ASSERT_TRUE(QFileInfo::exists(path_ + QStringLiteral("-wal")));
    reader.close();
    // With its last connection gone SQLite normally deletes the -wal file itself, so the leftover
    // has to be written by hand.
    database_.close();
    // a crashed process leaves its journal files behind
    QFile stray(path_ + QStringLiteral("-wal"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("left over");
    stray.close();
    QString error;
    ASSERT_TRUE(removeDatabase(path_, &error)) << error.toStdString();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_FALSE(QFileInfo::exists(path_ + QLatin1String(suffix))) << suffix;
    }
    // Removing a database that is already gone counts as success.
    EXPECT_TRUE(removeDatabase(path_, &error));
}

}  // namespace
