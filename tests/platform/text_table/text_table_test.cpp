/*
 * Tests the path from a schema section to typed rows and on into a database table. A section's
 * text is parsed into a schema, the reader applies it to a scratch file record by record, and the
 * loader appends the records to a table. Reading stops at the first record that cannot be read,
 * with the records before it already delivered and the place in the error, while a load that stops
 * must leave the table as it was. The helpers write exact bytes, because line endings, quotes and
 * character sets are what many cases turn on.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>

#include "platform/jet/database.h"
#include "platform/jet/schema_ini.h"
#include "platform/jet/text_table.h"
#include "platform/jet/text_table_dates.h"
#include "tests/support/scratch.h"

using namespace platform::jet;

namespace {

// No Text flag is set, so CR and LF reach the disk as given. The file is flushed and closed when
// the QFile goes out of scope, before the caller opens the path for reading.
QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = scratchPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Rows read before a failure are returned along with the error, and a failed open gives an empty
// list. next ends the loop both at the end of the file and at an error, so the caller has to check
// error to tell them apart.
QList<QList<QVariant>> readAll(const TextTableSchema& schema, const QString& path, QString* error) {
    TextTableReader reader(schema, path);
    QList<QList<QVariant>> rows;
    if (!reader.open(error)) {
        return rows;
    }
    QList<QVariant> values;
    while (reader.next(values, error)) {
        rows.append(values);
    }
    return rows;
}

// A section that does not parse fails the test but yields a default schema, so the calling test
// runs on to its own checks.
TextTableSchema schemaOf(const QString& ini, const QString& file) {
    QString error;
    const auto schema = parseSchemaSection(ini, file, &error);
    EXPECT_TRUE(schema) << error.toStdString();
    return schema.value_or(TextTableSchema{});
}

}  // namespace

// Section names match without regard to case: the section is written [Items.TXT] and asked for as
// items.txt. The section before it would give a single column x, so a parser that took the wrong
// one fails here.
TEST(SchemaIni, ReadsEveryKeyOfItsSectionAndOnlyIt) {
    const QString ini = QStringLiteral(
        "[other.txt]\r\nFormat=CSVDelimited\r\nCol1=x Long\r\n"
        "[Items.TXT]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nCharacterSet=ANSI\r\n"
        "DecimalSymbol=,\r\nDateTimeFormat=dd/mm/yyyy hh:nn\r\n"
        "Col2=\"Ship To\" Text Width 30\r\nCol1=\"id\" Long\r\nCol3=when DateTime\r\n"
        "Col4=\"price\" Currency\r\nCol5=\"ok\" Bit\r\nCol6=\"notes\" Memo\r\n");
    const TextTableSchema schema = schemaOf(ini, QStringLiteral("items.txt"));
    EXPECT_TRUE(schema.columnNameHeader);
    EXPECT_EQ(schema.format, TextFormat::Delimited);
    EXPECT_EQ(schema.delimiter, QLatin1Char(';'));
    EXPECT_EQ(schema.decimalSymbol, QLatin1Char(','));
    EXPECT_EQ(schema.dateTimeFormat, QStringLiteral("dd/mm/yyyy hh:nn"));
    // Fields follow their column numbers, not the order of the lines: Col2 is written before Col1,
    // yet id is field 0 and Ship To field 1. Names may be quoted or bare, as Col3 is.
    ASSERT_EQ(schema.fields.size(), 6);
    EXPECT_EQ(schema.fields[0].name, QStringLiteral("id"));
    EXPECT_EQ(schema.fields[1].name, QStringLiteral("Ship To"));
    EXPECT_EQ(schema.fields[1].width, 30);
    EXPECT_EQ(schema.fields[2].type, TextFieldType::DateTime);
    EXPECT_EQ(schema.fields[4].type, TextFieldType::Bit);
}

TEST(SchemaIni, RefusesSectionsItCannotReadFaithfully) {
    // In the first case Col1 and Col3 leave no Col2. The last asks for a.txt where only b.txt has
    // a section.
    const struct {
        const char* ini;
        const char* why;
    } cases[] = {
        {"[a.txt]\r\nCol1=x Long\r\nCol3=y Long\r\n", "a field number is missing"},
        {"[a.txt]\r\nFormat=FixedLength\r\nCol1=x Long\r\n", "fixed length without width"},
        {"[a.txt]\r\nCol1=x Varchar\r\n", "unknown type word"},
        {"[a.txt]\r\nFormat=Spreadsheet\r\nCol1=x Long\r\n", "unknown format"},
        {"[b.txt]\r\nCol1=x Long\r\n", "no section of that file"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(
            parseSchemaSection(QString::fromLatin1(c.ini), QStringLiteral("a.txt"), &error))
            << c.why;
        EXPECT_FALSE(error.isEmpty()) << c.why;
    }
}

TEST(SchemaIni, ReplacingOneSectionKeepsTheOperatorsOtherSections) {
    writeFile(QStringLiteral("schema.ini"),
              "; the operator's "
              "own\r\n[orders.csv]\r\nFormat=CSVDelimited\r\n[Items.txt]\r\nCol1=old Long\r\n"
              "[prices.txt]\r\nFormat=TabDelimited\r\n");
    const QString ini = scratchPath(QStringLiteral("schema.ini"));
    QString error;
    // The lines are handed over without endings and the section name is the first of them. Only
    // the span from [Items.txt] to the next section header is replaced, so the comment at the top,
    // the sections on both sides and their order stay byte for byte.
    ASSERT_TRUE(writeSchemaSection(
        ini, {QStringLiteral("[Items.txt]"), QStringLiteral("Col1=\"new\" Short")},
        SchemaWrite::ReplaceSection, &error))
        << error.toStdString();
    EXPECT_EQ(
        readFile(ini),
        QByteArray("; the operator's own\r\n[orders.csv]\r\nFormat=CSVDelimited\r\n[Items.txt]\r\n"
                   "Col1=\"new\" Short\r\n[prices.txt]\r\nFormat=TabDelimited\r\n"));
    ASSERT_TRUE(writeSchemaSection(ini, {QStringLiteral("[x.txt]"), QStringLiteral("Col1=a Long")},
                                   SchemaWrite::ReplaceFile, &error));
    EXPECT_EQ(readFile(ini), QByteArray("[x.txt]\r\nCol1=a Long\r\n"));
}

TEST(TextTableReader, ReadsQuotedDelimitedTextWithDoubledQuotesAndLineBreaks) {
    const TextTableSchema schema = schemaOf(
        QStringLiteral(
            "[t.txt]\nFormat=TabDelimited\nDecimalSymbol=.\nDateTimeFormat=yyyy-mm-dd hh:nn:ss\n"
            "Col1=a Text Width 20\nCol2=n Long\nCol3=d Double\nCol4=w DateTime\nCol5=b Bit\n"),
        QStringLiteral("t.txt"));
    // The first break inside quotes belongs to its value, the empty line gives no record, and the
    // last record has only its first field, so these bytes make four rows.
    const QString path = writeFile(QStringLiteral("t.txt"),
                                   "\"say \"\"hi\"\"\"\t7\t3.25\t2004-12-31 23:59:07\t-1\r\n"
                                   "\"two\r\nlines\ttab\"\t\t\t\t0\r\n"
                                   "\r\n"
                                   "\"\"\t-3\t1e3\t2005-03-07\t\r\n"
                                   "\"caf\xe8\"\r\n");
    QString error;
    const auto rows = readAll(schema, path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("say \"hi\""));
    EXPECT_EQ(rows[0][1].toLongLong(), 7);
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 3.25);
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("2004-12-31 23:59:07"));
    // A Bit written as -1 is read as 1.
    EXPECT_EQ(rows[0][4].toLongLong(), 1);
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("two\r\nlines\ttab"));
    for (int f = 1; f < 4; ++f) {
        EXPECT_TRUE(rows[1][f].isNull()) << "empty field " << f << " is Null";
    }
    EXPECT_EQ(rows[1][4].toLongLong(), 0);
    EXPECT_FALSE(rows[2][0].isNull()) << "a quoted empty text is an empty text";
    EXPECT_EQ(rows[2][0].toString(), QString());
    // The layout's pattern has hours, minutes and seconds, but a value with the date alone is
    // accepted and gets midnight.
    EXPECT_EQ(rows[2][3].toString(), QStringLiteral("2005-03-07 00:00:00"));
    EXPECT_TRUE(rows[2][4].isNull());
    EXPECT_EQ(rows[3][0].toString(), QStringLiteral("caf\u00e8")) << "Windows-1252";
    EXPECT_TRUE(rows[3][1].isNull()) << "missing trailing fields are Null";
}

TEST(TextTableReader, ReadsCommaDecimalsDayFirstDatesAndSkipsTheHeader) {
    // The header line must not be read as data, since "price" is no Currency value. Day and month
    // may have one digit although the pattern says dd and mm: 7/3/2005 is 7 March. Dates come out
    // in the stored form, with a time, whatever pattern the layout has.
    const TextTableSchema schema = schemaOf(
        QStringLiteral("[c.csv]\nColNameHeader=True\nFormat=Delimited(;)\nDecimalSymbol=,\n"
                       "DateTimeFormat=dd/mm/yyyy\nCol1=price Currency\nCol2=day DateTime\n"),
        QStringLiteral("c.csv"));
    const QString path =
        writeFile(QStringLiteral("c.csv"), "price;day\n3,5;7/3/2005\n12;31/12/2004\n");
    QString error;
    const auto rows = readAll(schema, path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), 3.5);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("2005-03-07 00:00:00"));
    EXPECT_EQ(rows[1][1].toString(), QStringLiteral("2004-12-31 00:00:00"));
}

TEST(TextTableReader, CutsFixedLengthFieldsByTheirWidths) {
    const TextTableSchema schema =
        schemaOf(QStringLiteral(
                     "[f.txt]\nFormat=FixedLength\nCol1=code Text Width 4\nCol2=gap Text Width 2\n"
                     "Col3=qty Long WIDTH 5\nCol4=name Text Width 6\n"),
                 QStringLiteral("f.txt"));
    // The widths 4, 2, 5 and 6 cut the first line into "A1  ", "xx", "   12" and "Rossi "; the
    // blanks around a value are dropped. The second line is 11 characters long, so qty is all
    // blanks and name lies beyond the end, and both read as Null.
    const QString path = writeFile(QStringLiteral("f.txt"), "A1  xx   12Rossi \r\nB2  yy     \r\n");
    QString error;
    const auto rows = readAll(schema, path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("A1"));
    EXPECT_EQ(rows[0][2].toLongLong(), 12);
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("Rossi"));
    EXPECT_TRUE(rows[1][2].isNull());
    EXPECT_TRUE(rows[1][3].isNull());
}

TEST(TextTableReader, ReportsAValueThatDoesNotFitItsTypeWithItsPlace) {
    // The section is called t.txt and the file bad.txt: the reader goes by the path it is given,
    // and the names need not agree. With no Format line, tabs separate the fields.
    const TextTableSchema schema =
        schemaOf(QStringLiteral("[t.txt]\nCol1=a Text\nCol2=n Long\n"), QStringLiteral("t.txt"));
    const QString path = writeFile(QStringLiteral("bad.txt"), "\"x\"\t1\r\n\"y\"\tabc\r\n");
    QString error;
    const auto rows = readAll(schema, path, &error);
    EXPECT_EQ(rows.size(), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("line 2"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("abc"))) << error.toStdString();
}

// A quote left open makes the reading run on into the next records until some later quote
// closes it: those records would be taken for part of one value and, in a text sync, for
// rows deleted from the source. The read stops at the line where the value began.
TEST(TextTableReader, AQuoteLeftOpenStopsTheReadAtItsLine) {
    const TextTableSchema schema =
        schemaOf(QStringLiteral("[t.txt]\nFormat=TabDelimited\nCol1=code Text\nCol2=name Text\n"
                                "Col3=price Double\n"),
                 QStringLiteral("t.txt"));
    const struct {
        const char* what;
        QByteArray bytes;
        int rowsBefore;  // records read before the failure
        const char* line;
    } cases[] = {
        {"closed by a later value's opening quote",
         "\"K1\"\t\"Caff\xe8\"\t1.5\r\n\"K2\"\t\"T\xe8\t2.5\r\n\"K3\"\t\"Latte\"\t3.5\r\n"
         "\"K4\"\t\"Pane\"\t4.5\r\n",
         1, "line 2"},
        {"closed inside a later unquoted value", "K1\t\"Caff\xe8\t1.5\r\nK2\tT\xe8\t2\"5\r\n", 0,
         "line 1"},
        {"never closed", "K1\tx\t1\r\nK2\t\"T\xe8\t2.5\r\nK3\ty\t3\r\n", 1, "line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(QStringLiteral("open-quote.txt"), c.bytes);
        QString error;
        const auto rows = readAll(schema, path, &error);
        EXPECT_EQ(rows.size(), c.rowsBefore);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.line))) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    // Blanks after a closing quote are no value of their own.
    const QString path = writeFile(QStringLiteral("blanks.txt"), "\"K1\"  \t\"x\" \t1\r\n");
    QString error;
    const auto rows = readAll(schema, path, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("K1"));
}

// A quote left open near the top of a large file is reported once the value has grown past
// what any column holds, not after the whole file has been read into it; a file with a memo
// column may hold values of any length.
TEST(TextTableReader, AValueLongerThanAnyColumnHoldsStopsTheReadAtItsLine) {
    QByteArray bytes = "K1\tx\t1\r\nK2\t\"T\xe8\t2.5\r\n";
    for (int i = 3; i < 20000; ++i) {
        bytes +=
            "K" + QByteArray::number(i) + "\tsome text of a row\t" + QByteArray::number(i) + "\r\n";
    }
    const QString path = writeFile(QStringLiteral("long-open-quote.txt"), bytes);
    const TextTableSchema texts =
        schemaOf(QStringLiteral("[long-open-quote.txt]\nFormat=TabDelimited\nCol1=code Text\n"
                                "Col2=name Text Width 50\nCol3=price Double\n"),
                 QStringLiteral("long-open-quote.txt"));
    QString error;
    EXPECT_EQ(readAll(texts, path, &error).size(), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("line 2:"))) << error.toStdString();
    // The limit named is 255 although the column is declared 50 wide.
    EXPECT_TRUE(error.contains(QStringLiteral("255"))) << error.toStdString();

    // The memo value is 3000 characters, CR LF and 3000 more: 6002 in all, far above 255, and the
    // line break counts as part of it.
    const QByteArray longValue(3000, 'a');
    const QString memoPath =
        writeFile(QStringLiteral("memo.txt"), "K1\t\"" + longValue + "\r\n" + longValue + "\"\r\n");
    const TextTableSchema memo = schemaOf(
        QStringLiteral("[memo.txt]\nFormat=TabDelimited\nCol1=code Text\nCol2=note Memo\n"),
        QStringLiteral("memo.txt"));
    // The message of the read above is still in error, and the check below needs it gone.
    error.clear();
    const auto rows = readAll(memo, memoPath, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString().size(), 2 * longValue.size() + 2);
}

// One layout per case, a small file, and what the reader makes of it: the rows (each value
// as text, "null" for Null, fields joined by "|"), or the error it stops at, and the
// records it found with more fields than the layout.
TEST(TextTableReader, ReadsEachFileAsItsLayoutSays) {
    // The defaults describe a read that reaches the end of the file and meets no record with
    // surplus fields. extraFirstLine is the line of the first such record, 0 when there is none.
    struct Case {
        const char* what;
        const char* layout;  // the section's lines after its name
        QByteArray bytes;
        QStringList rows;
        const char* error = "";  // a part of the error, when the read stops
        qint64 extraRecords = 0;
        qint64 extraFirstLine = 0;
    };
    // Shared by the cases on decimal commas, line endings and quotes. A point here may only
    // separate thousands: 1.234,56 is 1234.56 and -1.234.567,5 is -1234567.5, while 12.50 is
    // refused for want of a group of three, and 0.125 and -01.250 because the digits before the
    // point start with zero.
    const char* const commaDelimited =
        "Format=Delimited(;)\nDecimalSymbol=,\nCol1=code Text\nCol2=price Double\n";
    const Case cases[] = {
        {"decimal comma: the point groups thousands",
         commaDelimited,
         "A;1.250\nB;1.234,56\nC;-1.234.567,5\nD;12,50\nE;0,001\n",
         {"A|1250", "B|1234.56", "C|-1234567.5", "D|12.5", "E|0.001"}},
        {"decimal comma: a point that groups nothing is refused",
         commaDelimited,
         "A;1,5\nB;12.50\n",
         {"A|1.5"},
         "line 2, field 2 (\"price\"): \"12.50\" is not a number"},
        {"decimal comma: a point after the comma is refused",
         commaDelimited,
         "A;1,250.5\n",
         {},
         "line 1, field 2"},
        {"decimal comma, fixed width: zeros before a point are no group",
         "Format=FixedLength\nDecimalSymbol=,\nCol1=code Text Width 2\nCol2=qty Double Width 8\n",
         "A 0001,250\nB 0001.250\n",
         {"A|1.25"},
         "line 2, field 2 (\"qty\"): \"0001.250\" is not a number"},
        {"decimal comma: a group after a leading zero is no thousands grouping",
         commaDelimited,
         "A;0,125\nB;0.125\n",
         {"A|0.125"},
         "line 2, field 2 (\"price\"): \"0.125\" is not a number"},
        {"decimal comma: nor after a zero before other digits",
         commaDelimited,
         "A;1.000\nB;-01.250\n",
         {"A|1000"},
         "line 2, field 2 (\"price\"): \"-01.250\" is not a number"},
        {"decimal point: a comma is refused",
         "Format=Delimited(;)\nCol1=code Text\nCol2=price Double\n",
         "A;1.25\nB;1,25\n",
         {"A|1.25"},
         "line 2, field 2"},
        {"dates of the layout's pattern",
         "Format=Delimited(;)\nDateTimeFormat=dd/mm/yyyy hh:nn\nCol1=code Text\nCol2=d DateTime\n",
         "A;29/02/2024 23:59\nB;\nC;31/02/2024 10:00\n",
         {"A|2024-02-29 23:59:00", "B|null"},
         "line 3, field 2"},
        {"lines ending in CR alone are lines",
         commaDelimited,
         "A;1\rB;2\r\rC;3",
         {"A|1", "B|2", "C|3"}},
        {"CR LF, LF and CR mixed",
         commaDelimited,
         "A;1\r\nB;2\nC;3\rD;4\r\n",
         {"A|1", "B|2", "C|3", "D|4"}},
        {"a line break inside quotes is data, also a CR alone",
         commaDelimited,
         "\"A\rx\";1\r\"B\r\ny\";2\r",
         {"A\rx|1", "B\r\ny|2"}},
        {"a byte-order mark is no part of the first key",
         commaDelimited,
         "\xEF\xBB\xBF"
         "A1;1\nA2;2\n",
         {"A1|1", "A2|2"}},
        {"a byte-order mark before a header",
         "ColNameHeader=True\nFormat=Delimited(;)\nCol1=code Text\nCol2=n Long\n",
         "\xEF\xBB\xBF"
         "code;n\rA1;1\r",
         {"A1|1"}},
        {"a byte-order mark says the file is UTF-8, whatever the layout declares",
         "Format=Delimited(;)\nCharacterSet=ANSI\nCol1=code Text\nCol2=name Text\n",
         "\xEF\xBB\xBF"
         "\xC3\xA8"
         "1;Caff\xC3\xA8 \xE2\x82\xAC\n",
         {"\u00e81|Caff\u00e8 \u20ac"}},
        {"a marked file whose bytes are not UTF-8 is refused at the line that holds them",
         "Format=Delimited(;)\nCol1=code Text\nCol2=name Text\n",
         "\xEF\xBB\xBF"
         "k1;Caff\xC3\xA8\nk2;Caff\xE8\n",
         {"k1|Caff\u00e8"},
         "line 2: the file begins with a UTF-8 byte-order mark, but its bytes here are not UTF-8"},
        {"a marked file: a quoted value over lines is refused at the line that breaks",
         "Format=Delimited(;)\nCol1=code Text\nCol2=name Text\n",
         "\xEF\xBB\xBF"
         "k1;\"a\nb\xE8\"\n",
         {},
         "line 2: the file begins with a UTF-8 byte-order mark"},
        {"Windows-1252 stays the file's character set",
         "Format=Delimited(;)\nCharacterSet=ANSI\nCol1=code Text\nCol2=n Long\n",
         "caf\xE8 \x80;1\n",
         {"caf\u00e8 \u20ac|1"}},
        {"quotes: delimiters and doubled quotes inside, empty quoted against Null",
         commaDelimited,
         "\"a;b\"\"c\";1\n\"\";\n;2\n",
         {"a;b\"c|1", "|null", "null|2"}},
        {"missing fields are Null",
         "Format=Delimited(;)\nCol1=a Text\nCol2=b Text\nCol3=c Long\n",
         "x\ny;z\n",
         {"x|null|null", "y|z|null"}},
        {"fields beyond the last are counted, a trailing empty one is not",
         "Format=Delimited(;)\nCol1=a Text\nCol2=b Long\n",
         "x;1;\ny;2;extra\nz;3\nw;4;\"\";more;\n",
         {"x|1", "y|2", "z|3", "w|4"},
         "",
         2,
         2},
        {"fixed width: text past the last field is counted",
         "Format=FixedLength\nCol1=a Text Width 2\nCol2=b Long Width 3\n",
         "x   1   \ny   2tail\n",
         {"x|1", "y|2"},
         "",
         1,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextTableSchema schema =
            schemaOf(QStringLiteral("[case.txt]\n") + QString::fromUtf8(c.layout),
                     QStringLiteral("case.txt"));
        const QString path = writeFile(QStringLiteral("case.txt"), c.bytes);
        // The reader is built here, not through readAll, because its count of surplus fields is
        // asked for after the last record.
        TextTableReader reader(schema, path);
        QString error;
        ASSERT_TRUE(reader.open(&error)) << error.toStdString();
        QStringList rows;
        QList<QVariant> values;
        while (reader.next(values, &error)) {
            QStringList fields;
            for (const QVariant& value : values) {
                // A quoted empty text and a missing value both convert to an empty string, so Null
                // is spelled out to keep them apart: "";  gives "|null" and ;2 gives "null|2".
                fields << (value.isNull() ? QStringLiteral("null") : value.toString());
            }
            rows << fields.join(u'|');
        }
        EXPECT_EQ(rows, c.rows);
        if (*c.error) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error)) &&
                        error.contains(QStringLiteral("case.txt")))
                << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        EXPECT_EQ(reader.extraFields().records, c.extraRecords);
        EXPECT_EQ(reader.extraFields().firstLine, c.extraFirstLine);
    }
}

TEST(TextTableLoad, AppendsAllRowsOrNone) {
    const QString dbPath = scratchPath(QStringLiteral("load.db"));
    QFile::remove(dbPath);
    QString error;
    ASSERT_TRUE(createDatabase(dbPath, &error)) << error.toStdString();
    Database db = Database::open(dbPath, &error);
    ASSERT_TRUE(db.isOpen());
    QSqlQuery q(db.connection());
    ASSERT_TRUE(
        q.exec(QStringLiteral("create table [W] (SyncStatus text(1), a text(10), n long)")));
    const TextTableSchema schema =
        schemaOf(QStringLiteral("[t.txt]\nCol1=a Text\nCol2=skip Text\nCol3=n Long\n"),
                 QStringLiteral("t.txt"));
    // The column list has one entry per field of the file, in its order: the second field has no
    // column and is left out, so its z appears nowhere in the table. The last part gives
    // SyncStatus, which no field of the file supplies, a fixed value.
    TextTableTarget target{QStringLiteral("[W]"),
                           {QStringLiteral("a"), QString(), QStringLiteral("n")},
                           {{QStringLiteral("SyncStatus"), QStringLiteral("")}}};
    const QString good = writeFile(QStringLiteral("good.txt"), "\"007\"\tz\t1\r\n\"b\"\tz\t\r\n");
    qint64 rows = 0;
    ASSERT_TRUE(loadTextTable(db.connection(), schema, good, target, &rows, &error))
        << error.toStdString();
    EXPECT_EQ(rows, 2);
    // The first record is good and the second fails at nope, which is no Long. The loader meets a
    // valid row before the failure, so this shows whether that row is kept out as well: c must not
    // appear in the table.
    const QString bad =
        writeFile(QStringLiteral("partly.txt"), "\"c\"\tz\t1\r\n\"d\"\tz\tnope\r\n");
    EXPECT_FALSE(loadTextTable(db.connection(), schema, bad, target, &rows, &error));
    EXPECT_FALSE(error.isEmpty());
    // The table is read after both loads. 007 keeps its zeros because column a is text, and it
    // sorts before b.
    ASSERT_TRUE(q.exec(QStringLiteral("select a, n, SyncStatus from [W] order by a")));
    QStringList seen;
    while (q.next()) {
        // A Null n becomes an empty text here, which leaves nothing between the two slashes after
        // b; a Null SyncStatus is written out as null so that it would be noticed.
        seen << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() +
                    QLatin1Char('/') +
                    (q.value(2).isNull() ? QStringLiteral("null") : q.value(2).toString());
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("007/1/"), QStringLiteral("b//")}));
}

// mm is read by its place: after the hours it means minutes, elsewhere the month, so yyyy-mm-dd
// hh:mm:ss gives 03 first and 05 second. nn is the minute in the patterns that use it. Patterns
// need no separators, as yyyymmdd hhnnss shows.
TEST(DatePatterns, FormatAndReadBackTheEngineFormsWithMinutesAfterHours) {
    const QDateTime when(QDate(2005, 3, 7), QTime(9, 5, 4));
    EXPECT_EQ(formatDatePattern(when, QStringLiteral("yyyy-mm-dd hh:mm:ss")),
              QStringLiteral("2005-03-07 09:05:04"));
    EXPECT_EQ(formatDatePattern(when, QStringLiteral("dd/mm/yyyy")), QStringLiteral("07/03/2005"));
    EXPECT_EQ(formatDatePattern(when, QStringLiteral("yyyymmdd hhnnss")),
              QStringLiteral("20050307 090504"));
    // The parser returns UTC, while the value formatted above is local time; seconds missing from
    // the pattern become 0.
    EXPECT_EQ(
        parseDatePattern(QStringLiteral("07/03/2005 09:05"), QStringLiteral("dd/mm/yyyy hh:nn")),
        QDateTime(QDate(2005, 3, 7), QTime(9, 5), Qt::UTC));
    // A date that matches the pattern but not the calendar gives no value instead of rolling over
    // into March.
    EXPECT_FALSE(parseDatePattern(QStringLiteral("31/02/2005"), QStringLiteral("dd/mm/yyyy")));
}
