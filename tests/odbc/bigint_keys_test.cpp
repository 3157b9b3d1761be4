#include "corvane/engine/key_cleanup.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/writeback/writeback_fixture.h"

namespace {

// A MariaDB bigint key beyond a double's digits: the local copy and the web keep it as the
// 64-bit whole number it is, so keys a double would take for one each reach the web as a row
// of their own, exactly, and none is left out as a duplicate.
class BigintKeys : public WriteBackSiteTest {
  protected:
    void SetUp() override { startSite(QStringLiteral("bigint_keys_") + runTag()); }
};

TEST_F(BigintKeys, KeysBeyondADoublesDigitsReachTheWebEachAsItsOwnRow) {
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
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_FALSE(ui_.log.contains(duplicateKeysMessage())) << ui_.log.toStdString();
    QSqlQuery q(QSqlDatabase::database(webConnection_));
    ASSERT_TRUE(q.exec("SELECT CAST(Codice AS CHAR), Nome FROM Articoli ORDER BY Codice"));
    QStringList rows;
    while (q.next()) {
        rows.append(q.value(0).toString() + u'|' + q.value(1).toString());
    }
    EXPECT_EQ(rows, (QStringList{"5|c", "123456789012345678|a", "123456789012345679|b"}))
        << ui_.log.toStdString();
}

}  // namespace
