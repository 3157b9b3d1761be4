#include <gtest/gtest.h>

#include "platform/jet/catalog.h"
#include "platform/jet/jet_types.h"
#include "tests/platform/jet/jet_test_database.h"

namespace {

using namespace platform::jet;
using namespace platform::ado;

struct TypeCase {
    const char* jet;       // the type as a Jet statement writes it
    const char* declared;  // what the file keeps, letter case aside
    DataType adoType;
    int definedSize;
    const char* storageOf007;  // SQLite's storage class of the text '007' in such a column
};

// Every Jet type word the layer knows, through a real table: the statement's type, the
// declared type written to the file, what the catalog reads back, and how a value is stored.
const TypeCase kTypeCases[] = {
    {"text(50)", "text(50)", adVarWChar, 50, "text"},
    {"Text (255)", "Text(255)", adVarWChar, 255, "text"},
    {"varchar(30)", "varchar(30)", adVarWChar, 30, "text"},
    {"varchar", "varchar", adVarWChar, 255, "text"},
    {"char(1)", "char(1)", adVarWChar, 1, "text"},
    {"character(3)", "character(3)", adVarWChar, 3, "text"},
    {"nvarchar(4)", "nvarchar(4)", adVarWChar, 4, "text"},
    {"nchar", "nchar", adVarWChar, 255, "text"},
    {"alphanumeric(5)", "alphanumeric text(5)", adVarWChar, 5, "text"},
    {"string(10)", "string text(10)", adVarWChar, 10, "text"},
    {"text", "text", adLongVarWChar, 0, "text"},
    {"memo", "memo text", adLongVarWChar, 0, "text"},
    {"MEMO", "MEMO text", adLongVarWChar, 0, "text"},
    {"longtext", "longtext", adLongVarWChar, 0, "text"},
    {"note", "note text", adLongVarWChar, 0, "text"},
    {"longchar", "longchar", adLongVarWChar, 0, "text"},
    {"ntext", "ntext", adLongVarWChar, 0, "text"},
    {"datetime", "datetime text", adDate, 0, "text"},
    {"date", "date text", adDate, 0, "text"},
    {"time", "time text", adDate, 0, "text"},
    {"timestamp", "timestamp text", adDate, 0, "text"},
    {"bit", "bit", adBoolean, 0, "integer"},
    {"yesno", "yesno", adBoolean, 0, "integer"},
    {"logical", "logical", adBoolean, 0, "integer"},
    {"logical1", "logical1", adBoolean, 0, "integer"},
    {"boolean", "boolean", adBoolean, 0, "integer"},
    {"byte", "byte", adUnsignedTinyInt, 0, "integer"},
    {"tinyint", "tinyint", adUnsignedTinyInt, 0, "integer"},
    {"integer1", "integer1", adUnsignedTinyInt, 0, "integer"},
    {"short", "short", adSmallInt, 0, "integer"},
    {"smallint", "smallint", adSmallInt, 0, "integer"},
    {"integer2", "integer2", adSmallInt, 0, "integer"},
    {"long", "long", adInteger, 0, "integer"},
    {"integer", "integer", adInteger, 0, "integer"},
    {"int", "int", adInteger, 0, "integer"},
    {"counter", "counter", adInteger, 0, "integer"},
    // a keyword of SQLite: written in brackets, which SQLite drops when it reports the type
    {"autoincrement", "autoincrement", adInteger, 0, "integer"},
    {"integer4", "integer4", adInteger, 0, "integer"},
    {"single", "single real", adSingle, 0, "real"},
    {"ieeesingle", "ieeesingle real", adSingle, 0, "real"},
    // SQLite keeps these as 8-byte doubles: a single would lose digits they hold
    {"real", "real", adDouble, 0, "real"},
    {"float4", "float4", adDouble, 0, "real"},
    {"double", "double", adDouble, 0, "real"},
    {"ieeedouble", "ieeedouble", adDouble, 0, "real"},
    {"float", "float", adDouble, 0, "real"},
    {"float8", "float8", adDouble, 0, "real"},
    {"number", "number real", adDouble, 0, "real"},
    {"currency", "currency", adCurrency, 0, "integer"},
    {"money", "money", adCurrency, 0, "integer"},
    {"decimal", "decimal", adNumeric, 0, "integer"},
    {"decimal(18, 4)", "decimal(18,4)", adNumeric, 0, "integer"},
    {"numeric", "numeric", adNumeric, 0, "integer"},
    {"dec", "dec", adNumeric, 0, "integer"},
    {"binary(16)", "binary blob(16)", adBinary, 16, "text"},
    {"varbinary(50)", "varbinary blob(50)", adVarBinary, 50, "text"},
    {"longbinary", "longbinary blob", adLongVarBinary, 0, "text"},
    {"image", "image blob", adLongVarBinary, 0, "text"},
    {"oleobject", "oleobject blob", adLongVarBinary, 0, "text"},
    {"general", "general blob", adLongVarBinary, 0, "text"},
    {"guid", "guid blob", adGUID, 0, "text"},
    {"uniqueidentifier", "uniqueidentifier blob", adGUID, 0, "text"},
};

class TypeMappingTest : public JetDatabaseTest {};

TEST_F(TypeMappingTest, EveryJetTypeIsDeclaredStoredAndReadBackAsJetWouldHaveIt) {
    int n = 0;
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(c.jet);
        const QString table = QStringLiteral("t%1").arg(++n);
        jet(QStringLiteral("CREATE TABLE %1 ([c] %2 NULL)").arg(table, QLatin1String(c.jet)));
        exec(QStringLiteral("INSERT INTO %1 VALUES ('007')").arg(table));

        const auto described = describeTable(db(), table);
        ASSERT_TRUE(described);
        const Column& column = described->columns.front();
        // SQLite reports its own type names (TEXT, INTEGER, INT, REAL) in capitals
        EXPECT_EQ(column.declaredType.toLower().toStdString(),
                  QString::fromLatin1(c.declared).toLower().toStdString());
        EXPECT_EQ(column.type.adoType, c.adoType);
        EXPECT_EQ(column.type.definedSize, c.definedSize);
        EXPECT_EQ(scalar(QStringLiteral("SELECT typeof(c) FROM %1").arg(table)).toString(),
                  QLatin1String(c.storageOf007));
    }
}

TEST_F(TypeMappingTest, TextAndMemoKeepLeadingZerosAndLongBinaryKeepsBytes) {
    jet(QStringLiteral("CREATE TABLE t ([a] text(10), [b] memo, [c] longbinary, [d] long)"));
    QSqlQuery insert(db());
    insert.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?)"));
    insert.addBindValue(QStringLiteral("007"));
    insert.addBindValue(QStringLiteral("007"));
    insert.addBindValue(
        QByteArray("\x00\x01"
                   "007",
                   5));
    insert.addBindValue(QStringLiteral("007"));
    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();

    EXPECT_EQ(rows(QStringLiteral("SELECT a, b, typeof(c), length(c), d FROM t")),
              QStringList{QStringLiteral("007|007|blob|5|7")});
    // the comparison with a text key finds the row only when the text was kept
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT count(*) FROM t WHERE a = '007' AND b = '007'")).toInt(), 1);
}

TEST(TypeTable, WordsAreFoundWithoutRegardToCaseAndUnknownWordsAreNot) {
    ASSERT_TRUE(jetType(QStringLiteral("LongBinary")));
    EXPECT_EQ(jetType(QStringLiteral("LongBinary"))->adoType, adLongVarBinary);
    EXPECT_EQ(jetType(QStringLiteral("TEXT"), {20})->definedSize, 20);
    EXPECT_FALSE(jetType(QStringLiteral("widget")));
    EXPECT_FALSE(jetType(QString()));
}

struct ForeignCase {
    const char* declared;  // a declared type written by a plain SQLite statement
    DataType adoType;
    int definedSize;
};

// Tables made without the layer (CREATE TABLE ... AS SELECT, hand-written SQLite) are
// reported by the Jet word when there is one, else by SQLite's affinity. A REAL holds 8-byte
// doubles there.
const ForeignCase kForeignCases[] = {
    {"INTEGER", adInteger, 0},       {"INT", adInteger, 0},
    {"BIGINT", adBigInt, 0},         {"TEXT", adLongVarWChar, 0},
    {"INT8", adBigInt, 0},           {"UNSIGNED BIG INT", adBigInt, 0},
    {"VARCHAR(40)", adVarWChar, 40}, {"NVARCHAR2(12)", adVarWChar, 12},
    {"CLOB", adLongVarWChar, 0},     {"NUM", adNumeric, 0},
    {"REAL", adDouble, 0},           {"DOUBLE PRECISION", adDouble, 0},
    {"BLOB", adLongVarBinary, 0},    {"", adLongVarBinary, 0},
    {"[char] (2)", adVarWChar, 2},
};

TEST(TypeTable, DeclaredTypesNotWrittenByTheLayerAreReadByAffinity) {
    for (const ForeignCase& c : kForeignCases) {
        SCOPED_TRACE(c.declared);
        const ColumnType type = columnTypeFromDeclared(QString::fromLatin1(c.declared));
        EXPECT_EQ(type.adoType, c.adoType);
        EXPECT_EQ(type.definedSize, c.definedSize);
    }
}

}  // namespace
