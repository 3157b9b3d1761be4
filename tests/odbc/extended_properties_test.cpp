/*
 * Builds an articoli table over the driver's own connection string, then wraps that string in an
 * MSDASQL one before the sync is made. From then on the source is reached two ways: source_ stays
 * on the plain string for setup and checks, while the data source of addArticoliSync takes the
 * wrapped one. The test runs the sync, changes rows on the web, runs again and reads the table
 * back.
 */
#include "tests/odbc/odbc_sync_test.h"

// A data source given as the ODBC provider with the driver's string in its "Extended
// Properties" ("Provider=MSDASQL;Extended Properties="Driver={…};…"") is the same source as
// that string alone: read, and written back.
namespace {

class ExtendedProperties : public OdbcSyncTest, public ::testing::WithParamInterface<OdbcSource> {
  protected:
    void SetUp() override {
        setUpSiteAndWriteBack(QStringLiteral("extended_") + runTag());
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(openSourceDatabase(GetParam(), QStringLiteral("extended")));
        sourceExec(
            QStringLiteral("CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY "
                           "KEY, nome varchar(50))"));
        sourceExec(
            QStringLiteral("INSERT INTO articoli VALUES ('K1', 'uno'), ('K2', 'due'), "
                           "('K3', 'tre')"));
        // Must follow openSourceDatabase, which opens source_ with the plain string, and precede
        // addArticoliSync, which hands connection_ to the data source.
        connection_ = QStringLiteral("Provider=MSDASQL;Extended Properties=\"") + connection_ +
                      QLatin1Char('"');
    }

    QMap<QString, QString> sourceNames() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT codice, nome FROM articoli")));
        QMap<QString, QString> rows;
        while (q.next()) {
            rows.insert(q.value(0).toString(), q.value(1).toString());
        }
        return rows;
    }
};

TEST_P(ExtendedProperties, TheWebsChangesReachTheSource) {
    ASSERT_NO_FATAL_FAILURE(addArticoliSync(GetParam()));
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web("UPDATE Articoli SET SyncStatus = 'V', nome = 'dal web' WHERE codice = 'K1'");
    web("UPDATE Articoli SET SyncStatus = 'E' WHERE codice = 'K2'");
    web("INSERT INTO Articoli (SyncStatus, codice, nome) VALUES ('B', 'W1', 'nuovo')");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    // K3 was not touched on the web and must survive the write-back unchanged, while K2, marked
    // 'E', must be gone.
    EXPECT_EQ(sourceNames(),
              (QMap<QString, QString>{{"K1", "dal web"}, {"K3", "tre"}, {"W1", "nuovo"}}))
        << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, ExtendedProperties, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<OdbcSource>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
