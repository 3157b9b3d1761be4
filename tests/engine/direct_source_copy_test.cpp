#include <QDir>

#include "corvane/engine/exchange_file.h"
#include "corvane/engine/exploration.h"
#include "engine_fixture.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace {

// Every value of a query with its storage class, doubles to their last bit, texts and
// bytes in hexadecimal: two tables that dump alike hold the same bytes.
QStringList exactRows(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                      const QString& order) {
    QStringList terms;
    for (const QString& c : columns) {
        terms
            << QStringLiteral("typeof([%1])").arg(c)
            << QStringLiteral("case typeof([%1]) when 'real' then [%1] else hex([%1]) end").arg(c);
    }
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("select ") + terms.join(QStringLiteral(", ")) +
                       QStringLiteral(" from ") + table + QStringLiteral(" order by ") + order))
        << q.lastError().text().toStdString();
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); i += 2) {
            const QVariant v = q.value(i + 1);
            values << q.value(i).toString() + QLatin1Char(':') +
                          (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                           : v.toString());
        }
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// What an exploration leaves: its error, the local copy, the work table and the upload
// file made from the local copy.
struct Outcome {
    bool exported = false;  // the export file was written
    QString error;
    QStringList local;
    QStringList work;
    QByteArray exchange;
};

// One source in two identical tables, S1 explored through the export file, S2 copied
// straight, each into the same local copy emptied in between.
class DirectSourceCopyTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        static int counter = 0;
        sourcePath_ = scratchPath(QStringLiteral("direct-source%1.db").arg(++counter));
        QFile::remove(sourcePath_);
        ASSERT_TRUE(platform::jet::createDatabase(sourcePath_));
        ASSERT_TRUE(source_.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                 sourcePath_));
        runFolder_ = scratchPath(QStringLiteral("direct-run%1").arg(counter));
        QDir().mkpath(runFolder_);
    }
    void TearDown() override { setDirectSourceCopyForTesting(true); }

    // The statement runs on both source tables: "S" stands for each.
    void source(const QString& statement) {
        for (const char* table : {"S1", "S2"}) {
            const QString s = QString(statement).replace(
                QStringLiteral(" S "), QLatin1Char(' ') + QLatin1String(table) + QLatin1Char(' '));
            ASSERT_TRUE(source_.Execute(s)) << source_.LastError().toStdString() << "\n"
                                            << s.toStdString();
        }
    }

    Outcome explore(const QString& table, const QStringList& columns, const QString& order,
                    bool direct) {
        SyncSettings s;
        s.ID_Specifica = table;
        s.StringaSql = QStringLiteral("select * from ") + (direct ? "S2" : "S1");
        s.Tabella = describe(table);
        s.primaryKeyName = QStringLiteral("PRIMARIA");
        setDirectSourceCopyForTesting(direct);
        ExplorationPlace place{store(), store(), &source_, runFolder_, kWork, false, {}};
        const QString exportFile = QDir(runFolder_).filePath(QStringLiteral("tmpdb.txt"));
        QFile::remove(exportFile);
        Outcome outcome;
        SyncStepA_optimized(s, place, outcome.error);
        outcome.exported = QFile::exists(exportFile);
        outcome.local =
            exactRows(store(), table, QStringList{QStringLiteral("SyncStatus")} + columns, order);
        if (outcome.error.isEmpty()) {
            outcome.work = exactRows(store(), kWork, columns, order);
            platform::ado::Recordset rows;
            const QString all =
                QStringLiteral("select * from [") + table + QStringLiteral("] order by ") + order;
            if (rows.Open(all, store()) && !rows.Eof()) {
                const QString path = QDir(runFolder_).filePath(QStringLiteral("exchange.txt"));
                EXPECT_EQ(saveRecordsetIntoFile(s.Tabella, rows, path), QString());
                outcome.exchange = readFile(path);
            }
        }
        return outcome;
    }

    QString sourcePath_;
    QString runFolder_;
    platform::ado::Connection source_;
};

void expectSame(const Outcome& file, const Outcome& direct) {
    EXPECT_EQ(direct.error, file.error);
    EXPECT_EQ(direct.local, file.local);
    EXPECT_EQ(direct.work, file.work);
    EXPECT_EQ(direct.exchange, file.exchange);
}

}  // namespace

TEST_F(DirectSourceCopyTest, GivesWhatTheExportFileGivesForEveryTypeAndOddValue) {
    ddl(QStringLiteral(
        "create table [T] ([SyncStatus] text(1), [k1] text(10), [k2] text(20), [t] text(50), "
        "[m] memo, [d] double, [c] currency, [g] single, [i] long, [h] short, [b] byte, "
        "[dt] datetime, [ok] bit, [bin] longbinary, "
        "constraint [PRIMARIA] primary key ([k1], [k2]))"));
    const QStringList columns = {"k1", "k2", "t", "m",  "d",  "c",  "g",
                                 "i",  "h",  "b", "dt", "ok", "bin"};
    const QString order = QStringLiteral("k1, k2");
    // Untyped source columns keep every value as it is given: texts in number columns,
    // numbers in text columns, dates as they come.
    source(QStringLiteral("create table S (k1, k2, t, m, d, c, g, i, h, b, dt, ok, bin)"));
    source(QStringLiteral(
        "insert into S values "
        "('A', 'nulls', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "('A', 'blanks  ', '', 'trailing  ', 0.0, 0, 0, 0, 0, 0, '2005-03-07', 0, x'00'), "
        "('B', 'say \"hi\"', 'tab' || char(9) || 'x', 'two' || char(13, 10) || 'lines', "
        "  -1.5e300, 12.3456, 1.25, -2147483648, -32768, 255, '2005-03-07 09:05:04', 1, "
        "  randomblob(5000)), "
        "('C', 'città', 'perché €', 'Ωmega 中 ' || char(0x1F600), 0.1, -0.0, 3.4e38, "
        "  9007199254740993, 7, 1, '2021-12-31T23:59:59', -1, 'text'), "
        "('D', ' ', 123, 4.5, 5, ' 7,25 ', 2.0, 3.0, '42', NULL, '2005-03-07 09:05', 2, 1), "
        "('E', NULL, 1e20, 'x', '1e5', 9007199254740993, 'inf', 12, -0.0, 3, "
        "  '1999-01-01 00:00:00', 'true', NULL), "
        "('F', 'x', '\"quoted\"', '\"', 1e-5, 123456789012345678, 1e15, 1, 1, 1, "
        "  '09:30:00', 0.5, NULL), "
        "('H', 'Łódź ' || char(0x81, 0x8D), char(0xFEFF) || 'bom ż', "
        "  'Œ‰ ' || char(0x9D, 0x80) || ' ę?', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
        "  NULL)"));

    const Outcome file = explore(QStringLiteral("T"), columns, order, false);
    ASSERT_EQ(file.error, QString());
    ASSERT_EQ(file.local.size(), 8);
    exec(QStringLiteral("delete from [T]"));
    const Outcome direct = explore(QStringLiteral("T"), columns, order, true);
    EXPECT_FALSE(direct.exported);
    expectSame(file, direct);

    // A second run over a changed source, from the same local copy: the marks too.
    exec(QStringLiteral("update [T] set SyncStatus = 'S'"));
    exec(QStringLiteral("create table [Saved] as select * from [T]"));
    source(QStringLiteral("update S set t = t || '!' where k1 = 'B'"));
    source(QStringLiteral("update S set d = NULL where k1 = 'C'"));
    source(QStringLiteral("delete from S where k1 = 'D'"));
    source(QStringLiteral("insert into S (k1, k2, t) values ('G', 'new', 'nuovo')"));
    const Outcome fileAgain = explore(QStringLiteral("T"), columns, order, false);
    ASSERT_EQ(fileAgain.error, QString());
    exec(QStringLiteral("delete from [T]"));
    exec(QStringLiteral("insert into [T] select * from [Saved]"));
    const Outcome directAgain = explore(QStringLiteral("T"), columns, order, true);
    EXPECT_FALSE(directAgain.exported);
    expectSame(fileAgain, directAgain);
}

TEST_F(DirectSourceCopyTest, ValuesTheFileCannotCarryGiveTheFilesOwnOutcome) {
    struct Case {
        const char* type;   // of the local copy's column v
        const char* value;  // the source's value, as SQL
    };
    const Case cases[] = {
        {"datetime", "2451545.5"},                // not a date
        {"datetime", "'31/12/2021'"},             // not a date either
        {"long", "'abc'"},                        // not a whole number
        {"long", "1e20"},                         // written 1e+20
        {"long", "'1' || char(9) || '2'"},        // would split the line
        {"long", "'\"7\"'"},                      // would read as a quoted field
        {"double", "4.9e-320"},                   // subnormal
        {"double", "' 1,5 '"},                    // decimal comma, blanks
        {"bit", "'maybe'"},                       // not a yes/no value
        {"text(20)", "cast(x'C328FF' as text)"},  // not UTF-8
        {"text(20)", "x'414243'"},                // bytes in a text column
        {"memo", "1.0000000000000002"},           // a double in a text column
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString table = QStringLiteral("V%1").arg(++n);
        SCOPED_TRACE(QStringLiteral("%1 %2")
                         .arg(QLatin1String(c.type), QLatin1String(c.value))
                         .toStdString());
        ddl(QStringLiteral("create table [%1] ([SyncStatus] text(1), [k] text(5), [v] %2, "
                           "constraint [PRIMARIA] primary key ([k]))")
                .arg(table, QLatin1String(c.type)));
        source(QStringLiteral("drop table if exists S "));
        source(QStringLiteral("create table S (k, v)"));
        source(
            QStringLiteral("insert into S values ('a', %1), ('b', 1)").arg(QLatin1String(c.value)));
        const QStringList columns = {QStringLiteral("k"), QStringLiteral("v")};
        const Outcome file = explore(table, columns, QStringLiteral("k"), false);
        exec(QStringLiteral("delete from [%1]").arg(table));
        expectSame(file, explore(table, columns, QStringLiteral("k"), true));
    }
}

// A one-column whole-number key that the source gives rising is the work table's rowid;
// any other order or value leaves the work table as before. Either way the local copy, the
// work table and the upload file are those of the export file, in a first run and in a run
// over a changed source.
TEST_F(DirectSourceCopyTest, AKeyRisingRowByRowIsTheWorkTablesRowidWithTheFilesOutcome) {
    enum class Work { Keyed, Indexed, Refused };
    struct Case {
        const char* rows;  // the source's (k, v) rows, as SQL
        Work work;         // the work table: its rowid the key, or an index on the key, or
                           // none, the load refusing a value
    };
    const Case cases[] = {
        {"(2, 'a'), (5, 'b'), (70, 'c')", Work::Keyed},
        {"(-5, 'a'), (0, 'b'), (9007199254740993, 'c')", Work::Keyed},
        {"(NULL, 'a'), (4, 'b'), (6, 'c')", Work::Keyed},   // the Null key becomes 0
        {"(2, 'a'), ('5', 'b'), (7.0, 'c')", Work::Keyed},  // whole numbers in other forms
        {"(70, 'a'), (5, 'b'), (2, 'c')", Work::Indexed},   // falling
        {"(2, 'a'), (2, 'b'), (5, 'c')", Work::Indexed},    // twice the same key
        {"(2, 'a'), (2.5, 'b'), (5, 'c')", Work::Refused},  // not a whole number
        {"(2, 'a'), ('x', 'b'), (5, 'c')", Work::Refused},  // not a number
    };
    const QString workName = QString(kWork).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    int n = 0;
    for (const Case& c : cases) {
        const QString table = QStringLiteral("K%1").arg(++n);
        SCOPED_TRACE(c.rows);
        ddl(QStringLiteral("create table [%1] ([SyncStatus] text(1), [k] long, [v] text(10), "
                           "constraint [PRIMARIA] primary key ([k]))")
                .arg(table));
        source(QStringLiteral("drop table if exists S "));
        source(QStringLiteral("create table S (k, v)"));
        source(QStringLiteral("insert into S values %1").arg(QLatin1String(c.rows)));
        const QStringList columns = {QStringLiteral("k"), QStringLiteral("v")};
        const QString order = QStringLiteral("k, v");
        const Outcome file = explore(table, columns, order, false);
        exec(QStringLiteral("delete from [%1]").arg(table));
        const Outcome direct = explore(table, columns, order, true);
        expectSame(file, direct);
        EXPECT_EQ(direct.error.isEmpty(), c.work != Work::Refused);
        if (c.work != Work::Refused) {
            EXPECT_EQ(rows(QStringLiteral("select count(*) from sqlite_temp_master where type = "
                                          "'index' and tbl_name = '%1'")
                               .arg(workName)),
                      QStringList{QLatin1String(c.work == Work::Keyed ? "0" : "1")});
            EXPECT_EQ(rows(QStringLiteral("select count(*) = (select count(*) from %1 where "
                                          "rowid = k) from %1")
                               .arg(kWork)),
                      QStringList{QLatin1String(c.work == Work::Keyed ? "1" : "0")});
        }

        // The run after: a row changed, one gone, one new after the others.
        exec(QStringLiteral("update [%1] set SyncStatus = 'S'").arg(table));
        exec(QStringLiteral("create table [%1_saved] as select * from [%1]").arg(table));
        source(QStringLiteral("update S set v = v || '!' where v = 'a'"));
        source(QStringLiteral("delete from S where v = 'b'"));
        source(QStringLiteral("insert into S values (9007199254740995, 'd')"));
        const Outcome fileAgain = explore(table, columns, order, false);
        exec(QStringLiteral("delete from [%1]").arg(table));
        exec(QStringLiteral("insert into [%1] select * from [%1_saved]").arg(table));
        expectSame(fileAgain, explore(table, columns, order, true));
    }
}
