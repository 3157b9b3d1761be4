#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ado/schema.h"
#include "tests/platform/ado/database_fixture.h"

using namespace platform::ado;

// One table read through Qt's SQLite driver and through the SQLite ODBC driver: each
// reports its own ADO numbers, and both put a column in the same kind with the same size
// where a size matters, so the converters make the same column of it.

namespace {

enum class Kind { Text, LongText, Whole, Real, Boolean, Date, Binary };

Kind kindOf(DataType type) {
    static const std::set<int> text = {adChar, adWChar, adVarChar, adVarWChar};
    static const std::set<int> longText = {adLongVarChar, adLongVarWChar};
    static const std::set<int> whole = {adSmallInt, adInteger, adTinyInt, adUnsignedTinyInt,
                                        adBigInt};
    static const std::set<int> real = {adSingle, adDouble, adCurrency, adNumeric};
    static const std::set<int> date = {adDate, adDBDate, adDBTime, adDBTimeStamp};
    if (text.count(type))
        return Kind::Text;
    if (longText.count(type))
        return Kind::LongText;
    if (whole.count(type))
        return Kind::Whole;
    if (real.count(type))
        return Kind::Real;
    if (date.count(type))
        return Kind::Date;
    if (type == adBoolean)
        return Kind::Boolean;
    return Kind::Binary;
}

struct Column {
    const char* name;
    DataType sqliteType;
    int sqliteSize;
    DataType odbcType;
    int odbcSize;
};

const Column kColumns[] = {
    {"Nome", adVarWChar, 40, adVarChar, 40},                 // varchar(40)
    {"Sigla", adVarWChar, 5, adVarChar, 5},                  // char(5)
    {"Descrizione", adVarWChar, 30, adVarChar, 30},          // nvarchar(30)
    {"Note", adLongVarWChar, 0, adLongVarChar, 65536},       // memo
    {"Qta", adInteger, 4, adInteger, 4},                     // integer
    {"Riga", adInteger, 4, adInteger, 4},                    // int
    {"Piccolo", adSmallInt, 2, adSmallInt, 2},               // smallint
    {"Minimo", adUnsignedTinyInt, 1, adUnsignedTinyInt, 1},  // tinyint
    {"Prezzo", adDouble, 8, adDouble, 8},                    // double
    {"Sconto", adDouble, 8, adDouble, 8},                    // float
    {"Attivo", adBoolean, 2, adBoolean, 2},                  // bit
    {"Valido", adBoolean, 2, adBoolean, 2},                  // boolean
    {"Quando", adDate, 8, adDBTimeStamp, 16},                // datetime
    {"Impronta", adVarBinary, 10, adVarBinary, 10},          // varbinary(10)
};

QString makeTable() {
    return makeSqliteFile(
        "stessa.db",
        {
            "CREATE TABLE Articoli (Nome varchar(40), Sigla char(5), Descrizione nvarchar(30), "
            "Note memo, Qta integer, Riga int, Piccolo smallint, Minimo tinyint, Prezzo double, "
            "Sconto float, Attivo bit, Valido boolean, Quando datetime, Impronta varbinary(10))",
            "INSERT INTO Articoli (Nome, Qta, Prezzo) VALUES ('vite', 3, 0.25)",
            "CREATE VIEW Costosi AS SELECT Nome, Prezzo FROM Articoli WHERE Prezzo > 1",
        });
}

void expectSameKindAndSize(const Field& sqlite, const Field& odbc) {
    EXPECT_EQ(kindOf(sqlite.Type()), kindOf(odbc.Type())) << sqlite.Name().toStdString();
    if (kindOf(sqlite.Type()) == Kind::Text) {
        EXPECT_EQ(sqlite.DefinedSize(), odbc.DefinedSize()) << sqlite.Name().toStdString();
    }
}

}  // namespace

class SameTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString path = makeTable();
        ASSERT_TRUE(sqlite.Open(jetString(path))) << sqlite.LastError().toStdString();
        ASSERT_TRUE(odbc.Open(sqliteOdbcString(path))) << odbc.LastError().toStdString();
    }
    Connection sqlite;
    Connection odbc;
};

TEST_F(SameTableTest, TableColumnsReportTheirTypesAndSizesThroughBothDrivers) {
    Recordset viaSqlite;
    Recordset viaOdbc;
    ASSERT_TRUE(viaSqlite.Open("SELECT * FROM Articoli", sqlite));
    ASSERT_TRUE(viaOdbc.Open("SELECT * FROM Articoli", odbc));
    ASSERT_EQ(viaSqlite.FieldCount(), std::size(kColumns));
    ASSERT_EQ(viaOdbc.FieldCount(), std::size(kColumns));
    for (const Column& c : kColumns) {
        const Field& s = viaSqlite.Fields(c.name);
        const Field& o = viaOdbc.Fields(c.name);
        EXPECT_EQ(s.Type(), c.sqliteType) << c.name;
        EXPECT_EQ(s.DefinedSize(), c.sqliteSize) << c.name;
        EXPECT_EQ(o.Type(), c.odbcType) << c.name;
        EXPECT_EQ(o.DefinedSize(), c.odbcSize) << c.name;
        expectSameKindAndSize(s, o);
    }
}

TEST_F(SameTableTest, ExpressionColumnsAreTypedByTheirValues) {
    const QString sql = "SELECT count(*) AS n, Nome || '!' AS s, Prezzo * 2 AS p FROM Articoli";
    Recordset viaSqlite;
    Recordset viaOdbc;
    ASSERT_TRUE(viaSqlite.Open(sql, sqlite));
    ASSERT_TRUE(viaOdbc.Open(sql, odbc));
    const struct {
        const char* name;
        DataType sqliteType;
        DataType odbcType;
    } expected[] = {
        {"n", adInteger, adInteger}, {"s", adVarWChar, adVarChar}, {"p", adDouble, adDouble}};
    for (const auto& e : expected) {
        EXPECT_EQ(viaSqlite.Fields(e.name).Type(), e.sqliteType) << e.name;
        EXPECT_EQ(viaOdbc.Fields(e.name).Type(), e.odbcType) << e.name;
        expectSameKindAndSize(viaSqlite.Fields(e.name), viaOdbc.Fields(e.name));
    }
    EXPECT_EQ(viaSqlite.Value("s").toString(), "vite!");
    EXPECT_DOUBLE_EQ(viaOdbc.Value("p").toDouble(), 0.5);
}

TEST_F(SameTableTest, SchemaListsTablesAndViewsAndTheirColumnsAlike) {
    for (Connection* cnn : {&sqlite, &odbc}) {
        const std::vector<TableEntry> tables = listTables(*cnn);
        ASSERT_EQ(tables.size(), 2u) << cnn->DriverName().toStdString();
        EXPECT_EQ(tables[0].name, "Articoli");
        EXPECT_EQ(tables[0].type, "TABLE");
        EXPECT_EQ(tables[1].name, "Costosi");
        EXPECT_EQ(tables[1].type, "VIEW");

        std::vector<ColumnDescription> columns;
        QString error;
        ASSERT_TRUE(listColumns(*cnn, "Articoli", columns, &error)) << error.toStdString();
        ASSERT_EQ(columns.size(), std::size(kColumns));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& c = kColumns[i];
            EXPECT_EQ(columns[i].name, c.name);
            const bool viaSqlite = cnn == &sqlite;
            EXPECT_EQ(columns[i].type.type, viaSqlite ? c.sqliteType : c.odbcType) << c.name;
            EXPECT_EQ(columns[i].type.definedSize, viaSqlite ? c.sqliteSize : c.odbcSize) << c.name;
        }

        ASSERT_TRUE(listColumns(*cnn, "Costosi", columns, &error)) << error.toStdString();
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(columns[1].type.type, adDouble);

        EXPECT_FALSE(listColumns(*cnn, "Mancante", columns, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(columns.empty());
    }
}

TEST(SqliteDeclaredTypesTest, NumericKeepsPrecisionAndScale) {
    const QString path = makeSqliteFile("numeric.db", {"CREATE TABLE N (Importo decimal(18,4))"});
    Connection cnn;
    ASSERT_TRUE(cnn.Open(jetString(path)));
    std::vector<ColumnDescription> columns;
    ASSERT_TRUE(listColumns(cnn, "N", columns));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].type.type, adNumeric);
    EXPECT_EQ(columns[0].type.precision, 18);
    EXPECT_EQ(columns[0].type.numericScale, 4);
}

// SQLite keeps any 64-bit whole number in every column it reads as a whole number, whatever
// word declares it, and in a whole-number expression of a query: so the column says, through
// either driver. A Boolean, a real or a text column does not. (SQLite's ODBC driver reads
// the words it does not know, `long` and `counter` among them, as text.)
TEST(SqliteWholeNumbers, EveryWholeNumberColumnAndExpressionHoldsWholeNumbersOf64Bits) {
    const QString path = makeSqliteFile(
        "affinity.db",
        {"CREATE TABLE t (ti tinyint, si smallint, mi mediumint, l long, c counter, "
         "i4 integer4, i integer, n int, i8 int8, bi bigint, b boolean, bt bit, r real, "
         "tx text(5))",
         "INSERT INTO t VALUES (3000000000, 3000000000, 3000000000, 3000000000, 3000000000, "
         "3000000000, 3000000000, 3000000000, 3000000000, 3000000000, 1, 1, 0.5, 'a')"});
    const struct {
        const char* column;
        bool file;
        bool odbc;
    } cases[] = {
        {"ti", true, true},  {"si", true, true},   {"mi", true, true},  {"l", true, false},
        {"c", true, false},  {"i4", true, true},   {"i", true, true},   {"n", true, true},
        {"i8", true, true},  {"bi", true, true},   {"b", false, false}, {"bt", false, false},
        {"r", false, false}, {"tx", false, false}, {"e", true, true},   {"s", true, true},
    };
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "database file" : "ODBC");
        Connection connection;
        ASSERT_TRUE(connection.Open(file ? jetString(path) : sqliteOdbcString(path)))
            << connection.LastError().toStdString();
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT *, coalesce(i, 0) AS e, ti + si AS s FROM t"),
                            connection))
            << rs.LastError().toStdString();
        for (const auto& c : cases) {
            const auto field = std::find_if(rs.Fields().begin(), rs.Fields().end(),
                                            [&](const Field& f) { return f.Name() == c.column; });
            ASSERT_NE(field, rs.Fields().end()) << c.column;
            EXPECT_EQ(field->WholeNumbersOf64Bits(), file ? c.file : c.odbc) << c.column;
        }
    }
}

// Each value of a database file's table `t`, row by row, as "type:value" when `typed`, read through the
// file's own library (`file`) or through SQLite's ODBC driver.
QStringList readTable(const QString& path, bool file, bool typed) {
    Connection connection;
    EXPECT_TRUE(connection.Open(file ? jetString(path) : sqliteOdbcString(path)))
        << connection.LastError().toStdString();
    Recordset rs;
    QStringList read;
    if (!rs.Open(QStringLiteral("SELECT * FROM t"), connection)) {
        ADD_FAILURE() << rs.LastError().toStdString();
        return read;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        for (const Field& field : rs.Fields()) {
            const QVariant value = field.Value();
            read << (value.isNull() ? QStringLiteral("Null")
                     : typed        ? QLatin1String(value.typeName()) + u':' + value.toString()
                                    : value.toString());
        }
    }
    return read;
}

// A database file keeps whatever it is given in any column: through the ODBC driver each value
// of a number column reads as the file's own library gives it (a real as the real, a text as
// the text), never as the number its text begins with, so that whoever reads it can convert it
// or refuse it as it does reading the file directly.
struct HeldNumbers {
    const char* name;
    const char* columns;  // the table's columns, all of one kind
    int count;            // how many
    // Values compared with their types: a whole number reads as an int or as a long long
    // depending on the path, the same number.
    bool typed;
    std::vector<const char*> values;
};

const HeldNumbers kHeldNumbers[] = {
    {"WholeNumbers",
     "ti tinyint, i integer, n int, bi bigint",
     4,
     false,
     {"2.75", "1.5", "'12abc'", "'abc'", "'1,5'", "''", "'a text longer than any whole number'",
      "'nan'", "'inf'", "-9223372036854775808", "3000000000", "-7", "0", "NULL"}},
    // Reals here have no more than 15 digits, all the driver writes.
    {"Reals",
     "d double, r real, f float, dp double precision",
     4,
     true,
     {"2.75", "'1,5'", "'10%'", "'3 pcs'", "''", "' '", "'a text longer than any real number is'",
      "'nan'", "-0.5", "1e300", "-1.5e-300", "123456789012345", "0.123456789012345", "7",
      "NULL"}},
    // A numeric column keeps a whole number as one, to its last digit.
    {"Numerics",
     "n numeric, n4 numeric(20,4)",
     2,
     true,
     {"2.75", "'1,5'", "'10%'", "'3 pcs'", "''", "'nan'", "-0.5", "0.123456789012345", "7",
      "9007199254740993", "-9223372036854775808", "NULL"}},
};

TEST(SqliteHeldNumbers, ReadThroughTheDriverAsTheFileHoldsThem) {
    for (const HeldNumbers& table : kHeldNumbers) {
        SCOPED_TRACE(table.name);
        QStringList rows;
        for (const char* value : table.values) {
            QStringList row;
            for (int i = 0; i < table.count; ++i) {
                row << QLatin1String(value);
            }
            rows << u'(' + row.join(QStringLiteral(", ")) + u')';
        }
        const QString path = makeSqliteFile(
            QStringLiteral("held_%1.db").arg(QLatin1String(table.name)),
            {QStringLiteral("CREATE TABLE t (%1)").arg(QLatin1String(table.columns)),
             QStringLiteral("INSERT INTO t VALUES ") + rows.join(QStringLiteral(", "))});
        const QStringList read = readTable(path, false, table.typed);
        EXPECT_EQ(read, readTable(path, true, table.typed));
        EXPECT_EQ(read.size(), static_cast<qsizetype>(table.values.size()) * table.count);
    }
}
