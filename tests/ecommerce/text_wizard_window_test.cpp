/*
 * Runs the real frmTxtSync window without user input, finding its widgets by object name and
 * clicking its buttons. Each test sets the group, caption and tables and calls load() through
 * open() before touching a widget. The folder page decides which tables get a layout, closing sets
 * the global cancel flag, and an existing generic source fixes the group. The folder on disk is
 * made anew for each test.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/frm_txt_sync.h"
#include "tests/ecommerce/ecommerce_fixture.h"

namespace {

// Both tables belong to one module, so the files found in the folder decide which of them is laid
// out.
const QByteArray kWizardTextModel = R"xml(<tables name="GenericDatabase" model="text">
  <ebusstable name="orders" module="orders"><column name="n" type="int" key="1"/></ebusstable>
  <ebusstable name="rows" module="orders"><column name="n" type="int" key="1"/></ebusstable>
</tables>)xml";

class TextWizardWindow : public ECommerceTest {
  protected:
    void SetUp() override {
        ECommerceTest::SetUp();
        useModel(kWizardTextModel);
        folder_ = scratchPath(QStringLiteral("wizard-export"));
        // Files left by an earlier run would change which tables are found.
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        QFile file(folder_ + QStringLiteral("/ORDERS.TXT"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    template <typename T>
    T* child(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, since the fatal form cannot be used in a function that
        // returns a value. A missing widget is named here before the caller uses the null pointer.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void open(frmTxtSync& wizard) {
        wizard.Group = QStringLiteral("orders");
        wizard.setForCaption(QStringLiteral("&Ordini (testo)"));
        wizard.FillTablesArray({QStringLiteral("orders"), QStringLiteral("rows")});
        wizard.load();
    }
    QString folder_;
};

TEST_F(TextWizardWindow, LaysOutOnlyTheTablesWhoseFileIsInTheFolderChosenLast) {
    frmTxtSync wizard;
    open(wizard);
    // The label shows the caption without ampersand and bracketed part, in capitals: "&Ordini
    // (testo)" becomes "ORDINI".
    EXPECT_EQ(wizard.findChild<QLabel*>("lblGroup")->text(), "ORDINI");
    auto* path = child<QLineEdit>(wizard, "txtPath");
    path->setText(folder_ + QStringLiteral("/missing"));
    child<QPushButton>(wizard, "cmdOk")->click();
    EXPECT_EQ(ui.messages, QStringList{"Percorso non valido"});
    // isHidden() tells whether the page itself was hidden. The window is never shown in this test,
    // so isVisible() would be false for either page.
    EXPECT_FALSE(child<QFrame>(wizard, "fmFirst")->isHidden()) << "stays on the first page";

    path->setText(folder_);
    child<QPushButton>(wizard, "cmdOk")->click();
    ASSERT_TRUE(child<QFrame>(wizard, "fmFirst")->isHidden());
    EXPECT_EQ(child<QTreeWidget>(wizard, "tvwDelimited")->topLevelItemCount(), 1);

    // Back, another folder without the file: the table is not laid out from the old one.
    child<QPushButton>(wizard, "cmdBack")->click();
    // The path stays the same and its content changes, so the second cmdOk has to read the folder
    // again. Had the first result been kept, "orders" would still be in the tree.
    QFile::rename(folder_ + QStringLiteral("/ORDERS.TXT"), folder_ + QStringLiteral("/rows.txt"));
    child<QPushButton>(wizard, "cmdOk")->click();
    auto* tree = child<QTreeWidget>(wizard, "tvwDelimited");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "rows");
}

TEST_F(TextWizardWindow, ClosingTheWindowCancelsTheRun) {
    // The flag is global and may hold a value from another test, so it is cleared before the
    // window is opened.
    gblnTxtSyncCancelled = false;
    frmTxtSync wizard;
    open(wizard);
    wizard.show();
    wizard.close();
    EXPECT_TRUE(gblnTxtSyncCancelled);
}

TEST_F(TextWizardWindow, TheGroupOfAnExistingGenericSourceIsTakenAndLocked) {
    // Alfa is created first and has no source, so finding Testi selected shows that the choice
    // follows the source and not the order of the groups.
    gobjGruppi->Crea(QStringLiteral("Alfa"));
    gobjGruppi->Crea(QStringLiteral("Testi"));
    gobjGruppi->Item(QStringLiteral("Testi"))
        .FontiDati()
        .Crea(QStringLiteral("GenericDatabase"), QStringLiteral("Testi"), QStringLiteral("Generic"),
              {}, {}, true, {}, {}, {}, {}, {}, false);
    frmTxtSync wizard;
    open(wizard);
    auto* groups = child<QComboBox>(wizard, "cboGroups");
    EXPECT_EQ(groups->currentText(), "Testi");
    EXPECT_FALSE(groups->isEnabled());
    EXPECT_FALSE(child<QPushButton>(wizard, "cmdNewGroup")->isEnabled()) << "groups exist";
}

}  // namespace
