#include "tests/odbc/odbc_sources.h"
#include "tests/writeback/writeback_fixture.h"

namespace {

// A MariaDB bigint key beyond a double's digits: keys that the local copy's double takes
// for one are left out as duplicates, and the log names them by the source's own keys.
class BigintKeys : public WriteBackSiteTest {
  protected:
    void SetUp() override { startSite(QStringLiteral("bigint_keys_") + runTag()); }
};

TEST_F(BigintKeys, RowsLeftOutAsDuplicatesAreNamedByTheSourcesKeys) {
    QString error;
    const QString odbc = createSourceDatabase(kSources[0], QStringLiteral("bigint_keys"), &error);
    ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
    source_ = std::make_unique<platform::ado::Connection>();
    ASSERT_TRUE(source_->Open(odbc)) << source_->LastError().toStdString();
    sourceExec("CREATE TABLE Articoli (Codice bigint NOT NULL PRIMARY KEY, Nome varchar(50))");
    sourceExec(
        "INSERT INTO Articoli VALUES (123456789012345678, 'a'), (123456789012345679, 'b'), "
        "(5, 'c')");
    createArticoliSync(odbc);
    ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
    ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("Codice")}));
    run();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = 123456789012345678;")))
        << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = 123456789012345679;")))
        << ui_.log.toStdString();
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("123456789012345680"))) << ui_.log.toStdString();
}

}  // namespace
