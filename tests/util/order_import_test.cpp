/*
 * Runs the import of waiting web orders from the local tables into a scratch ERP database, with
 * the site played by the fixture's recording host. Orders enter through the import object, through
 * ImportOrderIntoErp for a single order, or through the orders window. The tests then compare the
 * ERP tables, the local copy's numord and the statements the site received. A local numord of 0
 * means that the order still waits, so several tests import again to see that nothing enters
 * twice. The code under test reads util::State(), so a test sets its fields and the host's answers
 * before the call that needs them.
 */
#include <QTreeWidget>

#include "tests/support/scoped_time_zone.h"
#include "tests/support/screens.h"
#include "tests/util/util_fixture.h"
#include "util/import_ordini.h"
#include "util/order_entry.h"
#include "util/orders_window.h"

namespace {

using util::ImportOrdiniImpl;

// Each call builds a new import object, so a second call knows of the first only through the
// databases, the host and util::State(). The result is true even when a single order was refused;
// callers have to look at the databases, the log or the messages to see that.
bool importSilently(RecordingHost& host, const QSqlDatabase& local) {
    ImportOrdiniImpl import;
    import.setLocalConnection(local);
    import.setOwnerXMLHTTP(&host);
    import.setWebAddress(QStringLiteral("http://shop.example"));
    import.setWebAccount(QStringLiteral("negozio"));
    import.setWebPasswd(QStringLiteral("segreto"));
    import.setLanguage(QStringLiteral("Italian"));
    import.setSilentMode(true);
    return import.ShowImportForm();
}

TEST_F(OrderImport, GoodOrdersEnterTheErpOnceAndARefusedOneStaysWaiting) {
    addOrder(101, {"A1", "B2"});
    addOrder(102, {"A1", "ZZ"});  // the ERP has no article ZZ
    addOrder(103, {"B2"});
    ASSERT_TRUE(importSilently(host, gcnnLocale->Database()));

    EXPECT_EQ(erpValue("Select count(*) from testord").toInt(), 2);
    // Order 102 lies between the two good ones, yet the numbers stay consecutive: 101 becomes 1
    // and 103 becomes 2, so a refused order uses up no number.
    EXPECT_EQ(erpValue("Select group_concat(numord) from (Select numord from testord order by "
                       "numord)"),
              QVariant("1,2"));
    // The four columns joined: series AB, agent 5, then S for both flags.
    EXPECT_EQ(erpValue("Select serie || codagen || confermato || flspinc from testord where "
                       "numord = 1"),
              QVariant("AB5SS"));
    // Two rows from order 101 and one from 103. The good article A1 of order 102 leaves no row
    // behind, so an order enters whole or not at all.
    EXPECT_EQ(erpValue("Select count(*) from movord").toInt(), 3);
    EXPECT_EQ(erpValue("Select count(*) from expWebOrders").toInt(), 2);
    EXPECT_EQ(erpValue("Select count(*) from expWebOrdDetails").toInt(), 3);
    EXPECT_EQ(localValue("Select numord from tbl_orders_heads where ordernumber = 101").toInt(), 1);
    EXPECT_EQ(localValue("Select numord from tbl_orders_heads where ordernumber = 103").toInt(), 2);
    EXPECT_EQ(localValue("Select numord from tbl_orders_heads where ordernumber = 102").toInt(), 0);
    // The maximum covers both rows of the order, so 0 shows that not even the row with the known
    // article was given a number.
    EXPECT_EQ(
        localValue("Select max(numord) from tbl_orders_details where ordernumber = 102").toInt(),
        0);
    // the web learns the numbers of the entered orders only
    EXPECT_TRUE(host.statements.contains(
        "update tbl_orders_heads set numord = 1 , syncstatus = 'U' where ordernumber = 101"));
    // the ERP numbered the rows as the web did: no row changes its number
    for (const QString& statement : host.statements) {
        EXPECT_FALSE(statement.contains("set riga")) << statement.toStdString();
    }
    for (const QString& statement : host.statements) {
        // A plain text search is enough here because the other order numbers, 101 and 103, do not
        // contain 102.
        EXPECT_FALSE(statement.contains("102")) << statement.toStdString();
    }
    // The host answers a version request before it records the address, so the first recorded
    // address belongs to a statement even if the version was asked earlier.
    EXPECT_TRUE(host.urls.first() == "http://shop.example/sync/do_sql_cmd.php");
    ASSERT_EQ(host.logLines.size(), 1);
    EXPECT_TRUE(host.logLines[0].contains("102") && host.logLines[0].contains("ZZ"));
    EXPECT_TRUE(host.messages.isEmpty()) << "a silent import shows no closing message";

    // a second import enters nothing new
    host.statements.clear();
    // Order 102 still waits during this run, but as the ERP refuses it, the site must hear
    // nothing.
    ASSERT_TRUE(importSilently(host, gcnnLocale->Database()));
    EXPECT_EQ(erpValue("Select count(*) from testord").toInt(), 2);
    EXPECT_TRUE(host.statements.isEmpty());
}

// Covers the gap between the ERP's commit and the update of the site and the local copy. The first
// call stops in that gap, and the second has to finish the same order under the same ERP number.
TEST_F(OrderImport, AnEntryStoppedAfterTheErpCommittedIsFinishedNotEnteredTwice) {
    addOrder(201, {"A1"});
    // the site refuses the first statement: the ERP holds the order, the local copy not yet
    host.reply =
        "<response><number>7</number><description>tabella bloccata</description></response>";
    util::State().localConnection = gcnnLocale->Database();
    EXPECT_FALSE(util::ImportOrderIntoErp(201));
    // One failure gives two messages: the first from the refused statement, the second for the
    // order as a whole, with its number added after a line break.
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_EQ(host.messages[0], "Errore!|16|Errore Database Web:tabella bloccata");
    EXPECT_EQ(host.messages[1], "Corvane|16|Errore Database Web:tabella bloccata\r\nOrd.201");
    EXPECT_EQ(erpValue("Select count(*) from testord").toInt(), 1);
    EXPECT_EQ(localValue("Select numord from tbl_orders_heads").toInt(), 0) << "still waiting";

    // Blanks around the number and an empty description element must still be read as success.
    host.reply = "<response><number> 0 </number><description/></response>";
    host.statements.clear();
    // A version-5 site marks the changed order in its own letter.
    host.version = "5.0";
    // The ERP already holds order 201 as number 1. The call keeps that row, sends number 1 to the
    // site and only then is the local order no longer waiting.
    EXPECT_TRUE(util::ImportOrderIntoErp(201));
    EXPECT_EQ(erpValue("Select count(*) from testord").toInt(), 1) << "not entered twice";
    EXPECT_EQ(erpValue("Select count(*) from expWebOrders").toInt(), 1);
    EXPECT_EQ(localValue("Select numord from tbl_orders_heads").toInt(), 1);
    // The letter follows the version the host reports: with 4.2 the first test sees 'U', with 5.0
    // it is 'V', in the head and in the rows alike.
    EXPECT_TRUE(host.statements.contains(
        "update tbl_orders_heads set numord = 1 , syncstatus = 'V' where ordernumber = 201"));
    EXPECT_TRUE(host.statements.contains(
        "update tbl_orders_details set numord = 1, syncstatus = 'V' where ordernumber = 201"));
}

// The web's rows are keyed by order and row number, and the web checks that key row by row.
class RepeatedArticles : public OrderImport {
  protected:
    // The base SetUp has to run first, because it raises counter_, which names the site's file,
    // and opens the local tables that addOrderRows fills.
    void SetUp() override {
        OrderImport::SetUp();
        host.web = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("site"));
        host.web.setDatabaseName(scratchPath(QStringLiteral("site-%1.db").arg(counter_)));
        ASSERT_TRUE(host.web.open());
        // The drops let the create statements work even if a file of that name already holds the
        // tables. The key over ordernumber and riga makes SQLite refuse an update that gives a row
        // a number another row of the order still has.
        for (const char* sql :
             {"drop table if exists tbl_orders_heads", "drop table if exists tbl_orders_details",
              "create table tbl_orders_heads (SyncStatus text, ordernumber int primary key, "
              "numord int not null default 0)",
              "create table tbl_orders_details (SyncStatus text, ordernumber int, riga int, "
              "code text, numord int not null default 0, primary key (ordernumber, riga))"}) {
            ASSERT_TRUE(QSqlQuery(host.web).exec(QString::fromLatin1(sql))) << sql;
        }
    }
    // Qt wants no handle left on a connection when it is removed, so host.web is closed and
    // emptied before removeDatabase. Without the removal the name "site" would still be taken when
    // the next test adds it.
    void TearDown() override {
        host.web.close();
        host.web = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("site"));
        OrderImport::TearDown();
    }
    // A waiting order with the rows (web row number, article), here and on the web.
    void addOrderRows(int number, const std::vector<std::pair<int, QString>>& rows) {
        // Passing no articles leaves the rows to the loop below, which can then choose row numbers
        // with gaps.
        addOrder(number, {});
        ASSERT_TRUE(QSqlQuery(host.web).exec(
            QStringLiteral("insert into tbl_orders_heads values ('W', %1, 0)").arg(number)));
        for (const auto& [riga, code] : rows) {
            const QString sql = QStringLiteral(
                                    "insert into tbl_orders_details (SyncStatus, "
                                    "ordernumber, riga, code, numord) values ('W', "
                                    "%1, %2, '%3', 0)")
                                    .arg(number)
                                    .arg(riga)
                                    .arg(code);
            // The same statement runs on the local tables and on the site, so both sides start
            // with equal rows.
            exec(sql);
            ASSERT_TRUE(QSqlQuery(host.web).exec(sql)) << sql.toStdString();
        }
    }
    // Gives each row as number, article, and ERP order number joined to the status: "3 A1 1U" is
    // row 3, article A1, order 1, status U.
    QStringList webRows() {
        QSqlQuery query(host.web);
        EXPECT_TRUE(query.exec(QStringLiteral(
            "select riga || ' ' || code || ' ' || numord || SyncStatus from tbl_orders_details "
            "order by riga")));
        QStringList rows;
        while (query.next()) {
            rows << query.value(0).toString();
        }
        return rows;
    }
};

// Rows 2, 3, 5, 6, 7 have to become 1, 2, 3, 4, 5. Row 3 can take number 2 only after row 2 took
// 1, and row 7 can take 5 only after row 5 took 3; another order breaks the site's key. A1 occurs
// three times and B2 twice, so the article alone does not tell which row is meant.
TEST_F(RepeatedArticles, EachWebRowTakesItsOwnErpRowNumberAndTheOrderLeavesTheWaitingList) {
    // Row numbers 1 to 5 are free only once the rows below them moved down.
    addOrderRows(301, {{2, "A1"}, {3, "B2"}, {5, "A1"}, {6, "B2"}, {7, "A1"}});
    // The site stops the entry half-way through the row numbers; the next import goes on.
    host.refuseOnce = QStringLiteral("set riga = 3,");
    ASSERT_TRUE(importSilently(host, gcnnLocale->Database()));
    // The failure shows only here and in the local numord: the import itself returned true, and
    // silent mode did not hold back the two error messages.
    EXPECT_EQ(host.messages.size(), 2) << host.messages.join('\n').toStdString();
    EXPECT_EQ(localValue("Select numord from tbl_orders_heads where ordernumber = 301").toInt(), 0);

    host.messages.clear();
    ASSERT_TRUE(importSilently(host, gcnnLocale->Database()));
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('\n').toStdString();
    // The second run continues with the order the ERP already has, instead of entering it under
    // number 2.
    EXPECT_EQ(erpValue("Select count(*) from testord").toInt(), 1);
    EXPECT_EQ(erpValue("Select group_concat(riga || codart, ' ') from (Select riga, codart from "
                       "movord order by riga)"),
              QVariant("1A1 2B2 3A1 4B2 5A1"));
    EXPECT_EQ(erpValue("Select count(*) from expWebOrdDetails").toInt(), 5);
    EXPECT_EQ(webRows(), (QStringList{"1 A1 1U", "2 B2 1U", "3 A1 1U", "4 B2 1U", "5 A1 1U"}));
    EXPECT_EQ(localValue("Select numord from tbl_orders_heads where ordernumber = 301").toInt(), 1);

    // The order no longer waits: the next import has nothing to do.
    host.statements.clear();
    ASSERT_TRUE(importSilently(host, gcnnLocale->Database()));
    EXPECT_TRUE(host.statements.isEmpty());
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(erpValue("Select count(*) from testord").toInt(), 1);
}

TEST_F(OrderImport, TheWindowListsTheWaitingOrdersByTheConfirmationMode) {
    addOrder(301, {"A1"}, "1");  // confirmed
    addOrder(302, {"B2"}, "0");
    addOrder(303, {"A1", "B2"}, "0");
    // With this mode the window enters confirmed orders by itself while it is being built, so the
    // mode must be set before the window is created.
    util::State().kindWriteBack = 11;
    util::OrdersWindow window;
    // the confirmed order went in while the window loaded; the others wait for the operator
    EXPECT_EQ(erpValue("Select count(*) from testord").toInt(), 1);
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lstOrders"));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "302");
    // Orders are ticked from the start, so the operator unticks what should not go in.
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(window.windowTitle(), "Sincronizza ordini");
    window.FillGrid(QStringLiteral("303"));
    saveScreen(window, QStringLiteral("frmOrders"), QStringLiteral("it"));
    // Item 1 is order 303. With its tick gone, OK enters 302 alone: the ERP count goes from 1 to 2
    // and 303 keeps numord 0.
    list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    window.cmdOk_Click();
    EXPECT_EQ(erpValue("Select count(*) from testord").toInt(), 2);
    EXPECT_EQ(localValue("Select numord from tbl_orders_heads where ordernumber = 303").toInt(), 0);
    EXPECT_EQ(host.messages.last(), "Corvane|64|Importazione finita con successo!");

    // Language and mode are changed before the second window is built, and the title is checked
    // straight after its construction.
    util::State().language = QStringLiteral("english");
    util::State().kindWriteBack = 13;
    util::OrdersWindow english;
    EXPECT_EQ(english.windowTitle(), "Synchronize orders");
    saveScreen(english, QStringLiteral("frmOrders"), QStringLiteral("en"));
}

TEST_F(OrderImport, NoWaitingOrderIsToldUnlessSilent) {
    ImportOrdiniImpl import;
    import.setLocalConnection(gcnnLocale->Database());
    import.setOwnerXMLHTTP(&host);
    import.setLanguage(QStringLiteral("italian"));
    EXPECT_EQ(import.kindWriteBack(), 0);
    EXPECT_TRUE(import.ShowImportForm());
    ASSERT_EQ(host.messages.size(), 1);
    // Only the beginning is compared, since the text goes on after "alle ".
    EXPECT_TRUE(host.messages[0].startsWith(
        "Corvane|64|Nessun nuovo ordine nel database E-Business alle "));
    import.setSilentMode(true);
    // The same object is used again with silent mode on; the count of 1 is still the message from
    // the first call.
    EXPECT_TRUE(import.ShowImportForm());
    EXPECT_EQ(host.messages.size(), 1);
}

// There is a pause between two tries but none after the last, hence 7 posts and 6 pauses. The
// host's retry is false, so the single question is answered with no and the call fails, returning
// the same text that the operator is shown.
TEST_F(OrderImport, AnUnreachableSiteIsTriedSevenTimesThenTheOperatorDecides) {
    host.unreachable = true;
    QString error;
    EXPECT_FALSE(util::ExecWebSqlCmd(QStringLiteral("update x set y = 1"), error));
    EXPECT_EQ(host.posts, 7);
    EXPECT_EQ(host.pauses, 6);
    EXPECT_EQ(host.questions.size(), 1);
    EXPECT_EQ(error, "Riprova richiesta HTTP…");
    EXPECT_EQ(host.messages, QStringList{"Errore!|16|Riprova richiesta HTTP…"});
}

TEST_F(OrderImport, TheRequestCarriesTheStatementTheLoginAndTheDatabaseNumber) {
    // A missing parameter, a zero and a text that is no number all give database 0. The value is
    // not passed on as it stands: 3 is sent as 1.
    const struct {
        const char* valore;
        const char* db;
    } cases[] = {{nullptr, "0"}, {"3", "1"}, {"0", "0"}, {"abc", "0"}};
    for (const auto& c : cases) {
        // The row is deleted for each case, so the null case really runs without it and the others
        // do not add a second row. The body must reflect the new value at once, without a restart.
        exec(QStringLiteral("Delete from PRG_Parametri where ID_Proprietà = 'DB'"));
        if (c.valore != nullptr) {
            exec(QStringLiteral("Insert into PRG_Parametri (ID_Proprietà, Valore) values ('DB', "
                                "'%1')")
                     .arg(c.valore));
        }
        const QByteArray body = util::WebSqlBody(QStringLiteral("select 'è'"));
        EXPECT_TRUE(body.endsWith(QByteArray("&ACCOUNT=negozio&PASSWD=segreto&DB=") + c.db))
            << body.toStdString();
    }
    // The statement goes out as single-byte text, è being the byte E8, then as Base64, then
    // percent-encoded. These 10 bytes end in "==" in Base64, and "=", "+" and "/" must not appear
    // bare in a form field.
    const QByteArray data = QByteArray("select '\xe8'").toBase64().toPercentEncoding();
    EXPECT_TRUE(util::WebSqlBody(QStringLiteral("select 'è'")).startsWith("XMLDATA=" + data));
}

TEST_F(OrderImport, AWebDateInTheMachinesClockChangeReachesTheErpAsItStands) {
    // Wall-clock times that the zone's clock change skips, and a plain one.
    const struct {
        const char* zone;
        const char* dataCons;
    } cases[] = {{"Europe/Rome", "2024-03-31 02:30:00"},
                 {"America/Santiago", "2024-09-08 00:00:00"},
                 {"America/Santiago", "2024-09-07 23:59:59"}};
    int order = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        // The zone object lives for one pass of the loop, so every case runs in its own zone.
        ScopedTimeZone zone(c.zone);
        addOrder(++order, {"A1"});
        // Both date columns get the same text, because arg fills each %1 at once; the order number
        // then fills %2.
        exec(QStringLiteral("Update tbl_orders_heads set data_cons = '%1', order_datetime = "
                            "'%1' where ordernumber = %2")
                 .arg(QLatin1String(c.dataCons))
                 .arg(order));
        EXPECT_TRUE(util::ImportOrderIntoErp(order));
        // The customer code, C401 for order 401, picks out this pass's order among those already
        // entered. A trip through local time would move 02:30, which does not exist in Rome that
        // night; the text has to arrive unchanged.
        EXPECT_EQ(erpValue(QStringLiteral("Select datcons || '|' || datord from testord where "
                                          "conto = 'C%1'")
                               .arg(order))
                      .toString(),
                  QStringLiteral("%1|%1").arg(QLatin1String(c.dataCons)));
    }
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join('\n').toStdString();
}

// The series is trimmed, cut to two characters and put in capitals, with "*" for a blank or null
// value. For the agent, 99990005 gives 5, while a short number like 12 gives 0, as do text and
// null.
TEST(OrderValues, SeriesAndAgentAsTheErpWantsThem) {
    EXPECT_EQ(util::OrderSeries(QStringLiteral(" abc ")), "AB");
    EXPECT_EQ(util::OrderSeries(QStringLiteral("   ")), "*");
    EXPECT_EQ(util::OrderSeries(QVariant()), "*");
    EXPECT_EQ(util::AgentCode(QStringLiteral("99990005")), 5);
    EXPECT_EQ(util::AgentCode(QStringLiteral("12")), 0);
    EXPECT_EQ(util::AgentCode(QStringLiteral("x")), 0);
    EXPECT_EQ(util::AgentCode(QVariant()), 0);
}

}  // namespace
