#include <gtest/gtest.h>

#include "tests/support/qt_printing.h"
#include "tests/transfer/file_to_server_fixture.h"

namespace {

// A two-way profile, `corvane /TestiReali/n`, from a database file's real columns (double,
// real, float, numeric), which keep whatever they are given, a text too, into a server's
// columns of doubles and decimals, the file reached directly or through SQLite's ODBC driver
// (which, asked for a number, would make "1,5" into 1, "10%" into 10 and "3 pcs" into 3). A
// row with such a text is refused and named by the server at every run, neither written nor
// deleted on either side, and goes once mended; every other value arrives as the file holds it.
struct RealReaches {
    const char* name;
    bool odbcSource;
    const OdbcSource* server;
    int priority = 0;  // 0: the source wins a conflict
};

const RealReaches kRealReaches[] = {
    {"FileToMariaDb", false, &kSources[0]},
    {"OdbcToMariaDb", true, &kSources[0]},
    {"OdbcToMariaDbDestinationWins", true, &kSources[0], 1},
    {"FileToPostgres", false, &kSources[2]},
    {"OdbcToPostgres", true, &kSources[2]},
};

void PrintTo(const RealReaches& reaches, std::ostream* os) {
    *os << reaches.name;
}

const char* const kRealColumns[] = {"d", "r", "f", "n"};
const char* const kRealTexts[] = {"1,5", "10%", "3 pcs"};

// The keys of the rows holding a text in one of the columns: 2 to 13.
QList<int> RealTextKeys() {
    QList<int> keys;
    for (int key = 2; key < 2 + static_cast<int>(std::size(kRealColumns) * std::size(kRealTexts)); ++key) {
        keys << key;
    }
    return keys;
}

class RealTexts : public FileToServerTest<RealReaches> {
  protected:
    void SetUp() override {
        const RealReaches& reaches = GetParam();
        const QString source = openFile(QStringLiteral("reali"));
        ASSERT_FALSE(source.isEmpty());
        ExecOn(source_, QStringLiteral("CREATE TABLE fonte (k integer NOT NULL PRIMARY KEY, "
                                       "d double, r real, f float, n numeric)"));
        ExecOn(source_, QStringLiteral("INSERT INTO fonte VALUES (1, 2.75, 2.75, 2.75, 2.75)"));
        int key = 2;
        for (const char* column : kRealColumns) {
            for (const char* text : kRealTexts) {
                ExecOn(source_, QStringLiteral("INSERT INTO fonte VALUES (%1, 1, 1, 1, 1)").arg(key));
                ExecOn(source_, QStringLiteral("UPDATE fonte SET %1 = '%2' WHERE k = %3")
                                    .arg(QLatin1String(column), QLatin1String(text))
                                    .arg(key++));
            }
        }
        // Reals to their 17th digit, and a whole number a numeric keeps to its last digit,
        // beyond those a double holds.
        ExecOn(source_, QStringLiteral("INSERT INTO fonte VALUES (14, 0.12345678901234567, "
                                       "0.12345678901234567, 0.12345678901234567, "
                                       "9007199254740993)"));
        const QString destination = openServer(QStringLiteral("reali"));
        ASSERT_FALSE(destination.isEmpty());
        ExecOn(destination_,
               mariaDb() ? QStringLiteral("CREATE TABLE arrivi (k int NOT NULL PRIMARY KEY, d "
                                          "double, r double, f double, n decimal(20,4))")
                         : QStringLiteral("CREATE TABLE arrivi (k int NOT NULL PRIMARY KEY, d "
                                          "double precision, r double precision, f double "
                                          "precision, n numeric(20,4))"));
        home_->addFileToServer(QStringLiteral("TestiReali"), 1, reaches.priority, source,
                               reaches.odbcSource, destination,
                               QLatin1String(reaches.server->quote), {"k", "d", "r", "f", "n"});
        CloseLocalConnections();
    }
    // A run: it succeeds, and its log names each of `keys` once more than before as refused.
    void run(const QList<int>& keys) {
        QStringList named;
        for (int key : keys) {
            named << QStringLiteral("(k = %1) ").arg(key);
        }
        home_->runNaming(QStringLiteral("TestiReali"), named);
    }

    // Each row of the source as "k|storage class:value|..." (reals to their 17th digit).
    QStringList held() {
        QStringList columns{QStringLiteral("k")};
        for (const char* column : kRealColumns) {
            columns << QStringLiteral("typeof(%1) || ':' || CASE WHEN typeof(%1) = 'real' THEN "
                                      "printf('%!.17g', %1) ELSE %1 END")
                           .arg(QLatin1String(column));
        }
        return Lines(source_, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                  QStringLiteral(" FROM fonte ORDER BY k"));
    }

    // Each row of the destination as "k|d|r|f|n", as the server writes its values.
    QStringList arrived() {
        const QString as = mariaDb() ? QStringLiteral("CHAR") : QStringLiteral("TEXT");
        QStringList columns{QStringLiteral("k")};
        for (const char* column : kRealColumns) {
            columns << QStringLiteral("CAST(%1 AS %2)").arg(QLatin1String(column), as);
        }
        return Lines(destination_, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                       QStringLiteral(" FROM arrivi ORDER BY k"));
    }

    // Row 14 as the destination holds it: the driver writes a real with 15 digits, the file's
    // own library gives all 17.
    QString row14() const {
        const QString real = GetParam().odbcSource ? QStringLiteral("0.123456789012346")
                                                   : QStringLiteral("0.12345678901234566");
        return QStringLiteral("14|%1|%1|%1|9007199254740993.0000").arg(real);
    }
};

TEST_P(RealTexts, ArriveAsTheSourceHoldsThemOrAreRefusedByName) {
    const QStringList source = held();
    ASSERT_EQ(source.size(), 14);
    run(RealTextKeys());
    EXPECT_EQ(held(), source);
    EXPECT_EQ(arrived(), QStringList({"1|2.75|2.75|2.75|2.7500", row14()}));

    // Nothing changed: the same rows are named again, and nothing goes either way.
    run(RealTextKeys());
    EXPECT_EQ(held(), source);
    EXPECT_EQ(arrived(), QStringList({"1|2.75|2.75|2.75|2.7500", row14()}));

    // A row mended in the source goes at the next run.
    ExecOn(source_, QStringLiteral("UPDATE fonte SET d = 1.5 WHERE k = 2"));
    run(RealTextKeys().mid(1));
    EXPECT_EQ(arrived(), QStringList({"1|2.75|2.75|2.75|2.7500", "2|1.5|1|1|1.0000", row14()}));
    EXPECT_EQ(held().mid(2), source.mid(2));
}

INSTANTIATE_TEST_SUITE_P(Reaches, RealTexts, testing::ValuesIn(kRealReaches),
                         [](const testing::TestParamInfo<RealReaches>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
