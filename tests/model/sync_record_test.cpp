/*
 * Checks one sync's record: how it loads and saves, how its query is turned into a pair of local
 * tables, how keys are put on them, and how a run is passed to the engine. The fixture creates the
 * sync through a temporary tree, and each test then loads it by name from the configuration
 * database. Verifica has to succeed before a key can be added, and the import statement needs that
 * key. Two further parts check the mapping of column types, which needs no database, and the
 * engine hook, whose installed pointer and callback have to be removed before the test ends.
 */
#include "tests/model/model_fixture.h"

#include "corvane/model/engine_services.h"
#include "corvane/model/specifica.h"

namespace {

class SyncRecordTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        sourcePath_ = makeSourceDatabase(QStringLiteral("source.db"));
        // This tree lives only during SetUp; what the tests see afterwards comes from the rows it
        // wrote.
        Gruppi root;
        root.Crea(QStringLiteral("Vendite"));
        root.Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"), jetString(sourcePath_), {},
                  {}, false, {}, {}, {}, {}, {}, false);
        auto& syncs = root.Item(QStringLiteral("Vendite"))
                          .FontiDati()
                          .Item(QStringLiteral("Negozio"))
                          .Specifiche();
        syncs.Crea(QStringLiteral("Listino Base"), QStringLiteral("Negozio"),
                   QStringLiteral("SELECT Zeta, prezzo, Codice, Foto FROM Articoli"), 0, 1, 100, 0,
                   true, false, false);
    }

    // Each call reads the row afresh, so a test can compare what was saved with what an older
    // object still holds in memory.
    static std::unique_ptr<Specifica> loaded() {
        auto sync = std::make_unique<Specifica>();
        sync->setID_Specifica(QStringLiteral("Listino Base"));
        return sync;
    }

    // Gives one "name type" text for each column in table order, so a comparison covers order,
    // names and types at once.
    QStringList columnsOf(const QString& table) {
        return column(
            QStringLiteral("SELECT name || ' ' || type FROM pragma_table_info('%1')").arg(table));
    }

    QString sourcePath_;
};

TEST_F(SyncRecordTest, ChangeFlagFollowsTheFieldsThatAreSaved) {
    Specifica sync;
    // Setting the name loads the record. The search ignores letter case, and the object then takes
    // the spelling stored in the database.
    sync.setID_Specifica(QStringLiteral("listino base"));
    EXPECT_EQ(sync.ID_Specifica(), QStringLiteral("Listino Base"));
    EXPECT_FALSE(sync.NecessitaSalvataggio());
    EXPECT_EQ(sync.MaxRighe(), 100);
    EXPECT_TRUE(sync.IsEBussines());
    // None of these calls raises the flag: the source name, GeneralFlag and SoloR do not count as
    // changes, and 100 is the value MaxRighe already has.
    sync.setNomeFonte(QStringLiteral("Altro"));
    sync.setGeneralFlag(3);
    sync.setSoloR(1);
    sync.setMaxRighe(100);
    EXPECT_FALSE(sync.NecessitaSalvataggio());
    // With the flag down, Salva returns true without writing, so the row still reads Negozio and 0
    // although the object holds Altro and 3.
    EXPECT_TRUE(sync.Salva());
    EXPECT_EQ(column(QStringLiteral("SELECT COD_Fonte || GeneralFlag FROM PRG_Specifiche")),
              (QStringList{"Negozio0"}));
    // Set to true first, so that the next line can be seen to clear it: a new query has to be
    // verified again.
    sync.setVerificata(true);
    sync.setStringaSql(QStringLiteral("SELECT 'l''articolo' AS x"));
    EXPECT_TRUE(sync.NecessitaSalvataggio());
    EXPECT_FALSE(sync.Verificata());
    sync.setIsEBussines(false);
    // Once a counted field has changed, the save also writes the values that did not raise the
    // flag; the fresh load finds Altro and 3.
    EXPECT_TRUE(sync.Salva());
    const auto againRecord = loaded();
    const Specifica& again = *againRecord;
    EXPECT_EQ(again.StringaSql(), QStringLiteral("SELECT 'l''articolo' AS x"));
    EXPECT_FALSE(again.IsEBussines());
    EXPECT_EQ(again.NomeFonte(), QStringLiteral("Altro"));
    EXPECT_EQ(again.GeneralFlag(), 3);
}

TEST_F(SyncRecordTest, NullColumnsLoadTheirDefaultsAndTheDateFormatComesFromTheOptions) {
    exec(QStringLiteral(
        "UPDATE PRG_Specifiche SET SyncDatabase = NULL, WriteBack = NULL, LastDate = NULL"));
    auto record = loaded();
    Specifica& sync = *record;
    EXPECT_EQ(sync.SyncDatabase(), 1);
    EXPECT_EQ(sync.WriteBack(), 0);
    EXPECT_EQ(sync.LastDate(), QString());
    EXPECT_EQ(sync.DateFormat(), QStringLiteral("yyyy-mm-dd"));
    EXPECT_FALSE(sync.Verificata());
    EXPECT_FALSE(sync.Tabella().has_value());
    exec(
        QStringLiteral("INSERT INTO Prg_MainOptions (ID_Oggetto, DateType) VALUES ('Listino Base', "
                       "'dd/mm/yyyy')"));
    // The sync's row in Prg_MainOptions decides the format; before it existed, the record fell
    // back to yyyy-mm-dd.
    EXPECT_EQ(loaded()->DateFormat(), QStringLiteral("dd/mm/yyyy"));
    Specifica missing;
    // An unknown name throws, and the object still reads its default of 100 rows afterwards.
    EXPECT_THROW(missing.setID_Specifica(QStringLiteral("Nessuna")), CorvaneError);
    EXPECT_EQ(missing.MaxRighe(), 100);
}

TEST_F(SyncRecordTest, VerificationBuildsTheLocalTablesFromTheSortedKeptColumns) {
    auto record = loaded();
    Specifica& sync = *record;
    VerifiedRows rows;
    ASSERT_TRUE(sync.Verifica(true, &rows)) << ui_.messages.join(u'|').toStdString();
    // The query gives Zeta, prezzo, Codice, Foto. Foto is left out and the rest is sorted without
    // regard to case; a plain character sort would put Zeta before the lower-case prezzo.
    EXPECT_EQ(columnsOf(QStringLiteral("Listino Base")),
              (QStringList{"SyncStatus varchar(1)", "Codice Text(10)", "prezzo double",
                           "Zeta Text(20)"}));
    EXPECT_EQ(columnsOf(QStringLiteral("Sync_Listino Base")),
              (QStringList{"SyncDove varchar(3)", "SyncStatus varchar(1)", "Codice Text(10)",
                           "prezzo double", "Zeta Text(20)"}));
    EXPECT_TRUE(sync.Verificata());
    EXPECT_TRUE(sync.NecessitaSalvataggio());
    ASSERT_TRUE(sync.Tabella().has_value());
    EXPECT_EQ(GetFieldsList(*sync.Tabella(), false), QStringLiteral("[Codice], [prezzo], [Zeta]"));
    // The returned rows keep the query's own order and still include Foto, so a column's index
    // here is not its index in the local table.
    EXPECT_EQ(rows.columns, (QStringList{"Zeta", "prezzo", "Codice", "Foto"}));
    EXPECT_EQ(rows.rows.size(), 2);
    // Built twice: one of each table, both empty.
    exec(QStringLiteral("INSERT INTO [Listino Base] (SyncStatus, Codice) VALUES ('A', 'A1')"));
    // The second verification replaces the tables, which is why the row just inserted is gone.
    ASSERT_TRUE(sync.Verifica(true));
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM [Listino Base]")), (QStringList{"0"}));
}

TEST_F(SyncRecordTest, AQueryThatCannotBeStoredLeavesThePreviousTablesAlone) {
    auto record = loaded();
    Specifica& sync = *record;
    ASSERT_TRUE(sync.Verifica(true));
    // This row is the marker: a failed verification that had already rebuilt the table would lose
    // it.
    exec(QStringLiteral("INSERT INTO [Listino Base] (SyncStatus, Codice) VALUES ('A', 'A1')"));
    struct Case {
        const char* query;
        QString message;
    };
    // Each query fails for a different reason: no storable column, a missing table, a blank name
    // and a forbidden character. Columns are counted from 1 in the message, so the blank alias in
    // second place is reported as number 2.
    const Case cases[] = {
        {"SELECT Foto FROM Articoli",
         QStringLiteral("Questa tabella ha nessun campo da sincronizzare!")},
        {"SELECT * FROM Mancante", QStringLiteral("Questa query non è valida.\r\n")},
        {"SELECT Codice, Zeta AS \" \", prezzo FROM Articoli",
         QStringLiteral("Campo numero 2 non ha un nome.Aggiungi un nome!")},
        {"SELECT Codice, prezzo AS [p\"q] FROM Articoli",
         QStringLiteral("Il nome della colonna p\"q non può contenere: \" !")},
    };
    for (const Case& c : cases) {
        ui_.messages.clear();
        sync.setStringaSql(QString::fromLatin1(c.query));
        // Changing the query clears the verified state, so it is set again to make each case start
        // as verified.
        sync.setVerificata(true);
        EXPECT_FALSE(sync.Verifica(true)) << c.query;
        // Only the start is compared, since the text for an invalid query goes on after its line
        // break.
        EXPECT_TRUE(ui_.messages.value(0).startsWith(c.message))
            << ui_.messages.value(0).toStdString();
        EXPECT_EQ(column(QStringLiteral("SELECT Codice FROM [Listino Base]")), (QStringList{"A1"}))
            << c.query;
    }
}

TEST_F(SyncRecordTest, KeysOfAnECommerceSyncGoOnBothLocalTablesWithoutTheWeb) {
    auto record = loaded();
    Specifica& sync = *record;
    ASSERT_TRUE(sync.Verifica(true));
    ASSERT_TRUE(sync.AggiungiIndice(QStringList{"Codice", "Zeta"}));
    const auto key = [](const QString& table) {
        return column(
            QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk > 0 ORDER BY pk")
                .arg(table));
    };
    EXPECT_EQ(key(QStringLiteral("Listino Base")), (QStringList{"Codice", "Zeta"}));
    EXPECT_EQ(key(QStringLiteral("Sync_Listino Base")),
              (QStringList{"SyncDove", "Codice", "Zeta"}));
    ASSERT_TRUE(sync.Tabella()->primaryKey.has_value());
    EXPECT_EQ(sync.Tabella()->primaryKey->name, QStringLiteral("PRIMARIA"));
    EXPECT_EQ(sync.GetPrimaryKeyName(true), QStringLiteral("PRIMARIA"));
    // A new key replaces the present one; prezzo alone remains, and Codice and Zeta are not kept
    // beside it.
    ASSERT_TRUE(sync.AggiungiIndice(QStringList{"prezzo"}));
    EXPECT_EQ(key(QStringLiteral("Listino Base")), (QStringList{"prezzo"}));
    // An unknown column is refused before the present key is dropped.
    EXPECT_THROW(sync.AggiungiIndice(QStringList{"Manca"}), CorvaneError);
    EXPECT_EQ(key(QStringLiteral("Listino Base")), (QStringList{"prezzo"}));
    // An empty list is a valid request: it removes the key from both tables and still reports
    // success.
    ASSERT_TRUE(sync.AggiungiIndice({}));
    EXPECT_TRUE(key(QStringLiteral("Listino Base")).isEmpty());
    EXPECT_TRUE(key(QStringLiteral("Sync_Listino Base")).isEmpty());
}

TEST_F(SyncRecordTest, ImportStatementGivesMissingKeyValuesByColumnType) {
    auto record = loaded();
    Specifica& sync = *record;
    ASSERT_TRUE(sync.Verifica(true));
    // Without a primary key the statement cannot be built, and the call throws.
    EXPECT_THROW(sync.GiveSQL_ToImport_TxtInTable(QStringLiteral("[t]"), false, false),
                 CorvaneError);
    ASSERT_TRUE(sync.AggiungiIndice(QStringList{"Codice", "prezzo"}));
    // Only key columns are wrapped, because a key cannot hold null: the text column Codice falls
    // back to '' and the number prezzo to 0. Zeta is outside the key and is selected as it is.
    EXPECT_EQ(
        sync.GiveSQL_ToImport_TxtInTable(QStringLiteral("[__tmp]"), true, true),
        QStringLiteral("INSERT INTO [__tmp] ([SyncStatus], [Codice], [prezzo], [Zeta]) IN '") +
            GetAppPath() +
            QStringLiteral(
                "/locale.mdb'  SELECT  '' as SyncStatus , iif(IsNull([Codice]),'',[Codice]), "
                "iif(IsNull([prezzo]),0,[prezzo]), [Zeta] from  Listino Base#txt"));
    // With both flags off, SyncStatus is read from the source instead of being written as '', and
    // the rows come from TMP_DB_FILE.
    EXPECT_TRUE(
        sync.GiveSQL_ToImport_TxtInTable(QStringLiteral("[__tmp]"), false, false)
            .endsWith(QStringLiteral("SELECT [SyncStatus], iif(IsNull([Codice]),'',[Codice]), "
                                     "iif(IsNull([prezzo]),0,[prezzo]), [Zeta] from  ") +
                      TMP_DB_FILE));
}

// A table moved to the SQL Server store keeps, as its link's description, the key it had in
// the configuration database: the import statement is built on that key all the same.
TEST_F(SyncRecordTest, ImportStatementOnTheStoreTakesTheKeyTheMoveLeft) {
    auto record = loaded();
    Specifica& sync = *record;
    ASSERT_TRUE(sync.Verifica(true));
    ASSERT_TRUE(sync.AggiungiIndice(QStringList{"Codice"}));
    const QString onJet = sync.GiveSQL_ToImport_TxtInTable(QStringLiteral("[w]"), true, true);
    // Switched only after the key exists, so the description still holds the name PRIMARIA and not
    // the longer name given to keys made on the store.
    gblnUseSQLServer = true;
    ASSERT_EQ(sync.Tabella()->primaryKey->name, QStringLiteral("PRIMARIA"));
    EXPECT_EQ(sync.GiveSQL_ToImport_TxtInTable(QStringLiteral("[w]"), true, true), onJet);
}

TEST(LocalColumnTypes, JetDefinitionsFollowTheSourceTypeAndSize) {
    struct Case {
        int type;
        int size;
        const char* definition;
    };
    // Size matters only for some types: 129 gives text(255) at 255, but memo at 256 and at 0. Type
    // 18 widens to long, like type 3.
    const Case cases[] = {
        {2, 0, "short null"},          {3, 0, "long null"},        {18, 0, "long null"},
        {4, 0, "single null"},         {131, 0, "double null"},    {20, 0, "bigint null"},
        {135, 0, "datetime null"},     {11, 0, "bit null"},        {17, 0, "byte null"},
        {129, 255, "text(255) null"},  {129, 256, "memo null"},    {129, 0, "memo null"},
        {200, 50, "varchar(50) null"}, {202, 50, "Text(50) null"}, {203, 0, "memo null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertiTipoPerAccess(AdoColumn{QStringLiteral("c"), c.type, c.size}),
                  QLatin1String(c.definition))
            << c.type << "/" << c.size;
    }
    // ADD_FAILURE is reached only if no exception is thrown, so a silent conversion also fails the
    // test.
    try {
        ConvertiTipoPerAccess(AdoColumn{QStringLiteral("v"), 12, 0});
        ADD_FAILURE() << "a variant column has no Jet type";
    } catch (const CorvaneError& error) {
        EXPECT_EQ(error.description,
                  QStringLiteral("ConvertiTipoPerAccess:\r\nTipo dati ADODB sconosciuto : 12"));
    }
}

// An engine that answers as told and remembers what it was given.
class FakeEngine : public SyncEngine {
  public:
    // Notes its arguments before answering, so they can be checked after a refused run too. The
    // name is copied and does not depend on the sync living on.
    bool EseguiSincronizzazione(Specifica& sync, qint32& priority, bool& isESync,
                                QVariant&) override {
        ran = sync.ID_Specifica();
        givenPriority = priority;
        givenESync = isESync;
        return answer;
    }
    bool answer = true;
    QString ran;
    // This start value and the false below differ from the 7 and true the test passes, so a match
    // proves that the engine was called.
    qint32 givenPriority = -1;
    bool givenESync = false;
};

TEST_F(SyncRecordTest, OnlyASuccessfulRunStampsTheLastDateAndRefreshesTheTree) {
    FakeEngine engine;
    InstallSyncEngine(&engine);
    int refreshed = 0;
    SetConfigurationTreeRefresh([&] { ++refreshed; });
    auto record = loaded();
    Specifica& sync = *record;
    engine.answer = false;
    // The run fails although a refresh is asked for by the last argument; column() shows the
    // untouched LastDate as <null>.
    EXPECT_FALSE(sync.Sincronizza(true, 7, 1));
    EXPECT_EQ(engine.ran, QStringLiteral("Listino Base"));
    EXPECT_EQ(engine.givenPriority, 7);
    EXPECT_TRUE(engine.givenESync);
    EXPECT_EQ(column(QStringLiteral("SELECT LastDate FROM PRG_Specifiche")),
              (QStringList{"<null>"}));
    engine.answer = true;
    // A last argument of 0 stamps the date but leaves the tree alone; the same run with 1 raises
    // the count to 1.
    EXPECT_TRUE(sync.Sincronizza(false, 0, 0));
    EXPECT_EQ(refreshed, 0);
    EXPECT_NE(column(QStringLiteral("SELECT LastDate FROM PRG_Specifiche")),
              (QStringList{"<null>"}));
    EXPECT_TRUE(sync.Sincronizza(false, 0, 1));
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(loaded()->LastDate().isEmpty());
    // The callback holds a reference to a local counter and the installed engine is a local
    // object, so both are removed before they go out of scope.
    SetConfigurationTreeRefresh({});
    InstallSyncEngine(nullptr);
}

}  // namespace
