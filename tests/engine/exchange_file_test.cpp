/*
 * Checks the tab-separated exchange file byte by byte, along with the gzip step that follows it.
 * Rows inserted into a scratch store are written out through a recordset, straight from a
 * statement, or by row id on a second connection. The results are compared with literal bytes or
 * with each other, so one way of writing serves as the reference for the next. An empty string
 * means success and any other text is the error, which is why results are compared with QString()
 * before the bytes are read. The compression tests give do_gzip and do_gunzip the plain file's
 * name, and the archive is that name plus ".gz".
 */
#include <QProcess>
#include <QSqlRecord>

#include <sqlite3.h>
#include <zlib.h>

#include "corvane/engine/compression.h"
#include "corvane/engine/exchange_file.h"
#include "corvane/engine/upload_preparation.h"
#include "engine_fixture.h"
#include "platform/ado/recordset.h"

namespace {

class ExchangeFileTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The columns are declared out of name order, so the expected bytes can tell a file sorted
        // by column name from one that follows the declaration.
        ddl(
            QStringLiteral("create table [T] ([SyncStatus] text(1), [id] long, [name] text(50), "
                           "[price] double, [cur] currency, "
                           "[when] datetime, [ok] bit, [big] decimal(18,4), [notes] memo, "
                           "constraint [PRIMARIA] primary key ([id]))"));
    }

    // The text in where is simply appended to the select, so it may be a where clause, an order by
    // or nothing. The error text comes back through result and the file's bytes as the return
    // value, so a test can check both after a failure.
    QByteArray writeRows(const QString& where, QString* result) {
        platform::ado::Recordset rs;
        // EXPECT is needed here because the ASSERT macros return without a value, which does not
        // compile in a function that returns a QByteArray.
        EXPECT_TRUE(rs.Open(QStringLiteral("select * from [T] ") + where, store()))
            << rs.LastError().toStdString();
        const QString path = scratchPath(QStringLiteral("tmpdb.txt"));
        *result = saveRecordsetIntoFile(describe(QStringLiteral("T")), rs, path);
        return readFile(path);
    }
};

}  // namespace

TEST_F(ExchangeFileTest, WritesEachTypeQuotedAndEscapedInNameOrderStatusFirst) {
    exec(
        QStringLiteral("insert into [T] values ('U', 7, 'a\"b', 3.25, 12.5, '2004-12-31 23:59:07', "
                       "0, 1234.5, NULL)"));
    // After C++ unescaping the name is x, a backslash, a tab and y. In the file the backslash is
    // doubled and the tab gets a backslash before it, while the line break inside notes stays a
    // bare CR LF within the quotes. The bit stored as 1 is written as -1.
    exec(QStringLiteral(
        "insert into [T] values ('A', 8, 'x\\\ty', 0.1, -3, '2005-03-07 09:05:00', 1, NULL, "
        "'two' || char(13,10) || 'lines')"));
    // Sets Null beside empty: the empty name becomes a pair of quotes and the Null price becomes
    // \N, but a Null SyncStatus is written as a pair of quotes too. The accented letter must come
    // out as the single byte E8, not as UTF-8, and a date without a time gets 0:0:0.
    exec(QStringLiteral(
        "insert into [T] values (NULL, 9, '', NULL, NULL, '2005-03-07', -1, 0, 'caf\u00e8')"));
    QString result;
    const QByteArray bytes = writeRows(QStringLiteral("order by id"), &result);
    ASSERT_EQ(result, QString());
    // Columns by name: big, cur, id, name, notes, ok, price, when.
    const QByteArray expected =
        "\"U\"\t\"1234.5\"\t\"12.5\"\t\"7\"\t\"a\\\"b\"\t\\N\t\"0\"\t\"3.25\"\t\"2004-12-31 "
        "23:59:7\"\t\r\n"
        "\"A\"\t\\N\t\"-3\"\t\"8\"\t\"x\\\\\\\ty\"\t\"two\r\nlines\"\t\"-1\"\t\"0.1\"\t\"2005-3-7 "
        "9:5:0\"\t\r\n"
        "\"\"\t\"0\"\t\\N\t\"9\"\t\"\"\t\"caf\xe8\"\t\"-1\"\t\\N\t\"2005-3-7 0:0:0\"\t\r\n";
    // Every field, the last included, is followed by a tab before the CR LF, and date parts carry
    // no leading zeros (09:05:00 becomes 9:5:0).
    EXPECT_EQ(bytes, expected);
}

TEST_F(ExchangeFileTest, CurrencyKeepsItsPointUnderTheItalianLocale) {
    // The tests run under it_IT, whose decimal separator is the comma.
    exec(QStringLiteral("insert into [T] (SyncStatus, id, cur) values ('U', 1, 12.5)"));
    QString result;
    const QByteArray bytes = writeRows(QString(), &result);
    ASSERT_EQ(result, QString());
    // big sorts between SyncStatus and cur and was not inserted, hence the \N before the amount. A
    // conversion that followed the locale would give 12,5 here.
    EXPECT_TRUE(bytes.startsWith("\"U\"\t\\N\t\"12.5\"\t")) << bytes.toStdString();
}

TEST_F(ExchangeFileTest, NoRowsIsAnErrorTextNeverAnEmptySuccess) {
    QString result;
    const QByteArray bytes = writeRows(QString(), &result);
    // Only the function's prefix is compared, so the wording after it can change without breaking
    // the test.
    EXPECT_TRUE(result.contains(QStringLiteral("saveRecordsetIntoFile() - ")))
        << result.toStdString();
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(ExchangeFileTest, CompressedFileRoundTripsThroughTheSystemGzip) {
    exec(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
        "insert into [T] (SyncStatus, id, name) select 'A', i, 'row ' || i from n"));
    QString result;
    const QByteArray plain = writeRows(QStringLiteral("order by id"), &result);
    ASSERT_EQ(result, QString());
    // Must be the same scratch name that writeRows uses, since this is the file it has just left
    // on disk.
    const QString path = scratchPath(QStringLiteral("tmpdb.txt"));
    ASSERT_EQ(do_gzip(path), QString());
    EXPECT_FALSE(QFile::exists(path));
    QProcess gzip;
    // With -dc gzip writes to standard output and keeps the archive, which do_gunzip still needs
    // below.
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path + QStringLiteral(".gz")});
    ASSERT_TRUE(gzip.waitForFinished());
    EXPECT_EQ(gzip.exitCode(), 0);
    EXPECT_EQ(gzip.readAllStandardOutput(), plain);

    ASSERT_EQ(do_gunzip(path), QString());
    EXPECT_EQ(readFile(path), plain);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".gz")));
}

// The archive is what gzip's default level makes of the file: maximum compression costs
// several times the CPU of a first sync's upload for a few percent of bytes.
TEST(Compression, ArchivesAtGzipsDefaultLevel) {
    QByteArray plain;
    for (int i = 0; i < 20000; ++i) {
        // The ".25" is literal text after the third marker. For i = 13 the id is 13 * 7919 %
        // 100003 = 2944, giving "A", 2944, "Articolo 13" and 13.25. The ids jump about while names
        // and prices repeat, so the text is neither trivial nor impossible to compress.
        plain += QStringLiteral("A\t%1\tArticolo %2\t%3.25\t2021-06-01 10:00:00\t\r\n")
                     .arg(i * 7919 % 100003)
                     .arg(i % 977)
                     .arg(i % 131)
                     .toLatin1();
    }
    const QString path = scratchPath(QStringLiteral("level.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plain);
    file.close();
    ASSERT_EQ(do_gzip(path), QString());

    z_stream z{};
    // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own. Level
    // 6 is the default level and 8 the default memory level; a different value for either can
    // change the compressed bytes.
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can reach
    // Z_STREAM_END. The unused tail is cut off afterwards by total_out.
    QByteArray expected(static_cast<qsizetype>(deflateBound(&z, plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(expected.data());
    z.avail_out = static_cast<uInt>(expected.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    expected.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    QFile archive(path + QStringLiteral(".gz"));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    // Comparing whole archives also covers the gzip header, so a file name or time stored there by
    // do_gzip would fail the test just as another level would.
    EXPECT_EQ(archive.readAll(), expected);
}

TEST(Compression, FailuresAreReportedAndLeaveNoStaleArchive) {
    const QString path = scratchPath(QStringLiteral("file with blanks.txt"));
    QFile stale(path + QStringLiteral(".gz"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old archive of an earlier batch");
    stale.close();
    // The file to compress is missing: the old archive must not survive to be sent.
    EXPECT_NE(do_gzip(path), QString());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".gz")));

    // A corrupt archive and a truncated one fail, leaving no partial output.
    QFile plain(path);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(QByteArray(100000, 'x'));
    plain.close();
    ASSERT_EQ(do_gzip(path), QString());
    QFile gz(path + QStringLiteral(".gz"));
    ASSERT_TRUE(gz.open(QIODevice::ReadWrite));
    const QByteArray whole = gz.readAll();
    // Half of a valid archive still starts with a proper header, so the failure shows up only once
    // decompression is under way and output may already have been written.
    gz.resize(whole.size() / 2);
    gz.close();
    EXPECT_NE(do_gunzip(path), QString());
    EXPECT_FALSE(QFile::exists(path));

    // Truncate drops what is left of the halved archive, so this case fails on content that is not
    // gzip from its first byte.
    ASSERT_TRUE(gz.open(QIODevice::WriteOnly | QIODevice::Truncate));
    gz.write("this is not gzip data at all");
    gz.close();
    EXPECT_NE(do_gunzip(path), QString());
    EXPECT_FALSE(QFile::exists(path));

    QFile::remove(path + QStringLiteral(".gz"));
    EXPECT_NE(do_gunzip(path), QString()) << "a missing archive";
}

// The file written straight from the store's statement is the recordset's, byte for byte,
// for every type and odd value, failures included.
TEST_F(ExchangeFileTest, WrittenFromTheStoreItIsTheRecordsetsFileByteForByte) {
    ddl(
        QStringLiteral("create table [O] ([SyncStatus] text(1), [k] text(10), [t] text(50), "
                       "[m] memo, [n] long, [d] double, [c] currency, [w] datetime, [b] bit, "
                       "[y] byte, [bin] longbinary, constraint [PRIMARIA] primary key ([k]))"));
    // SQLite keeps values that do not fit the declared type, so the rows can hold text in number
    // columns, a blob in a text column, a two-letter status and the lowest 64-bit integer. Both
    // writers have to turn each of them into the same bytes.
    const QString rows = QStringLiteral(
        "('A', 'a', 'plain', 'back\\slash tab' || char(9) || 'quote\"', 1, 1.5, 12.25, "
        "'2004-12-31 23:59:07', 1, 255, x'0102'), "
        "('U', 'b', 'città €', 'Ωmega 中', -9223372036854775808, -0.0, 1e300, "
        "'2004-01-02', 0, 0, NULL), "
        "(NULL, 'c', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "('Dé', 'd', 123, 4.5, 'abc', 'x', 1.25, '2004-01-02T03:04:05', 2, 1.5, 'text'), "
        "('S', 'e', '', '', 2.5, 1e-7, 7, '0999-01-01 00:00:00', 0.5, 'z', x''), "
        "('W', 'f', x'41', 1, 12, 1e20, -3, '09:30:00', '-1', 3, 1)");
    exec(QStringLiteral("insert into [O] values ") + rows);
    const SyncTableDefinition table = describe(QStringLiteral("O"));
    int call = 0;
    // Writes one select both ways into files numbered by call, then compares error texts as well
    // as bytes. A select that fails must therefore stop with the same message and leave the same
    // partial file.
    auto both = [&](const QString& select) {
        ++call;
        SCOPED_TRACE(select.toStdString());
        platform::ado::Recordset rs;
        EXPECT_TRUE(rs.Open(select, store())) << rs.LastError().toStdString();
        const QString viaRecordset = scratchPath(QStringLiteral("recordset%1.txt").arg(call));
        const QString viaStore = scratchPath(QStringLiteral("store%1.txt").arg(call));
        const QString recordsetResult = saveRecordsetIntoFile(table, rs, viaRecordset);
        const auto storeResult = saveStoreRowsIntoFile(table, store(), select, viaStore);
        // The optional must hold a value before it is dereferenced; an empty one is neither
        // success nor an error text.
        ASSERT_TRUE(storeResult.has_value());
        EXPECT_EQ(*storeResult, recordsetResult);
        EXPECT_EQ(readFile(viaStore), readFile(viaRecordset));
    };
    both(QStringLiteral("select * from [O] order by k"));
    // A date column's value that is not a date stops both at the same row.
    exec(QStringLiteral("insert into [O] (SyncStatus, k, w) values ('A', 'g', 'yesterday')"));
    both(QStringLiteral("select * from [O] order by k"));
    // No rows: the same error.
    both(QStringLiteral("select * from [O] where 0"));
}

namespace {

QString idList(const std::vector<qint64>& ids) {
    QStringList texts;
    for (const qint64 id : ids) {
        texts.append(QString::number(id));
    }
    return texts.join(QLatin1Char(','));
}

}  // namespace

// The rows found by row id, through a connection of their own, give the file the statement
// gives for the same rows in the same order, whether the ids follow one another (one range)
// or not; a row id that finds nothing, alone or inside a range, fails rather than leaving its
// row out of a batch that is then settled as sent.
TEST_F(ExchangeFileTest, RowsReadByRowIdOnTheirOwnConnectionGiveTheStatementsFile) {
    // The five rows get row ids 1 to 5 in the order listed; the last is then moved to 6, which
    // leaves 5 unused and keeps each row id equal to its id.
    exec(QStringLiteral(
        "insert into [T] values ('A', 1, 'uno', 1.0 / 3, 12.5, '2004-12-31 23:59:07', 1, 1, "
        "'tab' || char(9) || 'quote\"'), ('U', 2, 'città €', 0.1, NULL, NULL, 0, NULL, NULL), "
        "('D', 3, NULL, 1e300, 7, '2004-01-02', NULL, 2.5, 'x'), "
        "('A', 4, 'quattro', -0.0, 1, '2004-01-02T03:04:05', 1, 3, 'y'), "
        "('A', 6, 'sei', 6, 6, NULL, 0, 6, 'z')"));
    // Row ids 1 to 4 and 6, each the row's id: 5 is a gap.
    exec(QStringLiteral("update [T] set rowid = 6 where id = 6"));
    const SyncTableDefinition table = describe(QStringLiteral("T"));
    const QString storeFile = storeDatabaseFile(store());
    // The second connection opens the store by file name, so the store has to live in a file on
    // disk.
    ASSERT_FALSE(storeFile.isEmpty());
    sqlite3* own = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(storeFile).constData(), &own, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    // Both bounds are inclusive, so one statement serves a run of consecutive ids as well as a
    // single id, where ?1 and ?2 are equal.
    const QString byId = QStringLiteral(
        "select [T].SyncStatus, [T].* from [T] where [T].rowid between ?1 and ?2 order by "
        "[T].rowid");
    // Each row id is the row's id.
    const struct {
        std::vector<qint64> ids;
        // Reproduces the order of ids in SQL: a comparison yields 1 or 0, so "id = 3 desc" puts
        // row 3 first. For 4, 1, 2, 3, 6 the first term lifts row 4 to the top and plain id sorts
        // the rest.
        const char* order;
    } orders[] = {
        {{3, 1, 4, 2}, "id = 3 desc, id = 1 desc, id = 4 desc, id = 2 desc"},
        {{1, 2, 3, 4}, "id"},
        {{4, 1, 2, 3, 6}, "id = 4 desc, id"},
        {{6, 2, 3, 1}, "id = 6 desc, id = 2 desc, id = 3 desc, id = 1 desc"},
    };
    const QString viaStatement = scratchPath(QStringLiteral("statement.txt"));
    const QString viaIds = scratchPath(QStringLiteral("ids.txt"));
    for (const auto& order : orders) {
        SCOPED_TRACE(order.order);
        const auto expected = saveStoreRowsIntoFile(
            table, store(),
            QStringLiteral("select [T].SyncStatus, [T].* from [T] where id in (%1) order by %2")
                .arg(idList(order.ids), QLatin1String(order.order)),
            viaStatement);
        // Comparing the optional with QString() fails for an empty optional as well as for an
        // error text.
        ASSERT_EQ(expected, QString());
        EXPECT_EQ(saveStoreRowsByIdIntoFile(table, own, byId, order.ids, viaIds), QString());
        EXPECT_EQ(readFile(viaIds), readFile(viaStatement));
    }

    const struct {
        std::vector<qint64> ids;
        // A lone id is named itself, whereas a run is named by its two ends and not by the row
        // that is missing. In the last batch 1 to 4 is complete, so the message speaks of 6 to 7.
        const char* error;
    } gaps[] = {
        {{1, 99, 2}, "the local row 99 of the batch is gone"},
        {{2, 3, 4, 5, 6}, "a local row of the batch from 2 to 6 is gone"},  // 5, inside
        {{1, 4, 5}, "a local row of the batch from 4 to 5 is gone"},        // 5, at the end
        {{1, 2, 3, 4, 6, 7}, "a local row of the batch from 6 to 7 is gone"},
    };
    for (const auto& batch : gaps) {
        SCOPED_TRACE(batch.error);
        const auto missing = saveStoreRowsByIdIntoFile(table, own, byId, batch.ids, viaIds);
        ASSERT_TRUE(missing.has_value());
        EXPECT_TRUE(missing->contains(QLatin1String(batch.error))) << missing->toStdString();
    }
    sqlite3_close(own);
    const std::vector<qint64> ids{3, 1, 4, 2};
    // Three order terms are enough for four rows: 3, 1 and 4 are lifted in turn and row 2 is left
    // for last, which matches ids.
    const auto expected = saveStoreRowsIntoFile(
        table, store(),
        QStringLiteral("select [T].SyncStatus, [T].* from [T] where id < 5 order by id = 3 desc, "
                       "id = 1 desc, id = 4 desc"),
        viaStatement);
    ASSERT_EQ(expected, QString());

    // The same file made and compressed on a thread of its own.
    const QString upload = scratchPath(QStringLiteral("upload.txt"));
    // Takes the store's file name rather than a connection, so it does not depend on the one
    // closed above.
    UploadPreparation preparation(table, storeFile, byId, ids, upload);
    EXPECT_EQ(preparation.finish(), QString());
    EXPECT_FALSE(QFile::exists(upload));
    ASSERT_EQ(do_gunzip(upload), QString());
    EXPECT_EQ(readFile(upload), readFile(viaStatement));
    // A failure on the preparation's thread has to come back through finish() as text that names
    // the missing row.
    UploadPreparation gone(table, storeFile, byId, {1, 99}, upload);
    const auto failed = gone.finish();
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->contains(QStringLiteral("99"))) << failed->toStdString();
}
