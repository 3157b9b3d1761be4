/*
 * Reads one SQLite table twice and demands the same answer: a Recordset opened on the connection
 * sets the expectation, and the PumpSource from OpenSqliteSource has to match it in columns,
 * types, values and errors. The fixture fills the table through the connection, then takes the
 * sqlite3 handle of that same connection, so both readers see the same rows. The tests walk the
 * two readers in step, through complete reads and through reads that fail. The last test sets its
 * own expected texts and checks that a reader's prepared statement goes away with it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QStringList>
#include <memory>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/dts/pump_source.h"
#include "platform/jet/database.h"
#include "platform/jet/sqlite_handle.h"
#include "tests/support/qt_printing.h"
#include "tests/support/scratch.h"

using platform::ado::Connection;
using platform::ado::Recordset;
using platform::dts::OpenSqliteSource;
using platform::dts::PumpSource;

namespace {

// A value as a failure message shows it: its type and its text.
std::string shown(const QVariant& value) {
    // An invalid variant has no type name to build the string from, so it is answered before
    // typeName() is used.
    if (!value.isValid()) {
        return "(invalid)";
    }
    // Bytes are shown in hex because toString() would decode them as text, and different malformed
    // bytes could then print alike; x'00FF10' shows as 00ff10.
    const QString text = value.typeId() == QMetaType::QByteArray
                             ? QString::fromLatin1(value.toByteArray().toHex())
                             : value.toString();
    // A null keeps its type name in the message, so a null of the wrong type can be told from the
    // right one.
    return std::string(value.typeName()) + (value.isNull() ? " null " : " ") + text.toStdString();
}

// A file with every storage class under every kind of declared type, Null in each column,
// and a column that keeps whatever it is given.
class SqliteSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString path = scratchPath(QStringLiteral("sorgente.db"));
        // Starting without a file leaves righe with just the six rows inserted below, the number
        // the last test counts.
        QFile::remove(path);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        ASSERT_TRUE(connection_.Open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path))
            << connection_.LastError().toStdString();
        // SQLite types the value, not the column; a declared type only asks for a conversion where
        // one is possible. In row 4 the integer column keeps 'non un numero' as text, testo turns
        // 12 into '12', and libero, declared without a type, converts nothing. The smallest
        // integer in row 3 is also what makes abs() overflow in the error test.
        const QStringList statements = {
            QStringLiteral("CREATE TABLE righe (id integer PRIMARY KEY, intero integer, "
                           "reale real, testo text, dati blob, nata datetime, "
                           "\"nome \"\"citato\"\"\" varchar(20), somma numeric, libero)"),
            QStringLiteral(
                "INSERT INTO righe VALUES (1, 42, 3.25, 'Perché così: àèìòù € "
                "\U0001F600\U0001D11E', x'00FF10', '2026-03-04 05:06:07', 'l''apostrofo', "
                "12.5, 7)"),
            QStringLiteral("INSERT INTO righe VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, "
                           "NULL, NULL)"),
            QStringLiteral("INSERT INTO righe VALUES (3, -9223372036854775808, -0.0, '', x'', "
                           "'1999-12-31', '', 1e300, 'testo')"),
            QStringLiteral("INSERT INTO righe VALUES (4, 'non un numero', 'nemmeno', 12, 4.5, "
                           "20261214, x'C3A8', 'abc', x'DEAD')"),
            QStringLiteral("INSERT INTO righe VALUES (5, 9223372036854775807, 1.5e-300, "
                           "'a' || char(0) || 'b', 'testo in blob', 45.25, 3, NULL, "
                           "CAST(x'C328E282' AS TEXT))"),
            // texts that are not UTF-8, or only nearly: a byte order mark, an overlong
            // zero, a real replacement character, a code point past Unicode's last, a
            // surrogate written out
            QStringLiteral("INSERT INTO righe VALUES (6, NULL, NULL, CAST(x'EFBBBF616263' AS "
                           "TEXT), NULL, CAST(x'C080' AS TEXT), CAST(x'EFBFBD41' AS TEXT), NULL, "
                           "CAST(x'F4908080EDA080' AS TEXT))"),
        };
        for (const QString& sql : statements) {
            ASSERT_TRUE(connection_.Execute(sql)) << connection_.LastError().toStdString();
        }
        db_ = platform::jet::sqliteHandle(connection_.Database());
        ASSERT_NE(db_, nullptr);
    }

    Connection connection_;
    // Borrowed from connection_ and not closed here; it is usable only while that connection stays
    // open.
    sqlite3* db_ = nullptr;
};

TEST_F(SqliteSourceTest, ReadsWhatTheRecordsetReads) {
    // Descending order puts row 6 first, where libero is text, while ascending order begins with
    // the integer 7, so a type taken from the first row has to follow the order. The last
    // statement yields row 2 alone, a column with nothing but Null in it.
    const char* const statements[] = {
        "SELECT * FROM righe ORDER BY id",
        // expressions: typed by their value in the first row, names as given or as written
        "SELECT id, intero * 2 AS doppio, testo || '!' AS \"detto\", NULL AS niente, "
        "libero, typeof(libero), nata FROM righe ORDER BY id",
        "SELECT libero AS primo, \"nome \"\"citato\"\"\", upper(testo) FROM righe ORDER BY id DESC",
        "SELECT * FROM righe WHERE id > 100",  // columns, no rows
        "SELECT libero FROM righe WHERE libero IS NULL",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        const QString sql = QString::fromUtf8(statement);
        Recordset expected;
        ASSERT_TRUE(expected.Open(sql, connection_)) << expected.LastError().toStdString();
        QString error;
        const std::unique_ptr<PumpSource> actual = OpenSqliteSource(db_, sql, &error);
        ASSERT_NE(actual, nullptr) << error.toStdString();

        // Has to stop the test on a mismatch: the loops below use the recordset's count to index
        // both readers.
        ASSERT_EQ(actual->FieldCount(), expected.FieldCount());
        for (int i = 0; i < expected.FieldCount(); ++i) {
            EXPECT_EQ(actual->FieldName(i), expected.Fields(i).Name()) << "column " << i;
            EXPECT_EQ(actual->FieldType(i), expected.Fields(i).Type()) << "column " << i;
        }
        int row = 0;
        // Both readers stand on their first row once opened, so values are compared before either
        // moves. The condition asks only the recordset: too few rows in the reader fail inside the
        // loop, too many after it.
        for (; !expected.Eof(); expected.MoveNext(), actual->MoveNext(), ++row) {
            ASSERT_FALSE(actual->Eof()) << "row " << row;
            for (int i = 0; i < expected.FieldCount(); ++i) {
                const QVariant want = expected.Value(i);
                const QVariant got = actual->Value(i);
                // Type and nullness are checked apart from the value because QVariant's equality
                // is looser: an int 7 equals a long long 7, and a null QString equals an empty
                // one.
                EXPECT_EQ(got.typeId(), want.typeId()) << "row " << row << " column " << i << ": "
                                                       << shown(got) << " for " << shown(want);
                EXPECT_EQ(got.isNull(), want.isNull()) << "row " << row << " column " << i;
                EXPECT_EQ(got, want) << "row " << row << " column " << i << ": " << shown(got)
                                     << " for " << shown(want);
            }
        }
        EXPECT_TRUE(actual->Eof()) << "rows past the recordset's " << row;
        // A failed step ends the rows just as a complete read does, so only the error text tells
        // the two apart.
        EXPECT_EQ(actual->LastError(), expected.LastError());
    }
}

TEST_F(SqliteSourceTest, FailsWithTheRecordsetsError) {
    struct Case {
        const char* statement;
        bool opens;  // the failure comes while moving through the rows
    };
    // SQLite itself would run "SELECT ?" with Null for the unbound parameter; here it has to be
    // refused at opening, like the statements that do not compile.
    const Case cases[] = {
        {"SELEC * FROM righe", false},
        {"SELECT * FROM mancante", false},
        {"SELECT colonna_mancante FROM righe", false},
        {"SELECT ?", false},
        // abs() of the smallest integer overflows: on the third row of five
        {"SELECT id, abs(intero) FROM righe WHERE intero IS NOT NULL OR id = 2 ORDER BY id", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const QString sql = QString::fromUtf8(c.statement);
        Recordset expected;
        const bool expectedOpens = expected.Open(sql, connection_);
        // Checks the table of cases against the recordset first, so that a wrong `opens` is not
        // taken for a fault of the reader.
        ASSERT_EQ(expectedOpens, c.opens) << expected.LastError().toStdString();
        QString error;
        const std::unique_ptr<PumpSource> actual = OpenSqliteSource(db_, sql, &error);
        if (!c.opens) {
            EXPECT_EQ(actual, nullptr);
            EXPECT_FALSE(expected.LastError().isEmpty());
            // An error at opening carries the statement after a line break, while LastError() of a
            // reader that did open is compared below as the bare text.
            EXPECT_EQ(error, expected.LastError() + QStringLiteral("\r\n") + sql);
            continue;
        }
        ASSERT_NE(actual, nullptr) << error.toStdString();
        int rows = 0;
        while (!expected.Eof()) {
            ASSERT_FALSE(actual->Eof());
            EXPECT_EQ(actual->Value(0), expected.Value(0));
            expected.MoveNext();
            actual->MoveNext();
            ++rows;
        }
        // Row 1 gives abs(42) and row 2, let in by "id = 2", gives Null; the move to row 3
        // overflows, so both readers end after two rows although five match.
        EXPECT_EQ(rows, 2);
        EXPECT_TRUE(actual->Eof());
        EXPECT_FALSE(expected.LastError().isEmpty());
        EXPECT_EQ(actual->LastError(), expected.LastError());
    }
}

// Where the recordset's words say nothing (an empty text, SQLite's "not an error"), the
// reader says what is wrong.
TEST_F(SqliteSourceTest, SaysWhyAStatementCannotRunAndLeavesNoStatementBehind) {
    const struct {
        const char* statement;
        const char* error;
    } refused[] = {
        {"SELECT 1; DELETE FROM righe", "Unable to execute multiple statements at a time"},
        {"", "No query"},
        {"  -- solo un commento", "No query"},
    };
    QString error;
    for (const auto& c : refused) {
        const QString sql = QString::fromUtf8(c.statement);
        EXPECT_EQ(OpenSqliteSource(db_, sql, &error), nullptr) << c.statement;
        // Same shape as the other opening errors: the reason, a line break, then the statement,
        // which may be empty.
        EXPECT_EQ(error, QString::fromUtf8(c.error) + QStringLiteral("\r\n") + sql);
    }
    {
        std::unique_ptr<PumpSource> rows =
            OpenSqliteSource(db_, QStringLiteral("SELECT id FROM righe"), &error);
        ASSERT_NE(rows, nullptr);
        // With a null second argument SQLite returns the first statement prepared on the
        // connection, whoever prepared it. The count below is therefore opened only after the
        // second check, where a statement of its own could no longer disturb the result.
        EXPECT_NE(sqlite3_next_stmt(db_, nullptr), nullptr);
    }
    // gone with its reader: nothing holds the file for the writer that commits next
    EXPECT_EQ(sqlite3_next_stmt(db_, nullptr), nullptr);
    Recordset count;
    ASSERT_TRUE(count.Open(QStringLiteral("SELECT count(*) FROM righe"), connection_));
    // Still six rows: the DELETE behind the first refused statement did not run, nor did the
    // SELECT before it open a reader.
    EXPECT_EQ(count.Value(0).toInt(), 6);
}

}  // namespace
