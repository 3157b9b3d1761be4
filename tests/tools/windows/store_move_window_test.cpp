/*
 * Drives the window that moves syncs to SQL Server as a user would, by ticking nodes and clicking
 * buttons, while RecordingStore plays the server. SetUp prepares the configuration before a window
 * is built, because the list is checked right after construction and later changes are looked for
 * in a newly opened window. After an import the tests compare four traces: the statements sent,
 * the link definitions saved, the ticks left and the messages shown. A sync has moved when both
 * its table and its "Sync_" table are linked.
 */
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "corvane/model/linked_tables.h"
#include "corvane/shared/ui.h"
#include "corvane/tools/store_move_window.h"
#include "tests/support/controls.h"
#include "tests/support/scratch.h"
#include "tests/support/screens.h"
#include "tests/tools/windows/store_fixture.h"

namespace {

using namespace corvane::model;

// Five syncs: two database syncs with tables ("Ordini Web" with rows, "Vuota" without), an
// e-commerce and a web-product one, one whose table is missing and one already on the store.
class StoreMoveWindowTest : public StoreMoveFixture {
  protected:
    void SetUp() override {
        StoreMoveFixture::SetUp();
        // "Mancante" gets its sync entry here but no table further down, which is why the list
        // must leave it out.
        for (const char* sync :
             {"Mancante", "Negozio", "Ordini Web", "Collegata", "Prodotti", "Vuota"}) {
            addSync(QString::fromLatin1(sync));
        }
        // These values and the ones for "Prodotti" below decide the colours in the list test:
        // "Negozio" is expected in red, "Prodotti" in green, and the syncs left as addSync made
        // them in blue.
        exec(
            QStringLiteral("Update PRG_Specifiche set TypeS = 1, IsZIDuru = 1 where "
                           "ID_Oggetto = 'Negozio'"));
        exec(
            QStringLiteral("Update PRG_Specifiche set TypeS = Null, IsZIDuru = 2 where "
                           "ID_Oggetto = 'Prodotti'"));
        createOrdiniWeb();
        // Every sync needs its table and the "Sync_" twin. "Ordini Web" is missing here because
        // createOrdiniWeb has already made both of its tables.
        for (const char* sync : {"Negozio", "Collegata", "Prodotti", "Vuota"}) {
            for (const QString& table :
                 {QString::fromLatin1(sync), QStringLiteral("Sync_") + QString::fromLatin1(sync)}) {
                exec(QStringLiteral("Create table [%1] (SyncStatus text(1) not null, Id long "
                                    "not null, Nome text(50), constraint PK primary key (Id))")
                         .arg(table));
            }
        }
        // "Vuota" gets no row on purpose: its move is expected to create tables without sending a
        // BULK INSERT.
        exec(QStringLiteral("Insert into Negozio values ('N', 1, 'Borsa')"));
        exec(QStringLiteral("Insert into Prodotti values ('N', 1, 'Sedia')"));
        // Both names are linked, so "Collegata" counts as already moved and stays off the list,
        // although its local tables exist.
        SaveLinkDefinition(QStringLiteral("Collegata"), QStringLiteral("ODBC;"));
        SaveLinkDefinition(QStringLiteral("Sync_Collegata"), QStringLiteral("ODBC;"));
    }

    static QTreeWidget& list(QWidget& window) { return control<QTreeWidget>(window, "tvwSpec"); }
    static QStringList nodes(QWidget& window) {
        QStringList names;
        for (int i = 0; i < list(window).topLevelItemCount(); ++i) {
            names << list(window).topLevelItem(i)->text(0);
        }
        return names;
    }
    // Sets every node, so a call replaces the earlier selection. A name that is not in the list is
    // ignored without a failure.
    static void tick(QWidget& window, const QStringList& names) {
        for (int i = 0; i < list(window).topLevelItemCount(); ++i) {
            QTreeWidgetItem* node = list(window).topLevelItem(i);
            node->setCheckState(0, names.contains(node->text(0)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Qt reports a node without a check state as Unchecked, so such a node is left out here as
    // well.
    static QStringList ticked(QWidget& window) {
        QStringList names;
        for (int i = 0; i < list(window).topLevelItemCount(); ++i) {
            if (list(window).topLevelItem(i)->checkState(0) == Qt::Checked) {
                names << list(window).topLevelItem(i)->text(0);
            }
        }
        return names;
    }
    // The tables each statement sent to the store names, in order, with its verb.
    QStringList storeSteps() const {
        QStringList steps;
        for (const QString& sql : store.statements) {
            // The first two words make the verb, so the double space in "BULK INSERT  [" does no
            // harm. For "Drop table [Ordini Web]" the brackets stand at 11 and 22, and the 10
            // characters from 12 on are the name.
            const QString verb = sql.trimmed().section(u' ', 0, 1);
            const qsizetype open = sql.indexOf(u'[');
            steps << verb + u' ' + sql.mid(open + 1, sql.indexOf(u']', open) - open - 1);
        }
        return steps;
    }
};

TEST_F(StoreMoveWindowTest, TheListOffersTheSyncsStillInTheConfigurationByKind) {
    StoreMoveWindow window;
    EXPECT_EQ(window.windowTitle(), "Importazione profili sync su fonte dati SQL Server");
    EXPECT_EQ(lines(nodes(window)),
              lines(QStringList({"Negozio", "Ordini Web", "Prodotti", "Vuota"})));
    const QColor red(221, 48, 4), green(0, 128, 0), blue(0, 0, 255);
    // In the order of the nodes checked above: "Negozio", "Ordini Web", "Prodotti", "Vuota".
    const QList<QColor> colours{red, blue, green, blue};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list(window).topLevelItem(i)->foreground(0).color(), colours[i]) << i;
    }
    for (const char* hidden : {"lblSYnc", "lblProgress"}) {
        EXPECT_TRUE(control<QLabel>(window, hidden).isHidden()) << hidden;
    }
    EXPECT_TRUE(control<QProgressBar>(window, "PBar1").isHidden());

    click(window, "cmdAll");
    EXPECT_EQ(ticked(window), nodes(window));
    saveScreen(window, QStringLiteral("frmImportMDB_To_SQL"), QStringLiteral("it"));
    click(window, "cmdClearall");
    EXPECT_TRUE(ticked(window).isEmpty());
    // nothing ticked: only said so
    click(window, "cmdImport");
    EXPECT_EQ(lines(prompts()), lines(QStringList{"Nessun profilo selezionato!"}));
    EXPECT_TRUE(store.statements.isEmpty());

    // The language is a global, so the window built next takes its texts from it. It is set back
    // at the end, and the EXPECT checks in between do not leave the test, so a failed one cannot
    // skip that.
    gstrLanguage = QStringLiteral("english");
    StoreMoveWindow english;
    EXPECT_EQ(english.windowTitle(), "Importing sync profiles to SQL Server database");
    EXPECT_EQ(control<QPushButton>(english, "cmdAll").text(), "Select &all");
    EXPECT_EQ(control<QPushButton>(english, "cmdClearall").text(), "&Clear all");
    EXPECT_EQ(control<QPushButton>(english, "cmdImport").text(), "&Import");
    EXPECT_EQ(control<QLabel>(english, "lblExist").text(), "Existing profiles");
    saveScreen(english, QStringLiteral("frmImportMDB_To_SQL"), QStringLiteral("en"));
    gstrLanguage = QStringLiteral("italian");
}

TEST_F(StoreMoveWindowTest, TickedSyncsMoveInOrderAndAFailedOneStaysAsItWas) {
    StoreMoveWindow window;
    // RecordingStore opens the file that a BULK INSERT names, so the folder has to be a real one
    // that exists before the import.
    window.strFolderDestination() = scratchPath(QStringLiteral("condivisa"));
    QDir().mkpath(window.strFolderDestination());
    // a row of "Negozio" without a status: its load is refused as a whole
    exec(QStringLiteral("Update Negozio set SyncStatus = ''"));
    tick(window, {"Negozio", "Ordini Web", "Vuota"});
    click(window, "cmdImport");

    // Each sync is finished before the next begins: both drops, both creates, both alterations,
    // then the load. The drops fail here, as the store has no tables yet, and the move must go on
    // regardless. The refused load of "Negozio" ends only that sync. No load is expected for a
    // "Sync_" table, not even for "Sync_Ordini Web", which holds a row.
    EXPECT_EQ(lines(storeSteps()), lines(QStringList({"Drop table Negozio",
                                                      "Drop table Sync_Negozio",
                                                      "create table Negozio",
                                                      "create table Sync_Negozio",
                                                      "ALTER TABLE Negozio",
                                                      "ALTER TABLE Sync_Negozio",
                                                      "BULK INSERT Negozio",
                                                      "Drop table Ordini Web",
                                                      "Drop table Sync_Ordini Web",
                                                      "create table Ordini Web",
                                                      "create table Sync_Ordini Web",
                                                      "ALTER TABLE Ordini Web",
                                                      "ALTER TABLE Sync_Ordini Web",
                                                      "BULK INSERT Ordini Web",
                                                      "Drop table Vuota",
                                                      "Drop table Sync_Vuota",
                                                      "create table Vuota",
                                                      "create table Sync_Vuota",
                                                      "ALTER TABLE Vuota",
                                                      "ALTER TABLE Sync_Vuota"})));
    EXPECT_EQ(store.loaded.value("ordini web").size(), 3);
    // moved: linked, unticked, no more to tick; failed: unlinked, still ticked
    EXPECT_EQ(lines(LinkDefinitionNames()),
              lines(QStringList({"Collegata", "Ordini Web", "Sync_Collegata", "Sync_Ordini Web",
                                 "Sync_Vuota", "Vuota"})));
    EXPECT_EQ(lines(ticked(window)), lines(QStringList{"Negozio"}));
    click(window, "cmdAll");
    EXPECT_EQ(lines(ticked(window)), lines(QStringList({"Negozio", "Prodotti"})));
    // An ASSERT, because the lines below index both messages: one from the step that failed and
    // one that closes the run.
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(ui.messages[0].prompt.startsWith("BulkCopyTable:Negozio\r\n"));
    EXPECT_EQ(ui.messages[1].prompt,
              "I profili selezionati rimasti non hanno potuto essere "
              "importati su fonte dati SQL.");
    for (const char* hidden : {"lblSYnc", "lblProgress"}) {
        EXPECT_TRUE(control<QLabel>(window, hidden).isHidden()) << hidden;
    }
    EXPECT_TRUE(control<QProgressBar>(window, "PBar1").isHidden());

    // the failed one again, its row mended: moved, and the report says so
    exec(QStringLiteral("Update Negozio set SyncStatus = 'N'"));
    // Only the statements and messages are cleared. The store still has the "Negozio" tables of
    // the first run, so the creates succeed only if the drops come first. The refused load kept no
    // lines, so the single line counted below belongs to this run.
    store.statements.clear();
    ui.messages.clear();
    tick(window, {"Negozio"});
    click(window, "cmdImport");
    EXPECT_EQ(store.loaded.value("negozio").size(), 1);
    EXPECT_TRUE(LinkDefinitionExists("Sync_Negozio"));
    EXPECT_EQ(lines(prompts()), lines(QStringList{"Operazione riuscita!"}));
    EXPECT_EQ(ui.messages.first().title, AppTitle());
    EXPECT_TRUE(ticked(window).isEmpty());
    // a window opened afterwards offers only what is left
    StoreMoveWindow again;
    EXPECT_EQ(lines(nodes(again)), lines(QStringList{"Prodotti"}));
}

TEST_F(StoreMoveWindowTest, ALinkThatCannotBeMadeLeavesBothTablesUnlinked) {
    // Refuses the link of "Sync_Vuota" alone and lets the one of "Vuota" through, so a link
    // already made for "Vuota" has to be taken back. Otherwise the sync would be left half linked.
    exec(
        QStringLiteral("Create trigger refuse_link before insert on PRG_LinkedTables when "
                       "new.Name = 'Sync_Vuota' begin select raise(abort, 'no link'); end"));
    StoreMoveWindow window;
    tick(window, {"Vuota"});
    click(window, "cmdImport");
    EXPECT_FALSE(LinkDefinitionExists("Vuota"));
    EXPECT_FALSE(LinkDefinitionExists("Sync_Vuota"));
    EXPECT_EQ(lines(ticked(window)), lines(QStringList{"Vuota"}));
    // Only the last message is compared, so the test leaves open what is reported before the
    // closing one.
    EXPECT_EQ(prompts().last(),
              "I profili selezionati rimasti non hanno potuto essere importati "
              "su fonte dati SQL.");
    StoreMoveWindow again;
    EXPECT_TRUE(nodes(again).contains("Vuota"));
}

TEST_F(StoreMoveWindowTest, TheFirstMoveOfAConfigurationMakesItsLinks) {
    // Takes the links of "Collegata" away with the table, so the move has to make the table again
    // and the two names checked below are the only ones in it.
    exec(QStringLiteral("Drop table PRG_LinkedTables"));
    StoreMoveWindow window;
    // "Vuota" has no rows to load, so this test needs no destination folder.
    tick(window, {"Vuota"});
    click(window, "cmdImport");
    EXPECT_EQ(lines(LinkDefinitionNames()), lines({"Sync_Vuota", "Vuota"}));
    EXPECT_EQ(lines(prompts()), "Operazione riuscita!");
}

}  // namespace
