#include <QDir>
#include <QRegularExpression>

#include "corvane/engine/direct_source_copy.h"
#include "corvane/engine/engine_globals.h"
#include "corvane/engine/exploration.h"
#include "engine_fixture.h"
#include "platform/ado/connection.h"

namespace {

// What an exploration leaves: its error, the local copy's marks, the work table, the log
// (without its times) and whether rows were left out.
struct Outcome {
    QString error;
    QStringList local;
    QStringList work;
    QString log;
    bool skipped = false;
};

// A local copy [Chiavi] keyed by a text column, alone or with a number one, and a source S.
class KeyCheckTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        static int counter = 0;
        const QString path = scratchPath(QStringLiteral("key-source%1.db").arg(++counter));
        QFile::remove(path);
        ASSERT_TRUE(platform::jet::createDatabase(path));
        ASSERT_TRUE(
            source_.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path));
        runFolder_ = scratchPath(QStringLiteral("key-run%1").arg(counter));
        QDir().mkpath(runFolder_);
    }
    void TearDown() override { setCopiedKeysTrustedForTesting(true); }

    void source(const QString& statement) {
        ASSERT_TRUE(source_.Execute(statement)) << source_.LastError().toStdString();
    }

    SyncSettings sync() {
        SyncSettings s;
        s.ID_Specifica = QStringLiteral("Chiavi");
        s.StringaSql = QStringLiteral("select * from S");
        s.Tabella = describe(QStringLiteral("Chiavi"));
        s.primaryKeyName = QStringLiteral("PRIMARIA");
        return s;
    }

    // The local copy as `localRows` leave it, explored with the copy's keys trusted or not.
    Outcome explore(const QString& localRows, bool trusted) {
        exec(QStringLiteral("delete from [Chiavi]"));
        exec(QStringLiteral("insert into [Chiavi] values ") + localRows);
        setCopiedKeysTrustedForTesting(trusted);
        shellUi().setLogText(QString());
        gblnSomeRowsSkipped = !trusted;
        Outcome outcome;
        ExplorationPlace place{store(), store(), &source_, runFolder_, kWork, false, {}};
        SyncStepA_optimized(sync(), place, outcome.error);
        outcome.local = rows(QStringLiteral("select * from [Chiavi] order by code, n, v"));
        outcome.work = rows(QStringLiteral("select rowid, * from %1 order by rowid").arg(kWork));
        outcome.log =
            logText().remove(QRegularExpression(QStringLiteral("\\d+/\\d+/\\d+ \\d+:\\d+:\\d+")));
        outcome.skipped = gblnSomeRowsSkipped;
        return outcome;
    }

    // What the direct copy, into an empty work table, sees of the source's keys.
    KeysSeen keysSeen() {
        exec(QStringLiteral("drop table if exists ") + kWork);
        exec(QStringLiteral("create temp table %1 ([SyncStatus] varchar(1), [code] varchar(10), "
                            "[n] integer, [v] varchar(10))")
                 .arg(kWork));
        QString error;
        KeysSeen seen = KeysSeen::Unknown;
        EXPECT_EQ(copySourceIntoWorkTable(sync(), source_, store(), kWork, error, false, &seen),
                  DirectCopy::Copied)
            << error.toStdString();
        return seen;
    }

    QString runFolder_;
    platform::ado::Connection source_;
};

}  // namespace

TEST_F(KeyCheckTest, KeysTheCopySawRiseOrFoldAsStoredSpareTheSearchWithTheSameOutcome) {
    constexpr KeysSeen rising = KeysSeen::Rising;
    constexpr KeysSeen asStored = KeysSeen::FoldedAsStored;
    constexpr KeysSeen unknown = KeysSeen::Unknown;
    struct Case {
        const char* key;   // the local copy's key columns
        const char* rows;  // the source's (code, n, v) rows, as SQL
        KeysSeen seen;     // folded: blanks dropped at the end, letters in lower case
    };
    const Case cases[] = {
        {"code", "('K0001', 1, 'a'), ('K0002', 1, 'b'), ('K0010', 1, 'c')", rising},
        {"code", "('b', 1, 'a'), ('C', 1, 'b'), ('d  ', 1, 'c')", rising},  // falling as stored
        // Beyond ASCII the web's collation also takes accented letters for plain ones.
        {"code", "('é1', 1, 'a'), ('É2', 1, 'b')", unknown},
        {"code", "('Perche', 1, 'a'), ('Perché', 1, 'b'), ('Perchè', 1, 'c')", unknown},
        {"code", "('Citta', 1, 'a'), ('Città', 1, 'b'), ('Cittb', 1, 'c')", unknown},
        {"code", "(NULL, 1, 'a'), ('a', 1, 'b')", rising},  // the Null key becomes a blank
        {"code", "('A', 1, 'a'), ('a ', 1, 'b'), ('b', 1, 'c')", unknown},  // rising as stored
        {"code", "('K1', 1, 'a'), ('k1', 1, 'b')", unknown},
        {"code", "('k2', 1, 'a'), ('K1', 1, 'b')", unknown},
        {"code", "('a', 1, 'a'), ('a   ', 1, 'b')", unknown},
        {"code", "('É', 1, 'a'), ('é ', 1, 'b')", unknown},
        {"code", "('b', 1, 'a'), ('a', 1, 'b')", asStored},
        {"code", "('K9999', 1, 'a'), ('K10000', 1, 'b'), ('-', 1, 'c')", asStored},
        {"code", "('K2', 1, 'a'), ('K1', 1, 'b'), ('K2', 1, 'c')", asStored},  // twice
        {"code", "('b', 1, 'a'), ('a ', 1, 'b')", unknown},
        {"code", "('É', 1, 'a'), ('a', 1, 'b'), ('é', 1, 'c')", unknown},
        {"code", "('b', 1, 'a'), (NULL, 1, 'b')", unknown},
        {"code", "('a', 1, 'a'), ('a', 1, 'b')", asStored},
        {"code, n", "('a', 2, 'a'), ('A ', 3, 'b'), ('b', 1, 'c')", rising},
        {"code, n", "('a', 2, 'a'), ('A ', 2, 'b')", unknown},
        {"code, n", "('a', 2, 'a'), ('a', 1, 'b'), ('b', 1, 'c')", asStored},
        {"code, n", "('a', 2, 'a'), ('a', 1, 'b'), ('a', 2, 'c')", asStored},
        {"code, n", "('a', 2, 'a'), ('A', 1, 'b')", unknown},
    };
    // Local rows of their own state: the same, changed, gone from the source, and of a key
    // the source may give twice.
    const QString localRows = QStringLiteral(
        "('S', 'a', 1, 'a'), ('S', 'b', 1, 'old'), ('S', 'zz', 9, 'gone'), ('W', 'A', 2, 'w')");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << ": " << c.rows);
        exec(QStringLiteral("drop table if exists [Chiavi]"));
        ddl(QStringLiteral("create table [Chiavi] ([SyncStatus] text(1), [code] text(10), [n] "
                           "long, [v] text(10), constraint [PRIMARIA] primary key (%1))")
                .arg(QLatin1String(c.key)));
        source(QStringLiteral("drop table if exists S"));
        source(QStringLiteral("create table S (code text(10), n long, v text(10))"));
        source(QStringLiteral("insert into S values ") + QString::fromUtf8(c.rows));
        // The same local rows under a key of one column would clash.
        const QString local = QLatin1String(c.key) == QLatin1String("code")
                                  ? QStringLiteral(
                                        "('S', 'a', 1, 'a'), ('S', 'b', 1, 'old'), "
                                        "('S', 'zz', 9, 'gone')")
                                  : localRows;

        EXPECT_EQ(keysSeen(), c.seen);
        const Outcome searched = explore(local, false);
        const Outcome trusted = explore(local, true);
        EXPECT_EQ(trusted.error, QString());
        EXPECT_EQ(trusted.error, searched.error);
        EXPECT_EQ(trusted.local, searched.local);
        EXPECT_EQ(trusted.work, searched.work);
        EXPECT_EQ(trusted.log, searched.log);
        EXPECT_EQ(trusted.skipped, searched.skipped);
    }
}
