/*
 * Pins down, character by character, the SQL text and values the write-back prepares before it
 * touches a SQL Server or an Oracle source. The checks run in the order of the work: connection
 * values, the column terms and catalog queries, the key condition, then the work table, the apply
 * statements and the null fills, and last the package that copies the staged rows. Nothing here
 * opens a database; the inputs are literals or come from the fixture functions mappedOrdersSync,
 * ordersState and ordersSourceTypes. Tests change their own copies of those fixtures, so they
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "corvane/shared/errors.h"
#include "corvane/writeback/oracle_preparation.h"
#include "corvane/writeback/server_catalog_queries.h"
#include "corvane/writeback/server_connection_values.h"
#include "corvane/writeback/server_key_condition.h"
#include "corvane/writeback/server_null_defaults.h"
#include "corvane/writeback/server_statements.h"
#include "corvane/writeback/server_typed_terms.h"
#include "corvane/writeback/server_work_table.h"
#include "platform/dts/data_pump_task.h"
#include "tests/support/qt_printing.h"
#include "tests/support/scratch.h"
#include "tests/writeback/server/fixture_sync.h"
#include "tests/writeback/server/scripted_server.h"

namespace {

using namespace platform::ado;

// The parser stops at the first value it cannot find, and the out values then show how far it got.
// A string with a catalog and a user but no data source leaves all three empty, although the other
// two are there to be read.
TEST(ServerConnectionValues, server_database_and_user_come_from_the_connection_string) {
    // Each row gives the input and the expected out values, which are compared on failure too.
    // Blanks around the equals sign are dropped, but one before the semicolon stays, so "srv ;"
    // gives "srv " with its blank. A user value is cut at its first blank: "sa other" gives "sa".
    // Integrated security makes a missing user acceptable, and a Jet string needs only its file
    // path.
    struct Case {
        const char* text;
        bool jet;
        const char* userIn;
        bool ok;
        const char* server;
        const char* database;
        const char* user;
    } cases[] = {
        {"Data Source = srv;Initial Catalog = db;User Id = sa", false, "", true, "srv", "db", "sa"},
        {"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=db;User Id=sa other", false, "", true,
         "srv", "db", "sa"},
        {"Data Source=srv ;Initial Catalog=db;User Id=sa", false, "", true, "srv ", "db", "sa"},
        {"data source=srv;initial catalog=db;user id=sa;Password=x", false, "", true, "srv", "db",
         "sa"},
        {"Data Source=srv;User Id=sa", false, "", false, "srv", "", ""},
        {"Data Source=srv;Initial Catalog=db;User Id=sa", false, "mario", true, "srv", "db",
         "mario"},
        {"Data Source=srv;Initial Catalog=db", false, "", false, "srv", "db", ""},
        {"Data Source=srv;Initial Catalog=db;Integrated Security=SSPI", false, "", true, "srv",
         "db", ""},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\dati\\fonte.mdb", true, "", true,
         "C:\\dati\\fonte.mdb", "", ""},
        {"Provider=SQLOLEDB;Initial Catalog=db;User Id=sa", false, "", false, "", "", ""},
        {"   ", false, "", false, "", "", ""},
    };
    // SCOPED_TRACE adds the connection string to a failure message, as the expectations are the
    // same lines for all rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The user is both input and output: a name already in it wins over the one in the string,
        // so "mario" stays although the text says sa.
        QString server, database, user = QLatin1String(c.userIn);
        EXPECT_EQ(FillTheseVariables(QLatin1String(c.text), server, database, user, c.jet), c.ok);
        EXPECT_EQ(server, QLatin1String(c.server));
        EXPECT_EQ(database, QLatin1String(c.database));
        EXPECT_EQ(user, QLatin1String(c.user));
    }
}

// A SQL Server reached through an ODBC data-source name: its server and database are in the
// data source's definition, whichever way the string names it.
TEST(ServerConnectionValues, a_data_source_name_gives_the_server_and_database_it_defines) {
    // The data sources are defined in a scratch file, so the result does not depend on what the
    // machine running the test has configured.
    const QString ini = scratchPath(QStringLiteral("server-values-odbc.ini"));
    {
        // The inner block closes the file, and so flushes it, before anything reads the
        // definitions.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(
            "[Ufficio]\nDriver=FreeTDS\nServer=sqlhost\nPort=1433\nDatabase=ufficio\n"
            "UID=sa\n\n[Listini]\nDriver=PostgreSQL Unicode\nDatabase=listini\n");
    }
    // The variable belongs to the whole process, so its old value is kept and put back at the end.
    // The ASSERT on the file comes before this point, and the checks below are EXPECTs that do not
    // return early, so the restore is reached when one fails.
    const QByteArray previous = qgetenv("ODBCINI");
    qputenv("ODBCINI", ini.toUtf8());
    // The port is joined to the server with a comma: Server=sqlhost and Port=1433 give
    // "sqlhost,1433". The definition's UID serves as the user only when none is passed in, so the
    // second row keeps mario. The last row names its server directly and is read without any data
    // source.
    struct Case {
        const char* text;
        const char* userIn;
        bool ok;
        const char* server;
        const char* database;
        const char* user;
    } cases[] = {
        {"Provider=MSDASQL;DSN=Ufficio", "", true, "sqlhost,1433", "ufficio", "sa"},
        {"Provider=MSDASQL.1;Data Source=Ufficio", "mario", true, "sqlhost,1433", "ufficio",
         "mario"},
        {"Provider=MSDASQL;DSN=Listini", "", false, "Listini", "", ""},
        {"Provider=SQLOLEDB;Data Source=srv;Initial Catalog=db;User Id=sa", "", true, "srv", "db",
         "sa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString server, database, user = QLatin1String(c.userIn);
        EXPECT_EQ(FillServerVariables(QLatin1String(c.text), server, database, user), c.ok);
        // The out values count only after a success, so the failing row is checked for its result
        // alone.
        if (c.ok) {
            EXPECT_EQ(server, QLatin1String(c.server));
            EXPECT_EQ(database, QLatin1String(c.database));
            EXPECT_EQ(user, QLatin1String(c.user));
        }
    }
    // A null array means the variable was not set at all, which is different from set but empty,
    // so it is removed instead of being written back as an empty value.
    if (previous.isNull()) {
        qunsetenv("ODBCINI");
    } else {
        qputenv("ODBCINI", previous);
    }
}

// A term is the piece of a select list that reads one column. Numbers come out as the bare name,
// short texts get an alias, and long texts are wrapped in a cast whose type depends on the field
// type and on toNormalSize.
TEST(ServerTypedTerms, texts_are_cast_by_their_size_and_carry_the_source_name) {
    // With toNormalSize a 300 character adVarChar becomes VarChar(300), and without it Text. The
    // wide types keep a wide cast, NChar or nvarchar. withoutAs drops the alias, as needed where a
    // term stands on the right of an assignment. The qualifier goes inside the cast, but the cast
    // to Text leaves it out even when one is given.
    struct Case {
        DataType type;
        int size;
        bool web;  // ReturnTransf2 with the web name Nome, else ReturnTransf
        bool toNormalSize;
        bool withoutAs;
        const char* qualifier;
        const char* term;
    } cases[] = {
        {adInteger, 4, false, true, false, "T", "T.[Name]"},
        {adInteger, 4, true, false, false, "", "[Nome]"},
        {adVarChar, 50, false, false, false, "", "[Name] as [Name]"},
        {adVarChar, 50, true, false, false, "", "[Nome] as [Name]"},
        {adVarChar, 300, false, false, false, "T", "Cast([Name] As Text) as [Name]"},
        {adVarChar, 300, false, true, false, "T", "Cast(T.[Name] As VarChar(300)) as [Name]"},
        {adWChar, 300, false, true, true, "", "Cast([Name] As NChar(300))"},
        {adVarWChar, 300, false, true, false, "", "Cast([Name] As nvarchar(300)) as [Name]"},
        {adBSTR, 300, true, true, true, "W", "Cast(W.[Nome] As nvarchar(300))"},
        {adChar, 0, false, true, false, "", "Cast([Name] As Char(0)) as [Name]"},
        {adLongVarWChar, 0, true, true, false, "", "[Nome] as [Name]"},
        {adLongVarWChar, 0, true, false, false, "", "Cast([Nome] As Text) as [Name]"},
        {adLongVarChar, 0, false, false, false, "", "[Name]"},
    };
    for (const Case& c : cases) {
        const SourceFieldType field{c.type, c.size};
        // ReturnTransf2 reads the web name and keeps the source name as alias, so size 50 gives
        // "[Nome] as [Name]"; ReturnTransf uses one name for both.
        const QString term =
            c.web ? ReturnTransf2(field, QStringLiteral("Nome"), QStringLiteral("Name"),
                                  c.toNormalSize, c.withoutAs, QLatin1String(c.qualifier))
                  : ReturnTransf(field, QStringLiteral("Name"), c.toNormalSize, c.withoutAs,
                                 QLatin1String(c.qualifier));
        EXPECT_EQ(term, QLatin1String(c.term)) << c.type << " " << c.size;
    }
}

// Both forms find the primary key through the table's PK object, whose parent_obj is the id of the
// table. They differ in their aliases and in how the table name enters the text.
TEST(ServerCatalogQueries, the_table_name_is_quoted_only_where_the_key_condition_reads_it) {
    // The name is written with its quote doubled, so O'Hara stands in the literal as 'O''Hara'.
    const QString condition = ServerKeyQuery(QStringLiteral("O'Hara"), KeyQueryForm::KeyCondition);
    // The key column is aliased Primaria here and Primara in the RejectedRows form, so code that
    // reads the rows must use the alias of the form it asked for.
    EXPECT_TRUE(condition.startsWith(
        QLatin1String("Select Syscolumns.name,Syscolumns.IsNullable,Syscomments.text as "
                      "DefaultV,SysIndexKeys.colid as Primaria from sysobjects  inner join "
                      "Syscolumns on sysobjects.parent_obj = Syscolumns.id  left join")));
    EXPECT_TRUE(condition.contains(QLatin1String("colid  and SysIndexKeys.id")));
    EXPECT_TRUE(condition.endsWith(QLatin1String(
        " where  sysobjects.xtype='PK' and Sysobjects.parent_obj in (Select id from sysobjects "
        "where sysobjects.name = 'O''Hara')")));
    const QString rejected = ServerKeyQuery(QStringLiteral("O'Hara"), KeyQueryForm::RejectedRows);
    EXPECT_TRUE(rejected.contains(QLatin1String("SysIndexKeys.colid as Primara from sysobjects ")));
    EXPECT_TRUE(rejected.endsWith(QLatin1String("sysobjects.name = 'O'Hara') ")));

    // This query starts from the table's own object, not from its key, so it lists columns outside
    // the key as well. The left joins keep columns that have no default or no index entry. The
    // rows come back sorted by column name, not in table order, so a caller must match them by
    // name.
    EXPECT_EQ(
        ServerColumnQuery(QStringLiteral("tmp_tmp_tmp")),
        QStringLiteral(
            " Select Syscolumns.name,Syscolumns.IsNullable,Syscolumns.xtype,Syscolumns.length,"
            "  Syscolumns.xprec,Syscolumns.xScale,Syscomments.text as DefaultV,  "
            "SysIndexKeys.colid as Primara from sysobjects  inner join Syscolumns on "
            "sysobjects.id = Syscolumns.id  left join Syscomments on Syscomments.id = "
            "Syscolumns.cdefault  left join SysIndexes on sysobjects.parent_obj = "
            "SysIndexes.id and SysObjects.name = SysIndexes.name  left join SysIndexKeys "
            "on Syscolumns.colid = SysIndexKeys.colid  and SysIndexKeys.id = "
            "sysobjects.parent_obj and SysIndexKeys.indid=SysIndexes.indid  where  "
            "Sysobjects.name = 'tmp_tmp_tmp'  order by Syscolumns.name "));
    // The xtype 'C' limits the result to check constraints, and the inner select ties them to the
    // table through their parent object.
    EXPECT_EQ(CheckConstraintQuery(QStringLiteral("Orders")),
              QStringLiteral("Select SysComments.text from Syscomments inner join SysObjects on  "
                             "SysComments.id = Sysobjects.id and Sysobjects.xtype = 'C' and "
                             "Sysobjects.Parent_Obj in (Select b.id from Sysobjects b where b.name "
                             "='Orders')"));
    EXPECT_TRUE(ForeignKeyQuery(QStringLiteral("Orders"))
                    .endsWith(QLatin1String(" where o1.id in (Select id from Sysobjects where "
                                            "name = 'Orders') ")));
}

TEST(ServerKeyCondition, terms_join_the_two_qualifiers_and_the_table_follows_from) {
    // Each pair holds the column under the first qualifier, then the one under the second: {"a",
    // "x"} gives [S].[a] = [W].[x]. The order of the pairs is kept in the AND chain. Qualifiers
    // are passed with their brackets, while the column names get theirs here.
    EXPECT_EQ(KeyCondition({{"a", "x"}, {"b", "y"}, {"c", "z"}}, QStringLiteral("[S]"),
                           QStringLiteral("[W]")),
              QStringLiteral("[S].[a] = [W].[x] AND [S].[b] = [W].[y] AND [S].[c] = [W].[z]"));
    // No key columns give an empty text, with no stray AND in it.
    EXPECT_EQ(KeyCondition({}, QStringLiteral("[S]"), QStringLiteral("[W]")), QString());
    // Each row pairs a query with the table expected from it. The table is returned as written,
    // brackets included, and what follows it, such as an order by, is cut off. The keyword is
    // found in either case and with several blanks after it, and one inside a comment or a quoted
    // literal does not count.
    const char* queries[][2] = {
        {"select * from Orders order by Id", "Orders"},
        {"select * from [Orders]", "[Orders]"},
        {"select DateFrom, Qty from Orders", "Qty"},
        {"SELECT * FROM   Orders", "Orders"},
        {"SELECT Id /* from Other */ from Orders", "Orders"},
        {"SELECT Id, 'from Other' from Orders", "Orders"},
    };
    for (const auto& q : queries) {
        EXPECT_EQ(ServerTableOfQuery(QLatin1String(q[0])), QLatin1String(q[1])) << q[0];
    }
}

// ReturnSelect gives two texts that must agree on names: copySelect reads the staged rows from the
// local table, and createWorkTable makes the table on the server that receives them.
TEST(ServerStatements, the_work_table_is_created_with_the_source_types_and_read_column_by_column) {
    ServerSync sync = mappedOrdersSync();
    const ServerWriteBackState state = ordersState();
    WorkTableStatements s = ReturnSelect(sync, state, ordersSourceTypes());
    // SyncDove and SyncStatus come first, followed by the web names of the data columns, in the
    // same order as in the create statement.
    EXPECT_EQ(s.copySelect,
              QStringLiteral("Select [SyncDove],[SyncStatus],[id],[quantita],[nome],[note] from "
                             "[Sync_Orders]"));
    // Select into gives the work table the column types of the source, which is why the statement
    // reads the real table. The top 1 row it brings along is only a carrier for those types. The
    // aliases turn source names into web names, so [Qty] becomes quantita.
    EXPECT_EQ(s.createWorkTable,
              QStringLiteral("Select top 1 'Rem' as SyncDove,'S' as SyncStatus,[Id] As [id],[Qty] "
                             "As [quantita],[Name] As [nome],Cast([Notes] As Text) As [note] into "
                             "tmp_tmp_tmp from Orders"));

    // A database sync keeps the source's names, and a text term its alias.
    sync.isZk = 0;
    sync.webToSource = {{"Id", "Id"}, {"Qty", "Qty"}, {"Name", "Name"}, {"Notes", "Notes"}};
    // The two bookkeeping columns are recognised in any letter case and at any place. Here they
    // stand first and last and in other spellings, yet the select still opens with
    // [SyncDove],[SyncStatus] and does not repeat them.
    sync.localColumns = {{"SYNCSTATUS", adVarWChar, 1, false}, {"Id", adInteger, 4, true},
                         {"Qty", adInteger, 4, false},         {"Name", adVarWChar, 50, false},
                         {"Notes", adLongVarWChar, 0, false},  {"syncdove", adVarWChar, 3, false}};
    s = ReturnSelect(sync, state, ordersSourceTypes());
    EXPECT_EQ(s.copySelect,
              QStringLiteral("Select [SyncDove],[SyncStatus],[Id],[Qty],[Name],[Notes] "
                             "from [Sync_Orders]"));
    EXPECT_EQ(
        s.createWorkTable,
        QStringLiteral("Select top 1 'Rem' as SyncDove,'S' as SyncStatus,[Id],[Qty],[Name] as "
                       "[Name],Cast([Notes] As Text) as [Notes] into tmp_tmp_tmp from Orders"));

    // With no data columns left, neither list may end in a comma, or the server would reject the
    // statement.
    sync.localColumns = {{"SyncStatus", adVarWChar, 1, false}, {"SyncDove", adVarWChar, 3, false}};
    s = ReturnSelect(sync, state, ordersSourceTypes());
    EXPECT_EQ(s.copySelect, QStringLiteral("Select [SyncDove],[SyncStatus] from [Sync_Orders]"));
    EXPECT_EQ(s.createWorkTable, QStringLiteral("Select top 1 'Rem' as SyncDove,'S' as SyncStatus "
                                                "into tmp_tmp_tmp from Orders"));
}

// A source table whose name holds a blank is read as the sync's query names it, never bare:
// the read of its column types and the copy that makes the work table.
TEST(ServerStatements, a_table_named_with_a_blank_is_read_as_the_sync_query_names_it) {
    // Two names are in play: the state holds the bare table name, while the query holds it in
    // brackets. The statements that read the source must take the second, because a bare name with
    // a blank ends at the blank when SQL reads it.
    ServerSync sync = mappedOrdersSync();
    sync.query = QStringLiteral(
        "SELECT [Id] As id, [Qty] As quantita, [Name] As nome, [Notes] As note FROM [Listino "
        "prezzi]");
    ServerWriteBackState state = ordersState();
    state.strTableName = QStringLiteral("Listino prezzi");
    EXPECT_EQ(SourceTypesQuery(SourceTableReference(sync)),
              QStringLiteral("Select Top 1 * from [Listino prezzi]"));
    EXPECT_TRUE(
        ReturnSelect(sync, state, ordersSourceTypes())
            .createWorkTable.endsWith(QLatin1String(" into tmp_tmp_tmp from [Listino prezzi]")));
    // Only the openings of the statements are compared, so the key condition can be any text.
    const ServerApplyStatements apply =
        BuildServerApplyStatements(sync, state, ordersSourceTypes(), QStringLiteral("k"));
    EXPECT_TRUE(apply.updateStatement.startsWith(QLatin1String("Update [Listino prezzi] Set ")));
    EXPECT_TRUE(apply.deleteStatement.startsWith(QLatin1String("Delete [Listino prezzi] from ")));
}

// One set of staged rows feeds three statements, and SyncStatus decides which one takes a row: D
// for delete, U for update, A for insert.
TEST(ServerStatements, delete_update_and_insert_join_the_work_table_over_the_key_and_defaults) {
    ServerSync sync = mappedOrdersSync();
    const ServerWriteBackState state = ordersState();
    // The caller builds the key condition, and the builder inserts it unchanged into the delete
    // and the update.
    const QString key = QStringLiteral("[Orders].[Id] = [tmp_tmp_tmp].[id]");
    ServerApplyStatements s = BuildServerApplyStatements(sync, state, ordersSourceTypes(), key);
    EXPECT_TRUE(s.hasUpdate);
    // The default Shop = 'X' is added to the key, so a delete reaches only rows of that shop even
    // when another shop uses the same Id.
    EXPECT_EQ(s.deleteStatement,
              QStringLiteral("Delete [Orders] from [Orders],[tmp_tmp_tmp] where [Orders].[Id] = "
                             "[tmp_tmp_tmp].[id] AND [Orders].[Shop] = 'X' AND "
                             "[tmp_tmp_tmp].Syncstatus = 'D'"));
    // The key column Id joins the two tables and is absent from the Set list. Notes is Text in the
    // work table and is cast back to VarChar(300), the size of the source column.
    EXPECT_EQ(s.updateStatement,
              QStringLiteral("Update [Orders] Set [Qty] = tmp_tmp_tmp.[quantita],[Name] = "
                             "tmp_tmp_tmp.[nome],[Notes] = Cast(tmp_tmp_tmp.[note] As "
                             "VarChar(300)) from [Orders] ,[tmp_tmp_tmp] where [Orders].[Id] = "
                             "[tmp_tmp_tmp].[id] AND [Orders].[Shop] = 'X' AND "
                             "[tmp_tmp_tmp].SyncStatus='U'"));
    // The two column lists must match by position. The default comes last in both, as Shop in the
    // first and as the constant 'X' in the select, because the staged rows carry no such column.
    EXPECT_EQ(s.insertStatement,
              QStringLiteral("Insert into [Orders] ([Id],[Qty],[Name],[Notes],[Shop]) (Select "
                             "[id],[quantita],[nome] as [Name],Cast([note] As VarChar(300)) as "
                             "[Notes],'X' as [Shop] from [tmp_tmp_tmp] where SyncStatus = 'A' )"));

    // Every column a key column: nothing to update.
    sync.localColumns = {{"id", adInteger, 4, true}};
    // Without defaults the Shop column disappears from the insert, which leaves the single key
    // column.
    sync.defaults.clear();
    s = BuildServerApplyStatements(sync, state, ordersSourceTypes(), key);
    // A caller must look at hasUpdate before it sends the update, since a Set list with nothing in
    // it is not valid SQL.
    EXPECT_FALSE(s.hasUpdate);
    EXPECT_EQ(s.insertStatement, QStringLiteral("Insert into [Orders] ([Id]) (Select [id] from "
                                                "[tmp_tmp_tmp] where SyncStatus = 'A' )"));

    // A column the map does not know stops the statements before anything is sent.
    sync.localColumns.append({"sconto", adInteger, 4, false});
    EXPECT_THROW(BuildServerApplyStatements(sync, state, ordersSourceTypes(), key), CorvaneError);
}

// A null staged for a column that the source declares not null would make the server refuse the
// row, so such nulls are replaced by an update of the staged table.
TEST(ServerNullFills, nulls_of_not_null_columns_get_the_server_default_or_a_value_by_kind) {
    // The value goes into the statement as it is given, so texts and dates must arrive with their
    // own quotes.
    EXPECT_EQ(NullFillStatement(QStringLiteral("Sync_Orders"), QStringLiteral("qty"),
                                QStringLiteral("0"), true),
              QStringLiteral(" UPDATE [Sync_Orders] SET [Sync_Orders].[qty] = 0 WHERE "
                             "[Sync_Orders].[qty] Is Null "));
    // A default from the server's catalog comes wrapped in parentheses, and exactly one outer pair
    // is removed: "((0))" gives "(0)" and "(getdate())" gives "getdate()". Without a default the
    // type decides: 0 for numbers and booleans, a fixed date for time stamps, an empty quoted text
    // for strings.
    struct Case {
        DataType type;
        QVariant serverDefault;
        const char* value;
    } cases[] = {
        {adInteger, QVariant(), "0"},
        {adBoolean, QVariant(), "0"},
        {adDBTimeStamp, QVariant(), "'1900-01-01'"},
        {adVarWChar, QVariant(), "''"},
        {adVarWChar, QStringLiteral("('N/A')"), "'N/A'"},
        {adInteger, QStringLiteral("((0))"), "(0)"},
        {adDate, QStringLiteral("(getdate())"), "getdate()"},
        {adGUID, QVariant(), ""},
        {adLongVarBinary, QVariant(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NullFillValue(c.type, c.serverDefault), QLatin1String(c.value)) << c.type;
    }
}

// Oracle stores NOT NULL as a check constraint of type C, the same type as ordinary checks. The
// query therefore returns both, and IsNotNullCondition has to pick out the ones that matter by
// their text.
TEST(OracleStatements, not_null_constraints_are_read_from_the_users_dictionary) {
    EXPECT_EQ(OracleNotNullQuery(QStringLiteral("ORDERS")),
              QStringLiteral("Select A.Constraint_name,a.Search_condition,b.Column_name from "
                             "User_constraints a,User_cons_columns b WHERE a.Constraint_name = "
                             "b.constraint_name and  a.Table_name = 'ORDERS' and "
                             "a.Constraint_type = 'C'"));
    // The condition must be the not null test of the given column and nothing else. Quotes around
    // the name, lower case and outer blanks are accepted. A condition that adds "AND QTY > 0" is
    // refused because it says more than not null, and one on PRICE because it is about another
    // column.
    struct Case {
        const char* condition;
        bool notNull;
    } cases[] = {
        {"\"QTY\" IS NOT NULL", true},          {"QTY IS NOT NULL", true},
        {"  qty is not null ", true},           {"QTY > 0", false},
        {"QTY IS NOT NULL AND QTY > 0", false}, {"\"PRICE\" IS NOT NULL", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNotNullCondition(QLatin1String(c.condition), QStringLiteral("QTY")), c.notNull)
            << c.condition;
    }
}

// The package is built but not run here. Connection 1 is the local Jet file and connection 2 the
// server; the ids matter because other code looks the connections up by them.
TEST(WorkTablePackage, the_package_copies_the_staged_rows_into_the_work_table_of_the_source) {
    ServerWriteBackState state = ordersState();
    state.mstrCopySelect = QStringLiteral("Select [SyncDove],[SyncStatus],[id] from [Sync_Orders]");
    // A password made only of blanks counts as none, so the destination string below has no
    // password part.
    state.mstrPassword = QStringLiteral("  ");
    SyncStoreLocation store;
    store.localeFile = QStringLiteral("/home/u/.local/share/corvane/Locale.mdb");
    auto package = BuildWorkTablePackage(state, store, nullptr);
    EXPECT_EQ(package->Name, QStringLiteral("DTSPackage"));
    EXPECT_EQ(package->Description, QStringLiteral("DTS package description"));
    EXPECT_TRUE(package->UseTransaction);

    const platform::dts::PackageConnection* from = package->ConnectionById(1);
    // ASSERT ends the test here, as the lines that follow use the pointer. The same holds for the
    // other lookups below.
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(from->ProviderID(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(from->AdoConnectionString(),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data "
                             "Source=/home/u/.local/share/corvane/Locale.mdb"));
    const platform::dts::PackageConnection* to = package->ConnectionById(2);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->AdoConnectionString(),
              QStringLiteral("Provider=SQLOLEDB;Data Source=srv;Initial Catalog=shop;User ID=sa"))
        << "a blank password is not set";
    EXPECT_EQ(to->Properties().Find(QStringLiteral("Application Name"))->Value.toString(),
              QStringLiteral("DTS  Import/Export Wizard"));

    const platform::dts::Step* step = package->StepItem(1);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->Name, QStringLiteral("Copy Data from Sync_Orders to srv.shop Step"));
    EXPECT_EQ(step->TaskName, QStringLiteral("Copy Data from Sync_Orders to srv.shop Task"));
    // A step refers to its task by name only, so the two names have to be spelled alike, as the
    // lookup through step->TaskName proves.
    const platform::dts::Task* task = package->TaskByName(step->TaskName);
    ASSERT_NE(task, nullptr);
    // The cast is not checked at run time, so the package must hold a data pump as its custom task
    // for the reads below to be valid.
    const auto* pump = static_cast<const platform::dts::DataPumpTask*>(task->GetCustomTask());
    EXPECT_EQ(pump->SourceSQLStatement, state.mstrCopySelect);
    EXPECT_EQ(pump->DestinationObjectName, QStringLiteral("[tmp_tmp_tmp]"));
    // No row may fail: the first error ends the copy instead of being skipped.
    EXPECT_EQ(pump->MaximumErrorCount, 0);
}

// Staged columns and work table columns arrive in two different orders, so pairing them by
// position would send values into the wrong columns.
TEST(WorkTablePackage, copy_columns_pair_by_name_whatever_order_the_server_lists_them_in) {
    const ServerSync sync = mappedOrdersSync();
    QList<platform::dts::PumpColumn> staged;
    // SyncStatus comes before SyncDove here, the reverse of the order in which the copy must read
    // them.
    for (const char* name : {"SyncStatus", "SyncDove", "id", "quantita", "nome", "note"}) {
        staged.append(platform::dts::PumpColumn{QLatin1String(name), 0});
    }
    // The server's column query sorts by name.
    QList<ServerRow> work = {
        ScriptedServer::row({{"name", "id"}, {"length", 4}, {"IsNullable", 0}}),
        ScriptedServer::row({{"name", "nome"}, {"length", 50}, {"IsNullable", 1}}),
        ScriptedServer::row({{"name", "note"}, {"length", 16}, {"IsNullable", 1}}),
        ScriptedServer::row({{"name", "quantita"}, {"length", 4}, {"IsNullable", 1}}),
    };
    const auto copy = oCustomTask1_Trans_Sub1(sync, staged, work, ordersSourceTypes());
    QStringList pairs;
    // Both collections are read at the same index, since a source column and its destination are
    // linked by position once the copy has been built.
    for (int i = 0; i < copy->SourceColumns.Count(); ++i) {
        const auto& s = copy->SourceColumns.all()[static_cast<std::size_t>(i)];
        const auto& d = copy->DestinationColumns.all()[static_cast<std::size_t>(i)];
        // Each arg call fills the lowest markers still open, so the calls must follow the order of
        // the format. Both names go into one call, so that a percent sign in the first cannot be
        // taken for a marker.
        pairs << QStringLiteral("%1:%2>%3:%4:%5")
                     .arg(s.Ordinal)
                     .arg(s.Name, d.Name)
                     .arg(d.DataType)
                     .arg(s.Nullable ? "null" : "required");
    }
    // The bookkeeping columns come first and are required, although the work list does not mention
    // them. The others follow the order of the sync: quantita is fourth here but last in the
    // server's list. Whether a column may be null comes from IsNullable, so id with 0 is required
    // and nome with 1 is not.
    EXPECT_EQ(pairs, QStringList({"1:SyncDove>SyncDove:129:required",
                                  "2:SyncStatus>SyncStatus:129:required", "3:id>id:3:required",
                                  "4:quantita>quantita:3:null", "5:nome>nome:200:null",
                                  "6:note>note:200:null"}));
    EXPECT_EQ(copy->Name, QStringLiteral("DirectCopyXform"));
    EXPECT_EQ(copy->TransformFlags, 63);
}

}  // namespace
