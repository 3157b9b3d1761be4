/*
 * Checks the configuration tree of groups, sources and syncs against the database that keeps it:
 * loading whole or on demand, creating, renaming and deleting at each level. Most tests write a
 * small tree with buildTree, load a new root from the rows and then compare both the objects and
 * the tables after an operation. Renames have to carry the names stored in child rows along, and
 * deletions have to clear the satellite rows, local tables, schedule entries and stored
 * connections that refer to a sync or source by name. Further tests cover placeholder sources,
 * message language, the question asked before a catalog change, and a source's own connection.
 */
#include "tests/model/model_fixture.h"

#include "corvane/model/gruppi.h"

namespace {

// A name rule of the tree: the operation, the name given, the expected refusal.
struct NameRule {
    // Printed when a rule fails, since all the rules run in one loop.
    const char* what;
    std::function<void(Gruppi&)> operation;
    QString message;  // empty: accepted
};

// Turns a refusal into its text so that it can be compared; an operation that does not throw gives
// an empty string. The error number is checked on the way, and an exception of another type passes
// through and fails the test.
QString raisedDescription(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const CorvaneError& error) {
        EXPECT_EQ(error.number, kDefaultErrorNumber);
        return error.description;
    }
    return {};
}

class TreeTest : public ModelTest {
  protected:
    // Vendite > Negozio > Listino, Clienti ; Acquisti > Fornitori (placeholder) > Ordini
    void buildTree() {
        // This root is gone when the method returns, so the tests start from the rows and not from
        // these objects.
        Gruppi root;
        root.Crea(QStringLiteral("Vendite"));
        root.Crea(QStringLiteral("Acquisti"));
        // The last argument, true here, also creates the stored connection in the second database;
        // Fornitori below passes false and gets none.
        auto& negozio =
            root.Item(QStringLiteral("Vendite"))
                .FontiDati()
                .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
                      jetString(QStringLiteral("/tmp/x.mdb")), {}, {}, false, QStringLiteral("["),
                      QStringLiteral("]"), QStringLiteral("#"), QStringLiteral("'"),
                      QStringLiteral("Microsoft.Jet.OLEDB.4.0"), true);
        negozio.Specifiche().Crea(QStringLiteral("Listino"), QStringLiteral("Negozio"),
                                  QStringLiteral("select * from a"), 0, 1, 100, 0, false, false,
                                  false);
        // Differs from Listino in the second flag from the end, which makes it a text-file sync.
        // Deleting a source treats the two kinds differently.
        negozio.Specifiche().Crea(QStringLiteral("Clienti"), QStringLiteral("Negozio"),
                                  QStringLiteral("select * from b"), 0, 1, 100, 0, false, true,
                                  false);
        auto& fornitori =
            root.Item(QStringLiteral("Acquisti"))
                .FontiDati()
                .Crea(QStringLiteral("Fornitori"), QStringLiteral("Acquisti"),
                      QStringLiteral("Generic"), {}, {}, true, {}, {}, {}, {}, {}, false);
        // The last flag is the one read back as IsZIDuru.
        fornitori.Specifiche().Crea(QStringLiteral("Ordini"), QStringLiteral("Fornitori"),
                                    QStringLiteral("select 1"), 0, 1, 100, 0, false, false, true);
    }

    // Satellite rows of every kind for a sync, and a schedule entry.
    void addSatellites(const QString& sync, int schedulerId) {
        // Takes the sync's name as text to be put into SQL unescaped, so it must hold no
        // apostrophe. It can be called once for each sync, because it also creates the two tables.
        exec(QStringLiteral(
                 "INSERT INTO PRG_TxtSpecification (ID_Oggetto, TxtPath) VALUES ('%1', 'p')")
                 .arg(sync));
        exec(QStringLiteral("INSERT INTO PRG_TxtCampi (ID_Oggetto, tColName) VALUES ('%1', 'c')")
                 .arg(sync));
        exec(
            QStringLiteral("INSERT INTO PRG_As (ID_Oggetto, WebCol) VALUES ('%1', 'w')").arg(sync));
        exec(QStringLiteral("INSERT INTO PRG_As_Q (ID_Oggetto) VALUES ('%1')").arg(sync));
        exec(QStringLiteral("INSERT INTO PRG_SoloPrelievo (ID_Oggetto, CampoDest, DefValue) VALUES "
                            "('%1', 'c', 'v')")
                 .arg(sync));
        exec(QStringLiteral("INSERT INTO PRG_Eseguibile (ID_Oggetto) VALUES ('%1')").arg(sync));
        exec(QStringLiteral("INSERT INTO Scheduler (Id, Sync, SWay) VALUES (%1, '%2', 's')")
                 .arg(schedulerId)
                 .arg(sync));
        // One column is enough, as these tables are only checked for being present or dropped.
        exec(QStringLiteral("CREATE TABLE [%1] (SyncStatus text(1))").arg(sync));
        exec(QStringLiteral("CREATE TABLE [Sync_%1] (SyncStatus text(1))").arg(sync));
    }

    // Lists what is left as "table:sync" texts. The tables come in the fixed order of the loop,
    // owners sorted within each, and the schedule rows last by Id, so an expected list can be
    // compared directly.
    QStringList satelliteOwners() {
        QStringList owners;
        for (const char* table : {"PRG_TxtSpecification", "PRG_TxtCampi", "PRG_As", "PRG_As_Q",
                                  "PRG_SoloPrelievo", "PRG_Eseguibile"}) {
            for (const QString& owner :
                 column(QStringLiteral("SELECT ID_Oggetto FROM %1 ORDER BY ID_Oggetto")
                            .arg(QLatin1String(table)))) {
                owners.append(QLatin1String(table) + u':' + owner);
            }
        }
        for (const QString& sync :
             column(QStringLiteral("SELECT Sync FROM Scheduler ORDER BY Id"))) {
            owners.append(QStringLiteral("Scheduler:") + sync);
        }
        return owners;
    }

    // The name is compared with its exact letter case, unlike the lookups of the tree.
    bool tableExists(const QString& name) {
        return !column(QStringLiteral(
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                           .arg(name))
                    .isEmpty();
    }
};

TEST_F(TreeTest, TreeReloadsFromTheDatabaseInNameOrderWithCaseInsensitiveKeys) {
    buildTree();
    Gruppi root;
    // The groups were created as Vendite, then Acquisti; a loaded tree gives them sorted by name.
    EXPECT_EQ(root.Elenco(), (QStringList{"Acquisti", "Vendite"}));
    Gruppo& vendite = root.Item(QStringLiteral("VENDITE"));
    EXPECT_EQ(vendite.ID_Gruppo(), QStringLiteral("Vendite"));
    // The group points back to the very root that holds it, so it must not be used after that root
    // is gone.
    EXPECT_EQ(vendite.Parent(), &root);
    FonteDati& negozio = vendite.FontiDati().Item(QStringLiteral("negozio"));
    EXPECT_EQ(negozio.COD_Gruppo(), QStringLiteral("Vendite"));
    EXPECT_EQ(negozio.dLeft(), QStringLiteral("["));
    EXPECT_EQ(negozio.ConType(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(negozio.Specifiche().Elenco(), (QStringList{"Clienti", "Listino"}));
    EXPECT_EQ(negozio.Specifiche().Item(QStringLiteral("clienti"))->IsTxtSync(), 1);
    // An unknown sync gives a null pointer, whereas an unknown group throws, as checked further
    // down. Callers have to test the pointer.
    EXPECT_EQ(negozio.Specifiche().Item(QStringLiteral("Nessuna")), nullptr);
    FonteDati& fornitori =
        root.Item(QStringLiteral("Acquisti")).FontiDati().Item(QStringLiteral("Fornitori"));
    EXPECT_TRUE(fornitori.IsGeneric());
    EXPECT_EQ(fornitori.Specifiche().Item(QStringLiteral("Ordini"))->IsZIDuru(), 1);
    EXPECT_EQ(root.IdentificaGruppo(QStringLiteral("Fornitori")), QStringLiteral("Acquisti"));
    // No match gives an empty string and no exception.
    EXPECT_EQ(root.IdentificaGruppo(QStringLiteral("Nessuna")), QString());
    // Asked of the sources of Vendite, it still finds Ordini under Fornitori in the group
    // Acquisti, so the search is not limited to its own group.
    EXPECT_EQ(vendite.FontiDati().IdentificaFonte(QStringLiteral("Ordini")),
              QStringLiteral("Fornitori"));
    EXPECT_THROW(root.Item(QStringLiteral("Nessuno")), CorvaneError);
    EXPECT_EQ(root.Count(), 2);
    // Only the source created with its stored connection is mirrored in SyncDB.mdb.
    EXPECT_EQ(column(*gcnnSyncDB,
                     QStringLiteral("SELECT con_Name || ':' || con_Type FROM App_Connections")),
              (QStringList{"Negozio:Microsoft.Jet.OLEDB.4.0"}));
}

// A job reads the one source and sync it runs. A tree loaded on demand reads a group's
// sources when the group is first asked for them, and a source reads its syncs when first
// asked for them: a sync record that cannot be read fails the whole tree, but on demand only
// the look at its own source's syncs; everything else reads as the whole tree reads it.
TEST_F(TreeTest, ATreeLoadedOnDemandReadsEachLevelWhenFirstAsked) {
    buildTree();
    // The null query is what makes this sync record unreadable. It belongs to Fornitori, so only
    // that source's syncs are affected.
    exec(
        QStringLiteral("INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, MaxRighe, "
                       "[Priorità]) VALUES ('Rotta', 'Fornitori', NULL, 100, 0)"));
    EXPECT_THROW(Gruppi{Gruppi::Loading::WholeTree}, CorvaneError);

    Gruppi root(Gruppi::Loading::OnDemand);
    EXPECT_EQ(root.Elenco(), (QStringList{"Acquisti", "Vendite"}));
    Gruppo& vendite = root.Item(QStringLiteral("vendite"));
    EXPECT_EQ(vendite.FontiDati().Elenco(), (QStringList{"Negozio"}));
    FonteDati& negozio = vendite.FontiDati().Item(QStringLiteral("Negozio"));
    EXPECT_EQ(negozio.COD_Gruppo(), QStringLiteral("Vendite"));
    EXPECT_EQ(negozio.Specifiche().Elenco(), (QStringList{"Clienti", "Listino"}));
    // Fornitori is the source whose syncs cannot be read, yet the answer comes back, so this
    // search does not need them loaded.
    EXPECT_EQ(vendite.FontiDati().IdentificaFonte(QStringLiteral("Ordini")),
              QStringLiteral("Fornitori"));
    FonteDati& fornitori =
        root.Item(QStringLiteral("Acquisti")).FontiDati().Item(QStringLiteral("Fornitori"));
    EXPECT_TRUE(fornitori.IsGeneric());
    // The source itself was read without trouble; the exception comes only now, when its syncs are
    // first asked for.
    EXPECT_THROW(fornitori.Specifiche(), CorvaneError);

    // A source read by name, as a run reads its own, gives its record alone.
    FonteDati single;
    // This object belongs to no tree: setting its name reads the source row, and its syncs are
    // still left for later.
    single.setID_Fonte(QStringLiteral("Fornitori"));
    EXPECT_EQ(single.COD_Gruppo(), QStringLiteral("Acquisti"));
    EXPECT_THROW(single.Specifiche(), CorvaneError);

    exec(QStringLiteral("DELETE FROM PRG_Specifiche WHERE ID_Oggetto = 'Rotta'"));
    // The same two objects that threw now succeed. A failed load is not remembered as done, so the
    // next call reads the rows again.
    EXPECT_EQ(fornitori.Specifiche().Elenco(), (QStringList{"Ordini"}));
    EXPECT_EQ(single.Specifiche().Elenco(), (QStringList{"Ordini"}));
}

TEST_F(TreeTest, CreatedMembersAreAppendedAfterTheLoadedOnes) {
    buildTree();
    Gruppi root;
    // The blanks around the name are removed before it is stored and listed.
    root.Crea(QStringLiteral("  Amministrazione "));
    // The new group stands last although it would sort between the other two; the order by name
    // comes from loading.
    EXPECT_EQ(root.Elenco(), (QStringList{"Acquisti", "Vendite", "Amministrazione"}));
    EXPECT_EQ(
        column(QStringLiteral("SELECT ID_Gruppo FROM PRG_Gruppi WHERE ID_Gruppo LIKE 'Amm%'")),
        (QStringList{"Amministrazione"}));
}

TEST_F(TreeTest, NameRulesRefuseWithTheirOwnMessagesAndWriteNothing) {
    buildTree();
    Gruppi root;
    // One character over the limit of 15 for groups and sources, while the next name has exactly
    // the 55 allowed for a sync.
    const QString sixteen(16, u'g');
    const QString fiftyFive(55, u's');
    // The return type is spelled out because a lambda would otherwise deduce a plain FonteDati and
    // try to return a copy instead of the tree's own source.
    const auto source = [](Gruppi& r) -> FonteDati& {
        return r.Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio"));
    };
    // The group is a parameter of its own because Crea receives it as text, beside the collection
    // it is called on.
    const auto newSource = [](Gruppi& r, const QString& name, const QString& group,
                              const QString& connection) {
        r.Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Crea(name, group, connection, {}, {}, false, {}, {}, {}, {}, {}, false);
    };
    const auto newSync = [&](Gruppi& r, const QString& name, const QString& fonte,
                             const QString& query) {
        source(r).Specifiche().Crea(name, fonte, query, 0, 1, 100, 0, false, false, false);
    };
    // Where a case breaks two rules, the message shows which is checked first: an empty source
    // name with an empty connection reports the connection, and an empty sync name with an empty
    // query reports the query.
    const std::vector<NameRule> rules = {
        {"empty group", [](Gruppi& r) { r.Crea(QStringLiteral("   ")); },
         QStringLiteral("Nome del gruppo da aggiungere non specificato.")},
        {"16-character group", [&](Gruppi& r) { r.Crea(sixteen); },
         QStringLiteral("Il nome del gruppo può essere lungo fino a 15 caratteri.")},
        {"group in other case", [](Gruppi& r) { r.Crea(QStringLiteral("VENDITE")); },
         QStringLiteral("Il gruppo indicato da creare esiste già.")},
        {"delete empty group", [](Gruppi& r) { r.Elimina(QString(), false); },
         QStringLiteral("Nome del gruppo da eliminare non specificato.")},
        {"empty source and connection",
         [&](Gruppi& r) { newSource(r, QString(), QStringLiteral("Vendite"), QString()); },
         QStringLiteral("Stringa di connessione non specificata.")},
        {"16-character source",
         [&](Gruppi& r) { newSource(r, sixteen, QStringLiteral("Vendite"), QStringLiteral("x")); },
         QStringLiteral("Il nome del gruppo può essere lungo fino a 15 caratteri.")
             .replace(QStringLiteral("del gruppo"), QStringLiteral("della fonte"))},
        {"source of another group",
         [&](Gruppi& r) {
             // Fornitori belongs to Acquisti, so a source name has to be unique across groups and
             // not only within its own, whatever its letter case.
             newSource(r, QStringLiteral("FORNITORI"), QStringLiteral("Vendite"),
                       QStringLiteral("x"));
         },
         QStringLiteral("La fonte dati specificata per essere creata esiste già.")},
        {"empty sync name and query",
         [&](Gruppi& r) { newSync(r, QString(), QStringLiteral("Negozio"), QString()); },
         QStringLiteral("Stringa di riperimento dati non specificata.")},
        {"56-character sync",
         [&](Gruppi& r) {
             // 55 characters plus one make 56, the shortest name that is refused.
             newSync(r, fiftyFive + u's', QStringLiteral("Negozio"), QStringLiteral("q"));
         },
         QStringLiteral("Il nome della sync può essere lungo fino a 55 caratteri.")},
        {"16-character source of a sync",
         [&](Gruppi& r) { newSync(r, QStringLiteral("x"), sixteen, QStringLiteral("q")); },
         QStringLiteral("Il nome della fonte può essere lungo fino a 15 caratteri.")},
        {"sync of another source",
         [&](Gruppi& r) {
             // Trimmed and compared without case, this is Ordini, which belongs to another source;
             // sync names are unique over the whole configuration.
             newSync(r, QStringLiteral(" ordini "), QStringLiteral("Negozio"), QStringLiteral("q"));
         },
         QStringLiteral("La sync specificata per essere creata esiste già.")},
        {"55-character sync between blanks",
         [&](Gruppi& r) {
             // 57 characters are given, but the blanks are removed before the length is checked,
             // so 55 count and the name is accepted.
             newSync(r, u' ' + fiftyFive + u' ', QStringLiteral("Negozio"), QStringLiteral("q"));
         },
         QString()},
    };
    for (const NameRule& rule : rules) {
        // Taken again for each rule, because the rules share one root and one database. The three
        // name columns are joined in one list, so a stray row in any of the tables shows.
        const QStringList before =
            column(QStringLiteral("SELECT ID_Oggetto FROM PRG_Specifiche UNION ALL SELECT ID_Fonte "
                                  "FROM PRG_Fonti UNION ALL SELECT ID_Gruppo FROM PRG_Gruppi"));
        EXPECT_EQ(raisedDescription([&] { rule.operation(root); }), rule.message) << rule.what;
        // An accepted name does change the tables, so the comparison is made for refusals only.
        if (!rule.message.isEmpty()) {
            EXPECT_EQ(column(QStringLiteral(
                          "SELECT ID_Oggetto FROM PRG_Specifiche UNION ALL SELECT ID_Fonte FROM "
                          "PRG_Fonti UNION ALL SELECT ID_Gruppo FROM PRG_Gruppi")),
                      before)
                << rule.what;
        }
    }
    // The accepted sync is found under its trimmed name.
    EXPECT_NE(source(root).Specifiche().Item(fiftyFive), nullptr);
}

TEST_F(TreeTest, GroupRenameCascadesToItsSourcesAndRefusesATakenName) {
    buildTree();
    Gruppi root;
    Gruppo& vendite = root.Item(QStringLiteral("Vendite"));
    // The apostrophe checks that the name survives in the statements that write it, where it would
    // otherwise end the SQL text early.
    QString name = QStringLiteral("Dell'Ufficio");
    EXPECT_TRUE(vendite.Salva(name));
    EXPECT_EQ(root.Elenco(), (QStringList{"Acquisti", "Dell'Ufficio"}));
    // The source row holds the group's name and not a number, so the rename has to rewrite it or
    // the source would lose its group.
    EXPECT_EQ(column(QStringLiteral("SELECT COD_Gruppo FROM PRG_Fonti WHERE ID_Fonte = 'Negozio'")),
              (QStringList{"Dell'Ufficio"}));
    // Differs from the existing Acquisti only in case and is refused all the same. Salva returns
    // false and shows a message here; it does not throw, and both the argument and the group keep
    // their names.
    QString taken = QStringLiteral("acquisti");
    EXPECT_FALSE(vendite.Salva(taken));
    EXPECT_EQ(taken, QStringLiteral("acquisti"));
    EXPECT_EQ(vendite.ID_Gruppo(), QStringLiteral("Dell'Ufficio"));
    EXPECT_EQ(ui_.messages.value(0),
              QStringLiteral("Il gruppo indicato da salvare esiste già.(-2147467259)"));
    // An empty name means "keep the present one". Salva takes the string by reference and fills in
    // the name in use.
    QString same;
    EXPECT_TRUE(vendite.Salva(same));
    EXPECT_EQ(same, QStringLiteral("Dell'Ufficio"));
    // A change of case alone is allowed: the clash check does not count the group itself as the
    // holder of the name.
    QString upper = QStringLiteral("DELL'UFFICIO");
    EXPECT_TRUE(vendite.Salva(upper));
    EXPECT_EQ(root.Item(QStringLiteral("dell'ufficio")).ID_Gruppo(),
              QStringLiteral("DELL'UFFICIO"));
    // Deletion uses the new spelling, and the single row left shows that the renames did not leave
    // a second copy of the group.
    root.Elimina(QStringLiteral("DELL'UFFICIO"), false);
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Gruppo FROM PRG_Gruppi")),
              (QStringList{"Acquisti"}));
}

TEST_F(TreeTest, SourceRenameTakesItsSyncsAndStoredConnectionAlong) {
    buildTree();
    Gruppi root;
    FontiDati& fonti = root.Item(QStringLiteral("Vendite")).FontiDati();
    EXPECT_TRUE(fonti.Item(QStringLiteral("Negozio")).Salva(QStringLiteral("Bottega")));
    EXPECT_EQ(fonti.Elenco(), (QStringList{"Bottega"}));
    // Both syncs store the source's name, so both rows have to follow the rename.
    EXPECT_EQ(
        column(QStringLiteral(
            "SELECT COD_Fonte FROM PRG_Specifiche WHERE ID_Oggetto IN ('Listino','Clienti')")),
        (QStringList{"Bottega", "Bottega"}));
    // The stored connection lives in another database and is found by the source's name; left
    // under the old one, it would no longer match.
    EXPECT_EQ(column(*gcnnSyncDB, QStringLiteral("SELECT con_Name FROM App_Connections")),
              (QStringList{"Bottega"}));
    // A second tree built from the rows shows that the new name links source and syncs in the
    // database, not just in the objects already loaded.
    Gruppi reloaded;
    EXPECT_EQ(reloaded.Item(QStringLiteral("Vendite"))
                  .FontiDati()
                  .Item(QStringLiteral("Bottega"))
                  .Specifiche()
                  .Count(),
              2);
    // A rename onto a taken name is refused with the editor's message and changes nothing.
    EXPECT_FALSE(fonti.Item(QStringLiteral("Bottega")).Salva(QStringLiteral("Fornitori")));
    EXPECT_EQ(
        ui_.messages.value(0),
        QStringLiteral("La fonte dati specificata per essere salvata esiste già. (-2147467259)"));
    // The syncs still name Bottega, so the refused rename did not move them to the source that
    // holds the taken name.
    EXPECT_EQ(
        column(QStringLiteral("SELECT COD_Fonte FROM PRG_Specifiche WHERE ID_Oggetto = 'Listino'")),
        (QStringList{"Bottega"}));
}

TEST_F(TreeTest, SourceChangesAreSavedOnlyWhenConnectionDataChanged) {
    buildTree();
    FonteDati fonte;
    fonte.setID_Fonte(QStringLiteral("Negozio"));
    // A new delimiter does not count as a change to save, and setting the user to its present
    // value does not either, so the flag stays down.
    fonte.setdLeft(QStringLiteral("`"));
    fonte.setUtente(fonte.Utente());
    EXPECT_FALSE(fonte.NecessitaSalvataggio());
    // Reports success without writing: the row still has the old delimiter while the object holds
    // the new one.
    EXPECT_TRUE(fonte.Salva());
    EXPECT_EQ(column(QStringLiteral("SELECT dLeft FROM PRG_Fonti WHERE ID_Fonte = 'Negozio'")),
              (QStringList{"["}));
    // The password is connection data and raises the flag. The save then writes the delimiter set
    // earlier as well, so the joined result is s'egreta followed by the backtick.
    fonte.setPassword(QStringLiteral("s'egreta"));
    EXPECT_TRUE(fonte.NecessitaSalvataggio());
    EXPECT_TRUE(fonte.Salva());
    EXPECT_EQ(
        column(QStringLiteral("SELECT Pass || dLeft FROM PRG_Fonti WHERE ID_Fonte = 'Negozio'")),
        (QStringList{"s'egreta`"}));
    FonteDati missing;
    // Loading a source by an unknown name throws and does not leave an empty record to work with.
    EXPECT_EQ(raisedDescription([&] { missing.setID_Fonte(QStringLiteral("Nessuna")); }),
              QStringLiteral("La fonte dati specificata non è stata trovata nel database."));
}

TEST_F(TreeTest, DeletingOneSyncRemovesItsTablesAndRowsOnly) {
    buildTree();
    addSatellites(QStringLiteral("Listino"), 1);
    addSatellites(QStringLiteral("Clienti"), 2);
    // A custom task group with one copied task, an orphan group, and a task without a group.
    exec(QStringLiteral(
        "INSERT INTO Scheduler (Id, Sync, SWay) VALUES (10, 'gruppo', 'k'), (11, 'orfano', 'k')"));
    // Task 12 is a copy of Listino's task whose FatherId ties it to group 10; group 11 has no task
    // from the start.
    exec(QStringLiteral(
        "INSERT INTO Scheduler (Id, Sync, SWay, FatherId) VALUES (12, 'Listino', 's', 10)"));
    Gruppi root;
    Specifiche& syncs = root.Item(QStringLiteral("Vendite"))
                            .FontiDati()
                            .Item(QStringLiteral("Negozio"))
                            .Specifiche();
    // The name is trimmed and matched without case, so the sync is found as Listino.
    syncs.Elimina(QStringLiteral(" listino "));
    EXPECT_EQ(syncs.Elenco(), (QStringList{"Clienti"}));
    EXPECT_FALSE(tableExists(QStringLiteral("Listino")));
    EXPECT_FALSE(tableExists(QStringLiteral("Sync_Listino")));
    EXPECT_TRUE(tableExists(QStringLiteral("Clienti")));
    EXPECT_EQ(satelliteOwners(),
              (QStringList{"PRG_TxtSpecification:Clienti", "PRG_TxtCampi:Clienti", "PRG_As:Clienti",
                           "PRG_As_Q:Clienti", "PRG_SoloPrelievo:Clienti", "PRG_Eseguibile:Clienti",
                           "Scheduler:Clienti"}));
    // The group whose task went is now an orphan too; both orphan groups are gone.
    EXPECT_EQ(column(QStringLiteral("SELECT Id FROM Scheduler ORDER BY Id")), (QStringList{"2"}));
    // Deleting the same sync again raises an error instead of passing as already done.
    EXPECT_EQ(raisedDescription([&] { syncs.Elimina(QStringLiteral("Listino")); }),
              QStringLiteral("Eliminazione della sync non riuscita correttamente."));
}

TEST_F(TreeTest, DeletingASourceRemovesTextLayoutsOnlyOfTextSyncsAndItsStoredConnection) {
    buildTree();
    addSatellites(QStringLiteral("Listino"), 1);
    addSatellites(QStringLiteral("Clienti"), 2);  // the text-file sync
    addSatellites(QStringLiteral("Ordini"), 3);
    Gruppi root;
    root.Item(QStringLiteral("Vendite")).FontiDati().Elimina(QStringLiteral("Negozio"));
    EXPECT_EQ(root.Item(QStringLiteral("Vendite")).FontiDati().Count(), 0);
    // Deleting a source clears less than deleting a sync or a group. Listino is no text sync, so
    // its two text layout rows stay, while those of Clienti go; the PRG_As and PRG_As_Q rows of
    // both stay. The PRG_SoloPrelievo, PRG_Eseguibile and Scheduler rows of both are removed.
    EXPECT_EQ(satelliteOwners(),
              (QStringList{"PRG_TxtSpecification:Listino", "PRG_TxtSpecification:Ordini",
                           "PRG_TxtCampi:Listino", "PRG_TxtCampi:Ordini", "PRG_As:Clienti",
                           "PRG_As:Listino", "PRG_As:Ordini", "PRG_As_Q:Clienti",
                           "PRG_As_Q:Listino", "PRG_As_Q:Ordini", "PRG_SoloPrelievo:Ordini",
                           "PRG_Eseguibile:Ordini", "Scheduler:Ordini"}));
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Oggetto FROM PRG_Specifiche")),
              (QStringList{"Ordini"}));
    EXPECT_FALSE(tableExists(QStringLiteral("Clienti")));
    // Ordini belongs to the other source, so its tables have to survive.
    EXPECT_TRUE(tableExists(QStringLiteral("Sync_Ordini")));
    EXPECT_TRUE(
        column(*gcnnSyncDB, QStringLiteral("SELECT con_Name FROM App_Connections")).isEmpty());
    // A placeholder source has no stored connection: its deletion still succeeds whole.
    root.Item(QStringLiteral("Acquisti")).FontiDati().Elimina(QStringLiteral("fornitori"));
    EXPECT_TRUE(column(QStringLiteral("SELECT ID_Fonte FROM PRG_Fonti")).isEmpty());
    // Deleting the last source of a group leaves the group itself in place.
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Gruppo FROM PRG_Gruppi ORDER BY 1")),
              (QStringList{"Acquisti", "Vendite"}));
}

TEST_F(TreeTest, DeletingAGroupRemovesEverythingOfItsSyncsAndNothingElse) {
    buildTree();
    addSatellites(QStringLiteral("Listino"), 1);
    addSatellites(QStringLiteral("Clienti"), 2);
    addSatellites(QStringLiteral("Ordini"), 3);
    Gruppi root;
    root.Elimina(QStringLiteral("Vendite"), false);
    EXPECT_EQ(root.Elenco(), (QStringList{"Acquisti"}));
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Fonte FROM PRG_Fonti")), (QStringList{"Fornitori"}));
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Oggetto FROM PRG_Specifiche")),
              (QStringList{"Ordini"}));
    // Unlike the deletion of a source, this leaves no row of Listino or Clienti in the six
    // satellite tables or the schedule, whether the sync reads text files or not.
    EXPECT_EQ(satelliteOwners(),
              (QStringList{"PRG_TxtSpecification:Ordini", "PRG_TxtCampi:Ordini", "PRG_As:Ordini",
                           "PRG_As_Q:Ordini", "PRG_SoloPrelievo:Ordini", "PRG_Eseguibile:Ordini",
                           "Scheduler:Ordini"}));
    // Each sync owns two local tables, one under its own name and one with the prefix Sync_, so
    // four have to be gone.
    for (const char* table : {"Listino", "Sync_Listino", "Clienti", "Sync_Clienti"}) {
        EXPECT_FALSE(tableExists(QLatin1String(table))) << table;
    }
    EXPECT_TRUE(tableExists(QStringLiteral("Ordini")));
    EXPECT_TRUE(
        column(*gcnnSyncDB, QStringLiteral("SELECT con_Name FROM App_Connections")).isEmpty());
    // The tree in memory already lacks the group; the reload shows that the rows agree with it.
    Gruppi reloaded;
    EXPECT_EQ(reloaded.Elenco(), (QStringList{"Acquisti"}));
}

TEST_F(TreeTest, AnEmptyConfigurationLoadsAnEmptyRoot) {
    Gruppi root;
    EXPECT_EQ(root.Count(), 0);
    EXPECT_TRUE(root.Elenco().isEmpty());
}

}  // namespace

#include "corvane/model/lookups_model.h"
#include "corvane/shared/lookups.h"

namespace {

TEST_F(TreeTest, LookupsCreatePlaceholderSourcesThroughTheTreeAndMessagesFollowTheLanguage) {
    buildTree();
    // The lookups work on the global tree, which has to be loaded after buildTree has written its
    // rows.
    gobjGruppi = std::make_unique<Gruppi>();
    // The model installed before is kept and put back further down, so that the replacement does
    // not reach other tests.
    ConfigurationModel* previous = InstallConfigurationModel(&LookupsModel());
    QString group;
    // Testo does not exist yet. The lookup creates it in the group given and returns that group
    // through its third argument.
    EXPECT_TRUE(GetFonteGroup(QStringLiteral("Testo"), QStringLiteral("Acquisti"), group, false));
    EXPECT_EQ(group, QStringLiteral("Acquisti"));
    EXPECT_EQ(gobjGruppi->Item(QStringLiteral("Acquisti")).FontiDati().Elenco(),
              (QStringList{"Fornitori", "Testo"}));
    // The text and the flag are joined, so Generic1 is the connection text Generic followed by
    // IsGeneric 1.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT Stringa || IsGeneric FROM PRG_Fonti WHERE ID_Fonte = 'Testo'")),
              (QStringList{"Generic1"}));
    InstallConfigurationModel(previous);
    gstrLanguage = QStringLiteral("english");
    // The same refusal as for an empty group name in Italian; only the language global has
    // changed, and it is read when the error is raised.
    EXPECT_EQ(raisedDescription([] { gobjGruppi->Crea(QString()); }),
              QStringLiteral("The name of the group to add has not been specified."));
}

}  // namespace

#include "corvane/shared/config_queries.h"

namespace {

TEST_F(TreeTest, ChangingTheCatalogOfASourceWithSyncsAsksFirst) {
    buildTree();
    // buildTree gave Negozio a Jet connection without a catalog, so the row is changed directly to
    // one that names Acquisti before the source is loaded.
    exec(
        QStringLiteral("UPDATE PRG_Fonti SET Stringa = 'Provider=SQLOLEDB;Data Source=a;Initial "
                       "Catalog=Acquisti;User "
                       "ID=x' WHERE ID_Fonte = 'Negozio'"));
    QStringList asked;
    bool answer = false;
    // Replaces the question box, records each prompt and answers with the current value of answer,
    // which the test can therefore change between saves.
    SetQuestionBoxForTesting([&](const QString& prompt, int) {
        asked.append(prompt);
        return answer;
    });
    FonteDati fonte;
    fonte.setID_Fonte(QStringLiteral("Negozio"));
    // Another server and the same catalog written differently: saved without a question.
    fonte.setStringaConnessione(
        QStringLiteral("Provider=SQLOLEDB;Data Source=b;Initial Catalog = acquisti ;User ID=x"));
    EXPECT_TRUE(fonte.Salva());
    EXPECT_TRUE(asked.isEmpty());
    fonte.setStringaConnessione(
        QStringLiteral("Provider=SQLOLEDB;Data Source=b;Initial Catalog=Vendite;User ID=x"));
    // The answer is no: Salva returns false after one question, the change stays pending in the
    // object, and the row keeps the string saved before.
    EXPECT_FALSE(fonte.Salva());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(fonte.NecessitaSalvataggio());
    EXPECT_EQ(
        column(QStringLiteral("SELECT Stringa FROM PRG_Fonti WHERE ID_Fonte = 'Negozio'")),
        (QStringList{"Provider=SQLOLEDB;Data Source=b;Initial Catalog = acquisti ;User ID=x"}));
    // The refused change is still held, so a second Salva with a yes writes it without setting the
    // string again.
    answer = true;
    EXPECT_TRUE(fonte.Salva());
    EXPECT_EQ(column(QStringLiteral("SELECT Stringa FROM PRG_Fonti WHERE ID_Fonte = 'Negozio'")),
              (QStringList{"Provider=SQLOLEDB;Data Source=b;Initial Catalog=Vendite;User ID=x"}));
    // The replacement refers to locals of this test and has to be removed before they are gone.
    SetQuestionBoxForTesting({});
}

TEST_F(TreeTest, ASourceSharesOneConnectionAndListsItsTables) {
    const QString path = makeSourceDatabase(QStringLiteral("tables.db"));
    Gruppi root;
    root.Crea(QStringLiteral("G"));
    FonteDati& fonte = root.Item(QStringLiteral("G"))
                           .FontiDati()
                           .Crea(QStringLiteral("F"), QStringLiteral("G"), jetString(path), {}, {},
                                 false, {}, {}, {}, {}, {}, false);
    platform::ado::Connection* first = fonte.ConnDB();
    ASSERT_NE(first, nullptr);
    // The second call has to return the same pointer; the source opens its connection once and
    // shares it.
    EXPECT_EQ(fonte.ConnDB(), first);
    EXPECT_EQ(fonte.ElencoTabelle(), (QStringList{"Articoli"}));
    // The fields come in the order of the source table, not sorted as in a sync's local tables.
    EXPECT_EQ(fonte.ElencoCampi(QStringLiteral("Articoli")),
              (QStringList{"Zeta", "prezzo", "Codice", "Foto"}));
    FonteDati& broken = root.Item(QStringLiteral("G"))
                            .FontiDati()
                            .Crea(QStringLiteral("Rotta"), QStringLiteral("G"),
                                  QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data "
                                                 "Source=/nessuna/parte.mdb;Jet OLEDB:Database "
                                                 "Password=segreta"),
                                  {}, {}, false, {}, {}, {}, {}, {}, false);
    // A connection that cannot be opened gives a null pointer and one message, not an exception,
    // so callers have to check the result.
    EXPECT_EQ(broken.ConnDB(), nullptr);
    ASSERT_EQ(ui_.messages.size(), 1);
    EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("Connessione database invalida:")));
    // The message must not show the database password contained in the connection string.
    EXPECT_FALSE(ui_.messages[0].contains(QLatin1String("segreta")));
}

TEST_F(TreeTest, ARenamedSyncKeepsItsPlaceUnderItsNewName) {
    buildTree();
    Gruppi root;
    Specifiche& syncs = root.Item(QStringLiteral("Vendite"))
                            .FontiDati()
                            .Item(QStringLiteral("Negozio"))
                            .Specifiche();
    // This pointer is used again after the rename, so renaming has to keep the object and change
    // only the name it is listed under.
    Specifica* listino = syncs.Item(QStringLiteral("Listino"));
    EXPECT_TRUE(listino->Salva(QStringLiteral("Prezzi")));
    // Listino was second and Prezzi takes the same place; the entry is neither appended nor listed
    // twice.
    EXPECT_EQ(syncs.Elenco(), (QStringList{"Clienti", "Prezzi"}));
    EXPECT_EQ(listino->ID_Specifica(), QStringLiteral("Prezzi"));
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT ID_Oggetto FROM PRG_Specifiche WHERE COD_Fonte = 'Negozio' ORDER BY 1")),
              (QStringList{"Clienti", "Prezzi"}));
    // A rename onto a taken name fails with the database's text and keeps the flag set.
    EXPECT_THROW(listino->Salva(QStringLiteral("Ordini")), CorvaneError);
    EXPECT_TRUE(listino->NecessitaSalvataggio());
}

}  // namespace
