// The tables, keys and relationships a freshly written template holds.

#include <QSet>

#include <gtest/gtest.h>

#include "platform/jet/catalog.h"
#include "platform/jet/table_definition.h"
#include "tests/resources/template_database.h"

namespace {

using resources::Template;

// One expected table with its template and primary key. The order of keyColumns counts, because it
// is compared as a list.
struct TableKey {
    Template database;
    QString table;
    QString keyName;  // empty: the table has no primary key
    QStringList keyColumns;
};

// Both checks of the first test draw on this list, so a table added to or dropped from Locale or
// SyncDB needs its entry changed here. Key names are compared exactly, and both PrimaryKey and
// PRIMARIA occur.
const QList<TableKey> kTables = {
    {Template::Locale, "PRG_Parametri", "PrimaryKey", {"ID_Proprietà"}},
    {Template::Locale, "TranslateStrings", "PrimaryKey", {"NameForm", "ObjName", "ChildO", "Lang"}},
    {Template::Locale, "PRG_Gruppi", "PrimaryKey", {"ID_Gruppo"}},
    {Template::Locale, "PRG_Fonti", "PrimaryKey", {"ID_Fonte"}},
    {Template::Locale, "PRG_Specifiche", "PrimaryKey", {"ID_Oggetto"}},
    {Template::Locale, "PRG_As", "PrimaryKey", {"ID_Oggetto", "WebCol"}},
    {Template::Locale, "PRG_As_Q", "PrimaryKey", {"ID_Oggetto"}},
    {Template::Locale, "PRG_SoloPrelievo", "PRIMARIA", {"ID_Oggetto", "CampoDest"}},
    {Template::Locale, "PRG_SoloPrelievoDaRivedere", "PRIMARIA", {"ID_Oggetto"}},
    {Template::Locale, "PRG_TxtSpecification", "PrimaryKey", {"ID_Oggetto"}},
    {Template::Locale, "PRG_TxtCampi", "PrimaryKey", {"ID_Oggetto", "tColName"}},
    {Template::Locale, "PRG_Eseguibile", "PRIMARIA", {"ID_Oggetto"}},
    {Template::Locale, "Prg_MainOptions", "PRIMARIA", {"ID_Oggetto"}},
    {Template::Locale, "PRG_Cartelli", "PrimaryKey", {"name"}},
    {Template::Locale, "Prg_ExcludeFolders", "PRIMARIA", {"NomeCartella", "NomeSubFolder"}},
    {Template::Locale, "PRG_CartelliInvii", "PRIMARIA", {"NomeCartella", "fname"}},
    {Template::Locale, "PRG_CartelliRicevuti", "PRIMARIA", {"NomeCartella", "fname"}},
    {Template::Locale, "PRG_CartelliLasciate", "PRIMARIA", {"NomeCartella", "lato", "fname"}},
    {Template::Locale, "Scheduler", "PrimaryKey", {"Id"}},
    {Template::Locale, "PRG_Mail", "", {}},
    {Template::Locale, "PRG_SQL", "", {}},
    {Template::Locale, "PRG_CommandID", "", {}},
    {Template::Locale, "PRG_Chiavi", "PrimaryKey", {"ID_Indice", "COD_Oggetto"}},
    {Template::Locale, "PRG_Campi", "PrimaryKey", {"ID_Campo", "COD_Indice", "COD_Oggetto"}},
    {Template::Locale, "PRG_Log", "PrimaryKey", {"ID_Log"}},
    {Template::SyncDB, "App_Connections", "PrimaryKey", {"con_Id"}},
    {Template::SyncDB,
     "App_DefaultValues",
     "PrimaryKey",
     {"def_Id", "def_IdConn", "def_FldName", "def_TableName"}},
    {Template::SyncDB, "App_Fields", "PrimaryKey", {"fie_IdFather", "fie_FldNameDest"}},
    {Template::SyncDB, "App_GeneralData", "PrimaryKey", {"gen_Id"}},
    {Template::SyncDB, "App_GenTransformations", "PrimaryKey", {"tra_Id"}},
    {Template::SyncDB, "App_TablesRelation", "PrimaryKey", {"rel_IdFather", "rel_NrCrt"}},
    {Template::SyncDB, "App_Transformations", "PrimaryKey", {"tra_Profile", "tra_Id"}},
};

// The name filter leaves out the tables SQLite keeps for itself, such as sqlite_sequence. A set is
// returned because the order of tables does not matter.
QSet<QString> userTables(const TemplateDatabase& database) {
    const QStringList names = database.column(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    return QSet<QString>(names.begin(), names.end());
}

// A template without an entry in kTables gives an empty set, which is how Velmor is expected to
// hold no user table at all.
QSet<QString> expectedTables(Template which) {
    QSet<QString> names;
    for (const TableKey& entry : kTables) {
        if (entry.database == which)
            names << entry.table;
    }
    return names;
}

}  // namespace

// Whole sets are compared first, so a surplus table fails just as a missing one does. The keys are
// then checked entry by entry. A failed ASSERT in that loop leaves the whole test, so the tables
// after it go unchecked, and the trace names the table that stopped it.
TEST(TemplateSchema, EachTemplateHoldsExactlyItsTablesWithTheirPrimaryKeys) {
    for (const Template which : {Template::Locale, Template::SyncDB, Template::Velmor}) {
        const TemplateDatabase database(which);
        EXPECT_EQ(userTables(database), expectedTables(which))
            << resources::templateFileName(which).toStdString();
    }
    for (const TableKey& entry : kTables) {
        SCOPED_TRACE(entry.table.toStdString());
        const TemplateDatabase database(entry.database);
        const auto table = platform::jet::describeTable(database.db(), entry.table);
        ASSERT_TRUE(table.has_value());
        // An entry without a key name demands that the table has no key, and the checks below must
        // be skipped because they dereference primaryKey.
        if (entry.keyName.isEmpty()) {
            EXPECT_FALSE(table->primaryKey.has_value());
            continue;
        }
        ASSERT_TRUE(table->primaryKey.has_value());
        EXPECT_EQ(table->primaryKey->name, entry.keyName);
        EXPECT_EQ(table->primaryKey->columns, entry.keyColumns);
        // Jet never lets a Null into a key.
        for (const QString& keyColumn : entry.keyColumns) {
            EXPECT_FALSE(table->column(keyColumn)->nullable) << keyColumn.toStdString();
        }
    }
}

TEST(TemplateSchema, GroupsCascadeToTheirDataSourcesAndKeysToTheirFields) {
    const TemplateDatabase database(Template::Locale);
    // id, seq, table, from, to, on_update, on_delete, match
    const auto sources = database.rows("SELECT * FROM pragma_foreign_key_list('PRG_Fonti')");
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0][2], "PRG_Gruppi");
    EXPECT_EQ(sources[0][3], "COD_Gruppo");
    EXPECT_EQ(sources[0][4], "ID_Gruppo");
    EXPECT_EQ(sources[0][5], "CASCADE");
    EXPECT_EQ(sources[0][6], "CASCADE");

    // The brackets are needed because table, from and to are SQL keywords. Ordering by seq fixes
    // the sequence of the columns within the key, so the lists can be compared directly.
    const auto fields = database.rows(
        "SELECT [table], [from], [to], on_update, on_delete "
        "FROM pragma_foreign_key_list('PRG_Campi') ORDER BY seq");
    const QList<QStringList> expected = {
        {"PRG_Chiavi", "COD_Indice", "ID_Indice", "CASCADE", "CASCADE"},
        {"PRG_Chiavi", "COD_Oggetto", "COD_Oggetto", "CASCADE", "CASCADE"},
    };
    EXPECT_EQ(fields, expected);

    const auto definition = platform::jet::readTableDefinition(database.db(), "PRG_Campi");
    ASSERT_TRUE(definition.has_value());
    QStringList foreignKeys;
    for (const auto& constraint : definition->constraints) {
        if (constraint.kind == platform::jet::TableConstraint::Kind::ForeignKey)
            foreignKeys << constraint.name;
    }
    EXPECT_EQ(foreignKeys, QStringList{"PRG_ChiaviPRG_Campi"});
}

TEST(TemplateSchema, RenamingOrDeletingAGroupReachesOnlyItsOwnDataSources) {
    const TemplateDatabase database(Template::Locale);
    database.exec("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Vendite')");
    database.exec("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('Magazzino')");
    database.exec(
        "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) VALUES ('Ordini', 'Vendite', 'x')");
    // VENDITE has to match the group Vendite for this insert to be accepted, and the rename
    // further down must then reach this row too. Articoli belongs to the other group and must stay
    // as it is.
    database.exec(
        "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) VALUES ('Clienti', 'VENDITE', 'x')");
    database.exec(
        "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) VALUES ('Articoli', 'Magazzino', "
        "'x')");

    // The group name is looked up without regard to case, as Jet does.
    database.exec("UPDATE PRG_Gruppi SET ID_Gruppo = 'Commerciale' WHERE ID_Gruppo = 'vendite'");
    // The cascade writes the new key into the child rows, so Clienti loses its capitals and ends
    // with the same Commerciale as Ordini.
    EXPECT_EQ(
        database.column("SELECT ID_Fonte || '/' || COD_Gruppo FROM PRG_Fonti ORDER BY ID_Fonte"),
        (QStringList{"Articoli/Magazzino", "Clienti/Commerciale", "Ordini/Commerciale"}));

    // The delete must take Ordini and Clienti along. Magazzino still exists, so only Articoli
    // remains.
    database.exec("DELETE FROM PRG_Gruppi WHERE ID_Gruppo = 'Commerciale'");
    EXPECT_EQ(database.column("SELECT ID_Fonte FROM PRG_Fonti"), QStringList{"Articoli"});

    // A data source cannot name a group that does not exist.
    QSqlQuery orphan(database.db());
    // A bare QSqlQuery gives the outcome as a bool, which lets the test expect a refusal. This
    // refusal, like the cascades above, happens only on a connection where SQLite enforces foreign
    // keys.
    EXPECT_FALSE(orphan.exec(
        "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) VALUES ('Orfana', 'Nessuno', 'x')"));
}

// SQLite turns the text 007 into the integer 7 in a column of numeric affinity, so each check
// looks at both the stored type and the digits.
TEST(TemplateSchema, TextAndMemoColumnsKeepDigitsAsText) {
    const TemplateDatabase database(Template::Locale);
    // This relies on the template bringing a Conto row. An UPDATE that matches no row succeeds in
    // SQLite, and the missing row would show only in the comparison below.
    database.exec("UPDATE PRG_Parametri SET Valore = '007' WHERE ID_Proprietà = 'Conto'");
    // The group must be stored before the data source that names it, or the foreign key would
    // refuse the second insert.
    database.exec("INSERT INTO PRG_Gruppi (ID_Gruppo) VALUES ('0010')");
    database.exec(
        "INSERT INTO PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa, Utente) "
        "VALUES ('007', '0010', '007', '007')");
    const QList<QStringList> expected = {{"text", "007"}};
    EXPECT_EQ(database.rows("SELECT typeof(Valore), Valore FROM PRG_Parametri "
                            "WHERE ID_Proprietà = 'Conto'"),
              expected);                                                                 // memo
    EXPECT_EQ(database.rows("SELECT typeof(Utente), Utente FROM PRG_Fonti"), expected);  // text(25)
    EXPECT_EQ(database.rows("SELECT typeof(Stringa), Stringa FROM PRG_Fonti"), expected);
    // With numeric affinity this would come back as integer:10, with the leading zeros lost.
    EXPECT_EQ(database.column("SELECT typeof(COD_Gruppo) || ':' || COD_Gruppo FROM PRG_Fonti"),
              QStringList{"text:0010"});
}

TEST(TemplateSchema, ANewSyncTakesTheDefaultsOfItsTables) {
    const TemplateDatabase database(Template::Locale);
    // Only the key and the path are given, so the columns selected next can hold nothing but their
    // defaults.
    database.exec(
        "INSERT INTO PRG_TxtSpecification (ID_Oggetto, TxtPath) VALUES ('ordini', '/dati')");
    const QList<QStringList> settings = {{"0", ".", "TabDelimited", "0", "yyyy-mm-dd"}};
    EXPECT_EQ(database.rows("SELECT TxtHeader, TxtDecimal, TxtFormat, IsForEBus, TxtDate "
                            "FROM PRG_TxtSpecification"),
              settings);
    // A text layout must name the folder of its file.
    QSqlQuery noFolder(database.db());
    // The key b is not taken, so the refusal comes from the empty path and not from a clash with
    // ordini. Empty text is refused although it is not Null.
    EXPECT_FALSE(
        noFolder.exec("INSERT INTO PRG_TxtSpecification (ID_Oggetto, TxtPath) VALUES ('b', '')"));

    // The source f is not in PRG_Fonti and the row is still accepted, so a sync can be stored
    // before its data source exists.
    database.exec("INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte) VALUES ('ordini', 'f')");
    const QList<QStringList> sync = {{"", "0", "0"}};
    EXPECT_EQ(database.rows("SELECT ID_Oggettoa, GeneralFlag, SoloR FROM PRG_Specifiche"), sync);

    // The sync name is its key whatever the letter case.
    QSqlQuery sameName(database.db());
    // This differs from the accepted insert only in the letter case of the name, so the refusal
    // comes from the key. The row for ordini must already be there.
    EXPECT_FALSE(
        sameName.exec("INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte) VALUES ('ORDINI', 'f')"));

    database.exec("INSERT INTO PRG_Mail (fSMTPServer) VALUES ('smtp')");
    database.exec("INSERT INTO PRG_SQL (prg_Server) VALUES ('server')");
    // Neither table has a primary key to select by, so a list of one item also shows that the
    // template came without rows of its own.
    EXPECT_EQ(database.column("SELECT fPort FROM PRG_Mail"), QStringList{"25"});
    EXPECT_EQ(database.column("SELECT prg_Folder FROM PRG_SQL"), QStringList{""});

    const TemplateDatabase syncDb(Template::SyncDB);
    // Only the id and name are given, so the delimiters for text and dates must come from the
    // defaults. The single row expected also means that a new SyncDB holds no connections.
    syncDb.exec("INSERT INTO App_Connections (con_Id, con_Name) VALUES (1, 'Ordini')");
    const QList<QStringList> delimiters = {{"'", "#"}};
    EXPECT_EQ(syncDb.rows("SELECT con_SepString, con_SepDate FROM App_Connections"), delimiters);
}
