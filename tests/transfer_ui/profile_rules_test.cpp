/*
 * Checks the rules behind the profile wizard and its list as plain functions, mostly through
 * tables of cases, without opening a dialog or reaching a server. The first tests translate ADO
 * types into the listed types a user sees and decide whether two listed fields may be paired. The
 * next ones cover the checks on the destination page and on the relation rows, which answer with a
 * message key or an empty string. The rest cover the proposed CREATE TABLE text and its column
 * types, using hand-made descriptions or those of an in-memory SQLite database, and the caption of
 * a profile in the menu.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "corvane/model/stored_connection.h"
#include "corvane/shared/errors.h"
#include "corvane/transfer_ui/create_table_statement.h"
#include "corvane/transfer_ui/profile_checks.h"
#include "corvane/transfer_ui/profile_fields.h"
#include "corvane/transfer_ui/profile_list_window.h"
#include "platform/ado/column_description.h"

using namespace platform::ado;

namespace {

// The size decides the listed type for variable text: 255 is still Text with its size, while 300
// becomes Memo, and so does a size of 0. A size is shown only for Text and VarBinary; the other
// listed types show 0, whatever the driver's byte count.
TEST(ProfileFieldLists, ListTypeSizeAndGeneralTypeByAdoType) {
    const struct {
        int type;
        int size;
        const char* listed;
        const char* listedSize;
        const char* general;
    } cases[] = {
        {adSmallInt, 2, "Short", "0", "Numeric"},
        {adInteger, 4, "Long", "0", "Numeric"},
        {adUnsignedSmallInt, 2, "Long", "0", "Numeric"},
        {adBigInt, 8, "Double", "0", "Numeric"},
        {adUnsignedTinyInt, 1, "Byte", "0", "Numeric"},
        {adDBTimeStamp, 16, "Datetime", "0", "Date"},
        {adVarWChar, 50, "Text", "50", "String"},
        {adVarWChar, 255, "Text", "255", "String"},
        {adVarWChar, 300, "Memo", "0", "String"},
        {adVarChar, 0, "Memo", "0", "String"},
        {adLongVarWChar, 0, "Memo", "0", "String"},
        {adBoolean, 2, "Boolean", "0", "Boolean"},
        {adVarBinary, 16, "VarBinary", "16", "Binary"},
        {adLongVarBinary, 0, "Ole Object", "0", "Binary"},
    };
    for (const auto& c : cases) {
        FieldListRow row;
        ASSERT_TRUE(DescribeListedType(c.type, c.size, row)) << c.type;
        EXPECT_EQ(row.type, QLatin1String(c.listed)) << c.type << " " << c.size;
        EXPECT_EQ(row.size, QLatin1String(c.listedSize)) << c.type << " " << c.size;
        EXPECT_EQ(row.genType, QLatin1String(c.general)) << c.type;
    }
    FieldListRow row;
    // A type with no listed counterpart is reported by the return value and not replaced by a near
    // one, so callers have to check it before using the row.
    EXPECT_FALSE(DescribeListedType(adGUID, 16, row));
}

// Fills in only what the pairing cases vary, the type and its size; genType keeps its default.
FieldListRow Field(const char* type, const char* size = "0") {
    FieldListRow row;
    row.type = QString::fromLatin1(type);
    row.size = QString::fromLatin1(size);
    return row;
}

// Each case reads destination first, then source. A Double takes a Long, but a Long does not take
// a Double, so that pair is refused one way; with twoWay set the same pair gives AskTypes instead.
// The source "long " shows that letter case and a trailing blank do not count in type names.
TEST(ProfileFieldLists, APairingIsCheckedByTheWideningOfItsTypes) {
    const struct {
        const char* destination;
        const char* source;
        bool key;
        bool twoWay;
        PairingCheck expected;
    } cases[] = {
        {"Double", "Long", false, false, PairingCheck::Accept},
        {"Long", "Double", false, false, PairingCheck::Refuse},
        {"Text", "Memo", false, false, PairingCheck::Accept},
        {"Memo", "Text", false, false, PairingCheck::Accept},
        {"Byte", "Boolean", false, false, PairingCheck::Accept},
        {"Short", "Long", false, false, PairingCheck::Refuse},
        {"Datetime", "Text", false, false, PairingCheck::Refuse},
        {"Long", "Double", false, true, PairingCheck::AskTypes},
        {"Long", "long ", false, false, PairingCheck::Accept},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckPairing(Field(c.destination), Field(c.source), c.key, c.twoWay), c.expected)
            << c.destination << " <- " << c.source;
    }
    // Key text fields must have the same size; other fields need not.
    EXPECT_EQ(CheckPairing(Field("Text", "10"), Field("Text", "20"), true, false),
              PairingCheck::AskKeySizes);
    // The same sizes, 10 and 20, as in the check above, but without the key flag: the difference
    // then raises no question.
    EXPECT_EQ(CheckPairing(Field("Text", "10"), Field("Text", "20"), false, false),
              PairingCheck::Accept);
    // Equal key sizes are accepted for a two-way profile as well, so neither flag raises a
    // question by itself.
    EXPECT_EQ(CheckPairing(Field("Text", "10"), Field("Text", "10"), true, true),
              PairingCheck::Accept);
}

// CheckDestinationPage returns an empty string when the page may be left and a message key such as
// str3 when it may not. Each case spoils a single aspect of a valid choice, so the key can be
// traced to that one change.
TEST(ProfileChecks, TheDestinationPageNeedsATableOtherThanTheSourceAndAKey) {
    DestinationChoice good;
    good.destinationConnection = QStringLiteral("Magazzino");
    good.destinationTable = QStringLiteral("Prodotti");
    // Source and destination share connection 1 on purpose: a table counts as the source itself
    // only on the same connection, so the ARTICOLI case depends on these two being equal.
    good.sourceConnectionId = 1;
    good.destinationConnectionId = 1;
    good.sourceTable = QStringLiteral("Articoli");
    good.anyKeyField = true;
    EXPECT_EQ(CheckDestinationPage(good), QString());

    const struct {
        const char* why;
        std::function<void(DestinationChoice&)> change;
        const char* key;
    } cases[] = {
        {"no connection", [](DestinationChoice& c) { c.destinationConnection.clear(); }, "str2"},
        {"no table", [](DestinationChoice& c) { c.destinationTable.clear(); }, "str2"},
        {"the source table itself, in other letter case",
         [](DestinationChoice& c) { c.destinationTable = QStringLiteral("ARTICOLI"); }, "str3"},
        {"no key field", [](DestinationChoice& c) { c.anyKeyField = false; }, "str4"},
        {"the same name on another connection",
         [](DestinationChoice& c) {
             // The table now has exactly the source's name, so the other connection number is all
             // that keeps the choice valid.
             c.destinationTable = QStringLiteral("Articoli");
             c.destinationConnectionId = 2;
         },
         ""},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one change does not carry over into the next.
        DestinationChoice choice = good;
        c.change(choice);
        EXPECT_EQ(CheckDestinationPage(choice), QLatin1String(c.key)) << c.why;
    }
}

// Builds a relation row from a destination field, a source field and the flag for a
// transformation; an empty source stands for a field not paired with one.
ProfileRelationRow Row(const char* dest, const char* source, bool transf = false) {
    ProfileRelationRow row;
    row.dest = QString::fromLatin1(dest);
    row.source = QString::fromLatin1(source);
    row.transf = transf;
    return row;
}

// The check returns a message key and the index of the offending row, or -1 when no single row is
// to blame, as with an empty list. Sources are compared without letter case or surrounding blanks,
// so " codice " matches Codice, and blank sources are passed over, even several of them in a
// two-way profile.
TEST(ProfileChecks, RelationRowsNeedOfferedSourcesUsedOnceWhenGoingBothWays) {
    const QStringList offered{QStringLiteral("Codice"), QStringLiteral("Nome")};
    const struct {
        const char* why;
        QList<ProfileRelationRow> rows;
        bool twoWay;
        const char* key;
        // For a repeated source this is the later row: Nome in row 0 and NOME in row 1 give 1.
        // With x in row 1 and the repeat in row 2, the answer is str10 for row 1, so a source not
        // offered is reported there ahead of the repeat, and the transformation flag does not
        // excuse it.
        int row;
    } cases[] = {
        {"no rows", {}, false, "str9", -1},
        {"blank and spaced sources",
         {Row("a", " codice "), Row("b", "  "), Row("c", "")},
         true,
         "",
         -1},
        {"a source not offered", {Row("a", "Codice"), Row("b", "Prezzo")}, false, "str10", 1},
        {"one source twice, one way", {Row("a", "Nome"), Row("b", "nome")}, false, "", -1},
        {"one source twice, two ways",
         {Row("a", "Nome"), Row("b", "x", true), Row("c", "NOME")},
         true,
         "str10",
         1},
        {"one source twice in other case, two ways",
         {Row("a", "Nome"), Row("c", "NOME")},
         true,
         "str12",
         1},
    };
    for (const auto& c : cases) {
        const RelationCheck check = CheckRelations(c.rows, offered, c.twoWay);
        EXPECT_EQ(check.key, QLatin1String(c.key)) << c.why;
        EXPECT_EQ(check.row, c.row) << c.why;
    }
}

TEST(ProfileChecks, TheWorkTablesAreRemadeOnlyWhenTheMappedFieldsChange) {
    // Nome has neither a source nor a transformation and is not mapped. Prezzo has no source
    // either, but its transformation is enough to count it.
    const QList<ProfileRelationRow> rows{Row("Codice", "cod"), Row("Nome", ""),
                                         Row("Prezzo", "", true)};
    EXPECT_EQ(MappedDestinations(rows), (QStringList{"Codice", "Prezzo"}));
    // Order, letter case and a leading blank all differ from the mapped list, and none of that
    // counts as a change.
    const QStringList stored{QStringLiteral("prezzo"), QStringLiteral(" CODICE")};
    EXPECT_FALSE(MappedFieldsChanged({"Codice", "Prezzo"}, stored));
    // The number of fields is the same as before, so comparing counts alone would miss this
    // change; the next two checks drop a field and add one.
    EXPECT_TRUE(MappedFieldsChanged({"Codice", "Nome"}, stored));
    EXPECT_TRUE(MappedFieldsChanged({"Codice"}, stored));
    EXPECT_TRUE(MappedFieldsChanged({"Codice", "Prezzo", "Nome"}, stored));
}

// The columns of `select` on an in-memory database file made by `create`, as the file's
// driver describes them.
std::vector<ColumnDescription> DescribedFileColumns(const char* create, const char* select) {
    // A fixed connection name can be reused by later calls because the connection is removed
    // before the function returns.
    const QString name = QStringLiteral("described-file");
    std::vector<ColumnDescription> columns;
    {
        // The block around these lines ends db and query before removeDatabase runs. Qt warns that
        // a connection is still in use, and its queries stop working, if a QSqlDatabase or
        // QSqlQuery on it is still alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // An in-memory SQLite database lasts only as long as its connection, so the table has to
        // be created, queried and described before the block ends.
        db.setDatabaseName(QStringLiteral(":memory:"));
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QLatin1String(create)));
        EXPECT_TRUE(query.exec(QLatin1String(select)));
        columns = describeColumns(query, QStringLiteral("QSQLITE"));
    }
    QSqlDatabase::removeDatabase(name);
    return columns;
}

// The same four columns are proposed in each dialect. No description sets notNull, yet ID comes
// out not null, because being in the key list is enough. The Jet text also has its own spacing,
// with a blank before each column, and a destination without a dialect yields empty parentheses
// and no key.
TEST(CreateTableSuggestion, ColumnsTypedForTheDestinationsDatabase) {
    const std::vector<ColumnDescription> columns{{QStringLiteral("ID"), {adInteger, 4}},
                                                 {QStringLiteral("Name"), {adVarWChar, 50}},
                                                 {QStringLiteral("Prezzo"), {adDouble, 8}},
                                                 {QStringLiteral("Giorno"), {adDate, 8}}};
    clsConnections destination;
    destination.strLsep = QStringLiteral("[");
    destination.strRSep = QStringLiteral("]");
    const struct {
        const char* provider;
        TableDialect dialect;
        const char* second;
    } cases[] = {
        {"Microsoft.Jet.OLEDB.4.0", TableDialect::JetFile,
         " ( [ID] Long not null,  [Name] Text(50) null,  [Prezzo] double null,  [Giorno] "
         "datetime null, PRIMARY KEY ([ID]) )"},
        {"SQLOLEDB", TableDialect::SqlServer,
         " ([ID] int not null, [Name] varchar(50) null, [Prezzo] float null, [Giorno] datetime "
         "null, PRIMARY KEY ([ID]) )"},
        {"MSDASQL", TableDialect::MySql,
         " ([ID] INT not null, [Name] VARCHAR(50) null, [Prezzo] DOUBLE null, [Giorno] DATETIME "
         "null, PRIMARY KEY ([ID]) )"},
        // PostgreSQL has no DATETIME, and its REAL is a single.
        {"MSDASQL", TableDialect::PostgreSql,
         " ([ID] integer not null, [Name] varchar(50) null, [Prezzo] double precision null, "
         "[Giorno] timestamp null, PRIMARY KEY ([ID]) )"},
        {"OraOLEDB.Oracle", TableDialect::None, " ( )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        destination.strType = QLatin1String(c.provider);
        // PostgreSQL is reached through MSDASQL like MySQL, so without a connection TableDialectOf
        // cannot arrive at it; that case hands the dialect over directly.
        if (c.dialect != TableDialect::PostgreSql) {
            // Without an open connection an ODBC destination takes MySQL's types.
            EXPECT_EQ(TableDialectOf(destination, nullptr), c.dialect);
        }
        // The statement breaks its lines with a carriage return and a line feed. Splitting at the
        // line feed leaves the carriage return at the end of the first line, which is why it is
        // expected there.
        const QStringList lines =
            CreateTableStatement(columns, destination, c.dialect, QStringLiteral("Articoli"),
                                 {QStringLiteral("ID")})
                .split(u'\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("Create table [Articoli] \r"));
        EXPECT_EQ(lines[1], QLatin1String(c.second));
    }
    // A key whose columns the table does not have is left out.
    destination.strType = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    EXPECT_FALSE(CreateTableStatement(columns, destination, TableDialect::JetFile,
                                      QStringLiteral("A"), {QStringLiteral("Manca")})
                     .contains(QStringLiteral("PRIMARY KEY")));
    // A column type the dialect has no name for stops the whole proposal with an exception, so a
    // table that silently lacks the column is never suggested.
    EXPECT_THROW(CreateTableStatement({{QStringLiteral("x"), {adChapter, 4}}}, destination,
                                      TableDialect::JetFile, QStringLiteral("A")),
                 CorvaneError);
}

// A source column declared NOT NULL is proposed so, as the source's driver describes it.
TEST(CreateTableSuggestion, AColumnTheSourceDeclaresNotNullStaysSo) {
    // Codice is in the key and would be not null anyway. Nome and Qta are outside it, so they show
    // that the flag travels from the driver's description into the statement, and Nota shows that
    // it is not set for everything.
    const std::vector<ColumnDescription> columns = DescribedFileColumns(
        "CREATE TABLE Articoli (Codice text(10) NOT NULL, Nome text(50) NOT "
        "NULL, Nota text(20), Qta long NOT NULL)",
        "SELECT Codice, Nome, Nota, Qta FROM Articoli");
    clsConnections destination;
    destination.strLsep = QStringLiteral("[");
    destination.strRSep = QStringLiteral("]");
    destination.strType = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(CreateTableStatement(columns, destination, TableDialect::JetFile,
                                   QStringLiteral("Articoli"), {QStringLiteral("Codice")}),
              QStringLiteral("Create table [Articoli] \r\n ( [Codice] Text(10) not null,  "
                             "[Nome] Text(50) not null,  [Nota] Text(20) null,  [Qta] Long "
                             "not null, PRIMARY KEY ([Codice]) )"));
}

// PostgreSQL's own name for each kind of source column.
TEST(CreateTableSuggestion, PostgreSqlTypes) {
    // The values of a FieldType are the ADO type, the defined size, the precision and the scale.
    // So {adNumeric, 19, 12, 3} becomes numeric(12,3), where 19 is only the size, and a decimal
    // without a precision becomes a bare numeric. A text size of 0 means no known limit and gives
    // text.
    const struct {
        FieldType type;
        const char* postgres;
    } cases[] = {
        {{adInteger, 4}, "integer"},
        {{adSmallInt, 2}, "smallint"},
        {{adBigInt, 8}, "bigint"},
        {{adDouble, 8}, "double precision"},
        {{adSingle, 4}, "real"},
        {{adCurrency, 8}, "numeric(19,4)"},
        {{adNumeric, 19, 12, 3}, "numeric(12,3)"},
        {{adDecimal, 19}, "numeric"},
        {{adBoolean, 2}, "boolean"},
        {{adDate, 8}, "timestamp"},
        {{adDBTimeStamp, 16}, "timestamp"},
        {{adDBDate, 6}, "date"},
        {{adVarWChar, 50}, "varchar(50)"},
        {{adWChar, 10}, "varchar(10)"},
        {{adVarWChar, 0}, "text"},
        {{adLongVarWChar, 0}, "text"},
        {{adLongVarBinary, 0}, "bytea"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PostgreSqlColumnType(c.type), QLatin1String(c.postgres)) << c.postgres;
    }
    // A driver that reads booleans back as text gets a number it pairs with a Yes/No column.
    EXPECT_EQ(PostgreSqlColumnType({adBoolean, 2}, false), QStringLiteral("smallint"));
    // An unknown type throws here too, so callers never get an empty type name to paste into a
    // statement.
    EXPECT_THROW(PostgreSqlColumnType({adChapter, 4}), CorvaneError);
}

// A new MariaDB or PostgreSQL table holds every value of its source column: a database
// file's column by what its declared type holds there (a real in eight bytes, a tinyint from
// -128 to 255, any 64-bit whole number in an integer or int, a bigint, a date, a time and a time
// stamp to any fraction, a varchar with its trailing blanks), a server's by its driver's
// description (an unsigned bigint, the digits of a fraction of a second). A Jet file destination
// keeps its own table.
TEST(CreateTableSuggestion, TheNewTableHoldsEveryValueOfTheSourceColumn) {
    // The columns stand in the same order as fileCases below, since the two are paired by index; a
    // column added here needs its case at the same place.
    const std::vector<ColumnDescription> file = DescribedFileColumns(
        "CREATE TABLE s (r real, v varchar(30), c char(5), d date, t time, dt datetime, "
        "ts timestamp, b bigint, ti tinyint, i integer, f float, n decimal(12,4), tx text, "
        "ni int)",
        "SELECT * FROM s");
    // The types follow what SQLite can hold under a declared type. A tinyint column may hold 255,
    // above the 127 of MySQL's TINYINT, so it becomes SMALLINT, and dates with a time get six
    // fraction digits, the most both servers offer.
    const struct {
        const char* column;
        const char* mySql;
        const char* postgres;
        const char* jet;
    } fileCases[] = {
        {"r", "DOUBLE", "double precision", "double null"},
        {"v", "VARCHAR(30)", "varchar(30)", "Text(30) null"},
        {"c", "VARCHAR(5)", "varchar(5)", "Text(5) null"},
        {"d", "DATE", "date", "datetime null"},
        {"t", "TIME(6)", "time(6)", "datetime null"},
        {"dt", "DATETIME(6)", "timestamp(6)", "datetime null"},
        {"ts", "DATETIME(6)", "timestamp(6)", "datetime null"},
        {"b", "BIGINT", "bigint", "Long null"},
        {"ti", "SMALLINT", "smallint", "byte null"},
        // SQLite keeps any 64-bit whole number in an `integer` or `int` column.
        {"i", "BIGINT", "bigint", "Long null"},
        {"f", "DOUBLE", "double precision", "double null"},
        {"n", "DECIMAL(12, 4)", "numeric(12,4)", "double null"},
        {"tx", "LONGTEXT", "text", "memo null"},
        {"ni", "BIGINT", "bigint", "Long null"},
    };
    // Stops before the loop if a column or a case is missing, as the index would otherwise run
    // past the shorter list.
    ASSERT_EQ(file.size(), std::size(fileCases));
    clsConnections destination;
    destination.strLsep = QStringLiteral("[");
    destination.strRSep = QStringLiteral("]");
    destination.strType = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
    for (std::size_t i = 0; i < file.size(); ++i) {
        SCOPED_TRACE(fileCases[i].column);
        // HeldType first turns the described type into one wide enough for the column's values,
        // and only then is the server's name for it looked up. Skipping that step would name the
        // type from the declaration alone.
        EXPECT_EQ(MySqlColumnType(HeldType(file[i])), QLatin1String(fileCases[i].mySql));
        EXPECT_EQ(PostgreSqlColumnType(HeldType(file[i])), QLatin1String(fileCases[i].postgres));
        // The Jet statement is built from the description as it is, without HeldType. With one
        // column and no key the text ends right after that column, so endsWith sees its full type;
        // the blank in front keeps a longer type name from matching.
        EXPECT_TRUE(
            CreateTableStatement({file[i]}, destination, TableDialect::JetFile, QStringLiteral("A"))
                .endsWith(QLatin1Char(' ') + QLatin1String(fileCases[i].jet) +
                          QStringLiteral(" )")));
    }
    // The widest values decide the PostgreSQL side, which has no unsigned integers:
    // 18446744073709551615 has 20 digits and needs numeric(20,0), and 4294967295 is above
    // integer's 2147483647 and needs bigint. For time types the fourth value gives the fraction
    // digits, so a 3 becomes DATETIME(3). A varchar of 300 is LONGTEXT for MySQL but keeps its
    // length in PostgreSQL.
    const struct {
        FieldType type;
        const char* mySql;
        const char* postgres;
    } serverCases[] = {
        {{adUnsignedBigInt, 8}, "BIGINT UNSIGNED", "numeric(20,0)"},
        {{adUnsignedInt, 4}, "INT UNSIGNED", "bigint"},
        {{adBigInt, 8}, "BIGINT", "bigint"},
        {{adTinyInt, 1}, "TINYINT", "smallint"},
        {{adUnsignedTinyInt, 1}, "TINYINT UNSIGNED", "smallint"},
        {{adSingle, 4}, "FLOAT", "real"},
        {{adDBTimeStamp, 16, 0, 3}, "DATETIME(3)", "timestamp(3)"},
        {{adDBTimeStamp, 16, 0, 6}, "DATETIME(6)", "timestamp(6)"},
        {{adDBTimeStamp, 16}, "DATETIME", "timestamp"},
        {{adDBTime, 6, 0, 3}, "TIME(3)", "time(3)"},
        {{adDBDate, 6}, "DATE", "date"},
        {{adChar, 5}, "CHAR(5)", "varchar(5)"},
        {{adVarChar, 300}, "LONGTEXT", "varchar(300)"},
        {{adNumeric, 19, 30, 10}, "DECIMAL(30, 10)", "numeric(30,10)"},
    };
    for (const auto& c : serverCases) {
        SCOPED_TRACE(c.mySql);
        // Only the name and type are set, as for a server's column. HeldType then keeps the
        // driver's type: adTinyInt stays TINYINT here, while the file's tinyint above became
        // SMALLINT.
        const ColumnDescription column{QStringLiteral("x"), c.type};
        EXPECT_EQ(MySqlColumnType(HeldType(column)), QLatin1String(c.mySql));
        EXPECT_EQ(PostgreSqlColumnType(HeldType(column)), QLatin1String(c.postgres));
    }
    EXPECT_THROW(MySqlColumnType({adChapter, 4}), CorvaneError);
}

// A null last run leaves the bare profile name, without empty parentheses. A stored time given as
// text is read as a date and shown with a short month name and without seconds, so 14:07:00
// appears as 14:07.
TEST(ProfileList, TheMenuCaptionAddsTheLastRunWhenThereIsOne) {
    EXPECT_EQ(ProfileMenuCaption(QStringLiteral("Ordini"), QVariant()), QStringLiteral("Ordini"));
    EXPECT_EQ(ProfileMenuCaption(QStringLiteral("Ordini"), QStringLiteral("2026-03-05 14:07:00")),
              QStringLiteral("Ordini ( 05-mar-2026 14:07 )"));
}

}  // namespace
