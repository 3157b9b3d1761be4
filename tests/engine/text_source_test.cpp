/*
 * Runs the first step of a text-file sync from a real file to rows in the local copy, and checks
 * what is stored, logged, counted or refused. Each test creates a table, describes the file with
 * rows in the two layout tables, writes the file's bytes and calls explore, whose empty result
 * means success. The table, the layout rows and the file are tied together by the sync's name. Two
 * kinds of trouble are kept apart: a value that cannot be read stops the whole run and leaves the
 * table as it was, while a record with an unusable key is left out, logged and counted as the run
 * goes on. The log and the counters are global, so tests that look at them reset them first.
 */
#include <QDir>

#include "corvane/engine/exploration.h"
#include "corvane/engine/text_source.h"
#include "corvane/engine/unheld_texts.h"
#include "corvane/shared/run_tally.h"
#include "engine_fixture.h"

namespace {

// Gives each test the layout tables and a folder of its own, with helpers that add one layout, one
// column or one file at a time.
class TextSourceTest : public StoreTest {
  protected:
    // The base set-up goes first, as the ddl calls need its store. The counter is raised in the
    // first name and reused in the second, so the folders of one test share a number. Only folder_
    // is created; runFolder_ is just named, and a silent run is expected to leave its copy there.
    void SetUp() override {
        StoreTest::SetUp();
        static int counter = 0;
        folder_ = scratchPath(QStringLiteral("operator%1").arg(++counter));
        runFolder_ = scratchPath(QStringLiteral("Sync%1").arg(counter));
        QDir().mkpath(folder_);
        ddl(QStringLiteral(
            "create table [PRG_TxtSpecification] ([ID_Oggetto] text(55), [TxtPath] text(255), "
            "[TxtHeader] byte, [TxtDecimal] text(1), [TxtFormat] text(15), [TxtDate] text(30))"));
        ddl(QStringLiteral(
            "create table [PRG_TxtCampi] ([ID_Oggetto] text(55), [tColName] text(30), "
            "[tColType] text(20), [tColSize] byte, [tStart] single, [tEnd] single, [tCrtOrder] "
            "short)"));
    }

    // The insert is positional: the values follow the table's columns, not this method's
    // parameters, so header and decimal come before format. The path stored is the test's own
    // folder, without a file name.
    void layout(const QString& sync, const QString& format, int header, const QString& decimal,
                const QString& dates) {
        QSqlQuery q(store());
        q.prepare(QStringLiteral("insert into PRG_TxtSpecification values (?, ?, ?, ?, ?, ?)"));
        for (const QVariant& v : {QVariant(sync), QVariant(folder_), QVariant(header),
                                  QVariant(decimal), QVariant(format), QVariant(dates)}) {
            q.addBindValue(v);
        }
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // Which numbers matter depends on the format. A delimited file goes by order, counted from 1,
    // where 0 means the field is not in the file; a fixed-width file goes by start and end,
    // counted from 1 with both ends included.
    void column(const QString& sync, const QString& name, const QString& type, int size,
                double start, double end, int order) {
        QSqlQuery q(store());
        q.prepare(QStringLiteral("insert into PRG_TxtCampi values (?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariant& v : {QVariant(sync), QVariant(name), QVariant(type), QVariant(size),
                                  QVariant(start), QVariant(end), QVariant(order)}) {
            q.addBindValue(v);
        }
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // Truncate lets a test write the same name again with other bytes. The file is closed when f
    // goes out of scope, before a caller can start a run.
    void file(const QString& name, const QByteArray& bytes) {
        QFile f(QDir(folder_).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The key name must equal the constraint name in the test's create table, which is why the
    // tables here call theirs PRIMARIA.
    SyncSettings sync(const QString& name) {
        SyncSettings s;
        s.ID_Specifica = name;
        s.IsTxtSync = 1;
        s.Tabella = describe(name);
        s.primaryKeyName = QStringLiteral("PRIMARIA");
        return s;
    }

    // The text starts as "not run", so a step that returned without setting it could not pass for
    // a success. With silent set, the file is read through a copy in the run folder.
    QString explore(const SyncSettings& s, bool silent = false) {
        ExplorationPlace place{store(), store(), nullptr, runFolder_, kWork, silent, {}};
        QString error = QStringLiteral("not run");
        SyncStepA_optimized(s, place, error);
        return error;
    }

    QString folder_;
    QString runFolder_;
};

}  // namespace

// The orders 1, 3 and 5 put b, a and d at those places and leave 2 and 4 as gaps, while c has
// order 0 and no field at all. The apostrophe in the name makes the SQL and the file lookup cope
// with a quote.
TEST_F(TextSourceTest, DelimitedFieldsLandInTheirColumnsWhateverTheLayoutsOrderAndGaps) {
    ddl(QStringLiteral(
        "create table [it's] ([SyncStatus] text(1), [a] text(10), [b] long, [c] text(10), "
        "[d] double, constraint [PRIMARIA] primary key ([b]))"));
    layout(QStringLiteral("it's"), QStringLiteral("Delimited(;)"), 1, QStringLiteral(","),
           QStringLiteral("dd/mm/yyyy"));
    column(QStringLiteral("it's"), QStringLiteral("a"), QStringLiteral("Text Width"), 10, 0, 0, 3);
    column(QStringLiteral("it's"), QStringLiteral("b"), QStringLiteral("Long"), 0, 0, 0, 1);
    column(QStringLiteral("it's"), QStringLiteral("c"), QStringLiteral("Text Width"), 10, 0, 0,
           0);  // not in the file
    column(QStringLiteral("it's"), QStringLiteral("d"), QStringLiteral("Double"), 0, 0, 0, 5);
    // The schema.ini of the operator's folder describes another file as well.
    file(QStringLiteral("schema.ini"), "[other.csv]\r\nFormat=CSVDelimited\r\n");
    // The name differs from the sync's in case and has a leading blank, yet the file must be
    // found. The header line is skipped, "uno" loses its quotes, 3,5 is read with the decimal
    // comma, and the empty last field becomes null.
    file(QStringLiteral(" IT'S.TXT"), "b;skip;a;skip;d\r\n1;x;\"uno\";y;3,5\r\n2;x;\"due\";y;\r\n");
    ASSERT_EQ(explore(sync(QStringLiteral("it's"))), QString());
    // Both records are new to the table, hence status A; c has no field to come from and stays
    // null.
    EXPECT_EQ(rows(QStringLiteral("select b, a, c, d, SyncStatus from [it's] order by b")),
              (QStringList{QStringLiteral("1|uno|~|3.5|A"), QStringLiteral("2|due|~|~|A")}));
    // The section for the other file must survive, and the new one carries the file's name exactly
    // as it is on disk. Gaps get made-up names from their position, such as __gap2, so that the
    // later columns keep their numbers; c is not written.
    EXPECT_EQ(
        readFile(QDir(folder_).filePath(QStringLiteral("schema.ini"))),
        QByteArray("[other.csv]\r\nFormat=CSVDelimited\r\n[ IT'S.TXT]\r\nColNameHeader=True\r\n"
                   "Format=Delimited(;)\r\nCharacterSet=ANSI\r\nDecimalSymbol=,\r\nDateTimeFormat="
                   "dd/mm/yyyy\r\n"
                   "Col1=\"b\" Long\r\nCol2=\"__gap2\" Text\r\nCol3=\"a\" Text Width 10\r\n"
                   "Col4=\"__gap4\" Text\r\nCol5=\"d\" Double\r\n"));
}

// The columns are entered out of order and all with order 0, so only start and end can place them.
// The blanks around FixedLength must not matter either.
TEST_F(TextSourceTest, FixedWidthFieldsAreReadAtTheirOwnPositionsAcrossGaps) {
    ddl(QStringLiteral(
        "create table [Fix] ([SyncStatus] text(1), [code] text(4), [qty] long, [name] text(6), "
        "[since] datetime, constraint [PRIMARIA] primary key ([code]))"));
    layout(QStringLiteral("Fix"), QStringLiteral(" FixedLength "), 0, QStringLiteral("."),
           QStringLiteral("yyyymmdd"));
    column(QStringLiteral("Fix"), QStringLiteral("name"), QStringLiteral("Text Width"), 0, 11, 16,
           0);
    column(QStringLiteral("Fix"), QStringLiteral("code"), QStringLiteral("Text Width"), 0, 1, 4, 0);
    column(QStringLiteral("Fix"), QStringLiteral("qty"), QStringLiteral("Long"), 0, 8, 10,
           0);  // 5-7 is a gap
    column(QStringLiteral("Fix"), QStringLiteral("since"), QStringLiteral("DateTime"), 0, 17, 24,
           0);
    // In the second record positions 11 to 16 hold Bianch, so the seventh letter falls into 17 to
    // 24 and the date reads i2004123. The record has the right length, so only the date check can
    // notice the shift.
    file(QStringLiteral("Fix.txt"), "A1  ###  5Rossi 20050307\r\nB2  ### 12Bianchi2004123\r\n");
    EXPECT_EQ(explore(sync(QStringLiteral("Fix"))),
              QStringLiteral("Sync Fix, code = B2 (file Fix.txt, riga 2), colonna since: il "
                             "valore “i2004123” della fonte non è una data della forma yyyymmdd: "
                             "la sync non è eseguita finché la fonte non lo corregge."));
    // With one letter fewer the date starts at 17 again. The ### at 5 to 7 is in no column and is
    // dropped; the padded "  5" is read as 5.
    file(QStringLiteral("Fix.txt"), "A1  ###  5Rossi 20050307\r\nB2  ### 12Bianch20041231\r\n");
    ASSERT_EQ(explore(sync(QStringLiteral("Fix"))), QString());
    EXPECT_EQ(rows(QStringLiteral("select code, qty, name, since from [Fix] order by code")),
              (QStringList{QStringLiteral("A1|5|Rossi|2005-03-07 00:00:00"),
                           QStringLiteral("B2|12|Bianch|2004-12-31 00:00:00")}));
}

// What stands past the layout's last field is not read; the log says where it is.
TEST_F(TextSourceTest, FieldsBeyondTheLayoutAreNamedInTheLog) {
    ddl(
        QStringLiteral("create table [More] ([SyncStatus] text(1), [code] text(4), [n] long, "
                       "constraint [PRIMARIA] primary key ([code]))"));
    layout(QStringLiteral("More"), QStringLiteral("Delimited(;)"), 0, QStringLiteral(","),
           QStringLiteral("dd/mm/yyyy"));
    column(QStringLiteral("More"), QStringLiteral("code"), QStringLiteral("Text Width"), 4, 0, 0,
           1);
    column(QStringLiteral("More"), QStringLiteral("n"), QStringLiteral("Long"), 0, 0, 0, 2);
    // Lines end in a lone carriage return. The second has four fields against a layout of two. The
    // third ends in a separator, but the empty field after it does not count as extra, so the log
    // speaks of one row.
    file(QStringLiteral("More.txt"), "A1;1\rA2;2;9,5;x\rA3;3;\r");
    // Emptied so that the search below sees this run's lines only.
    shellUi().setLogText(QString());
    ASSERT_EQ(explore(sync(QStringLiteral("More"))), QString());
    EXPECT_EQ(
        rows(QStringLiteral("select code, n from [More] order by code")),
        (QStringList{QStringLiteral("A1|1"), QStringLiteral("A2|2"), QStringLiteral("A3|3")}));
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("More.txt ha campi oltre i 2 del suo tracciato "
                                    "(fino a 4 campi); righe con campi in più: 1, la "
                                    "prima è la riga 2")))
        << log.toStdString();
}

// The failures come in the order of the checks: without a layout row the settings are refused, and
// once they are there the missing file is reported by its folder.
TEST_F(TextSourceTest, MissingSettingsFolderOrFileFailWithTheirTexts) {
    ddl(
        QStringLiteral("create table [Art] ([SyncStatus] text(1), [id] long, constraint [PRIMARIA] "
                       "primary key ([id]))"));
    // A row already in the table shows whether a failed run has touched it.
    exec(QStringLiteral("insert into [Art] values ('S', 1)"));
    EXPECT_TRUE(explore(sync(QStringLiteral("Art")))
                    .startsWith(QStringLiteral(
                        "Impostazioni invalide nella tabella Prg_TxtSpecification per la sync ")));
    layout(QStringLiteral("Art"), QStringLiteral("TabDelimited"), 0, QStringLiteral("."),
           QStringLiteral("yyyy-mm-dd"));
    column(QStringLiteral("Art"), QStringLiteral("id"), QStringLiteral("Long"), 0, 0, 0, 1);
    EXPECT_EQ(explore(sync(QStringLiteral("Art"))),
              QStringLiteral("Il file non esiste nel percorso  '") + folder_ + QLatin1Char('\''));
    EXPECT_EQ(rows(QStringLiteral("select SyncStatus from [Art]")),
              QStringList{QStringLiteral("S")});

    // Unattended: the file is read from its copy in the run folder.
    file(QStringLiteral("art.txt"), "1\r\n2\r\n");
    ASSERT_EQ(explore(sync(QStringLiteral("Art")), true), QString());
    // The copy is called Art.txt after the sync, although the operator's file is art.txt.
    EXPECT_TRUE(QFile::exists(QDir(runFolder_).filePath(QStringLiteral("Art.txt"))));
    // Record 1 was there already and keeps its S; record 2 is new and gets A.
    EXPECT_EQ(rows(QStringLiteral("select id, SyncStatus from [Art] order by id")),
              (QStringList{QStringLiteral("1|S"), QStringLiteral("2|A")}));
}

// A file that begins with a UTF-8 byte-order mark is read as UTF-8, though the layout that the
// sync writes says ANSI; one whose bytes are then not UTF-8, and a decimal-comma value whose
// point follows a leading zero, stop the read naming file and line, and the table keeps what
// it held.
TEST_F(TextSourceTest, AMarkedFileIsReadAsUtf8AndValuesItCannotHoldStopTheRead) {
    ddl(
        QStringLiteral("create table [Bar] ([SyncStatus] text(1), [code] text(10), [name] "
                       "text(20), [price] double, constraint [PRIMARIA] primary key ([code]))"));
    layout(QStringLiteral("Bar"), QStringLiteral("Delimited(;)"), 0, QStringLiteral(","),
           QStringLiteral("dd/mm/yyyy"));
    column(QStringLiteral("Bar"), QStringLiteral("code"), QStringLiteral("Text Width"), 10, 0, 0,
           1);
    column(QStringLiteral("Bar"), QStringLiteral("name"), QStringLiteral("Text Width"), 20, 0, 0,
           2);
    column(QStringLiteral("Bar"), QStringLiteral("price"), QStringLiteral("Double"), 0, 0, 0, 3);
    // The literal is split after \xA8 because a hex escape takes every hex digit that follows and
    // would swallow the 1. In a decimal-comma layout the point groups thousands: 1.250,5 is 1250.5
    // and 0,125 is 0.125.
    file(QStringLiteral("Bar.txt"),
         "\xEF\xBB\xBF\xC3\xA8"
         "1;Caff\xC3\xA8 \xE2\x82\xAC;1.250,5\r\nk2;T\xC3\xA8;0,125\r\n");
    ASSERT_EQ(explore(sync(QStringLiteral("Bar"))), QString());
    EXPECT_EQ(rows(QStringLiteral("select code, name, price from [Bar] order by price")),
              (QStringList{QStringLiteral("k2|T\u00e8|0.125"),
                           QStringLiteral("\u00e81|Caff\u00e8 \u20ac|1250.5")}));

    // In the first case k1 is a good record, but \xE8 before a semicolon is not valid UTF-8, so
    // the whole file is refused. In the second, the point cannot group thousands after a lone
    // zero, so 0.125 is an error and is not taken for 125.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* error;
    } refused[] = {
        {"a marked file with a Windows-1252 letter",
         "\xEF\xBB\xBFk1;Caff\xC3\xA8;1\r\nk2;T\xE8;2\r\n",
         "Bar.txt, line 2: the file begins with a UTF-8 byte-order mark"},
        {"a point after a leading zero", "k1;a;0.125\r\n",
         "Sync Bar, code = k1 (file Bar.txt, riga 1), colonna price: il valore “0.125” della "
         "fonte non è un numero: la sync non è eseguita finché la fonte non lo corregge."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        file(QStringLiteral("Bar.txt"), c.bytes);
        const QString error = explore(sync(QStringLiteral("Bar")));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        // These are still the rows of the good read above, so neither refused file has added,
        // changed or removed any.
        EXPECT_EQ(rows(QStringLiteral("select code, name from [Bar] order by price")),
                  (QStringList{QStringLiteral("k2|T\u00e8"),
                               QStringLiteral("\u00e81|Caff\u00e8 \u20ac")}));
    }
}

// A value of a text file that does not fit its column stops the sync with a line that names
// the sync, the record's key and place, the column and the value exactly as the file spells it,
// whatever the layout's decimal symbol; the local copy is left as it was.
TEST_F(TextSourceTest, AValueThatDoesNotFitItsColumnIsNamedAsTheFileSpellsIt) {
    ddl(QStringLiteral("create table [Magazzino] ([SyncStatus] text(1), [Codice] text(10), "
                       "[Nome] text(20), [Giacenza] long, [Prezzo] double, constraint [PRIMARIA] "
                       "primary key ([Codice]))"));
    column(QStringLiteral("Magazzino"), QStringLiteral("Codice"), QStringLiteral("Text Width"),
           10, 0, 0, 1);
    column(QStringLiteral("Magazzino"), QStringLiteral("Nome"), QStringLiteral("Text Width"), 20,
           0, 0, 2);
    column(QStringLiteral("Magazzino"), QStringLiteral("Giacenza"), QStringLiteral("Long"), 0, 0,
           0, 3);
    column(QStringLiteral("Magazzino"), QStringLiteral("Prezzo"), QStringLiteral("Double"), 0, 0,
           0, 4);
    // In each case one value is wrong and the other fits, so column can name only one culprit.
    // With a decimal comma 1.234,5 is a proper number but not a whole one, so Giacenza refuses it;
    // 1,234.5 has a point after the decimal comma, so even Prezzo refuses it.
    const struct {
        const char* decimal;
        const char* giacenza;
        const char* prezzo;
        const char* column;
        const char* takes;
    } cases[] = {
        {",", "7 pz", "1", "Giacenza", "un numero intero"},
        {",", "1.234,5", "1", "Giacenza", "un numero intero"},
        {",", "1,234.5", "1", "Giacenza", "un numero intero"},
        {".", "1.234,5", "1", "Giacenza", "un numero intero"},
        {".", "1,234.5", "1", "Giacenza", "un numero intero"},
        {",", "7", "1,234.5", "Prezzo", "un numero"},
        {".", "7", "1.234,5", "Prezzo", "un numero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.decimal) + " " + c.giacenza + " " + c.prezzo);
        // The layout table has no key, so without this the rows of earlier cases would pile up
        // beside the new one.
        exec(QStringLiteral("delete from PRG_TxtSpecification"));
        layout(QStringLiteral("Magazzino"), QStringLiteral("Delimited(;)"), 1,
               QLatin1String(c.decimal), QStringLiteral("dd/mm/yyyy"));
        file(QStringLiteral("Magazzino.txt"),
             QByteArray("Codice;Nome;Giacenza;Prezzo\r\nK01;viti;3;2\r\nK03;dadi;") +
                 c.giacenza + ';' + c.prezzo + "\r\n");
        // The silent run reads a copy from the run folder, but its message must be the same to the
        // letter.
        for (const bool silent : {false, true}) {
            // Comparing with a std::string compares the characters and not the pointers; the
            // result picks which of the two values the message must quote.
            EXPECT_EQ(explore(sync(QStringLiteral("Magazzino")), silent),
                      QStringLiteral("Sync Magazzino, Codice = K03 (file Magazzino.txt, riga 3), "
                                     "colonna %1: il valore “%2” della fonte non è %3: la sync "
                                     "non è eseguita finché la fonte non lo corregge.")
                          .arg(QLatin1String(c.column),
                               QLatin1String(c.column == std::string("Prezzo") ? c.prezzo
                                                                                 : c.giacenza),
                               QString::fromUtf8(c.takes)));
            EXPECT_EQ(rows(QStringLiteral("select Codice from [Magazzino]")), QStringList());
        }
    }
}

// A text file meets the checks of a database source: each value of a row the run sends with
// letters the web's code page (Windows-1252) lacks is named with the text the web gets and
// counted, and the rows of keys the web takes for one ("Ł1" and "Ś1" both "?1", or "k1" and
// "K1") are left out and named as the file has them, instead of the web keeping one row.
TEST_F(TextSourceTest, TextsTheWebCannotHoldAreNamedAndKeysItTakesForOneLeftOut) {
    // Of the letters used, Ω, Ł, ź and Ś are not in Windows-1252 and become question marks, while
    // ó, è and € are and stay. So Ωa turns into ?a, which meets no other key and is kept, but Ł1
    // and Ś1 meet at ?1.
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList rows;   // code|name, as the local copy holds them
        // Its size is also the count expected in glngTextsNotHeld. In the second case that is 1,
        // for k3 alone: the keys Ł1 and Ś1 belong to rows left out and are not counted.
        QStringList named;  // the log's words for each value named
        // Counts rows and not keys: k1 twice and K1 once make 3, while the log's list needs only
        // the two spellings.
        int rowsLeftOut;
        QStringList leftOut;  // the keys named under the duplicates' heading
    } cases[] = {
        {"letters the code page lacks",
         "\xEF\xBB\xBF"
         "k1;\xCE\xA9mega \xC5\x81\xC3\xB3"
         "d\xC5\xBA\r\nk2;Caff\xC3\xA8 \xE2\x82\xAC\r\n",
         {QStringLiteral("k1|?mega ?ód?"), QStringLiteral("k2|Caffè €")},
         {QStringLiteral("code = k1, colonna name: il WEB non può contenere tutti i caratteri "
                         "di «Ωmega Łódź» (codifica Windows-1252) e riceve «?mega ?ód?»")},
         0,
         {}},
        {"keys that become one",
         "\xEF\xBB\xBF\xC5\x81"
         "1;uno\r\n\xC5\x9A"
         "1;due\r\nk3;\xCE\xA9\r\n",
         {QStringLiteral("k3|?")},
         {QStringLiteral("code = k3, colonna name: il WEB non può contenere tutti i caratteri "
                         "di «Ω» (codifica Windows-1252) e riceve «?»")},
         2,
         {QStringLiteral("code = Ł1;"), QStringLiteral("code = Ś1;")}},
        {"a key the code page changes into one of its own",
         "\xEF\xBB\xBF\xCE\xA9"
         "a;x\r\nk1;y\r\n",
         {QStringLiteral("?a|x"), QStringLiteral("k1|y")},
         {QStringLiteral("code = Ωa, colonna code: il WEB non può contenere tutti i caratteri "
                         "di «Ωa» (codifica Windows-1252) e riceve «?a»")},
         0,
         {}},
        {"an unmarked file, read in the code page itself",
         "k1;Caff\xE8 \x80\r\n",
         {QStringLiteral("k1|Caffè €")},
         {},
         0,
         {}},
        {"a key twice, and one the web takes for the same",
         "k1;a\r\nk1;b\r\nK1;c\r\nk2;d\r\n",
         {QStringLiteral("k2|d")},
         {},
         3,
         {QStringLiteral("code = K1;"), QStringLiteral("code = k1;")}},
    };
    // The number gives each case a table, a layout and a file of its own, so nothing has to be
    // cleaned up between cases.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Txt%1").arg(++n);
        ddl(QStringLiteral("create table [%1] ([SyncStatus] text(1), [code] text(10), [name] "
                           "text(20), constraint [PRIMARIA] primary key ([code]))")
                .arg(name));
        layout(name, QStringLiteral("Delimited(;)"), 0, QStringLiteral(","),
               QStringLiteral("dd/mm/yyyy"));
        column(name, QStringLiteral("code"), QStringLiteral("Text Width"), 10, 0, 0, 1);
        column(name, QStringLiteral("name"), QStringLiteral("Text Width"), 20, 0, 0, 2);
        // The bytes are written as they stand, and the mark \xEF\xBB\xBF decides how they are
        // read. Without it \x80 is the euro sign and \xE8 is è, both in the web's code page, so
        // nothing is named.
        file(name + QStringLiteral(".txt"), c.bytes);
        shellUi().setLogText(QString());
        // This counter and the tally are global and would carry over from the case before.
        glngTextsNotHeld = 0;
        ClearRunTally();
        // Rows left out and texts changed are reported but are no failure.
        ASSERT_EQ(explore(sync(name)), QString());
        EXPECT_EQ(rows(QStringLiteral("select code, name from [%1] order by code").arg(name)),
                  c.rows);
        const QString log = logText();
        for (const QString& value : c.named) {
            EXPECT_TRUE(log.contains(QStringLiteral("Sync ") + name) && log.contains(value))
                << value.toStdString() << " in " << log.toStdString();
        }
        // The loop above only finds what is listed; this count also catches a value that was named
        // without need.
        EXPECT_EQ(glngTextsNotHeld, c.named.size()) << log.toStdString();
        EXPECT_EQ(CurrentRunTally().rowsLeftOut, c.rowsLeftOut) << log.toStdString();
        for (const QString& key : c.leftOut) {
            EXPECT_TRUE(log.contains(QStringLiteral("valori duplicati")) && log.contains(key))
                << key.toStdString() << " in " << log.toStdString();
        }
    }
}

// A record with an empty key field (or one of blanks only) is left out and named by its line,
// as a database source's row without key is; the other records reach the local copy and the
// run goes on.
TEST_F(TextSourceTest, ARecordWithAnEmptyKeyIsNamedByItsLineAndTheOthersAreTaken) {
    const struct {
        const char* what;
        const char* format;
        int header;
        QByteArray bytes;
        // Each text starts at the extension, because the file's name is only known once the case
        // has its number.
        QStringList lines;  // how the log names each record left out
    } cases[] = {
        {"delimited, with a header",
         "Delimited(;)",
         1,
         "code;name\r\nk1;uno\r\n;senza\r\n\r\nk3;tre\r\n;vuota\r\n",
         {QStringLiteral(".txt, riga 3: code=Null;name=senza;"),
          QStringLiteral(".txt, riga 6: code=Null;name=vuota;")}},
        {"delimited, a key of blanks only",
         "Delimited(;)",
         0,
         "k1;uno\r\n   ;bianca\r\nk3;tre\r\n",
         {QStringLiteral(".txt, riga 2: code=Null;name=bianca;")}},
        {"fixed width",
         "FixedLength",
         0,
         "k1  uno   \r\n    senza \r\nk3  tre   \r\n",
         {QStringLiteral(".txt, riga 2: code=Null;name=senza;")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Vuota%1").arg(++n);
        ddl(QStringLiteral("create table [%1] ([SyncStatus] text(1), [code] text(4), [name] "
                           "text(6), constraint [PRIMARIA] primary key ([code]))")
                .arg(name));
        layout(name, QString::fromLatin1(c.format), c.header, QStringLiteral(","),
               QStringLiteral("dd/mm/yyyy"));
        // Order and positions are both given, so the same two rows serve either format: places 1
        // and 2 when delimited, characters 1 to 4 and 5 to 10 when fixed.
        column(name, QStringLiteral("code"), QStringLiteral("Text Width"), 4, 1, 4, 1);
        column(name, QStringLiteral("name"), QStringLiteral("Text Width"), 6, 5, 10, 2);
        file(name + QStringLiteral(".txt"), c.bytes);
        // Log and tally are reset once for both runs, so the tally adds up over them.
        shellUi().setLogText(QString());
        ClearRunTally();
        // The second run meets a table that already holds k1 and k3. It must succeed too, without
        // doubling them, and leave out the same records again.
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(explore(sync(name)), QString()) << "run " << run;
        }
        EXPECT_EQ(rows(QStringLiteral("select code, name from [%1] order by code").arg(name)),
                  (QStringList{QStringLiteral("k1|uno"), QStringLiteral("k3|tre")}));
        const QString log = logText();
        EXPECT_TRUE(log.contains(QStringLiteral("chiave primaria contengono il valore nullo")))
            << log.toStdString();
        for (const QString& line : c.lines) {
            EXPECT_TRUE(log.contains(name + line))
                << line.toStdString() << " in " << log.toStdString();
        }
        // Each run counts its own omissions: two records in the first case make 4, and one in the
        // others makes 2.
        EXPECT_EQ(CurrentRunTally().rowsLeftOut, 2 * c.lines.size()) << log.toStdString();
    }
}
