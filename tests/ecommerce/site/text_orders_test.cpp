/*
 * Takes text-file order exchange through its whole path: exported files are described in the
 * wizard, the program runs unattended, and new web orders come back as a file. The fixture
 * publishes the text model for the account, loads the same model into this process for the wizard,
 * and writes two sample exports, one with fixed columns and one with separators. The test
 * completes the wizard in two languages but builds the syncs only once, then runs the program
 * twice. The first run must fill the shop and write no order file; the second must write exactly
 * one.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTreeWidget>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/frm_txt_sync.h"
#include "corvane/ecommerce/sync_ext.h"
#include "corvane/model/gruppi.h"
#include "corvane/shared/translation.h"
#include "corvane/web/web_globals.h"
#include "platform/codec/cp1252.h"
#include "tests/ecommerce/site/module_site_fixture.h"
#include "tests/support/screens.h"

namespace {

QByteArray textModel() {
    QFile model(qEnvironmentVariable("CORVANE_SOURCE_DIR") +
                QStringLiteral("/site/models/EbusinessTxt.xml"));
    EXPECT_TRUE(model.open(QIODevice::ReadOnly));
    return model.readAll();
}

class TextOrders : public ModuleSiteTest {
  protected:
    TextOrders() : ModuleSiteTest(QStringLiteral("ecom_text")) {}

    void SetUp() override {
        ModuleSiteTest::SetUp();
        // When the base class skipped for lack of a site, its members are not prepared, and
        // nothing below may run.
        if (IsSkipped()) {
            return;
        }
        // The account's shop names its model "Ebusiness9": here it is the text model.
        const QString models = qEnvironmentVariable("CORVANE_SITE_DIR") +
                               QStringLiteral("/accounts/") + account_ + QStringLiteral("/models");
        QDir().mkpath(models);
        QFile published(models + QStringLiteral("/Ebusiness9.xml"));
        ASSERT_TRUE(published.open(QIODevice::WriteOnly | QIODevice::Truncate));
        published.write(textModel());
        published.close();
        // The same document goes to two readers: the published copy above belongs to the account
        // on the site, and this one serves the wizard inside this process.
        ASSERT_TRUE(gxmlEBusiness.setContent(textModel()));
        gstrEBusinessName = QStringLiteral("GenericDatabase");
        gblnAppRunning = true;
        // Unlike in the base SetUp, the lookups model stays installed for the whole test, because
        // the wizard works in this process; TearDown puts the previous one back.
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        gobjGruppi = std::make_unique<Gruppi>();

        exportFolder_ = scratchPath(account_ + QStringLiteral("-export"));
        QDir(exportFolder_).removeRecursively();
        QDir().mkpath(exportFolder_);
        // The data line is laid out to the positions typed into the grid later: "9001" fills 1 to
        // 6 with its blanks, "C0001" 7 to 16, "101" 17 to 22, and the note starts at 23.
        writeExport(QStringLiteral("tbl_orders_heads.txt"),
                    "NUMERO CLIENTE   ORDINE NOTE\r\n"
                    "9001  C0001     101   Già evaso \"urgente\"\r\n");
        writeExport(QStringLiteral("tbl_orders_details.txt"),
                    "ordine;riga;articolo;prezzo;qta;numero\r\n"
                    "9001;1;TÈ-VERDE;4.75;3.5;101\r\n"
                    "9001;2;ZUC-500;1.2;10;101\r\n");
        QDir().mkpath(platform::appFolder() + QStringLiteral("/TxtWebOrd"));
        // Removing the folder with its content makes sure that orderFiles() sees only what this
        // test's runs write; a missing folder gives an empty list.
        QDir(platform::appFolder() + QStringLiteral("/TxtWebOrd")).removeRecursively();
    }

    void TearDown() override {
        gobjGruppi.reset();
        gxmlEBusiness.clear();
        gblnAppRunning = false;
        // Still null after a skipped SetUp, when no model was installed and none has to be put
        // back.
        if (previousModel_ != nullptr) {
            InstallConfigurationModel(previousModel_);
        }
        ModuleSiteTest::TearDown();
    }

    void writeExport(const QString& name, const QByteArray& utf8) {
        QFile file(exportFolder_ + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Converted to the ANSI code page, where a letter such as "à" takes one byte, so byte and
        // character positions agree in the fixed-column file. In UTF-8 the same letter takes two
        // bytes and would shift what follows.
        file.write(platform::toAnsi(QString::fromUtf8(utf8)));
    }

    template <typename T>
    T* child(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void selectTable(QWidget& window, const char* tree, const QString& table) {
        auto* view = child<QTreeWidget>(window, tree);
        const auto items = view->findItems(table, Qt::MatchExactly);
        // Fatal here ends only this helper, not the calling test; it keeps first() from being
        // called on an empty result.
        ASSERT_EQ(items.size(), 1) << table.toStdString();
        view->setCurrentItem(items.first());
    }

    // Types `values` ("column" -> cells after the name) into the grid.
    void type(QWidget& window, const char* grid, const QMap<QString, QStringList>& values) {
        auto* table = child<QTableWidget>(window, grid);
        for (int row = 0; row < table->rowCount(); ++row) {
            // Column 0 holds the field's name, so the given cells start at column 1. A row whose
            // name is missing from the map gets an empty list and stays as it is.
            const QStringList cells = values.value(table->item(row, 0)->text());
            for (int i = 0; i < cells.size(); ++i) {
                table->item(row, i + 1)->setText(cells[i]);
            }
        }
    }

    QStringList orderFiles() {
        return QDir(platform::appFolder() + QStringLiteral("/TxtWebOrd")).entryList(QDir::Files);
    }

    QString exportFolder_;
    ConfigurationModel* previousModel_ = nullptr;
};

TEST_F(TextOrders, DescribedInTheWizardRunUnattendedAndNewWebOrdersGoToTheOrderFile) {
    gblnTxtSyncCancelled = false;
    // English has to come first: that pass ends with Cancel and expects an empty PRG_Specifiche,
    // while the Italian pass ends with OK and creates the two syncs that the rest of the test
    // needs.
    for (const QString language : {"english", "italian"}) {
        gstrLanguage = language;
        frmTxtSync wizard;
        // The group, the caption and the table list are handed over before load().
        wizard.Group = QStringLiteral("orders");
        wizard.setForCaption(QStringLiteral("&Ordini  ( 12-dic-2026 10:00 )"));
        wizard.FillTablesArray(TextModelTables(QStringLiteral("orders")));
        wizard.load();
        child<QLineEdit>(wizard, "txtPath")->setText(exportFolder_);
        child<QCheckBox>(wizard, "chkColHeader")->setChecked(true);
        child<QComboBox>(wizard, "cboSep")->setCurrentIndex(1);
        saveScreen(wizard, QStringLiteral("frmTxtSync"), language == "italian" ? "it" : "en");
        // The same button is clicked twice in the Italian pass. This first click only leads on to
        // the column descriptions: the English pass makes it too and still finds no sync stored.
        child<QPushButton>(wizard, "cmdOk")->click();
        ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();

        child<QRadioButton>(wizard, "optColFixed")->click();
        selectTable(wizard, "tvwFixed", QStringLiteral("tbl_orders_heads"));
        // The two cells are the first and last position of a field, counted from 1 and both
        // inclusive. Taking 7 to 16 of the sample line gives "C0001" and five blanks.
        type(wizard, "TdbGridFixed",
             {{"ordernumber", {"1", "6"}},
              {"cust_code", {"7", "16"}},
              {"numord", {"17", "22"}},
              {"note", {"23", "60"}}});
        saveScreen(wizard, QStringLiteral("frmTxtSync_fixed"), language == "italian" ? "it" : "en");
        child<QPushButton>(wizard, "cmdSave")->click();

        child<QRadioButton>(wizard, "optColDelimited")->click();
        selectTable(wizard, "tvwDelimited", QStringLiteral("tbl_orders_details"));
        // Here the single cell is the field's place in the line, counted from 1: in
        // "9001;1;TÈ-VERDE;4.75;3.5;101" the code is the third and numord the sixth.
        type(wizard, "tdbgDelimited",
             {{"ordernumber", {"1"}},
              {"riga", {"2"}},
              {"code", {"3"}},
              {"price", {"4"}},
              {"quantity", {"5"}},
              {"numord", {"6"}}});
        child<QCheckBox>(wizard, "chkCustom")->setChecked(true);
        child<QLineEdit>(wizard, "txtCustomSep")->setText(QStringLiteral(";"));
        saveScreen(wizard, QStringLiteral("frmTxtSync_delimited"),
                   language == "italian" ? "it" : "en");
        child<QPushButton>(wizard, "cmdSaveDelimited")->click();
        ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
        if (language == "italian") {
            child<QPushButton>(wizard, "cmdOk")->click();
        } else {
            child<QPushButton>(wizard, "cmdAnnulla")->click();
            EXPECT_TRUE(gblnTxtSyncCancelled);
            EXPECT_EQ(value("select count(*) from PRG_Specifiche"), "0") << "Cancel builds nothing";
            // Cleared again, because the check after the loop must see only what the Italian pass
            // leaves behind.
            gblnTxtSyncCancelled = false;
        }
    }
    ASSERT_FALSE(gblnTxtSyncCancelled) << ui.messages.join(u'\n').toStdString();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
    EXPECT_EQ(
        value("select group_concat(ID_Oggetto || ':' || WriteBack || ':' || IsTxtSync, ' ') from "
              "(select * from PRG_Specifiche order by ID_Oggetto)"),
        "tbl_orders_details:2:1 tbl_orders_heads:2:1");
    // Ordered by ID_Oggetto as above, so the delimited format belongs to tbl_orders_details and
    // the fixed one to tbl_orders_heads. The header flag is 1 for both, matching the box ticked at
    // the start.
    EXPECT_EQ(
        value("select group_concat(TxtFormat || ':' || TxtHeader || ':' || TxtDecimal, ' ') from "
              "(select * from Prg_TxtSpecification order by ID_Oggetto)"),
        "Delimited(;):1:. FixedLength:1:.");
    // The tree is dropped before runProgram() closes the local connections.
    gobjGruppi.reset();

    // No new web order yet: the run moves the ERP's order up and writes no file.
    QString output;
    // This run needs only the stored descriptions, the export files and the published model, since
    // the wizard's windows are gone by now.
    ASSERT_EQ(runProgram({QStringLiteral("/orders/g")}, output), kExitOk) << output.toStdString();
    EXPECT_EQ(web("select ordernumber, cust_code, numord, note from tbl_orders_heads"),
              QStringList{QStringLiteral("9001|C0001|101|Già evaso \"urgente\"")});
    EXPECT_EQ(web("select ordernumber, riga, code, price, quantity from tbl_orders_details order "
                  "by riga"),
              (QStringList{QStringLiteral("9001|1|TÈ-VERDE|4.75|3.5"),
                           QStringLiteral("9001|2|ZUC-500|1.2|10")}));
    EXPECT_TRUE(orderFiles().isEmpty());

    // Two shoppers order on the web (the shop marks its new rows "B").
    web("insert into tbl_orders_heads (SyncStatus, ordernumber, order_datetime, cust_code, note, "
        "payc_discount) "
        "values ('B', 7001, '2026-12-13 09:30:00', 'C0002', 'Suonare\tdue volte', 2.5), "
        "('B', 7002, NULL, 'C0003', NULL, NULL)");
    web("insert into tbl_orders_details (SyncStatus, ordernumber, riga, code, price, quantity, "
        "unit) values "
        "('B', 7001, 1, 'ESP-001', 18.5, 2, 'kg'), ('B', 7001, 2, 'TAZ-6', NULL, 1, NULL)");
    ASSERT_EQ(runProgram({QStringLiteral("/orders/g")}, output), kExitOk) << output.toStdString();
    const QStringList files = orderFiles();
    // Fatal, because the next lines open the first file by name. Both orders must share this one
    // file.
    ASSERT_EQ(files.size(), 1) << output.toStdString();
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("WebOrd_"))) << files.first().toStdString();
    QFile file(platform::appFolder() + QStringLiteral("/TxtWebOrd/") + files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is ANSI text with CRLF after every line, so splitting leaves an empty last element,
    // which the expected list includes.
    const QStringList lines = platform::fromAnsi(file.readAll()).split(QStringLiteral("\r\n"));
    // An order's head line is followed by its detail lines before the next order begins; 7002 has
    // no details. Nulls give empty fields, as with the missing price of TAZ-6. The tab inside the
    // note becomes a blank, since tabs separate the fields, 2.5 is written as "2,5", and the date
    // has the day first. ERP order 9001 must not appear.
    EXPECT_EQ(
        lines,
        (QStringList{
            "7001\t13/12/2026 09:30:00\t\t\t\t\t\t\tC0002\t\tSuonare due volte\t2,5\t\t\t\t\t",
            "7001\t\t1\t\t\tESP-001\t18,5\t2\t\t\t\t\t\t\t\t\t7001\t\t\tkg\t",
            "7001\t\t2\t\t\tTAZ-6\t\t1\t\t\t\t\t\t\t\t\t7001\t\t\t\t",
            "7002\t\t\t\t\t\t\t\tC0003\t\t\t\t\t\t\t\t", ""}));
}

}  // namespace
