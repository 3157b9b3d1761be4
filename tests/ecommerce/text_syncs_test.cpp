/*
 * Tests how text-file tables turn into syncs: model types become column types, layouts are stored,
 * and BuildSyncs makes the tables and the PRG_Specifiche records from them. A layout has to be
 * stored before BuildSyncs can make a sync of its table. The tests share one model and look at the
 * result in the configuration database, through SQL values and the primary keys of the created
 * tables. Failures are checked for what they leave behind as well as for their messages.
 */
#include <gtest/gtest.h>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/text_layout_store.h"
#include "corvane/ecommerce/text_model_tables.h"
#include "corvane/ecommerce/text_sync_builder.h"
#include "corvane/shared/errors.h"
#include "platform/jet/catalog.h"
#include "tests/ecommerce/ecommerce_fixture.h"

namespace {

// Holds awkward values on purpose: an escaped ampersand in the name, "VARCHAR " with capitals and
// a trailing space, a size of 300 above the 255 limit, key="yes" beside key="1", and the type
// "geometry", which cannot be converted.
const QByteArray kShopTextModel = R"xml(<tables name="Generic&amp;Shop" model="text">
  <ebusstable name="tbl_orders_heads" module="orders">
    <column name="ordernumber" type="int" key="1"/>
    <column name="note" type="text"/>
    <column name="cust_code" type="varchar" size="20"/>
  </ebusstable>
  <ebusstable name="tbl_objects" module="articles">
    <column name="code" type="VARCHAR " size="300" key="yes"/>
    <column name="price" type="double"/>
  </ebusstable>
  <ebusstable name="tbl_objects_lng" module="articles">
    <column name="code" type="varchar" size="30" key="1"/>
  </ebusstable>
  <ebusstable name="tbl_odd" module="clients">
    <column name="x" type="geometry"/>
  </ebusstable>
</tables>)xml";

QString shownLayout(const std::optional<QList<LayoutRow>>& rows) {
    if (!rows) {
        return QStringLiteral("<none>");
    }
    QStringList parts;
    for (const LayoutRow& row : *rows) {
        parts << row.name + u':' + row.start + (row.end.isEmpty() ? QString() : u'-' + row.end);
    }
    return parts.join(u' ');
}

class TextSyncs : public ECommerceTest {
  protected:
    void SetUp() override {
        ECommerceTest::SetUp();
        useModel(kShopTextModel);
        gstrEBusinessName = QStringLiteral("Generic&Shop");
    }
    // An empty list means either that the table is missing or that it has no primary key.
    QStringList keyOf(const QString& table) {
        const auto described = platform::jet::describeTable(gcnnLocale->Database(), table);
        return described && described->primaryKey ? described->primaryKey->columns : QStringList{};
    }
};

TEST_F(TextSyncs, ModelTypeWordsBecomeColumnTypes) {
    struct Case {
        const char* type;
        const char* size;
        const char* column;
    };
    // A varchar size that is too large, empty or not a number becomes 255. A char with a size
    // turns into VarChar, but without one stays Char(255). Types are matched without regard to
    // case or outer spaces, and a size given for int is ignored. The spaces in the results are
    // part of the expected text.
    const Case cases[] = {
        {"varchar", "300", " VarChar(255)"},
        {"varchar", "", " VarChar(255)"},
        {"varchar", "x", " VarChar(255)"},
        {"varchar", "50", " VarChar(50)"},
        {"char", "", " Char(255)"},
        {"char", "10", " VarChar(10)"},
        {" INT ", "11", " long "},
        {"bigint", "", " double"},
        {"single", "", " float"},
        {"timestamp", "", " datetime"},
        {"longblob", "", " memo"},
        {"tinyint", "", " short"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertMySqlToAccesDataType(c.type, c.size), c.column) << c.type << " " << c.size;
    }
    for (const char* unknown : {"geometry", " "}) {
        try {
            ConvertMySqlToAccesDataType(unknown, "");
            // Without this line the test would pass if the conversion did not throw.
            ADD_FAILURE() << unknown << " was accepted";
        } catch (const CorvaneError& error) {
            EXPECT_EQ(error.number, 1);
            EXPECT_EQ(error.description, "Tipo dati nel file EbusinessTxt.xml invalido!");
        }
    }
    // The second value is the width, taken from the brackets of a VarChar (40 here) and 0 for
    // types that have none.
    EXPECT_EQ(GetTxtColumnType(" VarChar(40)"), std::make_pair(QStringLiteral(" Text Width "), 40));
    EXPECT_EQ(GetTxtColumnType(" memo"), std::make_pair(QStringLiteral(" Memo"), 0));
    EXPECT_EQ(GetTxtColumnType(" long "), std::make_pair(QStringLiteral(" Long"), 0));
}

TEST_F(TextSyncs, BuildsTheModulesPendingLayoutsOnTheGenericSource) {
    const TextFileSettings settings{QStringLiteral("/srv/erp"), true, QStringLiteral("."),
                                    QStringLiteral("FixedLength")};
    QString error;
    // Layouts are stored for two modules, orders and articles, so that the build below has one it
    // must leave alone.
    for (const QString table : {"tbl_orders_heads", "tbl_objects"}) {
        ASSERT_TRUE(
            StoreTextLayout(table, LayoutKind::Fixed, DefaultTextLayout(table), settings, error))
            << error.toStdString();
    }
    QString group = QStringLiteral("Business");
    // Module and table are passed in capitals while the model and the stored layout have them in
    // small letters; the build has to match them anyway.
    EXPECT_TRUE(BuildSyncs(QStringLiteral("ORDERS"), group, {QStringLiteral("TBL_ORDERS_HEADS")}));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
    // The source's id is the shop name without its ampersand, GenericShop.
    EXPECT_EQ(value("select COD_Gruppo || '|' || Stringa || '|' || IsGeneric from PRG_Fonti where "
                    "ID_Fonte = "
                    "'GenericShop'"),
              "Business|Generic|1");
    // GroupNr keeps the module as the caller wrote it, here in capitals.
    EXPECT_EQ(
        value("select COD_Fonte || '|' || StringaSql || '|' || IsTxtSync || '|' || TypeS || '|' || "
              "GroupNr || '|' || WriteBack from PRG_Specifiche"),
        "GenericShop|Generic|1|1|ORDERS|2")
        << "one sync, for this module's layout only; orders write back whatever their case";
    EXPECT_EQ(keyOf("tbl_orders_heads"), QStringList{"ordernumber"});
    // The Sync_ table puts SyncDove in front of the model's key, so the same order number can
    // stand there once for each SyncDove value.
    EXPECT_EQ(keyOf("Sync_tbl_orders_heads"), (QStringList{"SyncDove", "ordernumber"}));
    EXPECT_EQ(
        value(
            "insert into tbl_orders_heads (SyncStatus, ordernumber, note) values ('A', 1, '007')"),
        "<none>");
    // SQLite would store '007' as the integer 7 in a column of numeric affinity, the one it gives
    // to type names it doesn't recognise. The text type shows that the note column keeps leading
    // zeros.
    EXPECT_EQ(value("select typeof(note) from tbl_orders_heads"), "text") << "long text stays text";
}

TEST_F(TextSyncs, AFailedCreationLeavesNothingBehind) {
    // The table is there before the call, so its creation fails at the first statement. The
    // clean-up may drop just what the call itself made, which is why clash1 must survive.
    exec({"create table [clash1] (x long)"});
    EXPECT_FALSE(CreateESpecificaWithTxtFiles(
        "clash1", "Generic", {"code"}, "Gestionale", "Business",
        "create table [clash1] (code long)",
        "create table [Sync_clash1] (SyncDove text(3), code long)", "clients"));
    EXPECT_TRUE(platform::jet::tableExists(gcnnLocale->Database(), "clash1"))
        << "not this call's to drop";
    EXPECT_FALSE(platform::jet::tableExists(gcnnLocale->Database(), "Sync_clash1"));
    // Here both create statements are valid, but the key names a column that neither table has.
    // The failure comes after tables were made, so both must be dropped again.
    EXPECT_FALSE(CreateESpecificaWithTxtFiles(
        "clash2", "Generic", {"nokey"}, "Gestionale", "Business",
        "create table [clash2] (SyncStatus text(1), code long)",
        "create table [Sync_clash2] (SyncDove text(3), SyncStatus text(1), "
        "code long)",
        "clients"));
    // One message box for each of the two failed calls; the size is asserted first because the
    // next line indexes the list.
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(ui.messages[1].startsWith("Sync:clash2 can not be created!\r\n"))
        << ui.messages[1].toStdString();
    EXPECT_EQ(value("select count(*) from PRG_Specifiche"), "0");
    EXPECT_FALSE(platform::jet::tableExists(gcnnLocale->Database(), "clash2"))
        << "a key that cannot be made";
    EXPECT_FALSE(platform::jet::tableExists(gcnnLocale->Database(), "Sync_clash2"));
    // So the next attempt, with the right key, succeeds.
    EXPECT_TRUE(CreateESpecificaWithTxtFiles(
        "clash2", "Generic", {" ", "code"}, "Gestionale", "Business",
        "create table [clash2] (SyncStatus text(1), code long)",
        "create table [Sync_clash2] (SyncDove text(3), SyncStatus text(1), "
        "code long)",
        "clients"));
    // The blank name in the key list is skipped, leaving SyncDove and code.
    EXPECT_EQ(keyOf("Sync_clash2"), (QStringList{"SyncDove", "code"}));
}

// A model table whose column type cannot be made is named in a second box with the reason,
// and no sync is left of it.
TEST_F(TextSyncs, AModelTableOfAnUnknownTypeIsNamedWhenItsSyncCannotBeMade) {
    // A layout stored before the model gave the table a type the program cannot make.
    exec(
        {"insert into Prg_TxtSpecification (TxtPath, TxtHeader, TxtDecimal, TxtFormat, "
         "IsForEbus, ID_Oggetto) values ('/srv/erp', 1, '.', 'FixedLength', 1, 'tbl_odd')"});
    QString group = QStringLiteral("Business");
    // The build returns true although the table's sync failed: the failure is told through the
    // message boxes, not through the result.
    EXPECT_TRUE(BuildSyncs(QStringLiteral("clients"), group, {QStringLiteral("tbl_odd")}));
    const QString reason = QStringLiteral("Tipo dati nel file EbusinessTxt.xml invalido!");
    // The first box holds the bare reason from the type conversion, the second names the table and
    // repeats that reason.
    EXPECT_EQ(
        ui.messages,
        (QStringList{reason, QStringLiteral("Sync:tbl_odd can not be created!\r\n") + reason}));
    EXPECT_EQ(value("select count(*) from PRG_Specifiche"), "0");
    EXPECT_FALSE(platform::jet::tableExists(gcnnLocale->Database(), "tbl_odd"));
}

TEST_F(TextSyncs, LayoutStoreKeepsBothKindsAndTheSeparatorAsTyped) {
    QString error;
    TextFileSettings settings{QStringLiteral("/srv/l'erp"), false, QStringLiteral(","),
                              DelimitedFormat(true, QStringLiteral("X"), QStringLiteral("Tab"))};
    // For a delimited layout the start is the column's position and the end stays empty. The rows
    // are passed with code first, but loading returns them by start, so price at 1 comes before
    // code at 2.
    ASSERT_TRUE(StoreTextLayout("tbl_objects", LayoutKind::Delimited,
                                {{"code", "2", ""}, {"price", "1", ""}}, settings, error))
        << error.toStdString();
    // The same table is stored again with the other kind. The column rows of both kinds remain,
    // while the file settings are kept once per table, so the later format replaces the earlier
    // one.
    settings.format = QStringLiteral("FixedLength");
    ASSERT_TRUE(StoreTextLayout("tbl_objects", LayoutKind::Fixed,
                                {{"code", "1", "30"}, {"price", "0", "0"}}, settings, error));
    EXPECT_EQ(shownLayout(LoadTextLayout("tbl_objects", LayoutKind::Delimited)), "price:1 code:2");
    EXPECT_EQ(shownLayout(LoadTextLayout("tbl_objects", LayoutKind::Fixed)), "price:0-0 code:1-30");
    // The model gives code a size of 300; the stored width is cut to 255.
    EXPECT_EQ(value("select tColType || '|' || tColSize from PRG_TxtCampi where tColName = 'code'"),
              " Text Width |255");
    // The apostrophe in the path has to come back unchanged, so it must be escaped when stored.
    EXPECT_EQ(value("select TxtPath || '|' || TxtFormat from Prg_TxtSpecification"),
              "/srv/l'erp|FixedLength");

    const auto custom = DelimiterOfFormat("Delimited(X)");
    // Asserted, because the next line dereferences the optional.
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->customSeparator, "X");
    // A custom separator must be exactly one character and not a quote of either kind; otherwise
    // the format comes back empty.
    for (const char* refused : {"\"", "'", "", "ab"}) {
        EXPECT_EQ(DelimitedFormat(true, refused, "Tab"), "") << refused;
    }
    EXPECT_EQ(DelimitedFormat(false, {}, ","), "CSVDelimited");

    // A column the model does not have fails the store as a whole.
    EXPECT_FALSE(StoreTextLayout("tbl_objects_lng", LayoutKind::Fixed,
                                 {{"code", "1", "3"}, {"ghost", "4", "5"}}, settings, error));
    // The column code is valid and comes first, yet it must not remain once ghost is refused. The
    // count below stays at 1, the record of tbl_objects, so no settings were added either.
    EXPECT_EQ(value("select count(*) from PRG_TxtCampi where ID_Oggetto = 'tbl_objects_lng'"), "0");
    EXPECT_EQ(value("select count(*) from Prg_TxtSpecification"), "1");
}

TEST_F(TextSyncs, ArticlesNeedBothMandatoryTables) {
    EXPECT_TRUE(CheckTables("clients"));
    // The module is matched after trimming and without regard to case. The model defines both
    // tables, so their presence there is not enough to pass the check.
    EXPECT_FALSE(CheckTables(" Articles"));
    EXPECT_EQ(
        ui.messages,
        QStringList{"Per sincronizzare gli articoli è necessario sincronizzare almeno le tabelle: "
                    "'tbl_objects','tbl_objects_lng'"});
}

}  // namespace
