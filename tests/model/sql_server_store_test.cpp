/*
 * Checks the statements that build, key and drop a sync's two tables when they live in a SQL
 * Server store, and the same key rebuild when they live in the configuration database. The fixture
 * opens a SQLite file as the store connection, switches the store on and installs a sink that
 * receives the text of each store statement. A test then drives a sync through the global tree and
 * compares the recorded statements, in order, with the expected text. The connection, the store
 * flag, the tree and the sink are global state, so the sink has to be in place before a sync is
 * verified.
 */
#include "tests/model/model_fixture.h"

#include "corvane/model/linked_tables.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/scrambler.h"

namespace {

using corvane::model::LinkDefinitionNames;
using corvane::model::StoreConnectText;

// No SQL Server runs here: a SQLite file stands in for the store's tables, and every
// statement meant for the store is recorded (the CREATE TABLEs are also run on the file,
// so the key step can read the columns back).
class SqlServerStoreTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        storePath_ = scratchPath(QStringLiteral("store.db"));
        // A file left by an earlier run would still hold its tables, and CREATE TABLE would fail
        // on them.
        QFile::remove(storePath_);
        ASSERT_TRUE(platform::jet::createDatabase(storePath_));
        gcnnSQLServer = open(storePath_);
        gblnUseSQLServer = true;
        SetStoreStatementSinkForTesting([this](const QString& sql) {
            statements.append(sql);
            if (sql.startsWith(QLatin1String("create table"), Qt::CaseInsensitive)) {
                return gcnnSQLServer->Execute(sql);
            }
            // Drops and alterations only report success. The key statements use forms such as
            // NONCLUSTERED that SQLite cannot parse, so running them on the file would make the
            // key step fail.
            return true;
        });
        // The password is stored encoded; the first test later expects it back in plain text at
        // the end of StoreConnectText(true).
        exec(QStringLiteral("INSERT INTO PRG_SQL (prg_Server, prg_Pass) VALUES ('server', '%1')")
                 .arg(EncodeDecodeText(QStringLiteral("segreta"), true)));
        const QString source = makeSourceDatabase(QStringLiteral("store-source.db"));
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"), jetString(source), {}, {},
                  false, {}, {}, {}, {}, {}, false);
    }
    void TearDown() override {
        // The sink captures this fixture, so it is removed before the fixture is destroyed; a
        // later store statement would otherwise append to a dead list.
        SetStoreStatementSinkForTesting({});
        ModelTest::TearDown();
    }
    Specifiche& syncs() {
        return gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Item(QStringLiteral("Negozio"))
            .Specifiche();
    }

    QString storePath_;
    QStringList statements;
};

TEST_F(SqlServerStoreTest, TableSetAndKeysGoToTheStoreWithLinksInTheConfiguration) {
    Specifica& sync = syncs().Crea(QStringLiteral("Listino Base"), QStringLiteral("Negozio"),
                                   QStringLiteral("SELECT Zeta, Codice FROM Articoli"), 0, 1, 100,
                                   0, true, false, false);
    ASSERT_TRUE(sync.Verifica(true)) << ui_.messages.join(u'|').toStdString();
    // The old pair of tables is dropped before the new pair is created. The query names Zeta
    // first, yet [Codice] is the first data column of both tables, because the local columns are
    // sorted by name.
    ASSERT_GE(statements.size(), 4);
    EXPECT_EQ(statements.value(0), QStringLiteral("Drop table [Listino Base]"));
    EXPECT_EQ(statements.value(1), QStringLiteral("Drop table [Sync_Listino Base]"));
    EXPECT_TRUE(statements.value(2).startsWith(
        QStringLiteral("create table [Listino Base] (SyncStatus varchar(1) not null, [Codice] ")));
    EXPECT_TRUE(statements.value(3).startsWith(
        QStringLiteral("create table [Sync_Listino Base] (SyncDove varchar(3) not null, SyncStatus "
                       "varchar(1) not null , [Codice] ")));
    // Emptied so that the indexes below count the key step's statements alone.
    statements.clear();
    ASSERT_TRUE(sync.AggiungiIndice(QStringList{"Codice", "Zeta"}))
        << ui_.messages.join(u'|').toStdString();
    // Two key columns on two tables give four column changes, SyncDove adds a fifth and the two
    // constraints make seven. The column changes come first because SQL Server accepts only NOT
    // NULL columns in a primary key.
    ASSERT_EQ(statements.size(), 7) << statements.join(u'\n').toStdString();
    EXPECT_TRUE(statements[0].startsWith(
        QStringLiteral("Alter table dbo.[Listino Base] Alter column [Codice] ")));
    EXPECT_TRUE(statements[1].startsWith(
        QStringLiteral("Alter table dbo.[Sync_Listino Base] Alter column [Codice] ")));
    EXPECT_TRUE(statements[3].endsWith(QStringLiteral(" not null ")));
    EXPECT_EQ(
        statements[4],
        QStringLiteral(
            "Alter table dbo.[Sync_Listino Base] Alter column [SyncDove] varchar(3) not null "));
    // The brackets let the table name keep its blank, while the unbracketed constraint name has an
    // underscore there: Listino Base gives PRIMARIA_Listino_Base.
    EXPECT_EQ(statements[5],
              QStringLiteral(
                  " ALTER TABLE dbo.[Listino Base] ADD CONSTRAINT  PRIMARIA_Listino_Base PRIMARY "
                  "KEY NONCLUSTERED ([Codice],[Zeta]) ON [PRIMARY]"));
    // SyncDove leads this key, so the same Codice and Zeta pair can be stored once for each
    // SyncDove value.
    EXPECT_EQ(statements[6],
              QStringLiteral(
                  " ALTER TABLE dbo.[Sync_Listino Base] ADD CONSTRAINT  PRIMARIA_Sync_Listino_Base "
                  "PRIMARY KEY NONCLUSTERED ([SyncDove],[Codice],[Zeta]) ON [PRIMARY]"));
    EXPECT_EQ(LinkDefinitionNames(), (QStringList{"Listino Base", "Sync_Listino Base"}));
    // The links' descriptions carry the store's key, which the run and its imports key by.
    const platform::jet::PrimaryKey* key = LocalPrimaryKey(sync);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->name, QStringLiteral("PRIMARIA_Listino_Base"));
    EXPECT_EQ(key->columns, (QStringList{"Codice", "Zeta"}));
    EXPECT_TRUE(RefreshLinks(QStringLiteral("Listino Base"), false, false));
    // The link keeps no password; it is read from PRG_SQL when the store is reached.
    const QString connect = column(QStringLiteral("SELECT Connect FROM PRG_LinkedTables")).value(0);
    // The server expected here is the fixture's file path, not the word 'server' written to
    // PRG_SQL.
    EXPECT_TRUE(
        connect.startsWith(QStringLiteral("ODBC;Driver={SQL Server};Server=") + storePath_ + u';'));
    EXPECT_FALSE(connect.contains(QLatin1String("segreta")));
    EXPECT_TRUE(StoreConnectText(true).endsWith(QStringLiteral("Pwd=segreta;")));

    // Deleting the sync drops its tables, links and the engine's procedure under the name
    // the engine gives it.
    statements.clear();
    // The name has to be given as the tree knows it, with its blank; the procedure's name is
    // derived from it with an underscore.
    syncs().Elimina(QStringLiteral("Listino Base"));
    EXPECT_TRUE(statements.contains(QStringLiteral("Drop procedure [velmor_Listino_Base]")))
        << statements.join(u'\n').toStdString();
    EXPECT_TRUE(statements.contains(QStringLiteral("Drop table [Sync_Listino Base]")));
    EXPECT_TRUE(LinkDefinitionNames().isEmpty());
    // The same call succeeded while the link existed, so its result follows the link definitions.
    EXPECT_FALSE(RefreshLinks(QStringLiteral("Listino Base"), false, false));
}

TEST_F(SqlServerStoreTest,
       ECommerceRebuildOnTheConfigurationDatabaseKeysBothTablesAndCreatesTheSync) {
    // With the store off, the tables and keys go to the configuration database, where the real key
    // columns can be read back.
    gblnUseSQLServer = false;
    const QString create =
        QStringLiteral("CREATE TABLE [ordini] ([Codice] text(10), [Anno] long, [Nota] memo)");
    const QString createSync = QStringLiteral(
        "CREATE TABLE [Sync_ordini] ([SyncDove] text(3), [SyncStatus] text(1), "
        "[Codice] text(10), [Anno] long, [Nota] memo)");
    // The blank entry between Codice and Anno is skipped, so the key has two columns and not
    // three.
    ASSERT_TRUE(RebuildSyncKeysSQL(QStringLiteral("ordini"), QStringLiteral("select * from ordini"),
                                   QStringList{"Codice", " ", "Anno"}, QStringLiteral("Negozio"),
                                   QStringLiteral("Vendite"), create, createSync,
                                   QStringLiteral("G1"), 2))
        << ui_.messages.join(u'|').toStdString();
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT name FROM pragma_table_info('Sync_ordini') WHERE pk > 0 ORDER BY pk")),
              (QStringList{"SyncDove", "Codice", "Anno"}));
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT name FROM pragma_table_info('ordini') WHERE pk > 0 ORDER BY pk")),
              (QStringList{"Codice", "Anno"}));
    // The three values are joined without a separator: GroupNr G1, TypeS 1 and WriteBack 2 read as
    // G112.
    EXPECT_EQ(column(QStringLiteral("SELECT GroupNr || TypeS || WriteBack FROM PRG_Specifiche "
                                    "WHERE ID_Oggetto = 'ordini'")),
              (QStringList{"G112"}));
    ASSERT_NE(syncs().Item(QStringLiteral("ordini")), nullptr);
    // A model entry that would run more than its own CREATE TABLE is refused.
    EXPECT_FALSE(RebuildSyncKeysSQL(
        QStringLiteral("righe"), QStringLiteral("select 1"), QStringList{"Codice"},
        QStringLiteral("Negozio"), QStringLiteral("Vendite"),
        QStringLiteral("CREATE TABLE righe (Codice text(10)); DROP TABLE PRG_Gruppi"),
        QStringLiteral("CREATE TABLE Sync_righe (Codice text(10))"), QString(), 0));
    EXPECT_EQ(ui_.messages.value(0), QStringLiteral("ESpecifica:righe no e stata creata!"));
    // PRG_Gruppi still exists with the one group SetUp created, so the DROP TABLE after the
    // semicolon was not run.
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM PRG_Gruppi")), (QStringList{"1"}));
}

}  // namespace
