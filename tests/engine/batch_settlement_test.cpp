#include <sqlite3.h>

#include <QFile>

#include "corvane/engine/batch_settlement.h"
#include "corvane/engine/upload_preparation.h"
#include "engine_fixture.h"

namespace {

class BatchSettlementTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        ddl(
            QStringLiteral("create table [T] ([SyncStatus] text(1), [id] long, [name] text(20), "
                           "constraint [PRIMARIA] primary key ([id]))"));
        // Row ids 1 to 7 and 9, each the row's id: 8 is a gap.
        exec(QStringLiteral(
            "insert into [T] values ('A', 1, 'a'), ('U', 2, 'b'), ('D', 3, 'c'), ('A', 4, 'd'), "
            "('D', 5, 'e'), ('A', 6, 'f'), ('U', 7, 'g'), ('A', 9, 'i')"));
        exec(QStringLiteral("update [T] set rowid = 9 where id = 9"));
    }

    // W as the run lists a batch: each row's row id and the state it was sent with.
    void listBatch(const QString& rows) {
        exec(QStringLiteral("drop table if exists temp.W"));
        exec(QStringLiteral("create temp table W (tid integer, SyncStatus text)"));
        exec(QStringLiteral("insert into W values ") + rows);
    }

    std::unique_ptr<BatchSettlement> begin(QString* error) {
        return BatchSettlement::begin(store(), storeDatabaseFile(store()), QStringLiteral("[T]"),
                                      QStringLiteral("SELECT tid, SyncStatus FROM W ORDER BY tid"),
                                      error);
    }

    QString table() {
        return rows(QStringLiteral("select SyncStatus, id from [T] order by id")).join(u' ');
    }
};

}  // namespace

// A batch settled on its own connection: what was sent as a deletion is gone, every other
// row sent is "S", rows outside the batch keep their state, whatever the order of the list,
// its gaps and the runs of deletions inside it; a row listed without a state is left alone.
TEST_F(BatchSettlementTest, SettlesExactlyTheBatchsRowsAsTheyWereSent) {
    const struct {
        const char* batch;
        const char* after;
    } cases[] = {
        {"(1, 'A'), (2, 'U'), (3, 'D'), (4, 'A')", "S|1 S|2 S|4 D|5 A|6 U|7 A|9"},
        {"(9, 'A'), (7, 'U'), (1, 'A')", "S|1 U|2 D|3 A|4 D|5 A|6 S|7 S|9"},
        {"(3, 'D'), (4, 'A'), (5, 'D'), (6, 'A'), (7, 'U'), (9, 'A')", "A|1 U|2 S|4 S|6 S|7 S|9"},
        {"(2, 'U'), (3, NULL), (4, 'A')", "A|1 S|2 D|3 S|4 D|5 A|6 U|7 A|9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        SetUp();
        listBatch(QLatin1String(c.batch));
        QString error;
        auto settlement = begin(&error);
        ASSERT_TRUE(settlement) << error.toStdString();
        EXPECT_EQ(error, QString());
        EXPECT_EQ(settlement->finish(), QString());
        EXPECT_EQ(table(), QLatin1String(c.after));
    }
}

// A settlement that fails half-way settles nothing of its batch and says why; one that
// cannot be made at all is left to the run, which then settles the batch itself. A reader
// of the store (the next batch's file being written) does not hold it up.
TEST_F(BatchSettlementTest, AllOrNothingAndLeftToTheRunWhenItCannotBeMade) {
    const QString before = table();
    exec(
        QStringLiteral("create trigger no_seven before update on [T] when old.id = 7 begin "
                       "select raise(abort, 'row 7 is held'); end"));
    listBatch(QStringLiteral("(1, 'A'), (3, 'D'), (7, 'U'), (9, 'A')"));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(storeDatabaseFile(store())).constData(), &reader,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM [T];", nullptr, nullptr, nullptr),
              SQLITE_OK);
    QString error;
    auto settlement = begin(&error);
    ASSERT_TRUE(settlement);
    EXPECT_TRUE(settlement->finish().contains(QStringLiteral("row 7 is held")));
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_EQ(table(), before);

    exec(QStringLiteral("drop trigger no_seven"));
    auto noTable = BatchSettlement::begin(
        store(), storeDatabaseFile(store()), QStringLiteral("[NoSuchTable]"),
        QStringLiteral("SELECT tid, SyncStatus FROM W ORDER BY tid"), &error);
    EXPECT_FALSE(noTable);
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(BatchSettlement::begin(store(), QString(), QStringLiteral("[T]"),
                                        QStringLiteral("SELECT tid, SyncStatus FROM W"), &error));
    EXPECT_EQ(error, QString());
    EXPECT_FALSE(BatchSettlement::begin(store(), storeDatabaseFile(store()), QStringLiteral("[T]"),
                                        QStringLiteral("SELECT tid, SyncStatus FROM NoW"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(table(), before);
}
