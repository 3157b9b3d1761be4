// The connection a transfer package opens for a stored connection, in each form the
// program's own windows write it.

#include <gtest/gtest.h>

#include "corvane/model/stored_connection.h"
#include "corvane/transfer/copy_package.h"
#include "platform/ado/provider_mapping.h"

namespace {

// Each stored form goes through two steps: PackageConnectionFor turns it into a connection, then
// mapConnectionString resolves that connection's ADO string to an ODBC or file target. The checks
// look at the resolved target, so the ADO string in between may be worded in whatever way maps to
// the same place.
TEST(PackageConnection, ReachesTheDataSourceEveryStoredFormNames) {
    const struct {
        const char* stored;
        // Only the listed words are looked for, so an extra word in the mapped string passes
        // unnoticed.
        QStringList odbcWords;  // empty: a database file
        const char* file;
    } cases[] = {
        // As the data-source editor's "Genera" writes an ODBC data source.
        {"Provider=MSDASQL;DSN=Ufficio", {"DSN=Ufficio", "UID=uff", "PWD=segreta"}, ""},
        {"Provider=MSDASQL;Driver={MariaDB Unicode};Server=127.0.0.1;Database=ufficio",
         {"Driver=MariaDB Unicode", "Server=127.0.0.1", "Database=ufficio", "UID=uff"},
         ""},
        {"Provider=MSDASQL;Data Source=Ufficio", {"DSN=Ufficio", "UID=uff"}, ""},
        {"Provider=MSDASQL;Extended Properties=\"DSN=Ufficio;Port=3307\";Database=altro",
         {"DSN=Ufficio", "Port=3307", "Database=altro", "PWD=segreta"},
         ""},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/dati/negozio.mdb", {}, "/dati/negozio.mdb"},
    };
    const platform::dts::Package package;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        clsConnections stored;
        stored.strConnect = QString::fromUtf8(c.stored);
        // None of the stored strings carries credentials, so the UID and PWD words expected above
        // can only come from these two fields.
        stored.strUser = QStringLiteral("uff");
        stored.strPass = QStringLiteral("segreta");
        const auto connection = PackageConnectionFor(package, stored, 1);
        const platform::ado::MappingResult mapped =
            platform::ado::mapConnectionString(connection->AdoConnectionString(), {}, {}, {});
        ASSERT_TRUE(mapped.ok) << mapped.error.toStdString() << " from "
                               << connection->AdoConnectionString().toStdString();
        if (c.odbcWords.isEmpty()) {
            EXPECT_EQ(mapped.target.sqliteFile, QString::fromUtf8(c.file));
            continue;
        }
        // Splitting at semicolons compares whole words: Port=33070 would not pass for Port=3307,
        // as it would in a plain substring search.
        const QStringList words =
            mapped.target.odbcConnectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& word : c.odbcWords) {
            EXPECT_TRUE(words.contains(word, Qt::CaseInsensitive))
                << word.toStdString() << " in " << mapped.target.odbcConnectionString.toStdString();
        }
    }
}

}  // namespace
