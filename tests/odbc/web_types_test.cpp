#include "platform/ado/recordset.h"
#include "tests/odbc/odbc_sync_test.h"

// Whole runs over ODBC with values at the edge of what the web's column holds: a value
// reaches the web as it is or the run refuses it, naming it; it never arrives changed. The
// web's FLOATs come back into the source with the digits that give their values back.
namespace {

const OdbcSource& sourceNamed(const char* name) {
    for (const OdbcSource& source : kSources) {
        if (qstrcmp(source.name, name) == 0) {
            return source;
        }
    }
    return kSources[0];
}

class WebTypesRun : public OdbcSyncTest {
  protected:
    void SetUp() override { setUpSiteAndWriteBack(QStringLiteral("webtypes_") + runTag()); }

    // The table articoli (codice varchar(10) key, then `columns`) in a new database of
    // `odbc`'s server, open in source_.
    void makeSource(const OdbcSource& odbc, const QString& columns) {
        odbc_ = &odbc;
        ASSERT_NO_FATAL_FAILURE(openSourceDatabase(odbc, QStringLiteral("webtypes")));
        sourceExec(QStringLiteral("CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY "
                                  "KEY, %1)")
                       .arg(columns));
    }

    void addSync() { addArticoliSync(*odbc_); }

    // The first value of `select` as text, "~" for Null; "<none>" without a row.
    static QString firstValue(const QSqlDatabase& db, const QString& select) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(select)) << q.lastError().text().toStdString();
        return q.next() ? (q.value(0).isNull() ? QStringLiteral("~") : q.value(0).toString())
                        : QStringLiteral("<none>");
    }
    QString webValue(const QString& select) {
        return firstValue(QSqlDatabase::database(webConnection_), select);
    }
    QString sourceValue(const QString& select) { return firstValue(source_->Database(), select); }

    const OdbcSource* odbc_ = nullptr;
};

// SQLite keeps any 64-bit whole number in an `int` column; its driver cuts the number to 32
// bits when it is read as a long (2147483648 as -2147483648, 9223372036854775807 as -1). A
// sync verified on such a column makes a web BIGINT, which takes every one. A sync verified
// when the column was a 32-bit one (`integer4`, Jet's word, as an earlier version read every
// `int`) keeps its web INT: the run is refused, naming the column, and the web keeps what it
// had, until "Verifica" makes the column again.
TEST_F(WebTypesRun, ASqliteFilesWholeNumbersAreNeverWrapped) {
    ASSERT_NO_FATAL_FAILURE(makeSource(sourceNamed("Sqlite"), QStringLiteral("qta integer4")));
    sourceExec(
        QStringLiteral("INSERT INTO articoli VALUES ('K1', 2147483647), ('K2', -2147483648)"));
    ASSERT_NO_FATAL_FAILURE(addSync());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    sourceExec(QStringLiteral("ALTER TABLE articoli RENAME TO vecchi"));
    sourceExec(QStringLiteral("CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY KEY, "
                              "qta int)"));
    sourceExec(QStringLiteral("INSERT INTO articoli SELECT * FROM vecchi"));
    const struct {
        const char* value;
        qint64 number;
    } beyond[] = {{"2147483648", 2147483648LL},
                  {"9223372036854775807", 9223372036854775807LL},
                  {"-2147483649", -2147483649LL}};
    for (const auto& b : beyond) {
        sourceExec(QStringLiteral("UPDATE articoli SET qta = %1 WHERE codice = 'K1'")
                       .arg(QLatin1String(b.value)));
        platform::ado::Recordset read;
        ASSERT_TRUE(
            read.Open(QStringLiteral("SELECT qta FROM articoli WHERE codice = 'K1'"), *source_));
        EXPECT_EQ(read.Value(0).toLongLong(), b.number);
    }
    const QString qta = QStringLiteral("SELECT qta FROM Articoli WHERE codice = ");
    EXPECT_EQ(webValue(qta + "'K1'"), "2147483647");
    EXPECT_EQ(webValue(qta + "'K2'"), "-2147483648");
    // The web's INT cannot hold these: the run is refused, and the web keeps what it had.
    for (const auto& b : beyond) {
        SCOPED_TRACE(b.value);
        sourceExec(QStringLiteral("UPDATE articoli SET qta = %1 WHERE codice = 'K1'")
                       .arg(QLatin1String(b.value)));
        ui_.log.clear();
        EXPECT_FALSE(run()) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("'qta'"))) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("ha la chiave: codice = K1")))
            << ui_.log.toStdString();
        EXPECT_EQ(webValue(qta + "'K1'"), "2147483647");
    }
    ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
    ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("codice")}));
    ASSERT_TRUE(sync().Salva());
    for (const auto& b : beyond) {
        SCOPED_TRACE(b.value);
        sourceExec(QStringLiteral("UPDATE articoli SET qta = %1 WHERE codice = 'K1'")
                       .arg(QLatin1String(b.value)));
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_EQ(webValue(qta + "'K1'"), QLatin1String(b.value));
        EXPECT_EQ(webValue(qta + "'K2'"), "-2147483648");
    }
}

// A MariaDB time runs from -838:59:59 to 838:59:59; PostgreSQL's includes 24:00:00. A web
// DATETIME holds a time of day only: such a value stops the run, named, and reaches the web
// neither as Null nor as another time.
struct TimeCase {
    const char* source;
    std::vector<const char*> values;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.source;
}

class TimesBeyondADay : public WebTypesRun, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimesBeyondADay, AreRefusedNamedAndNeverChanged) {
    ASSERT_NO_FATAL_FAILURE(makeSource(sourceNamed(GetParam().source), QStringLiteral("ora time")));
    sourceExec(
        QStringLiteral("INSERT INTO articoli VALUES ('K1', '13:45:00'), ('K2', '00:00:02')"));
    ASSERT_NO_FATAL_FAILURE(addSync());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QString webTime =
        QStringLiteral("SELECT time_format(ora, '%H:%i:%s') FROM Articoli WHERE codice = ");
    EXPECT_EQ(webValue(webTime + "'K1'"), "13:45:00");
    EXPECT_EQ(webValue(webTime + "'K2'"), "00:00:02");
    for (const char* value : GetParam().values) {
        SCOPED_TRACE(value);
        sourceExec(QStringLiteral("UPDATE articoli SET ora = '%1' WHERE codice = 'K2'")
                       .arg(QLatin1String(value)));
        ui_.log.clear();
        EXPECT_FALSE(run()) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("Sync Articoli, codice = K2, colonna ora: il "
                                                    "WEB non può tenere il valore “%1”")
                                         .arg(QLatin1String(value))))
            << ui_.log.toStdString();
        EXPECT_EQ(webValue(webTime + "'K2'"), "00:00:02");
    }
    sourceExec(QStringLiteral("UPDATE articoli SET ora = '23:59:59' WHERE codice = 'K2'"));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(webValue(webTime + "'K2'"), "23:59:59");
    EXPECT_EQ(webValue(webTime + "'K1'"), "13:45:00");
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TimesBeyondADay,
    ::testing::Values(TimeCase{"MariaDb", {"838:59:59", "-838:59:59", "24:00:00", "-00:00:01"}},
                      TimeCase{"PostgresUnicode", {"24:00:00"}}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.source); });

// A web application's value in a web FLOAT reaches a MariaDB FLOAT as the same single, not
// as the 6 digits MariaDB writes it with (99999.99 as 100000, 16777216 as 16777200).
TEST_F(WebTypesRun, AWebFloatComesBackAsTheSameSingle) {
    ASSERT_NO_FATAL_FAILURE(makeSource(sourceNamed("MariaDb"), QStringLiteral("peso float")));
    sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('K1', 1), ('K2', 2)"));
    ASSERT_NO_FATAL_FAILURE(addSync());
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web(QStringLiteral(
        "UPDATE Articoli SET SyncStatus = 'V', peso = 99999.99 WHERE codice = 'K1'"));
    web(QStringLiteral(
        "UPDATE Articoli SET SyncStatus = 'V', peso = 16777216 WHERE codice = 'K2'"));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const QString exact =
        QStringLiteral("SELECT CAST(peso AS DOUBLE) FROM articoli WHERE codice = ");
    EXPECT_EQ(sourceValue(exact + "'K1'").toDouble(), static_cast<double>(99999.99f));
    EXPECT_EQ(sourceValue(exact + "'K2'").toDouble(), 16777216.0);
}

}  // namespace
