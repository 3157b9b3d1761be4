/*
 * Exports a source query to a tab-delimited text file with its schema.ini, and checks either the
 * bytes written or the reason the export stopped. Each test describes a destination table, fills a
 * scratch source database, ties the two together in a SyncSettings and calls
 * saveRecordsetSourceIntoTextFile, which returns an empty string on success and the error message
 * otherwise.
 */
#include <QDir>
#include <QSqlQuery>

#include "corvane/engine/source_export.h"
#include "engine_fixture.h"
#include "platform/ado/connection.h"

TEST_F(StoreTest, TheExportFileAndItsSchemaSectionAreWrittenAsTheTextDriverReadsThem) {
    ddl(
        QStringLiteral("create table [T] ([SyncStatus] text(1), [code] text(10), [when] datetime, "
                       "[price] currency, "
                       "[n] long, [ok] bit, [note] memo, [wide] text(255), [big] text(300), "
                       "constraint [PRIMARIA] primary key ([code], [when], [n]))"));
    const QString sourcePath = scratchPath(QStringLiteral("export-source.db"));
    // A file left by an earlier run could still hold S, and creating the table again would fail.
    QFile::remove(sourcePath);
    ASSERT_TRUE(platform::jet::createDatabase(sourcePath));
    platform::ado::Connection source;
    ASSERT_TRUE(
        source.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + sourcePath));
    // S lists its columns in another order than T and has one that T lacks, while T has a
    // SyncStatus that S lacks. The file must hold just the eight shared columns, sorted by name
    // from big to wide.
    ASSERT_TRUE(
        source.Execute(QStringLiteral("create table S (code text(10), [when] datetime, price "
                                      "currency, n long, ok bit, note memo, wide text(255), "
                                      "big text(300), ignored long)")));
    // One full row, one all Null, one with an empty note and a date without a time. In the file
    // the Null keys become a blank, 0 and 1900-01-01, other Nulls an empty field, and the empty
    // note a pair of quotes, which keeps it apart from Null. The true ok is written as -1.
    ASSERT_TRUE(
        source.Execute(QStringLiteral("insert into S values ('say \"hi\"', '2005-03-07 09:05:04', "
                                      "3.5, 7, 1, 'tab\there', 'w', 'b', 1), "
                                      "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                                      "('z', '2005-03-07', 0, 0, 0, '', NULL, NULL, 2)")));
    SyncSettings sync;
    sync.ID_Specifica = QStringLiteral("T");
    sync.StringaSql = QStringLiteral("select * from S");
    sync.Tabella = describe(QStringLiteral("T"));
    sync.DateFormat = QStringLiteral("dd/mm/yyyy");
    const QString folder = scratchPath(QStringLiteral("export-run"));
    ASSERT_EQ(saveRecordsetSourceIntoTextFile(sync, source, folder, QStringLiteral("tmpdb.txt"),
                                              QStringLiteral("schema.ini")),
              QString());
    // Columns by name; Null keys get their defaults; dates in the file's own full pattern
    // whatever the sync's pattern.
    EXPECT_EQ(
        readFile(QDir(folder).filePath(QStringLiteral("tmpdb.txt"))),
        QByteArray(
            "\"b\"\t\"say \"\"hi\"\"\"\t7\t\"tab\there\"\t-1\t3.5\t2005-03-07 09:05:04\t\"w\"\r\n"
            "\t\" \"\t0\t\t\t\t1900-01-01 00:00:00\t\r\n"
            "\t\"z\"\t0\t\"\"\t0\t0\t2005-03-07 00:00:00\t\r\n"));
    // The data file has no header line, so the Col lines must follow the order of its fields. A
    // text of 255 is still declared Text, while big, at 300, becomes Memo; the currency column is
    // declared Double.
    EXPECT_EQ(
        readFile(QDir(folder).filePath(QStringLiteral("schema.ini"))),
        QByteArray(
            "[tmpdb.txt]\r\nColNameHeader=False\r\nFormat=TabDelimited\r\nCharacterSet=ANSI\r\n"
            "DecimalSymbol=.\r\nDateTimeFormat=yyyy-mm-dd hh:nn:ss\r\nCol1=\"big\" Memo\r\n"
            "Col2=\"code\" Text Width 10\r\nCol3=\"n\" Long\r\nCol4=\"note\" Memo\r\nCol5=\"ok\" "
            "Bit\r\n"
            "Col6=\"price\" Double\r\nCol7=\"when\" DateTime\r\nCol8=\"wide\" Text Width 255\r\n"));
}

// A number column of a database file can hold any text. Text that would split its line or
// read as a quoted field stops the export with its reason instead of shifting the row's
// later values into the wrong columns.
TEST_F(StoreTest, TextInANumberColumnThatCannotStandInTheFileStopsTheExport) {
    ddl(
        QStringLiteral("create table [N] ([SyncStatus] text(1), [code] text(10), [n] long, "
                       "constraint [PRIMARIA] primary key ([code]))"));
    const QString sourcePath = scratchPath(QStringLiteral("export-number.db"));
    // Written as they are, the first would add a field after 12, the second would end the line
    // after 7 and start another with 8, and the third would open a quoted field with its first
    // character.
    for (const char* text : {"12\t5", "7\r\n8", "\"9"}) {
        QFile::remove(sourcePath);
        ASSERT_TRUE(platform::jet::createDatabase(sourcePath));
        platform::ado::Connection source;
        ASSERT_TRUE(source.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                sourcePath));
        ASSERT_TRUE(source.Execute(QStringLiteral("create table S (code text(10), n long)")));
        QSqlQuery insert(source.Database());
        insert.prepare(QStringLiteral("insert into S values ('a', ?)"));
        // Bound rather than written into the statement, so that the tab, the line break and the
        // quote reach the column as they are.
        insert.addBindValue(QString::fromLatin1(text));
        ASSERT_TRUE(insert.exec());
        SyncSettings sync;
        sync.ID_Specifica = QStringLiteral("N");
        sync.StringaSql = QStringLiteral("select * from S");
        sync.Tabella = describe(QStringLiteral("N"));
        const QString error = saveRecordsetSourceIntoTextFile(
            sync, source, scratchPath(QStringLiteral("export-number")), QStringLiteral("tmpdb.txt"),
            QStringLiteral("schema.ini"));
        // The message finds the row by its key, code = a, and repeats the text unchanged, control
        // characters included.
        EXPECT_EQ(error, QStringLiteral("Sync N, code = a, colonna n: il valore “%1” della "
                                        "fonte non è un numero intero: la sync non è eseguita "
                                        "finché la fonte non lo corregge.")
                             .arg(QString::fromLatin1(text)));
    }
}
