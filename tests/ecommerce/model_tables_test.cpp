/*
 * Checks how table entries of an XML model are read, both for a whole module and for a single
 * table. A test first loads a model through the fixture's useModel() and then calls
 * ReadEbussTablesFromXML or ReadXMLTablesForCreateHim, which take no document argument, so the
 * loading has to come first. Results come back through reference parameters, and the table-driven
 * tests fill these with marker values beforehand to tell a written result from an untouched one.
 */
#include <gtest/gtest.h>

#include "corvane/ecommerce/model_tables.h"
#include "corvane/web/web_globals.h"
#include "tests/ecommerce/ecommerce_fixture.h"

namespace {

// The cases below rely on how these entries differ: padded and mixed-case names, id in place of
// name, q in place of sql, CreateSync in mixed case. A table element names its module in grupname,
// an ebusstable element in module.
const QByteArray kTablesModel = R"xml(<?xml version="1.0"?>
<tables name="Negozio" model="database">
  <table name=" TBL_Orders_Heads " grupname="orders">
    <create sql="create heads"/>
    <select sql="first select"/>
    <select q="second select"/>
    <primarykey columns="ordernumber"/>
  </table>
  <table id="tbl_orders_details" grupname="ORDERS">
    <primarykey columns="ordernumber, riga,anno"/>
    <CreateSync sql="create details sync"/>
    <note>ignored</note>
  </table>
  <table name="it's" grupname=" Clients ">
    <create sql="x"/>
  </table>
  <ebusstable name="tbl_text_only" module="orders"/>
</tables>)xml";

using ModuleTables = ECommerceTest;

TEST_F(ModuleTables, ListsAModulesTablesWithTheirSyncFilter) {
    useModel(kTablesModel);
    struct Case {
        const char* what;
        bool textModel;
        QString module;
        bool found;
        QStringList tables;
        QString filter;
    };
    const Case cases[] = {
        {"module in capitals with blanks, names by first attribute in lower case",
         false,
         QStringLiteral("  ORDERS "),
         true,
         {QStringLiteral("tbl_orders_heads"), QStringLiteral("tbl_orders_details")},
         QStringLiteral("id_oggetto = 'tbl_orders_heads' or id_oggetto = 'tbl_orders_details'")},
        {"a quote in a site's table name stays inside its literal",
         false,
         QStringLiteral("clients"),
         true,
         {QStringLiteral("it's")},
         QStringLiteral("id_oggetto = 'it''s'")},
        {"no entry of the module", false, QStringLiteral("prices"), false, {QString()}, QString()},
        {"text entries read for the text model only",
         true,
         QStringLiteral("orders"),
         true,
         {QStringLiteral("tbl_text_only")},
         QStringLiteral("id_oggetto = 'tbl_text_only'")},
    };
    for (const Case& c : cases) {
        int count = -1;
        // The stale markers show that old content is replaced even when nothing matches: the list
        // must then hold one empty string and the filter must be empty.
        QStringList tables{QStringLiteral("stale")};
        QString filter = QStringLiteral("stale");
        EXPECT_EQ(ReadEbussTablesFromXML(c.textModel, c.module, count, tables, filter), c.found)
            << c.what;
        // The list's size can't stand for the count when nothing is found: {QString()} has size 1
        // while the count must be 0.
        EXPECT_EQ(count, c.found ? c.tables.size() : 0) << c.what;
        EXPECT_EQ(tables, c.tables) << c.what;
        EXPECT_EQ(filter, c.filter) << c.what;
    }
}

TEST_F(ModuleTables, ReadsOneTablesStatementsAndTrimmedKeys) {
    useModel(kTablesModel);
    struct Case {
        const char* what;
        QString table;
        QString create, createSync, select;
        QStringList keys;
    };
    const Case cases[] = {
        {"the later select wins, whatever its attribute's name",
         QStringLiteral("tbl_orders_heads"),
         QStringLiteral("create heads"),
         QStringLiteral("kept"),
         QStringLiteral("second select"),
         {QStringLiteral("ordernumber")}},
        {"children named in any case; a blank after a comma is no part of a key",
         QStringLiteral(" TBL_ORDERS_DETAILS"),
         QStringLiteral("kept"),
         QStringLiteral("create details sync"),
         QStringLiteral("kept"),
         {QStringLiteral("ordernumber"), QStringLiteral("riga"), QStringLiteral("anno")}},
        {"a table the model does not hold leaves everything as it was",
         QStringLiteral("tbl_missing"),
         QStringLiteral("kept"),
         QStringLiteral("kept"),
         QStringLiteral("kept"),
         {QStringLiteral("kept")}},
    };
    for (const Case& c : cases) {
        // A value still "kept" after the call was not written. tbl_orders_heads has no CreateSync
        // child, so createSync stays, while its two select children leave "second select".
        QString create = QStringLiteral("kept");
        QString createSync = QStringLiteral("kept");
        QString select = QStringLiteral("kept");
        QStringList keys{QStringLiteral("kept")};
        // The result is true for tbl_missing too, so it doesn't tell a caller whether the table
        // exists; only the untouched values do.
        EXPECT_TRUE(ReadXMLTablesForCreateHim(QStringLiteral("orders"), c.table, create, createSync,
                                              select, keys))
            << c.what;
        EXPECT_EQ(create, c.create) << c.what;
        EXPECT_EQ(createSync, c.createSync) << c.what;
        EXPECT_EQ(select, c.select) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

TEST_F(ModuleTables, AnEntryWithoutItsModuleAttributeIsShownAndRefused) {
    // Entry a is complete and comes first, b lacks grupname: the call must return false, yet a is
    // already in the list.
    useModel(R"xml(<tables><table name="a" grupname="clients"/><table name="b"/></tables>)xml");
    int count = 0;
    QStringList tables;
    QString filter;
    EXPECT_FALSE(ReadEbussTablesFromXML(false, QStringLiteral("clients"), count, tables, filter));
    EXPECT_EQ(tables, QStringList{QStringLiteral("a")}) << "what was read before the fault stays";
    // Fatal on failure, because first() below needs a non-empty list.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("grupname")));
}

}  // namespace
