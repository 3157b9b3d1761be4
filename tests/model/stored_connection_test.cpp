#include <gtest/gtest.h>

#include "corvane/model/stored_connection.h"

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

}  // namespace
