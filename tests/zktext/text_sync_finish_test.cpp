/*
 * Checks how a text sync's layout is stored and loaded, how its local tables are built, and how
 * finishing joins these steps. The layout and table functions are called inside a transaction that
 * the caller commits, while FinishZkTextSync is called directly with everything the user entered.
 * Finishing reports a refusal as a message and a focus, and the tests check that refused input
 * leaves nothing stored. The three suite names share one fixture, whose local database, sync maker
 * and scratch folder they all use.
 */
#include <gtest/gtest.h>

#include <QSqlRecord>

#include "corvane/model/config_sql.h"
#include "corvane/shared/errors.h"
#include "corvane/zktext/text_layout_records.h"
#include "corvane/zktext/text_sync_finish.h"
#include "corvane/zktext/text_sync_tables.h"
#include "tests/zktext/zktext_fixture.h"

namespace {

using StoredLayouts = ZkTextTest;
using TextSyncTables = ZkTextTest;
using FinishingTextSyncs = ZkTextTest;

// Sets only path and format. The date format keeps its default, which the tests expect to find
// stored as yyyy-mm-dd.
ZkTextSettings settingsIn(const QString& folder, const QString& format) {
    ZkTextSettings settings;
    settings.file.path = folder;
    settings.file.format = format;
    return settings;
}

// Makes one row for each contacts field, in field order, with no end and no key flag. A start of 0
// means that the column is not in the file, and missing starts are filled with 0: {"0", "1"}
// leaves out c_id, puts c_name first and leaves out the rest.
QList<ZkGridRow> delimitedRows(const QStringList& starts) {
    QList<ZkGridRow> rows;
    const QList<WebTableField> fields = ZkTextTest::contactsFields();
    for (int i = 0; i < fields.size(); ++i) {
        rows.append({fields[i].name, starts.value(i, QStringLiteral("0")), QString(),
                     fields[i].type, fields[i].length, false});
    }
    return rows;
}

// Saves the same sync twice, first delimited and then fixed, to show that the second save replaces
// positions and key flags instead of adding to them.
TEST_F(StoredLayouts, ALaterSaveMovesPositionsClearsOldKeysAndKeepsTheSeparatorAsTyped) {
    makeSync(QStringLiteral("clienti"));
    {
        // The transaction belongs to the caller: the store call is followed by an explicit commit,
        // and a scope left without one keeps the earlier state.
        corvane::model::LocaleTransaction transaction;
        StoreZkTextLayout(QStringLiteral("clienti"), LayoutKind::Delimited,
                          delimitedRows({"1", "2", "3"}), {"c_id", "c_zip"},
                          settingsIn(folder_, QStringLiteral("Delimited(X)")));
        transaction.commit();
    }
    // For a delimited file the position goes into tCrtOrder. The condition above 0 picks the three
    // placed columns, and both names in the key list get Pk 1.
    EXPECT_EQ(rows("select tColName, tColType, tColSize, tCrtOrder, Pk from PRG_TxtCampi "
                   "where tCrtOrder > 0 order by tCrtOrder"),
              (QStringList{"c_id| Long|0|1|1", "c_name| Text Width |40|2|0",
                           "c_zip| Text Width |5|3|1"}));
    EXPECT_EQ(rows("select TxtFormat, TxtDate, IsForEbus from Prg_TxtSpecification"),
              QStringList{"Delimited(X)|yyyy-mm-dd|0"});

    // c_id takes characters 1-4 and c_zip 5-9, while c_name drops out with start 0. The ends are
    // set by hand because the row helper leaves them empty.
    QList<ZkGridRow> fixed = delimitedRows({"1", "0", "5"});
    fixed[0].end = QStringLiteral("4");
    fixed[2].end = QStringLiteral("9");
    ZkTextSettings settings = settingsIn(folder_, QStringLiteral("FixedLength"));
    settings.dateFormat = QStringLiteral("dd/mm/yyyy");
    {
        corvane::model::LocaleTransaction transaction;
        StoreZkTextLayout(QStringLiteral("clienti"), LayoutKind::Fixed, fixed, {"c_id"}, settings);
        transaction.commit();
    }
    // c_zip had order 3 and Pk 1 after the first save. Now the order is 0, because fixed fields
    // use tStart and tEnd, and Pk is 0, because only c_id is in the new key list.
    EXPECT_EQ(rows("select tColName, tStart, tEnd, tCrtOrder, Pk from PRG_TxtCampi where "
                   "tColName in ('c_id','c_zip') order by tColName"),
              (QStringList{"c_id|1|4|0|1", "c_zip|5|9|0|0"}));

    const auto loaded = LoadZkTextLayout(QStringLiteral("clienti"));
    ASSERT_TRUE(loaded.has_value());
    // The caller gives no kind when loading; it has to be recovered from what was stored.
    EXPECT_EQ(loaded->kind, LayoutKind::Fixed);
    EXPECT_EQ(loaded->keys, QStringList{"c_id"});
    EXPECT_EQ(loaded->settings.dateFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(loaded->rows.last().name, QStringLiteral("c_zip"));
    // The stored type text is " Text Width ", with its size kept apart, and loading turns it back
    // into the plain field type.
    EXPECT_EQ(loaded->rows.last().type, QStringLiteral("Text"));

    // The separator comes back as stored, not folded to lower case.
    exec({"update Prg_TxtSpecification set TxtFormat = 'Delimited(X)'"});
    EXPECT_EQ(DelimiterOfFormat(LoadZkTextLayout(QStringLiteral("clienti"))->settings.file.format)
                  ->customSeparator,
              QStringLiteral("X"));
    // A name without a stored layout gives an empty optional, so a caller must test the result
    // before using it.
    EXPECT_FALSE(LoadZkTextLayout(QStringLiteral("altro")).has_value());
}

TEST_F(TextSyncTables, PlacedColumnsInNameOrderUnderTheKeyAndAFailureKeepsTheOldTables) {
    makeSync(QStringLiteral("clienti"));
    const QList<WebTableField> fields = contactsFields();
    {
        corvane::model::LocaleTransaction transaction;
        // The key comes from the web fields here, with no series involved. The starts put c_id
        // third, c_name second, c_zip first and tsync1 fourth in the file, so file order and name
        // order differ.
        CreateTxtSyncTables(QStringLiteral("clienti"), fields,
                            delimitedRows({"3", "2", "1", "0", "4"}),
                            TextSyncKeyColumns(fields, false, {}));
        transaction.commit();
    }
    const auto local = platform::jet::describeTable(gcnnLocale->Database(), "clienti");
    const auto shadow = platform::jet::describeTable(gcnnLocale->Database(), "Sync_clienti");
    ASSERT_TRUE(local && shadow);
    QStringList columns;
    for (const auto& column : local->columns) {
        columns << column.name;
    }
    // After SyncStatus the columns follow their names, not their file positions 3, 2, 1 and 4. The
    // field with start 0 and the one without a start get no column.
    EXPECT_EQ(columns, (QStringList{"SyncStatus", "c_id", "c_name", "c_zip", "tsync1"}));
    EXPECT_EQ(shadow->columns.first().name, QStringLiteral("SyncDove"));
    exec({"insert into [clienti] (SyncStatus, c_id, c_zip) values ('A', 1, '00123')"});
    // A postcode stays text, leading zeros and all.
    EXPECT_EQ(value("select c_zip from [clienti]"), QStringLiteral("00123"));
    // The key refuses a second row with the same c_id.
    QSqlQuery again(gcnnLocale->Database());
    EXPECT_FALSE(again.exec("insert into [clienti] (SyncStatus, c_id) values ('A', 1)"));
    // The shadow table must refuse a row that gives no c_id.
    EXPECT_FALSE(
        again.exec("insert into [Sync_clienti] (SyncDove, SyncStatus) values ('Rem', "
                   "'A')"));

    // Both cases must throw: in the first c_id is the key but has start 0, in the second the key
    // list is empty.
    const struct {
        const char* what;
        QStringList starts;
        QStringList keys;
        const char* error;
    } failures[] = {
        {"a key column not in the file",
         {"0", "1"},
         {"c_id"},
         "The key column c_id is not in the text file"},
        {"no key at all", {"1"}, {}, "The web table has no key: clienti"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        try {
            corvane::model::LocaleTransaction transaction;
            // The error is thrown before commit is reached, so the transaction ends uncommitted.
            // ADD_FAILURE runs only if the build wrongly succeeds.
            CreateTxtSyncTables(QStringLiteral("clienti"), fields, delimitedRows(f.starts), f.keys);
            transaction.commit();
            ADD_FAILURE() << "built";
        } catch (const CorvaneError& error) {
            EXPECT_EQ(error.description, QString::fromLatin1(f.error));
        }
        // The row inserted before the loop is still there, which shows that the failed build did
        // not cost the old table its data.
        EXPECT_EQ(value("select c_zip from [clienti]"), QStringLiteral("00123"));
    }
}

TEST_F(FinishingTextSyncs, TheFolderMustHoldTheSyncsFileInAnyLetterCase) {
    writeFile(QStringLiteral("CONTACTS.TXT"));
    const QString other = folder_ + QStringLiteral("/other");
    QDir().mkpath(other);
    // Opening for writing creates the empty file. Both names come close to contacts.txt, but a
    // longer ending or another extension must not count as the sync's file.
    QFile(other + QStringLiteral("/contacts.txt.bak")).open(QIODevice::WriteOnly);
    QFile(other + QStringLiteral("/contacts.csv")).open(QIODevice::WriteOnly);
    // An empty message means that the folder is accepted. The last case is 256 characters long,
    // one over the limit, and must be reported as too long although such a folder does not exist
    // either.
    const struct {
        QString folder;
        QString message;
    } cases[] = {
        {folder_, ""},
        {other, "La cartella specificata non contiene file: contacts.txt"},
        {folder_ + QStringLiteral("/missing"), "Percorso non valido"},
        {QString(256, u'a'), "Il Path del cartella può essere lungo fino a 255 caratteri."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(CheckTxtFileFolder(c.folder, QStringLiteral("contacts")), c.message);
    }
}

// Follows one sync through two refusals, a first finish that builds the tables and a second finish
// that must leave them alone.
TEST_F(FinishingTextSyncs, ARefusedFinishStoresNothingAndTheFirstStoredLayoutBuildsTheTables) {
    Specifica& sync = makeSync(QStringLiteral("clienti"));
    writeFile(QStringLiteral("clienti.txt"));
    ZkTextFinish finish;
    finish.kind = LayoutKind::Delimited;
    // c_id is the key but has start 0, so this layout is refused as soon as the path is good.
    finish.rows = delimitedRows({"0", "1"});
    finish.keys = {QStringLiteral("c_id")};
    finish.fields = contactsFields();
    finish.priority = 1;
    finish.settings = settingsIn(QStringLiteral("   "), QStringLiteral("TabDelimited"));
    const struct {
        QString path;
        QString message;
        FinishFocus focus;
    } refusals[] = {
        {"   ", "Seleziona il file testo come sorgente per la tabella Web!", FinishFocus::Path},
        {folder_,
         "I seguenti campi devono essere presenti nel file testo perché sono contenuti nella "
         "chiave primaria della tabella WEB:\r\nc_id",
         FinishFocus::None},
    };
    // The rows lack the key column in both passes, yet the blank path is reported first, so the
    // folder is checked before the keys. Path focus goes with the path message; the key message
    // has no field to point at.
    for (const auto& r : refusals) {
        finish.settings.file.path = r.path;
        const ZkFinishOutcome refused = FinishZkTextSync(sync, finish);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.message, r.message);
        EXPECT_EQ(refused.focus, r.focus);
    }
    // Neither options nor layout rows may remain after a refusal, or the next finish would not
    // start from nothing.
    EXPECT_EQ(value("select count(*) from Prg_MainOptions"), QStringLiteral("0"));
    EXPECT_EQ(value("select count(*) from PRG_TxtCampi"), QStringLiteral("0"));

    // With c_id at position 2 and c_name at 1, the key column is in the file and the same finish
    // goes through.
    finish.rows = delimitedRows({"2", "1"});
    const ZkFinishOutcome done = FinishZkTextSync(sync, finish);
    ASSERT_TRUE(done.done) << done.message.toStdString();
    EXPECT_TRUE(done.created);
    EXPECT_EQ(rows("select DateType from Prg_MainOptions where ID_Oggetto = 'clienti'"),
              QStringList{"yyyy-mm-dd"});
    EXPECT_EQ(value("select Priorità from PRG_Specifiche where ID_Oggetto = 'clienti'"),
              QStringLiteral("1"));
    // This row is the marker for the next step: it would be lost if the second finish built the
    // table again.
    exec({"insert into [clienti] (SyncStatus, c_id, c_name) values ('A', 7, 'Rossi')"});

    // Re-opened and finished again: the layout changes, the tables and their rows stay.
    finish.wasOpen = true;
    finish.rows = delimitedRows({"1", "3"});
    finish.priority = 0;
    const ZkFinishOutcome again = FinishZkTextSync(sync, finish);
    ASSERT_TRUE(again.done) << again.message.toStdString();
    // created tells the two finishes apart: both are done, but only the first one made tables. The
    // new position 3 of c_name and priority 0 must still be stored.
    EXPECT_FALSE(again.created);
    EXPECT_EQ(value("select c_name from [clienti] where c_id = 7"), QStringLiteral("Rossi"));
    EXPECT_EQ(value("select tCrtOrder from PRG_TxtCampi where tColName = 'c_name'"),
              QStringLiteral("3"));
    EXPECT_EQ(value("select Priorità from PRG_Specifiche where ID_Oggetto = 'clienti'"),
              QStringLiteral("0"));
}

TEST_F(FinishingTextSyncs, ANewCompanySeriesTakesItsFlaggedKeysAndPlacedLinkColumns) {
    Specifica& sync =
        makeSync(QStringLiteral("aziende"), QStringLiteral("zk_contacts"), QStringLiteral("C"));
    // A second sync on the same web table already holds series S1, which gives the loop below a
    // series that is taken.
    makeSync(QStringLiteral("altre"), QStringLiteral("zk_contacts"), QStringLiteral("C"));
    exec({"update PRG_Specifiche set ContactSerie = 'S1' where ID_Oggetto = 'altre'"});
    writeFile(QStringLiteral("aziende.txt"));
    ZkTextFinish finish;
    finish.kind = LayoutKind::Fixed;
    // Fixed positions: c_id 1-9, c_name 10-19 and, in row 5, tsync2 20-29. tsync1 in row 4 stays
    // at 0 and so is not in the file.
    finish.rows = delimitedRows({"1", "10", "0", "0", "0", "20"});
    finish.rows[0].end = QStringLiteral("9");
    finish.rows[1].end = QStringLiteral("19");
    finish.rows[5].end = QStringLiteral("29");
    finish.rows[1].key = true;  // the new series' key: the name
    // The key list names c_id while the flag is on c_name. The two differ on purpose, so the
    // checks at the end show which one a new series uses.
    finish.keys = {QStringLiteral("c_id")};
    finish.fields = contactsFields();
    finish.settings = settingsIn(folder_, QStringLiteral("FixedLength"));

    const struct {
        const char* series;
        const char* message;
    } refusals[] = {
        {" ", "Devi scegliere oppure fornire una serie per questa sincronizzazione!"},
        {"S1",
         "Per questa serie esiste già una sync. Scegli un'altra serie o introduci una "
         "nuova!"},
    };
    // A blank series and one already in use are both refused, and the focus goes to the series
    // field each time.
    for (const auto& r : refusals) {
        finish.series = QString::fromLatin1(r.series);
        const ZkFinishOutcome refused = FinishZkTextSync(sync, finish);
        EXPECT_EQ(refused.message, QString::fromUtf8(r.message));
        EXPECT_EQ(refused.focus, FinishFocus::Series);
    }
    finish.series = QStringLiteral("S2");
    const ZkFinishOutcome done = FinishZkTextSync(sync, finish);
    ASSERT_TRUE(done.done) << done.message.toStdString();
    // The link column follows from the layout: tsync2 is the one that has a position, so it is
    // stored as LinkFieldsParent.
    EXPECT_EQ(rows("select ContactSerie, LinkFieldsParent from PRG_Specifiche where ID_Oggetto "
                   "= 'aziende'"),
              QStringList{"S2|tsync2"});
    EXPECT_EQ(rows("select tColName from PRG_TxtCampi where Pk = 1"), QStringList{"c_name"});
    const auto local = platform::jet::describeTable(gcnnLocale->Database(), "aziende");
    ASSERT_TRUE(local.has_value());
    ASSERT_TRUE(local->primaryKey.has_value());
    EXPECT_EQ(local->primaryKey->name, QStringLiteral("PRIMARIA"));
    // The local key is c_name alone. The flagged row decided it, and c_id from the key list plays
    // no part.
    EXPECT_EQ(local->primaryKey->columns, QStringList{"c_name"});
}

TEST_F(FinishingTextSyncs, AContactPersonsSyncMustPlaceItsCompanysLinkColumnsAndKeepsItsParent) {
    Specifica& parent =
        makeSync(QStringLiteral("aziende"), QStringLiteral("zk_contacts"), QStringLiteral("C"));
    // The company's link column is saved first, because the person sync's layout is checked
    // against it.
    parent.setLinkFieldsParent(QStringLiteral("tsync1"));
    parent.Salva();
    Specifica& sync =
        makeSync(QStringLiteral("persone"), QStringLiteral("zk_contacts"), QStringLiteral("P"));
    writeFile(QStringLiteral("persone.txt"));
    ZkTextFinish finish;
    // Only c_id and c_name have positions. The parent's link column tsync1 is missing, which is
    // what the first finish must refuse.
    finish.rows = delimitedRows({"1", "2"});
    finish.rows[0].key = true;
    finish.fields = contactsFields();
    finish.settings = settingsIn(folder_, QStringLiteral("CSVDelimited"));
    finish.series = QStringLiteral("P1");
    finish.syncPadre = QStringLiteral("aziende");
    const ZkFinishOutcome refused = FinishZkTextSync(sync, finish);
    EXPECT_FALSE(refused.done);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("'tsync1' rappresenta")))
        << refused.message.toStdString();
    EXPECT_EQ(value("select count(*) from PRG_TxtCampi"), QStringLiteral("0"));

    // Row 4 is tsync1. Giving it position 3 is the only change between the refused finish and the
    // accepted one.
    finish.rows[4].start = QStringLiteral("3");
    const ZkFinishOutcome done = FinishZkTextSync(sync, finish);
    ASSERT_TRUE(done.done) << done.message.toStdString();
    // The stored sync keeps its own series P1, names aziende as its parent and carries the
    // parent's link column tsync1.
    EXPECT_EQ(rows("select ContactSerie, Id_OggettoParent, LinkFieldsParent from PRG_Specifiche "
                   "where ID_Oggetto = 'persone'"),
              QStringList{"P1|aziende|tsync1"});
}

}  // namespace
