/*
 * Checks the move of a local table to SQL Server through StoreMove: the statements that create the
 * store's tables, the bulk statement, the text of single values and the bulk file. A typical test
 * builds a table in gcnnLocale, reads its description with table() and hands that to move. What
 * reached the store is then read from store.statements and store.loaded, what the operator saw
 * from view and ui.messages. Those records pile up over the calls, so a test clears the ones it is
 * about to read again. CreateTheTextFile also rewrites move.strFolderDestination, and later steps
 * depend on that new value.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "corvane/model/config_sql.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/tools/store_bulk_file.h"
#include "corvane/tools/store_columns.h"
#include "platform/ado/ado_types.h"
#include "platform/jet/catalog.h"
#include "tests/support/scratch.h"
#include "tests/tools/windows/store_fixture.h"

namespace {

using namespace corvane::tools;
using namespace platform::ado;

// Each test gets a fresh view and move. The helpers read the database and the disk directly, so
// results are not checked through the code under test.
class StoreTablesTest : public StoreMoveFixture {
  protected:
    // Describes the table as the database holds it at this moment, so a description taken before a
    // schema change is stale. An unknown name is recorded as a failure, and the empty Table lets
    // the test run on without dereferencing an empty optional.
    platform::jet::Table table(const QString& name) {
        const auto described = platform::jet::describeTable(gcnnLocale->Database(), name);
        EXPECT_TRUE(described.has_value()) << name.toStdString();
        return described.value_or(platform::jet::Table{});
    }
    // A file that cannot be opened yields "<missing>" and not an empty array, so comparing with
    // QByteArray() proves that the file exists and has no bytes.
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // A folder of its own in the scratch folder, without a trailing separator.
    static QString folder(const QString& name) {
        // mkpath also succeeds when the folder exists, so asking twice for the same name gives the
        // same path.
        const QString path = scratchPath(QStringLiteral("store/") + name);
        QDir().mkpath(path);
        return path;
    }

    RecordingMoveView view;
    // Holds a reference to view, so view must stay declared above it: members are built in order
    // and destroyed in reverse.
    StoreMove move{view};
};

TEST_F(StoreTablesTest, TheStoreTablesTakeTheColumnsByNameAndTheKeyNotNull) {
    createOrdiniWeb();
    exec(
        QStringLiteral("Create table [Solo byte] (SyncStatus text(1) not null, Dati "
                       "longbinary, constraint PK primary key (SyncStatus))"));
    exec(QStringLiteral("Create table [Senza chiave] (SyncStatus text(1), Id long)"));

    ASSERT_TRUE(move.CreateTablesAtSQL(table(QStringLiteral("Ordini Web")), "Ordini Web"));
    // Columns come sorted by name without regard to case, which puts prezzo between Nota and Riga.
    // Codice and Riga form the key and are therefore not null. The leading blank belongs to the
    // Sync_ table's text only: mid(1) cuts it, giving "not null, [Cod]" in one create and "not
    // null , [Cod]" in the other.
    const QString columns =
        " , [Cod] varchar(10) null, [Codice] varchar(20) not null , [Data] datetime null, "
        "[Evaso] bit null, [Importo] money null, [Nota] ntext null, [prezzo] float null, "
        "[Riga] int not null )";
    // The order matters: both drops, then both creates, then the keys, which need their tables.
    // Blanks become underscores in the constraint names, as in PRIMARIA_Ordini_Web. SyncDove leads
    // the key of the Sync_ table, so one Codice and Riga pair can stand there once for each
    // SyncDove value.
    const QStringList golden{
        "Drop table [Ordini Web]",
        "Drop table [Sync_Ordini Web]",
        "create table [Ordini Web] (SyncStatus varchar(1) not null" + columns.mid(1),
        "create table [Sync_Ordini Web] (SyncDove varchar(3) not null, SyncStatus varchar(1) "
        "not null" +
            columns,
        " ALTER TABLE [Ordini Web] ADD CONSTRAINT  PRIMARIA_Ordini_Web PRIMARY KEY NONCLUSTERED "
        "([Codice],[Riga]) ON [PRIMARY]",
        " ALTER TABLE [Sync_Ordini Web] ADD CONSTRAINT  PRIMARIA_Sync_Ordini_Web PRIMARY KEY "
        "NONCLUSTERED ([SyncDove],[Codice],[Riga]) ON [PRIMARY]",
    };
    EXPECT_EQ(lines(store.statements), lines(golden));
    EXPECT_EQ(
        lines(view.texts),
        lines(QStringList{"Creazione delle tabelle corrispondenti su fonte dati SQL Server ..."}));
    EXPECT_TRUE(prompts().isEmpty());

    // only raw bytes besides the status: dropped on the store, nothing created, said why
    store.statements.clear();
    EXPECT_FALSE(move.CreateTablesAtSQL(table(QStringLiteral("Solo byte")), "Solo byte"));
    EXPECT_EQ(lines(store.statements),
              lines({"Drop table [Solo byte]", "Drop table [Sync_Solo byte]"}));
    EXPECT_EQ(lines(prompts()), "Questa tabella ha nessun campo da sincronizzare!");

    // no primary key: stopped before anything reaches the store
    store.statements.clear();
    ui.messages.clear();
    EXPECT_FALSE(move.CreateTablesAtSQL(table(QStringLiteral("Senza chiave")), "Senza chiave"));
    EXPECT_TRUE(store.statements.isEmpty());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().prompt.contains(" - CreateTablesAtSQL -"));
    // Nothing follows "SQL:" because the call stopped before it had a statement to run.
    EXPECT_TRUE(ui.messages.first().prompt.endsWith("\r\nSQL:"));

    // a refused create names the statement it was running
    store.refused << QStringLiteral("create table [Sync_");
    ui.messages.clear();
    // The refused text matches the create of the Sync_ table but not the one before it, so the
    // failure falls in the middle of the sequence and the message must carry the second create,
    // not the first.
    EXPECT_FALSE(move.CreateTablesAtSQL(table(QStringLiteral("Ordini Web")), "Ordini Web"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().prompt.startsWith("SQL Server - CreateTablesAtSQL -"));
    EXPECT_TRUE(
        ui.messages.first().prompt.endsWith("\r\nSQL:create table [Sync_Ordini Web] "
                                            "(SyncDove varchar(3) not null, SyncStatus "
                                            "varchar(1) not null" +
                                            columns));
}

TEST_F(StoreTablesTest, TheBulkStatementNamesTheFileInTheFolderAndReadsItAsWindows1252) {
    // The folder is expected to end with its separator, as the file name is appended directly. Its
    // apostrophe is doubled because the path stands inside an SQL literal. The row terminator ends
    // in a backslash and an n, two characters left for the server to interpret. KEEPNULLS makes an
    // empty field load as null instead of the column's default.
    EXPECT_EQ(BulkInsertStatement("Ordini Web", "/srv/l'archivio/"),
              "BULK INSERT  [Ordini Web] FROM '/srv/l''archivio/tmpdb.txt'\r\n"
              " WITH \r\n"
              "(\r\n"
              " FIELDTERMINATOR  = '~a.#%' \r\n"
              ", KEEPNULLS \r\n"
              ", CODEPAGE  = 'ACP' \r\n"
              ", MAXERRORS  = 0 \r\n"
              ", ROWS_PER_BATCH  = 2000\r\n"
              ", ROWTERMINATOR  = '#$@\\n'\r\n"
              ")\r\n");
}

TEST_F(StoreTablesTest, EveryValueIsWrittenAsTheServerReadsItOrRefused) {
    // The numbers sit where a careless conversion would show: 0.1 + 0.2 as currency must give 0.3
    // and not 0.30000000000000004, 1e16 must appear without an exponent, and 9007199254740993 is
    // 2^53 + 1, which would lose its last digit on a way through double.
    const struct {
        QVariant value;
        // The column's type decides the form, not the value's own: 1 and -1 both become -1 in a
        // boolean column, 7.0 becomes 7 in an integer one, and a date at midnight drops its time
        // while 23:59:01 is kept after a T.
        int type;
        // A key column cannot be null, so a null number or boolean there becomes 0 and a null date
        // 1900-01-01, while a null text stays empty. Outside the key a null is an empty field.
        bool key;
        const char* text;  // nullptr: refused
    } cases[] = {
        {QVariant(), adInteger, true, "0"},
        {QVariant(), adInteger, false, ""},
        {QVariant(), adDouble, true, "0"},
        {QVariant(), adDate, true, "1900-01-01"},
        {QVariant(), adDate, false, ""},
        {QVariant(), adBoolean, true, "0"},
        {QVariant(), adBoolean, false, ""},
        {QVariant(), adVarWChar, true, ""},
        {QVariant(qlonglong(-7)), adSmallInt, false, "-7"},
        {QVariant(7.0), adInteger, false, "7"},
        {QVariant(1234.5), adDouble, false, "1234.5"},
        {QVariant(0.1 + 0.2), adCurrency, false, "0.3"},
        {QVariant(1e16), adDouble, false, "10000000000000000"},
        {QVariant(QStringLiteral("1234,50")), adNumeric, false, "1234.50"},
        {QVariant(qlonglong(9007199254740993)), adBigInt, false, "9007199254740993"},
        {QVariant(QStringLiteral("2024-02-29 00:00:00")), adDate, false, "2024-02-29"},
        {QVariant(QStringLiteral("2024-02-29 23:59:01")), adDBTimeStamp, true,
         "2024-02-29T23:59:01"},
        {QVariant(QDate(2024, 1, 2)), adDBDate, false, "2024-01-02"},
        {QVariant(qlonglong(1)), adBoolean, false, "-1"},
        {QVariant(qlonglong(-1)), adBoolean, false, "-1"},
        {QVariant(qlonglong(0)), adBoolean, true, "0"},
        {QVariant(QStringLiteral("l'a\t\"b\"\r\nc")), adLongVarWChar, false, "l'a\t\"b\"\r\nc"},
        {QVariant(QStringLiteral("a#$@b~a.#")), adVarWChar, false, "a#$@b~a.#"},
        {QVariant(QStringLiteral("a~a.#%b")), adVarWChar, false, nullptr},
        {QVariant(QStringLiteral("a#$@\r\nb")), adVarWChar, false, nullptr},
        {QVariant(QString::fromUtf8("日本")), adVarWChar, false, nullptr},
        {QVariant(QStringLiteral("domani")), adDate, false, nullptr},
        {QVariant(QStringLiteral("12a")), adInteger, false, nullptr},
        {QVariant(QStringLiteral("1.2.3")), adDouble, false, nullptr},
    };
    for (const auto& c : cases) {
        const std::string label = c.value.toString().toStdString() + " type " +
                                  std::to_string(c.type) + (c.key ? " key" : "");
        // Refused are texts holding a whole terminator, such as "a~a.#%b", characters that
        // Windows-1252 lacks, and texts that do not parse as the column's number or date.
        // "a#$@b~a.#" passes because both terminators in it are incomplete.
        if (c.text == nullptr) {
            EXPECT_THROW(BulkFieldText(c.value, c.type, c.key), CorvaneError) << label;
            continue;
        }
        // Catching here turns an unexpected refusal into a failure of that one case, and the
        // remaining cases still run.
        try {
            EXPECT_EQ(BulkFieldText(c.value, c.type, c.key).value_or("<none>").toStdString(),
                      c.text)
                << label;
        } catch (const CorvaneError& error) {
            ADD_FAILURE() << label << ": " << error.description.toStdString();
        }
    }
    // A type without a text form gives nullopt, which keeps it apart from an empty field and from
    // a refused value, which throws.
    EXPECT_EQ(BulkFieldText(QVariant(1), adVariant, false), std::nullopt);
}

TEST_F(StoreTablesTest, TheBulkFileHoldsEveryRowByteForByteInTheStoreColumnOrder) {
    createOrdiniWeb();
    // Passed without a trailing separator on purpose: the call must add it, because
    // BulkInsertStatement appends the file name directly.
    move.strFolderDestination = folder(QStringLiteral("condivisa"));
    bool more = false;
    ASSERT_TRUE(move.CreateTheTextFile(table(QStringLiteral("Ordini Web")), more));
    EXPECT_TRUE(more);
    EXPECT_EQ(move.strFolderDestination, folder(QStringLiteral("condivisa")) + '/');
    EXPECT_EQ(contents(move.strFolderDestination + "tmpdb.txt"), ordiniWebBulkFile());
    // three rows: no step of a hundredth, only the final state is shown
    EXPECT_EQ(view.barMaximum, 3);
    EXPECT_EQ(view.barValues, QList<int>{3});
    EXPECT_EQ(lines(view.texts),
              lines(QStringList{"Preparazione record per importazione ...  3 / 3"}));
    EXPECT_TRUE(prompts().isEmpty());

    // the store takes the file as it is: one field per column, every row
    ASSERT_TRUE(move.CreateTablesAtSQL(table(QStringLiteral("Ordini Web")), "Ordini Web"));
    // Takes only the table's name, so it relies on the file and the folder left by
    // CreateTheTextFile and on the tables created just before.
    ASSERT_TRUE(move.BulkCopyTable(QStringLiteral("Ordini Web")));
    EXPECT_EQ(store.loaded.value("ordini web").size(), 3);

    // an empty table: the file is emptied, nothing to load
    exec(QStringLiteral("Delete from [Ordini Web]"));
    ASSERT_TRUE(move.CreateTheTextFile(table(QStringLiteral("Ordini Web")), more));
    EXPECT_FALSE(more);
    EXPECT_EQ(contents(move.strFolderDestination + "tmpdb.txt"), QByteArray());

    // a value the file cannot carry: refused, said, and the file left as it was
    exec(
        QStringLiteral("Insert into [Ordini Web] (SyncStatus, Riga, Codice, Nota) values "
                       "('N', 1, 'A', 'x~a.#%y')"));
    // The note contains the field terminator, which would split it into two fields on loading. The
    // file was emptied by the previous step, so unchanged means still empty.
    EXPECT_FALSE(move.CreateTheTextFile(table(QStringLiteral("Ordini Web")), more));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().prompt.startsWith("CreateTheTextFile:\r\nThe text "));
    EXPECT_EQ(contents(move.strFolderDestination + "tmpdb.txt"), QByteArray());
    // so is a column of a kind the file has no text for, rather than losing its values
    exec(QStringLiteral("Update [Ordini Web] set Nota = 'x'"));
    // Only this copy of the description is altered, not the database. Nota was set to a harmless
    // text first, otherwise its refusal could hide the one expected for Importo.
    platform::jet::Table unknown = table(QStringLiteral("Ordini Web"));
    for (platform::jet::Column& column : unknown.columns) {
        if (column.name == QLatin1String("Importo")) {
            column.type.adoType = adVarNumeric;
        }
    }
    ui.messages.clear();
    EXPECT_FALSE(move.CreateTheTextFile(unknown, more));
    EXPECT_EQ(lines(prompts()),
              "CreateTheTextFile:\r\nCreateTheTextFile() - unknown field type - Importo(" +
                  std::to_string(kDefaultErrorNumber) + ")");
    EXPECT_EQ(contents(move.strFolderDestination + "tmpdb.txt"), QByteArray());
    // After two refusals no half-written or temporary file may remain beside tmpdb.txt.
    EXPECT_EQ(lines(QDir(move.strFolderDestination).entryList(QDir::Files)),
              lines(QStringList{"tmpdb.txt"}));
}

TEST_F(StoreTablesTest, TheBulkFileNeverLandsOutsideTheFolderMeantForIt) {
    createOrdiniWeb();
    const platform::jet::Table ordini = table(QStringLiteral("Ordini Web"));
    bool more = false;

    // no shared folder: the application folder's Temp, created
    move.strFolderDestination.clear();
    ASSERT_TRUE(move.CreateTheTextFile(ordini, more));
    EXPECT_EQ(move.strFolderDestination, GetAppPath() + "/Temp/");
    EXPECT_EQ(contents(GetAppPath() + "/Temp/tmpdb.txt"), ordiniWebBulkFile());
    // The statement is built from the folder that the call wrote back, so it names the very file
    // just written.
    EXPECT_TRUE(BulkInsertStatement("Ordini Web", move.strFolderDestination)
                    .startsWith("BULK INSERT  [Ordini Web] FROM '" + GetAppPath() +
                                "/Temp/tmpdb.txt'\r\n"));

    // folder texts that climb out or hang on the working folder are refused
    const QString outside = folder(QStringLiteral("fuori"));
    // Covers a climb after a full path, a relative climb, a plain relative folder and a climb with
    // backslashes. The first one leads to a folder that exists, so its refusal cannot come from a
    // missing target.
    for (const QString& climbing :
         {folder(QStringLiteral("dentro")) + "/../fuori", QStringLiteral("../fuori"),
          QStringLiteral("relativa/cartella"), folder(QStringLiteral("dentro")) + "\\..\\fuori"}) {
        ui.messages.clear();
        move.strFolderDestination = climbing;
        EXPECT_FALSE(move.CreateTheTextFile(ordini, more)) << climbing.toStdString();
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(
            ui.messages.first().prompt.startsWith("CreateTheTextFile:\r\nThe shared "
                                                  "folder"));
        EXPECT_TRUE(RecentLogTexts().join("|").contains("Destination folder is " + climbing));
    }
    // Has to be checked before the link case below, which puts a file of its own into this folder.
    EXPECT_TRUE(QDir(outside).isEmpty());

    // a link planted under the file's name is replaced, never written through
    const QString shared = folder(QStringLiteral("con link"));
    QFile victim(outside + "/preziosa.txt");
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("intatta");
    victim.close();
    ASSERT_TRUE(QFile::link(victim.fileName(), shared + "/tmpdb.txt"));
    move.strFolderDestination = shared;
    ASSERT_TRUE(move.CreateTheTextFile(ordini, more));
    EXPECT_EQ(contents(victim.fileName()), "intatta");
    EXPECT_FALSE(QFileInfo(shared + "/tmpdb.txt").isSymLink());
    EXPECT_EQ(contents(shared + "/tmpdb.txt"), ordiniWebBulkFile());
}

}  // namespace
