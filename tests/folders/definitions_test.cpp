/*
 * Exercises the life of a folder sync definition: creation, refusal, saving and deletion through
 * Cartelli and its items. Each test makes a definition with Crea, then compares what the objects
 * report with the row read straight from PRG_Cartelli, and the creation and deletion tests also
 * look for the work tables. Refusals arrive as CorvaneError, whose text raisedBy turns into a
 * string to compare.
 */
#include <QSqlQuery>

#include "corvane/shared/errors.h"
#include "tests/folders/folders_fixture.h"

namespace {

// The message of the failure `create` raises, or "" when it succeeds.
template <typename F>
QString raisedBy(F&& create) {
    // Only CorvaneError is turned into text; another exception escapes and fails the test. An
    // error with an empty description would look like success.
    try {
        create();
    } catch (const CorvaneError& error) {
        return error.description;
    }
    return {};
}

// An empty list means that the query failed or no row has this name. Priority is converted to int
// so that it compares with a plain 0 or 1.
QVariantList storedRow(const QString& name) {
    QSqlQuery query(gcnnLocale->Database());
    query.prepare(
        "SELECT name, path, web_path, priority, WebFolder FROM PRG_Cartelli WHERE name = ?");
    query.addBindValue(name);
    if (!query.exec() || !query.next()) {
        return {};
    }
    return {query.value(0), query.value(1), query.value(2), query.value(3).toInt(), query.value(4)};
}

// Blanks around the name are trimmed, a web folder of blanks is stored as empty, and the empty
// third argument is stored as "aa".
TEST_F(FoldersTest, CreatedFolderSyncIsStoredWithItsWorkTablesAndFoundByAnyLetterCase) {
    const QString path = localFolder("created");
    Cartelli cartelli;
    QString err;
    Cartella* made = cartelli.Crea("  Documenti ", path, "", true, err, "  ");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name, "Documenti");
    EXPECT_EQ(storedRow("Documenti"), (QVariantList{"Documenti", path, "aa", 1, ""}));
    for (const char* table : {"dir_Documenti", "web_Documenti", "Dync_Documenti"}) {
        EXPECT_TRUE(tableExists(table)) << table;
    }
    EXPECT_EQ(cartelli.Item("DOCUMENTI"), made);
    EXPECT_EQ(cartelli.Item("altro"), nullptr);
    EXPECT_EQ(cartelli.Count(), 1);

    // A second collection, on which Crea is never called, has to get the definition from the
    // database.
    Cartelli reloaded;
    ASSERT_NE(reloaded.Item("documenti"), nullptr) << session.shellUi.log.toStdString();
    EXPECT_EQ(reloaded.Item("documenti")->Path, path);
    EXPECT_TRUE(reloaded.Item("documenti")->Priority);
}

TEST_F(FoldersTest, RefusedCreationsNameTheirReasonAndLeaveNothingBehind) {
    const QString path = localFolder("refused");
    const QString other = localFolder("refused_other");
    Cartelli cartelli;
    QString err;
    cartelli.Crea("Primo", path, "", false, err, "web");
    struct Case {
        QString name;
        QString path;
        QString expected;
        bool databaseRefusal;
    };
    const QString refusedByDatabase =
        "La cartella non può essere creata perché un'altra cartella ha lo stesso nome oppure lo "
        "stesso percorso per la sincronizzazione!";
    // Each case breaks one rule: 51 characters is one over the limit, "PRIMO" has a free path but
    // a name differing only in case, and "Secondo" has a free name but the path of "Primo".
    const std::vector<Case> cases = {
        {"", other, "Nome del cartella da aggiungere non specificato.", false},
        {QString(51, 'n'), other, "Il nome del cartella può essere lungo fino a 50 caratteri.",
         false},
        {"Vuoto", "", "Percorso non valido", false},
        {"Assente", other + "/missing", "Percorso non valido", false},
        {"PRIMO", other, "Il cartella indicato da creare esiste già.", false},
        {"Secondo", path, refusedByDatabase, true},
    };
    for (const Case& c : cases) {
        // The marker shows whether Crea wrote to its message argument: only the database's refusal
        // does, with the same text as the error raised.
        QString msg = "untouched";
        EXPECT_EQ(raisedBy([&] { cartelli.Crea(c.name, c.path, "", false, msg, ""); }), c.expected)
            << c.name.toStdString();
        EXPECT_EQ(msg, c.databaseRefusal ? c.expected : QString("untouched"));
    }
    EXPECT_FALSE(tableExists("dir_Secondo"));
    EXPECT_TRUE(storedRow("Secondo").isEmpty());
    EXPECT_EQ(cartelli.Count(), 1);
    // A name that cannot be part of a table name is refused before any table is made.
    EXPECT_FALSE(
        raisedBy([&] { cartelli.Crea("con blank", other, "", false, err, ""); }).isEmpty());
    EXPECT_TRUE(storedRow("con blank").isEmpty());
    // Fifty characters are allowed.
    EXPECT_NE(cartelli.Crea(QString(50, 'n'), other, "", false, err, ""), nullptr);
    // Just the two successful creations are listed, so no refused name stayed in the collection.
    EXPECT_EQ(cartelli.Elenco(), (QStringList{"Primo", QString(50, 'n')}));
}

// Salva finds the definition whatever the letter case and keeps the stored spelling. The empty web
// path passed here leaves "stored" in place, and the apostrophe in "after's" must survive the SQL.
TEST_F(FoldersTest, SavingChangesPathPriorityAndWebFolderButNotTheWebPath) {
    const QString path = localFolder("saved");
    const QString moved = localFolder("saved_moved");
    Cartelli cartelli;
    QString err;
    Cartella* item = cartelli.Crea("Salvata", path, "stored", false, err, "before");
    item->Salva("salvata", moved, "", true, err, "after's");
    EXPECT_EQ(storedRow("Salvata"), (QVariantList{"Salvata", moved, "stored", 1, "after's"}));
    EXPECT_EQ(item->Path, moved);
    EXPECT_EQ(item->WEBFolder, "after's");
    EXPECT_TRUE(item->Priority);
    EXPECT_EQ(raisedBy([&] { item->Salva("Ignota", moved, "", true, err, ""); }),
              "Il cartella indicato da salvare non esiste.");
}

// The name is trimmed and matched without regard to case. Of the two Scheduler rows naming this
// sync, the one with SWay 'c' goes and the one with 's' stays.
TEST_F(FoldersTest, DeletingRemovesTablesExclusionsScheduleRowsAndTheDefinition) {
    const QString path = localFolder("deleted");
    Cartelli cartelli;
    QString err;
    cartelli.Crea("Via", path, "", false, err, "");
    execute("INSERT INTO Prg_ExcludeFolders (NomeCartella, NomeSubFolder) VALUES ('Via', 'x')");
    execute("INSERT INTO Scheduler (Id, Sync, SWay) VALUES (1, 'Via', 'c')");
    execute("INSERT INTO Scheduler (Id, Sync, SWay) VALUES (2, 'Via', 's')");
    cartelli.Elimina(" via ", "");
    EXPECT_FALSE(tableExists("dir_Via"));
    EXPECT_FALSE(tableExists("Dync_Via"));
    EXPECT_TRUE(storedRow("Via").isEmpty());
    EXPECT_EQ(cartelli.Item("Via"), nullptr);
    QSqlQuery rest(gcnnLocale->Database());
    // group_concat joins the SWay values left, so a result of just "s" proves both that the 'c'
    // row went and that the other remained.
    ASSERT_TRUE(
        rest.exec("SELECT (SELECT count(*) FROM Prg_ExcludeFolders), (SELECT group_concat(SWay) "
                  "FROM Scheduler)"));
    ASSERT_TRUE(rest.next());
    EXPECT_EQ(rest.value(0).toInt(), 0);
    EXPECT_EQ(rest.value(1).toString(), "s");
    // Deleting a name already gone raises an error instead of passing silently.
    EXPECT_EQ(raisedBy([&] { cartelli.Elimina("Via", ""); }),
              "Eliminazione del cartella non riuscita correttamente.");
}

}  // namespace
