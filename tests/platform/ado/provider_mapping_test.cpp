/*
 * Checks how OLE DB and ODBC connection strings are turned into something that can be opened here:
 * the path of an SQLite file or an ODBC string. Each case passes its text, the open call's user
 * and password and a list of driver names to mapConnectionString, which gives back either a target
 * or an error. Because the driver list is an argument, a missing driver can be tried without
 * changing the machine; only the last test asks for the installed ones.
 */
#include <gtest/gtest.h>

#include "platform/ado/provider_mapping.h"
#include "tests/support/qt_printing.h"

using platform::ado::mapConnectionString;
using platform::ado::OpenTarget;

namespace {

// The two lists differ in whether they hold a driver called Oracle, which is what the Oracle test
// turns on.
const QStringList kDebianDrivers = {"FreeTDS", "PostgreSQL Unicode", "SQLite3"};
const QStringList kWithOracle = {"FreeTDS", "Oracle", "SQLite3"};

}  // namespace

// Keywords and the provider match in any case, quotes around a value are removed and each
// backslash becomes a slash, so "/a b\AccessData\Velmor.mdb" in quotes gives /a
// b/AccessData/Velmor.mdb.
TEST(ProviderMappingTest, JetProviderOpensTheSqliteFileWithSlashes) {
    struct Case {
        const char* text;
        const char* file;
    };
    const Case cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/u/corvane\\Locale.mdb",
         "/home/u/corvane/Locale.mdb"},
        {"provider=microsoft.jet.oledb.4.0;data source=\"/a b\\AccessData\\Velmor.mdb\";"
         "Persist Security Info=False",
         "/a b/AccessData/Velmor.mdb"},
        {"Provider=Microsoft.Jet.OLEDB.3.51;Data Source=/x/old.mdb", "/x/old.mdb"},
    };
    for (const Case& c : cases) {
        const auto result = mapConnectionString(c.text, "Admin", "pw", kDebianDrivers);
        ASSERT_TRUE(result.ok) << c.text << ": " << result.error.toStdString();
        EXPECT_EQ(result.target.backend, OpenTarget::Backend::SqliteFile);
        EXPECT_EQ(result.target.sqliteFile, c.file);
    }
}

// The whole result is compared, so the order of its parts counts as well as their values. Server
// and Database are accepted beside Data Source and Initial Catalog. "(local)" and "." become
// localhost with the instance kept, and a port after a comma moves to its own Port entry.
TEST(ProviderMappingTest, SqlServerProvidersGoToFreeTdsWithTheSameServerDatabaseAndLogin) {
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        // A password holding a semicolon is expected in braces, since the semicolon would
        // otherwise end the value. A user without a password still gives an empty PWD=, but with
        // no user both UID and PWD are left out.
        const char* odbc;
    };
    const Case cases[] = {
        {"Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=Vendite;"
         "Data Source=srv01",
         "", "segreto",
         "Driver=FreeTDS;Server=srv01;Database=Vendite;UID=sa;PWD=segreto;TDS_Version=7.3;"
         "ClientCharset=UTF-8"},
        // the open call's user and password take the place of the string's
        {"Provider=SQLOLEDB;User ID=sa;Password=old;Initial Catalog=master;Data Source=srv",
         "operatore", "nuova",
         "Driver=FreeTDS;Server=srv;Database=master;UID=operatore;PWD=nuova;TDS_Version=7.3;"
         "ClientCharset=UTF-8"},
        {"Provider=SQLNCLI11;Server=srv\\SQLEXPRESS;Database=db;UID=u;PWD=p;", "", "",
         "Driver=FreeTDS;Server=srv\\SQLEXPRESS;Database=db;UID=u;PWD=p;TDS_Version=7.3;"
         "ClientCharset=UTF-8"},
        {"Provider=SQLNCLI10.1;Data Source=tcp:10.0.0.5,1444;Initial Catalog=db", "u", "p;x",
         "Driver=FreeTDS;Server=10.0.0.5;Port=1444;Database=db;UID=u;PWD={p;x};"
         "TDS_Version=7.3;ClientCharset=UTF-8"},
        {"Provider=SQLOLEDB.1;Data Source=(local)\\ISTANZA", "", "",
         "Driver=FreeTDS;Server=localhost\\ISTANZA;TDS_Version=7.3;ClientCharset=UTF-8"},
        {"Provider=SQLOLEDB.1;Data Source=.;User ID=sa", "", "",
         "Driver=FreeTDS;Server=localhost;UID=sa;PWD=;TDS_Version=7.3;ClientCharset=UTF-8"},
    };
    for (const Case& c : cases) {
        const auto result = mapConnectionString(c.text, c.user, c.password, kDebianDrivers);
        ASSERT_TRUE(result.ok) << c.text << ": " << result.error.toStdString();
        EXPECT_EQ(result.target.backend, OpenTarget::Backend::Odbc);
        EXPECT_EQ(result.target.odbcConnectionString, c.odbc) << c.text;
    }
}

// Entries keep their order under their ODBC names, Persist Security Info is dropped, and a user or
// password from the open call is added at the end. Here an empty password adds no PWD, unlike the
// SQL Server strings. The content of Extended Properties becomes the string itself, and its UID=a
// wins over the User ID=b outside it.
TEST(ProviderMappingTest, OdbcStringsPassAsTheyAreWithOleDbWordsInOdbcTerms) {
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* odbc;
    };
    const Case cases[] = {
        {"DSN=vendite;UID=sa;PWD=x", "", "", "DSN=vendite;UID=sa;PWD=x"},
        {"Driver={SQLite3};Database=/tmp/a b.db", "", "", "Driver=SQLite3;Database=/tmp/a b.db"},
        {"Provider=MSDASQL.1;Persist Security Info=False;User ID=sa;Data Source=vendite", "", "pw",
         "UID=sa;DSN=vendite;PWD=pw"},
        {"Provider=MSDASQL;Data source=vendite;Initial Catalog=db", "u", "",
         "DSN=vendite;DATABASE=db;UID=u"},
        {"Provider=MSDASQL.1;Extended Properties=\"DSN=vendite;UID=a;APP=Corvane\";User ID=b", "",
         "", "DSN=vendite;UID=a;APP=Corvane"},
        {"Data Source=vendite", "", "", "DSN=vendite"},
    };
    for (const Case& c : cases) {
        const auto result = mapConnectionString(c.text, c.user, c.password, kDebianDrivers);
        ASSERT_TRUE(result.ok) << c.text << ": " << result.error.toStdString();
        EXPECT_EQ(result.target.backend, OpenTarget::Backend::Odbc);
        EXPECT_EQ(result.target.odbcConnectionString, c.odbc) << c.text;
    }
}

// Both providers give the same ODBC string, with the data source under DBQ.
TEST(ProviderMappingTest, OracleProvidersNeedAnOdbcDriverNamedOracle) {
    for (const char* text :
         {"Provider=MSDAORA.1;User ID=scott;Password=tiger;Data Source=orcl",
          "Provider=OraOLEDB.Oracle;User ID=scott;Password=tiger;Data Source=orcl"}) {
        const auto missing = mapConnectionString(text, "", "", kDebianDrivers);
        EXPECT_FALSE(missing.ok) << text;
        // The quotes are part of the text looked for, so an error that merely repeats the provider
        // name OraOLEDB.Oracle does not pass.
        EXPECT_TRUE(missing.error.contains("\"Oracle\"")) << missing.error.toStdString();

        const auto found = mapConnectionString(text, "", "", kWithOracle);
        ASSERT_TRUE(found.ok) << text;
        EXPECT_EQ(found.target.odbcConnectionString, "Driver=Oracle;DBQ=orcl;UID=scott;PWD=tiger");
    }
}

TEST(ProviderMappingTest, StringsThatCannotBeOpenedSayWhy) {
    struct Case {
        const char* text;
        QStringList drivers;
        // The word the message must contain: the missing entry, the missing driver or the provider
        // that is not supported. Only this part is compared, so the rest of the wording may
        // change.
        const char* errorPart;
    };
    const Case cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False", kDebianDrivers,
         "Data Source"},
        {"Provider=SQLOLEDB.1;Initial Catalog=db", kDebianDrivers, "server"},
        {"Provider=SQLOLEDB.1;Data Source=srv", {"SQLite3"}, "FreeTDS"},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a.accdb", kDebianDrivers,
         "Microsoft.ACE.OLEDB.12.0"},
        {"Provider=MSDASQL;Persist Security Info=False", kDebianDrivers, "DSN"},
    };
    // The drivers vary by case: the FreeTDS row leaves that driver out, while the other rows have
    // it, so their failure has to come from the string.
    for (const Case& c : cases) {
        const auto result = mapConnectionString(c.text, "", "", c.drivers);
        EXPECT_FALSE(result.ok) << c.text;
        EXPECT_TRUE(result.error.contains(c.errorPart))
            << c.text << " -> " << result.error.toStdString();
    }
}

TEST(ProviderMappingTest, DriverListComesFromUnixOdbc) {
    // The machine's odbcinst.ini registers the SQLite ODBC driver the tests use.
    EXPECT_TRUE(platform::ado::installedOdbcDrivers().contains("SQLite3"));
}
