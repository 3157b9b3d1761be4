#include <gtest/gtest.h>

#include "corvane/model/stored_connection.h"
#include "corvane/shared/globals.h"
#include "tests/support/recording_ui.h"

namespace {

struct ServerTypeCase {
    const char* connectionString;
    const char* kind;
};

// The provider words are found whatever their letter case, in the order of the table the
// stored connections keep: the first one found decides.
const ServerTypeCase kServerTypes[] = {
    {"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=db", "SQLOLEDB"},
    {"provider=sqloledb.1;data source=srv", "SQLOLEDB"},
    {"Provider=MSDASQL.1;DSN=Negozio", "MSDASQL"},
    {"provider=msdasql;dsn=negozio", "MSDASQL"},
    {"Provider=MSDASQL;Extended Properties=\"Provider=SQLOLEDB\"", "MSDASQL"},
    {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", "Microsoft.Jet.OLEDB.4.0"},
    {"PROVIDER=MICROSOFT.JET.OLEDB.4.0;DATA SOURCE=A.MDB", "Microsoft.Jet.OLEDB.4.0"},
    {"provider=microsoft.jet.oledb.3.51;data source=a.mdb", "Microsoft.Jet.OLEDB.3.51"},
    {"Provider=MSDAORA;Data Source=orcl", "MSDAORA"},
    {"provider=msdaora.1;data source=orcl", "MSDAORA"},
    {"Provider=OraOLEDB.Oracle;Data Source=orcl", ""},
    {"Driver={SQLite3};Database=a.db", ""},
    {"generic", ""},
};

TEST(StoredConnection, TheServerTypeIsFoundWhateverTheLetterCase) {
    for (const ServerTypeCase& c : kServerTypes) {
        EXPECT_EQ(
            clsConnections::GetServerType(QString::fromUtf8(c.connectionString)).toStdString(),
            c.kind)
            << c.connectionString;
    }
}

// A connection of no known type is refused before anything is stored; the box names it
// after the reason, with its password masked.
TEST(StoredConnection, AnUnknownTypeIsRefusedWithItsStringMasked) {
    RecordingUi ui;
    const ScopedShellUi scoped(ui);
    const bool silent = gblnSilentMode;
    gblnSilentMode = false;
    clsConnections connection;
    connection.strConnect = QStringLiteral("Driver={SQLite3};Database=a.db;PWD=segreto");
    EXPECT_FALSE(connection.SaveAsNew());
    gblnSilentMode = silent;
    ASSERT_EQ(ui.messages.size(), 1);
    const QString& shown = ui.messages.first();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("This connection cannot be used. Unknown type!\r\n"
                                        "Driver={SQLite3};Database=a.db;")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("segreto"))) << shown.toStdString();
    EXPECT_EQ(ui.styles.first(), 16);
}

}  // namespace
