#include <gtest/gtest.h>

#include "corvane/editors/source_keys.h"
#include "platform/ado/connection.h"
#include "tests/odbc/odbc_sources.h"

namespace {

class OdbcKeys : public ::testing::TestWithParam<OdbcSource> {};

// A table keyed on two columns, linked to another by a third and with a unique fourth: each
// driver's catalogue tells all three, whatever the letter case the query writes the table in.
TEST_P(OdbcKeys, TheCatalogueTellsACompositeKeyAForeignKeyAndAUniqueIndex) {
    const OdbcSource& odbc = GetParam();
    if (odbc.server == OdbcSource::Server::MariaDb &&
        runFile(qEnvironmentVariable("CORVANE_SITE_DIR"), QStringLiteral("socket")).isEmpty()) {
        GTEST_SKIP() << "the reference site's MariaDB is not running";
    }
    QString error;
    const QString connectionString = createSourceDatabase(odbc, QStringLiteral("keys"), &error);
    ASSERT_FALSE(connectionString.isEmpty()) << error.toStdString();
    {
        platform::ado::Connection source;
        ASSERT_TRUE(source.Open(connectionString)) << source.LastError().toStdString();
        for (const char* sql : {
                 "CREATE TABLE valute (sigla varchar(3) NOT NULL PRIMARY KEY)",
                 "CREATE TABLE righe (anno integer NOT NULL, numero integer NOT NULL, valuta "
                 "varchar(3), protocollo varchar(20), nota varchar(50), PRIMARY KEY (anno, "
                 "numero), UNIQUE (protocollo), FOREIGN KEY (valuta) REFERENCES valute (sigla))",
                 "CREATE TABLE note (testo varchar(50))",
             }) {
            ASSERT_TRUE(source.Execute(QString::fromLatin1(sql)))
                << sql << ": " << source.LastError().toStdString();
        }
    }
    if (odbc.server == OdbcSource::Server::MariaDb) {
        // The server's other databases (one listed before this one) hold the name in the
        // query's spelling, without keys: they are no part of this source.
        const QString other = createSourceDatabase(odbc, QStringLiteral("0keys"), &error);
        ASSERT_FALSE(other.isEmpty()) << error.toStdString();
        platform::ado::Connection elsewhere;
        ASSERT_TRUE(elsewhere.Open(other)) << elsewhere.LastError().toStdString();
        ASSERT_TRUE(elsewhere.Execute(QStringLiteral("CREATE TABLE RIGHE (nota varchar(50))")));
    }
    SourceKeys keys;
    ASSERT_TRUE(ReadSourceKeys(connectionString, {}, {}, QStringLiteral("SELECT * FROM RIGHE"),
                               keys, &error))
        << error.toStdString();
    EXPECT_EQ(keys.kind, KeySourceKind::Catalogue);
    EXPECT_EQ(keys.keys.primaryKey,
              (QStringList{QStringLiteral("anno"), QStringLiteral("numero")}));
    EXPECT_EQ(keys.keys.foreignKeys, (QList<QStringList>{{QStringLiteral("valuta")}}));
    EXPECT_EQ(keys.keys.uniqueIndexes, (QList<QStringList>{{QStringLiteral("protocollo")}}));

    ASSERT_TRUE(ReadSourceKeys(connectionString, {}, {}, QStringLiteral("SELECT * FROM note"), keys,
                               &error))
        << error.toStdString();
    EXPECT_TRUE(keys.keys.primaryKey.isEmpty());
    EXPECT_TRUE(keys.keys.foreignKeys.isEmpty());
    EXPECT_TRUE(keys.keys.uniqueIndexes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Drivers, OdbcKeys, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
