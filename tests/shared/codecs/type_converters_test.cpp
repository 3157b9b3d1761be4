/*
 * Fixes the exact text that the type converters give: column definitions for MySQL, Jet and SQL
 * Server from an ADO type and size, Jet types from MySQL type words, and a Jet column list
 * rewritten for SQL Server. The ADO tests walk tables of Row, one call for each type in a row, and
 * label tells which pair failed. Refusals go through expectError, which compares number, source
 * and description. Blanks and letter case count in these comparisons, so a change in either has to
 * be made here as well.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "corvane/shared/errors.h"
#include "corvane/shared/type_converters.h"
#include "platform/ado/ado_types.h"

using namespace platform::ado;

namespace {

// One row of a converter table: every ADO type the row lists, with one defined size.
struct Row {
    // An initializer_list only refers to its values, which live as long as the table that holds
    // the row. Copying a Row elsewhere would not copy them.
    std::initializer_list<int> types;
    qint32 size;
    // The whole return value, with its leading blanks where the converter writes them.
    const char* result;
    const char* name = nullptr;  // generic type / type name, where the converter gives one
    // Text, because the converter hands the size back as a string; it is null in the tables whose
    // converter has no such output.
    const char* sizeText = nullptr;
};

// Many types share one assertion inside two loops, so the values alone would not show which type
// and size failed.
std::string label(int type, qint32 size) {
    return "type " + std::to_string(type) + " size " + std::to_string(size);
}

// Takes the conversion as a callable, so that it runs inside the try block and not while the
// arguments are being prepared. ADD_FAILURE does not leave the function or the caller, so one type
// that is wrongly accepted does not hide the types after it.
template <typename Convert>
void expectError(Convert convert, long number, const QString& source, const QString& description) {
    try {
        convert();
        ADD_FAILURE() << "no error raised for " << description.toStdString();
    } catch (const CorvaneError& error) {
        EXPECT_EQ(error.number, number);
        EXPECT_EQ(error.source, source);
        EXPECT_EQ(error.description, description);
    }
}

// Refused by both Jet converters and by the SQL Server one; 999 is no ADO type at all. The MySQL
// test has a list of its own, because that converter also refuses types that others accept, such
// as adBinary.
constexpr int kUnknownTypes[] = {adEmpty, adVariant, adFileTime, adUserDefined, adChapter, 999};

}  // namespace

TEST(MySqlColumnDefinition, EveryAdoTypeGivesItsLiteralText) {
    // The character types are tried on both sides of each limit: 255 is still CHAR(255), while 256
    // and 0 become TEXT. The wide types follow the same limits but write CHAR after one blank
    // where the others write two, and the TEXT form has two blanks for both.
    const Row rows[] = {
        {{adSmallInt}, 2, " `c`  SMALLINT"},
        {{adInteger, adUnsignedSmallInt}, 4, " `c`  INT"},
        {{adSingle}, 4, " `c`  FLOAT"},
        {{adDouble, adUnsignedInt, adNumeric}, 8, " `c`  REAL"},
        {{adCurrency}, 8, " `c`  DECIMAL(20, 4)"},
        {{adDate, adDBDate, adDBTime, adDBTimeStamp}, 16, " `c`  DATETIME"},
        {{adBSTR, adChar, adVarChar}, 50, " `c`  CHAR(50)"},
        {{adBSTR, adChar, adVarChar}, 255, " `c`  CHAR(255)"},
        // CHAR cannot hold more than 255 characters, and CHAR(0) none at all.
        {{adBSTR, adChar, adVarChar}, 256, " `c`  TEXT "},
        {{adBSTR, adChar, adVarChar}, 0, " `c`  TEXT "},
        {{adBoolean, adTinyInt}, 1, " `c`  TINYINT"},
        {{adDecimal}, 19, " `c`  DECIMAL"},
        {{adUnsignedTinyInt}, 1, " `c`  TINYINT UNSIGNED"},
        {{adBigInt}, 8, " `c`  BIGINT"},
        {{adUnsignedBigInt}, 8, " `c`  NUMERIC(21, 0)"},
        {{adWChar, adVarWChar}, 50, " `c` CHAR(50)"},  // one blank only
        {{adWChar, adVarWChar}, 255, " `c` CHAR(255)"},
        {{adWChar, adVarWChar}, 256, " `c`  TEXT "},
        {{adWChar, adVarWChar}, 300, " `c`  TEXT "},
        {{adWChar, adVarWChar}, 0, " `c`  TEXT "},
        {{adLongVarChar, adLongVarBinary}, 1073741823, " `c`  LONGBLOB"},
        {{adLongVarWChar}, 536870910, " `c`  MEDIUMTEXT"},
        {{adVarBinary}, 100, " `c`  TINYBLOB"},
    };
    for (const Row& row : rows) {
        for (const int type : row.types) {
            // The braces build the converter's argument: column name, ADO type, defined size.
            EXPECT_EQ(PreparaCampoPerMySql({"c", type, row.size}), row.result)
                << label(type, row.size);
        }
    }
}

TEST(MySqlColumnDefinition, KeepsTheNameAsWrittenAndRefusesUnknownTypes) {
    EXPECT_EQ(PreparaCampoPerMySql({"a`b c", adInteger, 4}), " `a`b c`  INT");
    // ConvertADOFieldToAccess accepts the first three of these, so a type that converts for Jet is
    // not certain to convert for MySQL. Here the description begins with the function's name and a
    // line break, which the other ADO converters leave out.
    for (const int type : {adGUID, adBinary, adVarNumeric, adIDispatch}) {
        expectError(
            [&] {
                PreparaCampoPerMySql({"c", type, 16});
            },
            kDefaultErrorNumber, "Specifica: PreparaCampoPerMySql",
            "PreparaCampoPerMySql:\r\nTipo dati ADODB sconosciuto : " + QString::number(type));
    }
}

TEST(JetColumnDefinition, EveryAdoTypeGivesItsLiteralText) {
    // adBSTR and adChar give text(n), while adVarChar, the wide and the long character types give
    // varchar(n); both groups turn into memo at 0 and above 255. adVarBinary does the same, from
    // varbinary(100) to memo at 500, whereas adLongVarBinary is longbinary in spite of its huge
    // size.
    const Row rows[] = {
        {{adSmallInt}, 2, "[c] short null"},
        {{adInteger, adUnsignedSmallInt}, 4, "[c] long null"},
        {{adSingle}, 4, "[c] single null"},
        {{adDouble, adCurrency, adDecimal, adUnsignedInt, adBigInt, adUnsignedBigInt, adNumeric},
         8,
         "[c] double null"},
        {{adDate, adDBDate, adDBTime, adDBTimeStamp}, 16, "[c] datetime null"},
        {{adBSTR, adChar}, 1, "[c] text(1) null"},
        {{adBSTR, adChar}, 255, "[c] text(255) null"},
        {{adBSTR, adChar}, 256, "[c] memo null"},
        {{adBSTR, adChar}, 0, "[c] memo null"},
        {{adBoolean}, 2, "[c] bit null"},
        {{adTinyInt, adUnsignedTinyInt}, 1, "[c] byte null"},
        {{adBinary}, 16, "[c] binary(16) null"},
        {{adWChar, adVarChar, adLongVarChar, adVarWChar, adLongVarWChar},
         50,
         "[c] varchar(50) null"},
        {{adWChar, adVarChar, adLongVarChar, adVarWChar, adLongVarWChar},
         255,
         "[c] varchar(255) null"},
        {{adWChar, adVarChar, adLongVarChar, adVarWChar, adLongVarWChar}, 256, "[c] memo null"},
        {{adWChar, adVarChar, adLongVarChar, adVarWChar, adLongVarWChar}, 0, "[c] memo null"},
        {{adVarBinary}, 100, "[c] varbinary(100) null"},
        {{adVarBinary}, 500, "[c] memo null"},
        {{adVarBinary}, 0, "[c] memo null"},
        {{adLongVarBinary}, 1073741823, "[c] longbinary null"},
    };
    for (const Row& row : rows) {
        for (const int type : row.types) {
            EXPECT_EQ(ReadTypeSizeForAcces({"c", type, row.size}), row.result)
                << label(type, row.size);
        }
    }
    // The source has no "Specifica: " in front and the description says ADO, not ADODB, so the
    // texts cannot be shared with the other converters' tests.
    for (const int type : kUnknownTypes) {
        expectError(
            [&] {
                ReadTypeSizeForAcces({"c", type, 10});
            },
            kDefaultErrorNumber, "ReadTypeSizeForAcces",
            "Tipo dati ADO sconosciuto : " + QString::number(type));
    }
}

TEST(JetFieldType, EveryAdoTypeGivesTypeGenericNameAndSize) {
    // This converter returns the type without the column name, and it does not agree with
    // ReadTypeSizeForAcces on every type: adVarChar of size 50 is text(50) here and varchar(50)
    // there, and adBinary is memo here and binary(n) there. The two tables therefore have to be
    // kept apart. The size output is the length where the type carries one, as in "50" for
    // Text(50), and "0" where it does not, as for memo.
    const Row rows[] = {
        {{adSmallInt}, 2, "short null", "Short", "0"},
        {{adInteger, adGUID}, 16, "Long null", "Long", "0"},
        {{adUnsignedSmallInt}, 2, "long null", "Long", "0"},
        {{adSingle}, 4, "single null", "Single", "0"},
        {{adDouble, adCurrency, adDecimal, adUnsignedInt, adBigInt, adUnsignedBigInt, adNumeric},
         8,
         "double null",
         "Double",
         "0"},
        {{adVarNumeric}, 8, "Double null", "Double", "0"},
        {{adDate, adDBDate, adDBTime, adDBTimeStamp}, 16, "datetime null", "Datetime", "0"},
        {{adBSTR, adChar, adVarChar}, 1, "text(1) null", "Text", "1"},
        {{adBSTR, adChar, adVarChar}, 255, "text(255) null", "Text", "255"},
        {{adBSTR, adChar, adVarChar}, 300, "memo null", "Memo", "0"},
        {{adBSTR, adChar, adVarChar}, 0, "memo null", "Memo", "0"},
        {{adWChar, adVarWChar}, 50, "Text(50) null", "Text", "50"},
        {{adWChar, adVarWChar}, 256, "memo null", "Memo", "0"},
        {{adWChar, adVarWChar}, 0, "memo null", "Memo", "0"},
        {{adBoolean}, 2, "bit null", "Boolean", "0"},
        {{adTinyInt, adUnsignedTinyInt}, 1, "byte null", "Byte", "0"},
        {{adBinary, adLongVarChar, adLongVarWChar}, 50, "memo null", "Memo", "0"},
        {{adVarBinary}, 100, "varbinary(100) null", "VarBinary", "100"},
        {{adVarBinary}, 256, "memo null", "Memo", "0"},
        {{adVarBinary}, 0, "memo null", "Memo", "0"},
        {{adLongVarBinary}, 1073741823, "longbinary null", "Ole Object", "0"},
    };
    for (const Row& row : rows) {
        for (const int type : row.types) {
            // Filled beforehand to show that the converter assigns both outputs for each type,
            // even when it has no length to report.
            QString generic = "stale";
            QString size = "stale";
            EXPECT_EQ(ConvertADOFieldToAccess({"c", type, row.size}, generic, size), row.result)
                << label(type, row.size);
            EXPECT_EQ(generic, row.name) << label(type, row.size);
            EXPECT_EQ(size, row.sizeText) << label(type, row.size);
        }
    }
    for (const int type : kUnknownTypes) {
        // The call needs somewhere to put its outputs; what they hold after an error is not
        // checked.
        QString generic;
        QString size;
        expectError(
            [&] {
                ConvertADOFieldToAccess({"c", type, 10}, generic, size);
            },
            kDefaultErrorNumber, "Specifica: ConvertADOFieldToAccess",
            "Tipo dati ADODB sconosciuto : " + QString::number(type));
    }
}

TEST(SqlServerFieldType, EveryAdoTypeGivesTypeTypeWordAndSize) {
    // The limits differ by type. adBSTR and adVarChar keep varchar at 300, while adWChar and
    // adVarWChar go from varchar(255) to ntext at 256. The size output is not always the length in
    // the type: ntext from adWChar reports "256", and varchar(100) from adLongVarChar reports "0".
    // A caller who needs the length of a long type therefore has to take it from the returned
    // text.
    const Row rows[] = {
        {{adSmallInt}, 2, "smallint null", "smallint", "0"},
        {{adInteger, adUnsignedSmallInt, adUnsignedInt}, 4, "int null", "int", "0"},
        // The type word is what "Alter column" gets: it must name the column's own type.
        {{adUnsignedTinyInt}, 1, "int null", "int", "0"},
        {{adSingle}, 4, "float null", "float", "0"},
        {{adDouble}, 8, "float null", "float", "0"},  // real would keep only 4 bytes
        {{adCurrency}, 8, "money null", "money", "0"},
        {{adDate, adDBDate, adDBTime, adDBTimeStamp}, 16, "datetime null", "Datetime", "0"},
        {{adBSTR, adVarChar}, 50, "varchar(50) null", "varchar", "50"},
        {{adBSTR, adVarChar}, 300, "varchar(300) null", "varchar", "300"},
        {{adChar}, 10, "char(10) null", "char", "10"},
        {{adWChar, adVarWChar}, 255, "varchar(255) null", "varchar", "255"},
        {{adWChar, adVarWChar}, 256, "ntext null", "ntext", "256"},
        {{adWChar, adVarWChar}, 0, "ntext null", "ntext", "0"},  // varchar(0) is refused
        {{adLongVarChar, adLongVarWChar}, 100, "varchar(100) null", "varchar", "0"},
        {{adLongVarChar, adLongVarWChar}, 1073741823, "ntext null", "ntext", "0"},
        {{adLongVarChar, adLongVarWChar}, 0, "ntext null", "ntext", "0"},
        {{adBoolean}, 2, "bit null", "bit", "0"},
        {{adDecimal, adBigInt, adUnsignedBigInt}, 8, "decimal null", "decimal", "0"},
        {{adTinyInt}, 1, "tinyint null", "tinyint", "0"},
        {{adGUID}, 16, "uniqueidentifier null", "uniqueidentifier", "16"},
        {{adBinary, adVarBinary}, 8, "varbinary(8) null", "VarBinary", "8"},
        {{adNumeric}, 19, "numeric null", "Numeric", "0"},
        {{adVarNumeric}, 19, "Numeric null", "Numeric", "0"},
        {{adLongVarBinary}, 2147483647, "image null", "varbinary", "2147483647"},
    };
    for (const Row& row : rows) {
        for (const int type : row.types) {
            // The second output is the SQL Server type word, where ConvertADOFieldToAccess puts
            // its generic name; the order of the arguments is the same.
            QString name = "stale";
            QString size = "stale";
            EXPECT_EQ(ConvertAdoFieldToSQLOLEDB({"c", type, row.size}, name, size), row.result)
                << label(type, row.size);
            EXPECT_EQ(name, row.name) << label(type, row.size);
            EXPECT_EQ(size, row.sizeText) << label(type, row.size);
        }
    }
    for (const int type : kUnknownTypes) {
        QString name;
        QString size;
        expectError(
            [&] {
                ConvertAdoFieldToSQLOLEDB({"c", type, 10}, name, size);
            },
            kDefaultErrorNumber, "Specifica: ConvertAdoFieldToSQLOLEDB",
            "Tipo dati ADODB sconosciuto : " + QString::number(type));
    }
}

TEST(JetTypeOfMySqlWord, EveryWordGivesTypeGenericNameAndSize) {
    struct Case {
        const char* word;
        // Text and not a number, since a MySQL size can be empty, hold two numbers as in "10,2",
        // or be unreadable.
        const char* size;
        const char* result;
        const char* generic;
        const char* sizeText;
    };
    // The word is matched without regard to case or outer blanks: " VARCHAR " with 300 gives
    // VarChar(255), as sizes above 255 are cut to 255. An empty or unreadable size also counts as
    // 255, but then char stays Char(255), while char with any number tried here becomes VarChar.
    // Words without a length ignore the size, so decimal with "10,2" is a plain double. Each
    // result starts with a blank, and those for double, float and mediumint end with one too.
    const Case cases[] = {
        {"varchar", "50", " VarChar(50)", "Text", "50"},
        {"varchar", "255", " VarChar(255)", "Text", "255"},
        {" VARCHAR ", "300", " VarChar(255)", "Text", "255"},
        {"varchar", "", " VarChar(255)", "Text", "255"},
        {"varchar", "abc", " VarChar(255)", "Text", "255"},
        {"char", "10", " VarChar(10)", "Text", "10"},
        {"Char", "256", " VarChar(255)", "Text", "255"},
        {"char", "", " Char(255)", "Text", "255"},
        {"char", "n/a", " Char(255)", "Text", "255"},
        {"double", "", " Double ", "Double", "0"},
        {"double precision", "", " Double ", "Double", "0"},
        {"real", "", " Double ", "Double", "0"},
        {"float", "", " Single ", "Single", "0"},
        {"single", "", " single", "Single", "0"},
        {"tinyint", "4", " Short", "Byte", "0"},
        {"smallint", "", " short", "Short", "0"},
        {"year", "", " short", "Short", "0"},
        {"mediumint", "", " Long ", "Long", "0"},
        {"int", "11", " Long", "Long", "0"},
        {"INTEGER", "", " Long", "Long", "0"},
        {"bigint", "", " double", "Double", "0"},
        {"decimal", "10,2", " double", "Double", "0"},
        {"numeric", "", " double", "Double", "0"},
        {"date", "", " datetime", "DateTime", "0"},
        {"datetime", "", " datetime", "DateTime", "0"},
        {"time", "", " datetime", "DateTime", "0"},
        {"timestamp", "", " datetime", "DateTime", "0"},
        {"tinytext", "", " memo", "Memo", "0"},
        {"text", "", " memo", "Memo", "0"},
        {"mediumtext", "", " memo", "Memo", "0"},
        {"longtext", "", " memo", "Memo", "0"},
        {"tinyblob", "", " memo", "Memo", "0"},
        {"blob", "", " memo", "Memo", "0"},
        {"mediumblob", "", " memo", "Memo", "0"},
        {"longblob", "", " memo", "Memo", "0"},
    };
    for (const Case& c : cases) {
        QString generic = "stale";
        QString size = "stale";
        // The flag is true here, which asks for the generic name and size for the text words as
        // well; the next test passes false.
        EXPECT_EQ(ConvertMySqlToAccesDataType(c.word, c.size, true, generic, size), c.result)
            << c.word << " " << c.size;
        EXPECT_EQ(generic, c.generic) << c.word << " " << c.size;
        EXPECT_EQ(size, c.sizeText) << c.word << " " << c.size;
    }
}

// With the flag false, varchar and char leave both outputs as they were, so a caller must not read
// them afterwards as if they had been set. The flag changes only these writes: the returned type
// is the same VarChar(20).
TEST(JetTypeOfMySqlWord, TextWordsWriteGenericOutputsOnlyWhenAsked) {
    for (const char* word : {"varchar", "char"}) {
        QString generic = "kept";
        QString size = "kept";
        EXPECT_EQ(ConvertMySqlToAccesDataType(word, "20", false, generic, size), " VarChar(20)");
        EXPECT_EQ(generic, "kept");
        EXPECT_EQ(size, "kept");
    }
    // For int the flag makes no difference: both outputs are written although it is false.
    QString generic = "stale";
    QString size = "stale";
    EXPECT_EQ(ConvertMySqlToAccesDataType("int", "11", false, generic, size), " Long");
    EXPECT_EQ(generic, "Long");
    EXPECT_EQ(size, "0");
}

TEST(JetTypeOfMySqlWord, EmptyOrUnknownWordRaisesErrorOne) {
    QString generic;
    QString size;
    // A word of blanks only is treated like an empty one. This error has its own message, and its
    // source ends in "()", which the error for an unknown word does not have.
    for (const char* word : {"", "   "}) {
        expectError([&] { ConvertMySqlToAccesDataType(word, "", true, generic, size); }, 1,
                    "ConvertMySqlToAccesDataType()", "Invalid data type in file EbusinessTxt.xml!");
    }
    // The message repeats the word as it was passed, with its blanks, although the lookup ignores
    // them: " Enum " gives "type: Enum " with a blank on each side.
    expectError([&] { ConvertMySqlToAccesDataType(" Enum ", "", true, generic, size); }, 1,
                "ConvertMySqlToAccesDataType", "Unknown datat type for type: Enum ");
    // Words are matched whole: beginning with "varchar" is not enough.
    expectError([&] { ConvertMySqlToAccesDataType("varchar2", "10", true, generic, size); }, 1,
                "ConvertMySqlToAccesDataType", "Unknown datat type for type:varchar2");
}

TEST(SqlServerColumnList, RewritesJetTypeWordsInOrder) {
    struct Case {
        const char* jet;
        const char* sqlServer;
    };
    // Each comma first gets a blank on both sides, then the type words are replaced one after
    // another, in either letter case. In the first row "long " becomes "decimal " and " text("
    // becomes " varchar(", with the length kept. LongBinary is not taken for long, because no
    // blank follows its first four letters. In "[a] long,[b] short" the comma step puts a blank
    // after long, so it is replaced, while short at the very end has none and stays. "[a]text(10)"
    // stays too, as no blank comes before the word.
    const Case cases[] = {
        {"[a] long null,[b] text(20) null", "[a] decimal null , [b] varchar(20) null"},
        {"[a] short null", "[a] integer null"},
        {"[a] boolean null", "[a] bit null"},
        {"[a] memo null", "[a] ntext null"},
        {"[a] byte null", "[a] tinyint null"},
        {"[a] single null", "[a] float null"},
        {"[a] double null", "[a] float null"},  // real would keep only 4 bytes
        {"[a] LongBinary null", "[a] varbinary null"},
        {"[a] Long null,[b] Double null,[c] longbinary null,[d] Text(5) null,[e] MEMO null",
         "[a] decimal null , [b] float null , [c] varbinary null , [d] varchar(5) null , "
         "[e] ntext null"},
        // A word is only found with a blank after it: the comma step provides one.
        {"[a] long,[b] short", "[a] decimal , [b] short"},
        {"[a] long null,[b] long", "[a] decimal null , [b] long"},
        {"[my long name] text(10) null", "[my decimal name] varchar(10) null"},
        {"[a]text(10) null", "[a]text(10) null"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Held in a variable of its own so that the last check can show that the conversion leaves
        // its argument unchanged and gives the new text only as its return value.
        const QString jet = c.jet;
        EXPECT_EQ(ConvertAccessDDLToSQL(jet), c.sqlServer) << c.jet;
        EXPECT_EQ(jet, c.jet);
    }
}
