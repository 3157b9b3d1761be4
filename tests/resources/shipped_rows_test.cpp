// The rows the templates ship, the translation data file they come from, and the embedding.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <gtest/gtest.h>

#include "tests/resources/template_database.h"

namespace {

using resources::Template;

// The translation data file read on its own terms, as the test's oracle: every row but the
// comments and the header, with the escapes of Capt undone.
QList<QStringList> translationFileRows() {
    // The source folder comes from CORVANE_SOURCE_DIR, so the test run has to set it. When it is
    // unset the path starts at the file system root and the open below fails.
    QFile file(qEnvironmentVariable("CORVANE_SOURCE_DIR") + "/corvane/resources/translations.tsv");
    if (!file.open(QIODevice::ReadOnly)) {
        // This failure is not fatal and the caller gets an empty list, so a caller must check for
        // emptiness before it compares anything.
        ADD_FAILURE() << "cannot read the translation data file";
        return {};
    }
    QList<QStringList> rows;
    bool header = true;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Blank lines are dropped as well as comments. That also covers the empty piece split()
        // leaves after the file's last newline, which would otherwise count as a row of empty
        // fields.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The flag is true once, for the first line that is neither blank nor a comment, so
        // comments may stand above the header.
        if (std::exchange(header, false))
            continue;
        const QStringList fields = line.split('\t');
        QString capt = fields.value(4);
        // Null is tested before the escapes are undone. A field written \\N is an escaped
        // backslash and an N, so it fails this test and comes out below as the text \N.
        if (capt == "\\N") {
            capt = kNull;
        } else {
            // The order of the replacements matters. For C:\\temp in the file, undoing \t first
            // would find one in the second backslash and the t, and put a tab there. With the pair
            // parked as U+E000 the text ends as C:\temp. A caption must therefore not hold U+E000
            // itself.
            capt.replace("\\\\", QString(QChar(0xE000)));  // keep an escaped backslash aside
            capt.replace("\\t", "\t").replace("\\n", "\n").replace("\\r", "\r");
            capt.replace(QChar(0xE000), "\\");
        }
        // The order of the values must stay that of the SELECT in
        // TranslationTableHoldsEveryRowOfTheDataFile, which compares these lists with the table's
        // rows as text, the Noi number included.
        rows << QStringList{
            fields.value(0), fields.value(1), fields.value(2), fields.value(3), capt,
            fields.value(5)};
    }
    return rows;
}

// Writes a scratch file and returns its path. The QFile closes on leaving the function, so the
// content is on disk before a caller passes the path to another process. Truncating lets one name
// serve again, as bad.tsv does for each bad case.
QString writeFile(const QString& name, const QString& content) {
    const QString path = scratchPath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content.toUtf8());
    return path;
}

}  // namespace

// The three rows must be there with a Null value. A missing row changes the list, and an empty
// string would read as "" and not as kNull, so both fail.
TEST(ShippedRows, WebLoginRowsShipEmpty) {
    const TemplateDatabase database(Template::Locale);
    const QList<QStringList> expected = {{"ConRem", kNull}, {"Conto", kNull}, {"Pass", kNull}};
    EXPECT_EQ(database.rows("SELECT ID_Proprietà, Valore FROM PRG_Parametri ORDER BY ID_Proprietà"),
              expected);
}

// The table names are read from the schema itself, so a table added to either template is checked
// without a change here. One that is meant to ship rows has to be named in the exclusions.
TEST(ShippedRows, OnlyTheLoginAndTranslationTablesShipRows) {
    const TemplateDatabase locale(Template::Locale);
    for (const QString& table :
         locale.column("SELECT name FROM sqlite_schema WHERE type = 'table' "
                       "AND name NOT IN ('PRG_Parametri', 'TranslateStrings')")) {
        EXPECT_EQ(locale.column("SELECT count(*) FROM [" + table + "]"), QStringList{"0"})
            << table.toStdString();
    }
    const TemplateDatabase syncDb(Template::SyncDB);
    for (const QString& table : syncDb.column("SELECT name FROM sqlite_schema WHERE type = 'table' "
                                              "AND name <> 'App_GenTransformations'")) {
        EXPECT_EQ(syncDb.column("SELECT count(*) FROM [" + table + "]"), QStringList{"0"})
            << table.toStdString();
    }
}

TEST(ShippedRows, TranslationTableHoldsEveryRowOfTheDataFile) {
    const TemplateDatabase database(Template::Locale);
    const auto expected = translationFileRows();
    // Without this stop, an unreadable data file and an empty table would compare as equal and the
    // test would pass on nothing.
    ASSERT_FALSE(expected.isEmpty());
    // Ordering by rowid compares the order of insertion too, so the table has to be filled in the
    // order of the data file.
    EXPECT_EQ(database.rows("SELECT NameForm, ObjName, ChildO, Lang, Capt, Noi "
                            "FROM TranslateStrings ORDER BY rowid"),
              expected);
    // The look-up lower-cases its keys; the stored rows are found whatever case they hold.
    EXPECT_EQ(database.column("SELECT Capt FROM translatestrings WHERE nameform = 'MODMAIN' "
                              "AND objname = 'VARS' AND childo = 'SERRORE' AND lang = 'english'"),
              QStringList{"An error occurs when creating the local database."});
}

TEST(ShippedRows, GeneralScriptTemplatesShipWithTheirBodies) {
    const TemplateDatabase database(Template::SyncDB);
    const QList<QStringList> expected = {
        {"1", "Numeric to string", kNull, "Dim aa_back??destination??", "0"},
        {"2", "String to Numeric", "numeric", "Dim aa??destination??", "1"},
        {"3", "Date to string", kNull, "Dim aa_back??destination??", "0"},
        {"4", "String to date", "numeric", "Dim aa??destination??", "1"},
    };
    EXPECT_EQ(database.rows("SELECT tra_Id, tra_Name, tra_TypeSource, tra_PublicVar, "
                            "tra_OnlyForReplica FROM App_GenTransformations ORDER BY tra_Id"),
              expected);
    // The script is compared character by character, with CRLF between its lines and no line end
    // after the last one.
    EXPECT_EQ(database.column("SELECT tra_Script FROM App_GenTransformations WHERE tra_Id = 4"),
              QStringList{"    if Not IsDate(DTSSource(\"??source??\")) then\r\n"
                          "        aa??destination?? = Null\r\n"
                          "    else\r\n"
                          "        aa??destination?? = CDate(DTSSource(\"??source??\"))\r\n"
                          "    end if\r\n"
                          "    DTSDestination(\"??destination??\") = aa??destination??"});
    // Counts the rows whose script equals that of row 1, with row 1 among them, so 2 means that
    // exactly one other template shares its body.
    EXPECT_EQ(database.column("SELECT count(*) FROM App_GenTransformations "
                              "WHERE tra_Script = (SELECT tra_Script FROM App_GenTransformations "
                              "WHERE tra_Id = 1)"),
              QStringList{"2"});
}

// Compares the bytes compiled into the program with the files in the build folder, which catches
// an embedding left behind by an older build. The text looked for at the start is the one every
// SQLite 3 database file begins with, so an embedded file of another kind fails with a clearer
// reason.
TEST(ShippedRows, EmbeddedTemplatesAreTheBuiltFiles) {
    for (const Template which : {Template::Locale, Template::SyncDB, Template::Velmor}) {
        const QString name = resources::templateFileName(which);
        QFile built(qEnvironmentVariable("CORVANE_BINARY_DIR") + "/templates/" + name);
        ASSERT_TRUE(built.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = resources::templateBytes(which);
        EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
        EXPECT_TRUE(bytes.startsWith("SQLite format 3")) << name.toStdString();
        EXPECT_EQ(bytes, built.readAll()) << name.toStdString();
    }
}

// Runs the real template builder on one bad data file per case. Its arguments go by position: the
// two schema scripts, the data file, then the output folder.
TEST(ShippedRows, BuildStopsOnABadTranslationFile) {
    const QString source = qEnvironmentVariable("CORVANE_SOURCE_DIR") + "/corvane/resources/";
    const QString header = "NameForm\tObjName\tChildO\tLang\tCapt\tNoi\n";
    struct Case {
        const char* what;
        QString rows;
        QString message;  // what the build error must say
    };
    const QList<Case> cases = {
        {"the same key and language twice, letter case aside",
         "frmmain\tvars\tstrmsg1\titalian\tUno\t0\nFrmMain\tVARS\tstrmsg1\titalian\tDue\t0\n",
         "bad.tsv:3: FrmMain / VARS / strmsg1 / italian is already given on line 2"},
        {"a missing field", "frmmain\tvars\tstrmsg1\titalian\tUno\n",
         "bad.tsv:2: 5 tab-separated fields instead of 6"},
        {"an unknown language", "frmmain\tvars\tstrmsg1\tgerman\tEins\t0\n",
         "bad.tsv:2: Lang \"german\" must be italian or english"},
        {"an unknown escape", "frmmain\tvars\tstrmsg1\titalian\tC:\\dati\t0\n",
         "bad.tsv:2: unknown escape \"\\d\" in Capt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bad = writeFile("bad.tsv", header + c.rows);
        const QString output = scratchPath("bad-build");
        QProcess build;
        build.start(qEnvironmentVariable("MAKE_TEMPLATES"),
                    {source + "locale.sql", source + "syncdb.sql", bad, output});
        // This is false when the builder cannot be started or takes over a minute, so the exit
        // code below is read from a process that has ended.
        ASSERT_TRUE(build.waitForFinished(60000));
        EXPECT_NE(build.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(build.readAllStandardError()).contains(c.message))
            << build.readAllStandardError().toStdString();
        // A refused data file must leave no database behind that a later step could take for a
        // good one. The cases use the same output name, so a file left by one would also fail the
        // next.
        EXPECT_FALSE(QFile::exists(output + "/Locale.mdb"));
    }
}

TEST(ShippedRows, EscapedTextsReachTheTableUnchanged) {
    const QString source = qEnvironmentVariable("CORVANE_SOURCE_DIR") + "/corvane/resources/";
    // The three rows cover the escapes, \N for Null, and an empty Capt. The backslashes are
    // doubled for C++: the first row holds \r\n, \t and an escaped backslash in the file.
    const QString data =
        writeFile("escapes.tsv",
                  "# comment\nNameForm\tObjName\tChildO\tLang\tCapt\tNoi\n"
                  "frmmain\tvars\tstrmsg1\titalian\tRiga uno\\r\\nRiga\\tdue \\\\ fine\t1\n"
                  "frmmain\tvars\tstrmsg1\tenglish\t\\N\t0\n"
                  "frmmain\tvars\tstrmsg2\tenglish\t\t0\n");
    const QString output = scratchPath("escapes-build");
    QProcess build;
    build.start(qEnvironmentVariable("MAKE_TEMPLATES"),
                {source + "locale.sql", source + "syncdb.sql", data, output});
    ASSERT_TRUE(build.waitForFinished(60000));
    ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();

    QString error;
    // Opened directly and not through TemplateDatabase, which copies an embedded template, while
    // this database was just built from the test's own data.
    const auto database = platform::jet::Database::open(output + "/Locale.mdb", &error);
    ASSERT_TRUE(database.isOpen()) << error.toStdString();
    QSqlQuery query(database.connection());
    ASSERT_TRUE(query.exec("SELECT Capt, Noi FROM TranslateStrings ORDER BY rowid"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), "Riga uno\r\nRiga\tdue \\ fine");
    EXPECT_EQ(query.value(1).toInt(), 1);
    ASSERT_TRUE(query.next());
    // toString() gives an empty text for Null too, so isNull() is what tells the \N row from the
    // row with an empty Capt.
    EXPECT_TRUE(query.isNull(0));
    ASSERT_TRUE(query.next());
    EXPECT_FALSE(query.isNull(0));
    EXPECT_EQ(query.value(0).toString(), "");
    // A fourth row would mean that the comment or the header line had been stored as data.
    EXPECT_FALSE(query.next());
}

// Texts an English session met in Italian: each of these boxes has its English row.
TEST(ShippedRows, BoxesAnEnglishSessionMetInItalianHaveTheirEnglishRow) {
    const TemplateDatabase database(Template::Locale);
    const std::pair<const char*, const char*> keys[] = {{"frmzkdatabase", "strmsg27"},
                                                        {"clsback", "strmsg1"}};
    for (const auto& [form, key] : keys) {
        // The condition Capt <> '' drops Null as well as empty captions, since a comparison with
        // Null is not true in SQL. A count of 1 therefore asks for one usable English row and also
        // refuses duplicates.
        EXPECT_EQ(database
                      .column(QStringLiteral("SELECT count(*) FROM translatestrings WHERE "
                                             "nameform = '%1' AND objname = 'vars' AND childo = "
                                             "'%2' AND lang = 'english' AND Capt <> ''")
                                  .arg(QLatin1String(form), QLatin1String(key)))
                      .value(0),
                  QStringLiteral("1"))
            << form << "/" << key;
    }
}

// Italian texts whose first wording was bad Italian ("il schedulatore", "poltiglia"): the
// shipped rows, which the program shows in place of its defaults, read as they should.
TEST(ShippedRows, ItalianRowsOfMendedTextsReadAsTheyShould) {
    const TemplateDatabase database(Template::Locale);
    const struct {
        const char* form;
        const char* key;
        const char* italian;
    } rows[] = {
        {"modmain", "strmsg",
         "Desiderate effettuare una pulizia della base di dati per recuperare quanto più spazio "
         "possibile?\r\nL'operazione può richiedere un certo tempo."},
        {"frmscheduler", "strmess1", "Per attivare lo schedulatore, devi inserire almeno "
                                     "un'attività!"},
        {"frmscheduler", "strmess3", "Lo schedulatore non può essere attivato!"},
    };
    for (const auto& row : rows) {
        // Comparing with a list of one text also asks that the key has a single Italian row. The
        // texts hold accented letters and are read as UTF-8, while the keys are plain ASCII.
        EXPECT_EQ(database
                      .column(QStringLiteral("SELECT Capt FROM translatestrings WHERE nameform = "
                                             "'%1' AND objname = 'vars' AND childo = '%2' AND "
                                             "lang = 'italian'")
                                  .arg(QLatin1String(row.form), QLatin1String(row.key))),
                  QStringList{QString::fromUtf8(row.italian)})
            << row.form << "/" << row.key;
    }
}
