#include <gtest/gtest.h>

#include "tests/support/qt_printing.h"
#include "tests/transfer/file_to_server_fixture.h"

namespace {

// A two-way profile (one case one way), `corvane /Decimali/n`, from a database file's decimal
// columns, which keep any number they are given, into a server's decimal(10,2), decimal(5,0) and a
// decimal that keeps more (MariaDB's decimal(30,10), PostgreSQL's numeric without digits, which its
// driver describes as numeric(28,6)), the file read directly or through SQLite's ODBC driver. A
// value finer than its column's scale (1.005, 2.675, 0.125 into two decimals, 2.75 and -2.5 into
// none), or wider than its digits, would be stored rounded or cut while the file keeps it: its
// row is refused and named at every run, neither written nor deleted on either side, at either
// priority and whatever the server's mode or engine. The others arrive as the file holds them;
// mended, the row arrives. The server's own decimals reach the file as the server holds them.
struct DecimalReaches {
    const char* name;
    bool odbcSource;
    const OdbcSource* server;
    QString initStatement;  // MariaDB: the session statement the data source runs
    QString tableOptions;   // after the server table's columns
    int priority = 0;       // 0: the source wins a conflict
    int type = 1;           // 1: two ways; 0: one way, the server's own row left out
};

const QString kDecimalLaxSession = QStringLiteral("SET SESSION sql_mode=''");
const QString kDecimalMyIsam = QStringLiteral(" ENGINE=MyISAM");

const DecimalReaches kDecimalReaches[] = {
    {"FileToMariaDb", false, &kSources[0], {}, {}},
    {"OdbcToMariaDbDestinationWins", true, &kSources[0], {}, {}, 1},
    {"FileToLaxMariaDbDestinationWins", false, &kSources[0], kDecimalLaxSession, {}, 1},
    {"OdbcToLaxMariaDb", true, &kSources[0], kDecimalLaxSession, {}},
    {"FileToMyIsam", false, &kSources[0], {}, kDecimalMyIsam},
    {"OdbcToMyIsamDestinationWins", true, &kSources[0], {}, kDecimalMyIsam, 1},
    {"FileToPostgresDestinationWins", false, &kSources[2], {}, {}, 1},
    {"OdbcToPostgres", true, &kSources[2], {}, {}},
    {"FileToLaxMariaDbOneWay", false, &kSources[0], kDecimalLaxSession, {}, 0, 0},
};

void PrintTo(const DecimalReaches& reaches, std::ostream* os) {
    *os << reaches.name;
}

// A row of the file: its key, and its values of a, b and c as SQL.
struct DecimalRow {
    int key;
    const char* a;
    const char* b;
    const char* c;
};

// Rows the server's columns hold as the file does.
const DecimalRow kDecimalKeptRows[] = {
    {1, "2.5", "7", "1.1234567"},
    {2, "3.10", "-99999", "0.5"},
    {8, "-0.01", "99999", "1e-10"},
};
// Rows one of whose values a column would keep as another number, and their mends.
const DecimalRow kDecimalChangedRows[] = {
    {3, "1.005", "1", "1"}, {4, "2.675", "1", "1"},     {5, "1", "2.75", "1"},
    {6, "1", "-2.5", "1"},  {7, "123456789", "1", "1"}, {9, "0.125", "1", "1"},
};
const DecimalRow kDecimalMendedRows[] = {
    {3, "1.01", "1", "1"}, {4, "2.68", "1", "1"},     {5, "1", "3", "1"},
    {6, "1", "-3", "1"},   {7, "12345678", "1", "1"}, {9, "0.13", "1", "1"},
};

QList<int> DecimalChangedKeys() {
    QList<int> keys;
    for (const DecimalRow& row : kDecimalChangedRows) {
        keys << row.key;
    }
    return keys;
}

class DecimalScales : public FileToServerTest<DecimalReaches> {
  protected:
    void SetUp() override {
        const DecimalReaches& reaches = GetParam();
        const QString source = openFile(QStringLiteral("decimali"));
        ASSERT_FALSE(source.isEmpty());
        ExecOn(source_, QStringLiteral("CREATE TABLE fonte (k integer NOT NULL PRIMARY KEY, "
                                       "a decimal(10,2), b decimal(5,0), c numeric)"));
        insert(kDecimalKeptRows);
        insert(kDecimalChangedRows);
        // Short: a MariaDB database's name has at most 64 characters.
        const QString destination = openServer(QStringLiteral("dec"), reaches.initStatement);
        ASSERT_FALSE(destination.isEmpty());
        ExecOn(destination_,
               (mariaDb() ? QStringLiteral("CREATE TABLE arrivi (k int NOT NULL PRIMARY KEY, a "
                                           "decimal(10,2), b decimal(5,0), c decimal(30,10))")
                          : QStringLiteral("CREATE TABLE arrivi (k int NOT NULL PRIMARY KEY, a "
                                           "numeric(10,2), b numeric(5,0), c numeric)")) +
                   reaches.tableOptions);
        if (twoWays()) {
            // The server's own row, for the file.
            ExecOn(destination_,
                   QStringLiteral("INSERT INTO arrivi VALUES (20, 12.34, 5, 0.1234567891)"));
        }
        home_->addFileToServer(QStringLiteral("Decimali"), reaches.type, reaches.priority, source,
                               reaches.odbcSource, destination,
                               QLatin1String(reaches.server->quote), {"k", "a", "b", "c"});
        CloseLocalConnections();
    }
    template <std::size_t N>
    void insert(const DecimalRow (&rows)[N]) {
        for (const DecimalRow& row : rows) {
            ExecOn(source_,
                   QStringLiteral("INSERT INTO fonte VALUES (%1, %2, %3, %4)")
                       .arg(row.key)
                       .arg(QLatin1String(row.a), QLatin1String(row.b), QLatin1String(row.c)));
        }
    }

    // A run: it succeeds, its log names each of `keys` once more than before as refused, and
    // its standard error counts them as left out.
    void run(const QList<int>& keys) {
        QStringList named;
        for (int key : keys) {
            named << QStringLiteral("(k = %1) La colonna ").arg(key);
        }
        QString errors;
        home_->runNaming(QStringLiteral("Decimali"), named, &errors);
        if (keys.isEmpty()) {
            EXPECT_EQ(errors, QString());
        } else {
            EXPECT_TRUE(
                errors.contains(QStringLiteral("record lasciati fuori: %1").arg(keys.size())))
                << errors.toStdString();
        }
    }

    // Each row of the file as "k|storage class|value|...", a real by its shortest text.
    QStringList held() {
        return Lines(source_, QStringLiteral("SELECT k, typeof(a), a, typeof(b), b, typeof(c), c "
                                             "FROM fonte ORDER BY k"));
    }

    // Each row of the server as "k|a|b|c", as the server writes its values.
    QStringList arrived() {
        const QString as = mariaDb() ? QStringLiteral("CHAR") : QStringLiteral("TEXT");
        return Lines(destination_, QStringLiteral("SELECT k, CAST(a AS %1), CAST(b AS %1), "
                                                  "CAST(c AS %1) FROM arrivi ORDER BY k")
                                       .arg(as));
    }

    // Row `key` as the server holds the values `a`, `b` and `c` of the file.
    QString row(int key, const char* a, const char* b, const char* c) const {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(key)
            .arg(QLatin1String(a), QLatin1String(b), QLatin1String(c));
    }
    QStringList keptRows(const char* c1, const char* c2, const char* c8) const {
        return {row(1, "2.50", "7", c1), row(2, "3.10", "-99999", c2),
                row(8, "-0.01", "99999", c8)};
    }
    bool twoWays() const { return GetParam().type == 1; }
    // The server's own row, as the server holds it.
    QStringList serverRow() const {
        return twoWays() ? QStringList{row(20, "12.34", "5", "0.1234567891")} : QStringList{};
    }
};

TEST_P(DecimalScales, AValueTheColumnWouldRoundIsRefusedByNameAndNoSideChanges) {
    const QStringList before = mariaDb() ? keptRows("1.1234567000", "0.5000000000", "0.0000000001")
                                         : keptRows("1.1234567", "0.5", "0.0000000001");
    const QStringList file = held();
    ASSERT_EQ(file.size(), 9);
    const QStringList withServerRow =
        file +
        (twoWays() ? QStringList{"20|real|12.34|integer|5|real|0.1234567891"} : QStringList{});
    run(DecimalChangedKeys());
    EXPECT_EQ(held(), withServerRow);
    EXPECT_EQ(arrived(), before + serverRow());

    // Nothing changed: the same rows are named again, and nothing goes either way.
    run(DecimalChangedKeys());
    EXPECT_EQ(held(), withServerRow);
    EXPECT_EQ(arrived(), before + serverRow());

    // An update to a finer value: the server's row keeps its value, named.
    ExecOn(source_, QStringLiteral("UPDATE fonte SET a = 2.555 WHERE k = 1"));
    run(DecimalChangedKeys() << 1);
    EXPECT_EQ(held().mid(1), withServerRow.mid(1));
    EXPECT_EQ(held().value(0), QStringLiteral("1|real|2.555|integer|7|real|1.1234567"));
    EXPECT_EQ(arrived(), before + serverRow());

    // Mended in the file, every row arrives at the next run, and nothing is named.
    ExecOn(source_, QStringLiteral("UPDATE fonte SET a = 2.56 WHERE k = 1"));
    for (const DecimalRow& row : kDecimalMendedRows) {
        ExecOn(source_, QStringLiteral("UPDATE fonte SET a = %1, b = %2 WHERE k = %3")
                            .arg(QLatin1String(row.a), QLatin1String(row.b))
                            .arg(row.key));
    }
    run({});
    const QString c1 = mariaDb() ? QStringLiteral("1.0000000000") : QStringLiteral("1");
    QStringList all = {row(1, "2.56", "7", mariaDb() ? "1.1234567000" : "1.1234567"),
                       before[1],
                       QStringLiteral("3|1.01|1|") + c1,
                       QStringLiteral("4|2.68|1|") + c1,
                       QStringLiteral("5|1.00|3|") + c1,
                       QStringLiteral("6|1.00|-3|") + c1,
                       QStringLiteral("7|12345678.00|1|") + c1,
                       before[2],
                       QStringLiteral("9|0.13|1|") + c1};
    all += serverRow();
    EXPECT_EQ(arrived(), all);
    run({});
    EXPECT_EQ(arrived(), all);
}

INSTANTIATE_TEST_SUITE_P(Reaches, DecimalScales, testing::ValuesIn(kDecimalReaches),
                         [](const testing::TestParamInfo<DecimalReaches>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
