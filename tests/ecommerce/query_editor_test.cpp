/*
 * Drives the window that edits the stored query of a sync and checks what reaches PRG_Specifiche.
 * The fixture seeds three rows, of which the window lists two; the test then puts one text after
 * another into the edit box, clicks save, and compares the messages, the stored row and the box. A
 * refused query must leave the stored one as it was, and the ERP table must keep its rows although
 * some of the texts contain a DELETE.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "corvane/ecommerce/frm_ecommerce.h"
#include "tests/ecommerce/ecommerce_fixture.h"
#include "tests/support/screens.h"

namespace {

const QString kQuery =
    QStringLiteral("SELECT [an_conto] AS [cust_code], [an_descr1] AS [name] FROM [anagra]");

class QueryEditor : public ECommerceTest {
  protected:
    void SetUp() override {
        ECommerceTest::SetUp();
        // The base SetUp has to run before these inserts. The third row differs from the listed
        // ones in WriteBack and TypeS, both 0, and must not appear in the window.
        exec(
            {"insert into PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, WriteBack, IsTxtSync, "
             "TypeS) values "
             "('tbl_customers', 'Gestionale', '" +
                 QString(kQuery).replace("'", "''") + "', 13, 0, 1)",
             "insert into PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, WriteBack, IsTxtSync, "
             "TypeS) values "
             "('l''archivio', 'Gestionale', 'SELECT [tb_codice] FROM [tabvari]', 13, 0, 1)",
             "insert into PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, WriteBack, IsTxtSync, "
             "TypeS) values "
             "('Articoli', 'Gestionale', 'SELECT * FROM artico', 0, 0, 0)"});
    }
    template <typename T>
    T* child(QWidget& window, const char* name) {
        // EXPECT is used because a fatal assertion can't stand in a function that returns a value.
        // A wrong object name is therefore reported but still yields null, so the names must match
        // the window's.
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(QueryEditor, StoresOnlyAQueryTheSourceAcceptsWithTheSameFields) {
    frmECommerce editor;
    auto* list = child<QTreeWidget>(editor, "lvwSpec2");
    ASSERT_EQ(list->topLevelItemCount(), 2) << "e-commerce syncs only";
    auto* box = child<QPlainTextEdit>(editor, "rtbSQL");
    EXPECT_EQ(editor.shownSync(), "tbl_customers");
    EXPECT_EQ(box->toPlainText(), kQuery);
    saveScreen(editor, QStringLiteral("frmECommerce"), QStringLiteral("it"));

    struct Case {
        const char* what;
        QString query;
        QString refusal;  // "" when it is stored
    };
    const QString narrowed =
        kQuery + QStringLiteral(" WHERE [an_citta] <> 'Forlì' ORDER BY [an_descr1]");
    // The accepted query has to stay last: the refused cases expect the stored text to be kQuery,
    // and storing narrowed replaces it.
    const Case cases[] = {
        {"a misspelt column", kQuery + QStringLiteral(" WHERE [an_cita] = 'x'"),
         "Query invalid!\r\nno such column"},
        {"fields in another order",
         QStringLiteral("SELECT [an_descr1] AS [name], [an_conto] AS [cust_code] FROM anagra"),
         "Query invalid!\r\nThe fields must stay as they are, in this order: cust_code, name"},
        {"a statement that changes data", QStringLiteral("DELETE FROM anagra"),
         "Query invalid!\r\nOnly one SELECT query can be stored."},
        {"two statements", kQuery + QStringLiteral("; DELETE FROM anagra"),
         "Query invalid!\r\nOnly one SELECT query can be stored."},
        {"a filter with quotes and an order", narrowed, ""},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        box->setPlainText(c.query);
        child<QPushButton>(editor, "cmdSave")->click();
        const bool stored = c.refusal.isEmpty();
        // A refusal shows two messages, the reason first and then the failed save; a stored query
        // shows the success message alone.
        ASSERT_EQ(ui.messages.size(), stored ? 1 : 2)
            << c.what << ": " << ui.messages.join(" | ").toStdString();
        EXPECT_EQ(ui.messages.last(),
                  stored ? "Salvataggio riuscito!" : "Salvataggio non riuscito!")
            << c.what;
        if (!stored) {
            // Compared by its beginning, since the database's own error text may go on after "no
            // such column", for instance with the column's name.
            EXPECT_TRUE(ui.messages.first().startsWith(c.refusal))
                << c.what << ": " << ui.messages.first().toStdString();
        }
        EXPECT_EQ(value("select StringaSql from PRG_Specifiche where ID_Oggetto = 'tbl_customers'"),
                  stored ? narrowed : kQuery)
            << c.what;
        EXPECT_EQ(box->toPlainText(), c.query) << c.what << ": the edited text stays";
    }
    EXPECT_EQ(erpValue("select count(*) from anagra"), "4") << "nothing ran on the ERP database";

    // A name with a quote is shown and saved like any other.
    list->setCurrentItem(list->topLevelItem(1));
    // Setting the current item from code emits no itemClicked, so the signal a real click would
    // send is emitted by hand.
    emit list->itemClicked(list->topLevelItem(1), 0);
    EXPECT_EQ(editor.shownSync(), "l'archivio");
    box->setPlainText(QStringLiteral("SELECT [tb_codice] FROM [tabvari] WHERE [tb_tipo] = 'IVA'"));
    ui.messages.clear();
    child<QPushButton>(editor, "cmdSave")->click();
    EXPECT_EQ(ui.messages, QStringList{"Salvataggio riuscito!"});

    // The language is set before the second window is built, and put back afterwards because the
    // global outlives this test.
    gstrLanguage = QStringLiteral("english");
    frmECommerce english;
    saveScreen(english, QStringLiteral("frmECommerce"), QStringLiteral("en"));
    gstrLanguage = QStringLiteral("italian");
}

}  // namespace
