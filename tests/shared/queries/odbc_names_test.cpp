/*
 * Checks how a connection string that names an ODBC data source is turned into a direct OLE DB
 * string and a database kind. The fixture writes the system's and the user's ini files, and
 * resolve passes a string to GetConnStringFromDSN and gathers what comes back. The later tests
 * read the same data sources through the registry functions and open an SQLite source through its
 * direct string. The expected values come from the fixture's entries, so a change there must be
 * matched here.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "corvane/shared/registry.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "tests/shared/queries/odbc_fixture.h"
#include "tests/support/scratch.h"

namespace {

// The files are written before each test body but only once in effect, since writeOdbcFixture
// returns early after its first full run. If ODBCSYSINI or ODBCINI is empty, its fatal assertion
// fails inside SetUp, and googletest then does not run the body.
class OdbcNames : public ::testing::Test {
  protected:
    void SetUp() override { writeOdbcFixture(); }
};

// What one look-up gives back: its result and the three strings it takes by reference.
struct Resolved {
    bool ok = false;
    QString connection;
    QString oleDb;
    QString kind;
};

Resolved resolve(const QString& connection) {
    Resolved result;
    result.connection = connection;
    // A marker that no look-up produces, so a test can tell a direct string that was left alone
    // from one that was cleared.
    result.oleDb = QStringLiteral("<untouched>");
    result.ok = GetConnStringFromDSN(result.connection, result.oleDb, result.kind);
    return result;
}

TEST_F(OdbcNames, EachDriverGivesItsKindAndDirectConnection) {
    const QString file = scratchPath(QStringLiteral("magazzino.db"));
    const struct {
        const char* dataSource;
        QString kind;
        // The marker here means that the look-up succeeds and tells the kind but has no direct
        // string to offer.
        QString oleDb;
    } cases[] = {
        {"Magazzino", "ACCESS",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Persist Security Info=False"},
        // the user's data source whose driver is named by its library
        {"Personale", "ACCESS",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Persist Security Info=False"},
        {"Vendite", "SQL SERVER",
         "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Initial Catalog=vendite;"
         "Data Source=sqlhost,1433"},
        // the user's entry names another driver: the machine's decides
        {"Contab", "SQL SERVER",
         "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=ragioniere;"
         "Initial Catalog=contab;Data Source=contabhost"},
        {"Listini", "OTHER", "<untouched>"},
        {"Ordini", "ORACLE", "<untouched>"},
        {"Nessuno", "OTHER", "<untouched>"},
    };
    // The name as a "Data Source", and as the "DSN" the data-source editor writes.
    for (const char* form : {"Provider=MSDASQL.1;Data Source=", "Provider=MSDASQL;DSN="}) {
        // Each name runs in both forms; the first gives "Provider=MSDASQL.1;Data Source=Vendite;".
        for (const auto& c : cases) {
            const Resolved r =
                resolve(QString::fromLatin1(form) + QString::fromLatin1(c.dataSource) + u';');
            // This holds even for Nessuno, which neither ini file defines: an unknown name still
            // succeeds, with the kind OTHER.
            EXPECT_TRUE(r.ok) << form << c.dataSource;
            EXPECT_EQ(r.kind, c.kind) << form << c.dataSource;
            EXPECT_EQ(r.oleDb, c.oleDb) << form << c.dataSource;
            // Vendite and Contab have a user but no password in the ini files, and the direct
            // string must not carry even an empty password item.
            EXPECT_FALSE(r.oleDb.contains(QStringLiteral("Password"), Qt::CaseInsensitive));
        }
    }
}

TEST_F(OdbcNames, TheCallersStringLosesBlanksAroundEqualsAndGetsAClosingSemicolon) {
    // Only blanks next to an equals sign go: "Provider = MSDASQL ;" becomes "Provider=MSDASQL ;",
    // with the blank before the semicolon kept.
    const Resolved r =
        resolve(QStringLiteral("Provider = MSDASQL ;Persist Security Info  =  "
                               "False;Data Source = Magazzino"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(
        r.connection,
        QStringLiteral("Provider=MSDASQL ;Persist Security Info=False;Data Source=Magazzino;"));
    EXPECT_EQ(r.kind, QStringLiteral("ACCESS"));
}

// The ODBC provider with a whole ODBC string in "Extended Properties": its data-source name
// is looked up, and a string naming its driver is a source of that driver.
TEST_F(OdbcNames, AnOdbcStringInExtendedPropertiesIsClassifiedAsThatStringAlone) {
    const Resolved named =
        resolve(QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=Magazzino;UID=u\""));
    EXPECT_TRUE(named.ok);
    EXPECT_EQ(named.kind, QStringLiteral("ACCESS"));
    EXPECT_TRUE(named.oleDb.startsWith(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;")));
    // The quoted string has both a driver and a "Data Source=x". The source is still resolved,
    // with a kind but no direct string.
    const Resolved driver =
        resolve(QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver={MariaDB "
                               "Unicode};Server=db;Database=negozio;Data Source=x\""));
    EXPECT_TRUE(driver.ok);
    EXPECT_EQ(driver.kind, QStringLiteral("OTHER"));
    EXPECT_EQ(driver.oleDb, QStringLiteral("<untouched>"));
}

TEST_F(OdbcNames, AnIncompleteDataSourceOfTheUserIsNotReplacedByTheMachinesOne) {
    // The user's Sales has a server but no database, while the system's has both. The look-up
    // fails instead of filling the gap from the system's entry. Contab above differs in that its
    // user entry names another driver than the system's.
    const Resolved r = resolve(QStringLiteral("Provider=MSDASQL;Data source=Sales"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.oleDb, QStringLiteral("<untouched>"));
}

TEST_F(OdbcNames, StringsWithoutTheOdbcProviderAndANameAreNotResolved) {
    // In turn: another provider, a file data source instead of a name, and a name without any
    // provider.
    for (const char* text : {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a.mdb",
                             "Provider=MSDASQL;FILEDSN=Magazzino", "Data source=Magazzino"}) {
        const Resolved r = resolve(QString::fromLatin1(text));
        EXPECT_FALSE(r.ok) << text;
        EXPECT_TRUE(r.kind.isEmpty()) << text;
        EXPECT_EQ(r.oleDb, QStringLiteral("<untouched>")) << text;
        // A string that is not resolved also keeps its exact text, without the closing semicolon
        // that a resolved one gets.
        EXPECT_EQ(r.connection, QString::fromLatin1(text)) << text;
    }
}

TEST_F(OdbcNames, TheDataSourceListsAreReadOnlyRegistryKeys) {
    QVariant value;
    // The system file's own "ODBC Data Sources" section lists only Magazzino, so the answer for
    // Vendite has to come from the Driver line of its section. The lower-case name also shows that
    // case does not matter.
    ASSERT_TRUE(QueryValue(HKEY_LOCAL_MACHINE,
                           QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources"),
                           QStringLiteral("vendite"), value, {}));
    EXPECT_EQ(CleanRegistryText(value), QStringLiteral("FreeTDS"));
    ASSERT_TRUE(QueryValue(HKEY_CURRENT_USER, QStringLiteral("Software\\ODBC\\ODBC.INI\\Sales"),
                           QStringLiteral("server"), value, {}));
    EXPECT_EQ(CleanRegistryText(value), QStringLiteral("userhost"));
    // Vendite is defined in the system file only, so the user's list must not show it.
    EXPECT_FALSE(QueryValue(HKEY_CURRENT_USER,
                            QStringLiteral("Software\\ODBC\\ODBC.INI\\ODBC Data Sources"),
                            QStringLiteral("Vendite"), value, QString()));

    // Sales lacks exactly this value. If the write went through, the user's entry would become
    // complete and the test of the incomplete source would no longer hold.
    EXPECT_FALSE(SetKeyValue(HKEY_CURRENT_USER, QStringLiteral("Software\\ODBC\\ODBC.INI\\Sales"),
                             QStringLiteral("Database"), QStringLiteral("sales")));
    EXPECT_FALSE(CreateNewKey(HKEY_CURRENT_USER, QStringLiteral("Software\\ODBC\\ODBC.INI\\New"),
                              QStringLiteral("Class")));
    // Server was read from this key just above, so the refusal cannot be due to a missing value.
    EXPECT_FALSE(DeleteValue(HKEY_CURRENT_USER, QStringLiteral("Software\\ODBC\\ODBC.INI\\Sales"),
                             QStringLiteral("Server")));
}

TEST_F(OdbcNames, TheDirectStringOfAnSqliteDataSourceOpensItsFile) {
    const QString file = scratchPath(QStringLiteral("magazzino.db"));
    {
        // The block ends the life of db before removeDatabase, which Qt requires: no QSqlDatabase
        // object may still use a connection when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "magazzino");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table if not exists artico (codice text)"));
        // The file may be left from an earlier run; emptying the table leaves exactly one row for
        // the select below.
        QSqlQuery(db).exec(QStringLiteral("delete from artico"));
        QSqlQuery(db).exec(QStringLiteral("insert into artico values ('007')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("magazzino");

    const Resolved r = resolve(QStringLiteral("Provider=MSDASQL;Data Source=Magazzino"));
    ASSERT_TRUE(r.ok);
    platform::ado::Connection direct;
    // The string names the Jet provider, yet the file behind it is the SQLite database filled
    // above.
    ASSERT_TRUE(direct.Open(r.oleDb)) << direct.LastError().toStdString();
    platform::ado::Recordset viaJet;
    ASSERT_TRUE(viaJet.Open(QStringLiteral("select codice from artico"), direct));
    // The leading zeros show that the code comes back as text; as a number it would be 7.
    EXPECT_EQ(viaJet.Value(0).toString(), QStringLiteral("007"));
}

}  // namespace
