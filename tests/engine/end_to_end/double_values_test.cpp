#include "corvane/engine/exploration.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// A database file keeps every floating-point value as an 8-byte double, whatever word
// declares its column (`real`, `float4`, `double`): such values reach the web whole, in a
// web DOUBLE, whichever way the exploration reads the source. A sync made when a `real`
// column was taken for a single keeps its web FLOAT, and each of its runs says so.
namespace {

// The last is beyond what a single holds: a web FLOAT refuses it.
const double kValues[] = {99999.99, 1234567.89, 16777217, 5e-324, 0.1, -1.7976931348623157e308};
constexpr std::size_t kSingleRange = std::size(kValues) - 1;

class DoubleValues : public EndToEndTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("e2e_doubles"), QStringLiteral("v5"));
        setDirectSourceCopyForTesting(GetParam());
    }
    void TearDown() override {
        setDirectSourceCopyForTesting(true);
        EndToEndTest::TearDown();
    }

    // The source table Articoli with `type` columns Peso and Misura, one row per value (the
    // first `count`).
    void makeTable(const QString& type, std::size_t count = std::size(kValues)) {
        sourceExec(QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, Peso %1, "
                                  "Misura %1)")
                       .arg(type));
        for (std::size_t i = 0; i < count; ++i) {
            const QString value = QString::number(kValues[i], 'g', 17);
            sourceExec(
                QStringLiteral("INSERT INTO Articoli VALUES ('K%1', %2, %2)").arg(i).arg(value));
        }
    }

    QString webType(const char* column) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        q.exec(QStringLiteral("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE "
                              "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'Articoli' AND "
                              "COLUMN_NAME = '%1'")
                   .arg(QLatin1String(column)));
        return q.next() ? q.value(0).toString() : QStringLiteral("<no column>");
    }

    // The log's lines that say a web column is single while the source's is double.
    QStringList singleColumnLines() const {
        QStringList lines;
        for (const QString& line : ui_.log.split(u'\n')) {
            if (line.contains(QStringLiteral("precisione singola"))) {
                lines.append(line);
            }
        }
        return lines;
    }
};

TEST_P(DoubleValues, ARealColumnsValuesReachTheWebExact) {
    const QString path = createSource(QStringLiteral("doubles"));
    makeTable(QStringLiteral("real"));
    ASSERT_NO_FATAL_FAILURE(addSync(path, {QStringLiteral("Codice")}));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(webType("Peso"), "double");
    QSqlQuery q(QSqlDatabase::database(webConnection_));
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT Codice, Peso, Misura FROM Articoli ORDER BY Codice")));
    std::size_t rows = 0;
    while (q.next()) {
        const double expected = kValues[q.value(0).toString().mid(1).toUInt()];
        EXPECT_EQ(q.value(1).toDouble(), expected) << q.value(0).toString().toStdString();
        EXPECT_EQ(q.value(2).toDouble(), expected) << q.value(0).toString().toStdString();
        ++rows;
    }
    EXPECT_EQ(rows, std::size(kValues));
    EXPECT_TRUE(singleColumnLines().isEmpty()) << ui_.log.toStdString();
}

TEST_P(DoubleValues, ASyncWhoseWebColumnIsSingleSaysSoAtEachRun) {
    // The program's own word for a single makes the sync's tables as an older reading of a
    // `real` column made them; then the column holds doubles as `real`.
    const QString path = createSource(QStringLiteral("doubles-old"));
    makeTable(QStringLiteral("single"), kSingleRange);
    ASSERT_NO_FATAL_FAILURE(addSync(path, {QStringLiteral("Codice")}));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_TRUE(singleColumnLines().isEmpty()) << ui_.log.toStdString();
    sourceExec(QStringLiteral("DROP TABLE Articoli"));
    makeTable(QStringLiteral("real"), kSingleRange);
    for (int i = 0; i < 2; ++i) {
        ui_.log.clear();
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        const QStringList lines = singleColumnLines();
        ASSERT_EQ(lines.size(), 2) << ui_.log.toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("Sync Articoli, colonna Misura")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("Sync Articoli, colonna Peso")))
            << lines[1].toStdString();
    }
    EXPECT_EQ(webType("Peso"), "float");
}

INSTANTIATE_TEST_SUITE_P(EitherReading, DoubleValues, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "DirectCopy" : "Recordset";
                         });

}  // namespace
