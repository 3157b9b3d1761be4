/*
 * Checks how a source's primary key, foreign keys and unique indexes are found. The first test
 * builds a real database file and lets ReadSourceKeys open it, take the table from the query and
 * read its keys, including the ways this can fail. The second needs no server: it compares the
 * catalogue statements for SQL Server and Oracle with their expected text, where the quoting of
 * table and constraint names matters most.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "corvane/editors/source_key_statements.h"
#include "corvane/editors/source_keys.h"
#include "platform/ado/connection.h"
#include "platform/jet/database.h"
#include "tests/support/scratch.h"

namespace {

// Builds the source afresh and returns the connection string rather than an open connection, so
// that ReadSourceKeys has to open the file itself.
QString SqliteSource() {
    const QString path = scratchPath(QStringLiteral("ordini.db"));
    // A file left by an earlier run would make the CREATE TABLE statements fail.
    QFile::remove(path);
    QString error;
    EXPECT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
    const QString connection =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    platform::ado::Connection source;
    EXPECT_TRUE(source.Open(connection));
    // The order counts: Clienti comes before the table that refers to it, and the index after the
    // table it covers. "Righe ordine" has a composite key, a foreign key and a unique index, while
    // Note has none of them.
    for (const char* sql : {
             "CREATE TABLE Clienti (Codice text(10) NOT NULL PRIMARY KEY, Nome text(50))",
             "CREATE TABLE [Righe ordine] (Anno long NOT NULL, Numero long NOT NULL, "
             "Cliente text(10) REFERENCES Clienti (Codice), Protocollo text(20), Nota memo, "
             "CONSTRAINT PRIMARIA PRIMARY KEY (Anno, Numero))",
             "CREATE UNIQUE INDEX Protocolli ON [Righe ordine] (Protocollo)",
             "CREATE TABLE Note (Testo memo)",
         }) {
        // A fatal assertion cannot be used here because the function returns a value. A failed
        // statement is reported and the remaining ones still run.
        EXPECT_TRUE(source.Execute(QString::fromUtf8(sql)))
            << sql << source.LastError().toStdString();
    }
    return connection;
}

// Catalogue is the kind reported for a database file. The query need not select a column for its
// key to be found: Cliente and Protocollo are reported although only Anno and Numero are read,
// which is how a missing column can be noticed later.
TEST(SourceKeys, ADatabaseFileTellsItsCompositeKeyForeignKeysAndUniqueIndexes) {
    const QString connection = SqliteSource();
    SourceKeys keys;
    QString error;
    // The query spells the table in another case and ends with a blank, and the table is found all
    // the same.
    ASSERT_TRUE(ReadSourceKeys(connection, {}, {},
                               QStringLiteral("SELECT Anno, Numero FROM [righe ORDINE] "), keys,
                               &error))
        << error.toStdString();
    EXPECT_EQ(keys.kind, KeySourceKind::Catalogue);
    EXPECT_EQ(keys.keys.primaryKey,
              (QStringList{QStringLiteral("Anno"), QStringLiteral("Numero")}));
    EXPECT_EQ(keys.keys.foreignKeys, (QList<QStringList>{{QStringLiteral("Cliente")}}));
    EXPECT_EQ(keys.keys.uniqueIndexes, (QList<QStringList>{{QStringLiteral("Protocollo")}}));

    // However the editor quoted the name, the same table is read.
    for (const char* query : {"SELECT \"Anno\" FROM \"Righe ordine\" WHERE 1",
                              "select * from `Righe ordine`", "SELECT * FROM [Righe ordine]"}) {
        ASSERT_TRUE(ReadSourceKeys(connection, {}, {}, QString::fromUtf8(query), keys, &error))
            << query << error.toStdString();
        EXPECT_EQ(keys.keys.primaryKey.size(), 2) << query;
    }

    // A table without a key is a successful read with an empty key, not an error. The same object
    // held two key columns just before, so this also shows that the old result is replaced.
    ASSERT_TRUE(
        ReadSourceKeys(connection, {}, {}, QStringLiteral("SELECT * FROM Note"), keys, &error));
    EXPECT_TRUE(keys.keys.primaryKey.isEmpty());

    // Two failures return false: a table the source does not have, which also fills the error
    // text, and a file that cannot be opened.
    EXPECT_FALSE(
        ReadSourceKeys(connection, {}, {}, QStringLiteral("SELECT * FROM Listini"), keys, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadSourceKeys(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                    scratchPath(QStringLiteral("nessuno/x.db")),
                                {}, {}, QStringLiteral("SELECT * FROM Note"), keys, &error));
}

// The table name stands inside a text literal, so its apostrophe has to be doubled: "Ord'ini"
// becomes 'Ord''ini'. Without this the literal would end early and the statement would break.
TEST(SourceKeys, TheServersCatalogueStatementsQuoteTheTableAsText) {
    EXPECT_EQ(SqlServerPrimaryKeyQuery(QStringLiteral("Ord'ini"), false),
              QStringLiteral(
                  "Select Syscolumns.name,Syscolumns.IsNullable,Syscomments.text as DefaultV,"
                  "SysIndexKeys.colid as Primaria from sysobjects  inner join Syscolumns on "
                  "sysobjects.parent_obj = Syscolumns.id  left join Syscomments on Syscomments.id "
                  "= Syscolumns.cdefault  left join SysIndexes on sysobjects.parent_obj = "
                  "SysIndexes.id and SysObjects.name = SysIndexes.name  left join SysIndexKeys on "
                  "Syscolumns.colid = SysIndexKeys.colid  and SysIndexKeys.id = "
                  "sysobjects.parent_obj and SysIndexKeys.indid=SysIndexes.indid  where  "
                  "sysobjects.xtype='PK' and Sysobjects.parent_obj in (Select id from sysobjects "
                  "where sysobjects.name = 'Ord''ini')"));
    // The flag true turns the left join on SysIndexKeys into an inner join, which keeps only the
    // columns that belong to the key.
    EXPECT_TRUE(SqlServerPrimaryKeyQuery(QStringLiteral("T"), true)
                    .contains(QStringLiteral(" inner join SysIndexKeys on ")));
    EXPECT_TRUE(SqlServerForeignKeyQuery(QStringLiteral("Ord'ini"))
                    .endsWith(QStringLiteral(" where o1.id in (Select id from Sysobjects where "
                                             "name = 'Ord''ini')")));
    // The Oracle statements put the table name in capitals, since Oracle's catalogue holds
    // unquoted names that way: "ord'ini" becomes 'ORD''INI', with the apostrophe doubled as well.
    EXPECT_EQ(OracleConstraintQuery(QStringLiteral("ord'ini"), QStringLiteral("R")),
              QStringLiteral("Select * from user_constraints where table_name = 'ORD''INI' and "
                             "constraint_type = 'R'"));
    EXPECT_EQ(OracleIndexColumnsQuery(QStringLiteral("ordini"), QStringLiteral("PK_ORDINI")),
              QStringLiteral("Select * from user_ind_columns where table_name = 'ORDINI' and "
                             "index_name = 'PK_ORDINI'"));
    EXPECT_EQ(OracleConstraintColumnsQuery(QStringLiteral("ordini"), QStringLiteral("FK'1")),
              QStringLiteral("Select * from user_CONS_columns where table_name = 'ORDINI' and "
                             "constraint_name = 'FK''1'"));
}

}  // namespace
