/*
 * Checks the window in which a data source and an order confirmation mode are chosen for a sync.
 * The choice comes back through globals, gstrSelectedSource, gstrSelectedGroup and
 * gintOrderConfirmMode, so the main test presets two of them with marker values and reads them
 * after a click on OK or Cancel. The other two tests cover a configuration without groups and a
 * window opened with a stored choice that can't be changed.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "corvane/ecommerce/ecommerce_globals.h"
#include "corvane/ecommerce/frm_select_fonte.h"
#include "tests/ecommerce/ecommerce_fixture.h"
#include "tests/support/screens.h"

namespace {

class SourceChooserWindow : public ECommerceTest {
  protected:
    template <typename T>
    T* child(QWidget& window, const char* name) {
        // A name that isn't found is reported with its text but still returned as null, since a
        // fatal assertion isn't possible in a function with a result.
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void select(frmSelectFonte& window, const QString& source) {
        // Only top-level items with exactly this text are selected. An unknown source selects
        // nothing and reports nothing, so a misspelt one would look like the case without a
        // source.
        for (QTreeWidgetItem* item :
             child<QTreeWidget>(window, "eleFonti")->findItems(source, Qt::MatchExactly)) {
            item->setSelected(true);
        }
    }
};

TEST_F(SourceChooserWindow, HandsBackOnlyAnErpDatabaseWithTheChosenConfirmation) {
    struct Case {
        const char* what;
        bool orders;
        const char* source;  // selected before OK; nullptr: none
        const char* option;  // clicked before OK
        bool cancel;
        QString message;
        QString chosen;
        int mode;
        bool closed;
    };
    // A mode of -1 means that the globals are not checked for that case. The refused source has
    // mode 0, because the confirmation mode is already handed back there although the window stays
    // open.
    const Case cases[] = {
        {"no source selected", true, nullptr, nullptr, false,
         "Selezionare una fonte prima di continuare!", "", -1, false},
        {"a source that is no ERP database", true, "Vetrina", nullptr, false,
         "Questa fonte non è un database Business. Seleziona un database Business!", "", 0, false},
        {"orders without write-back", true, "Gestionale", "optNone", false, "", "Gestionale",
         kConfirmNone, true},
        {"another module keeps asking for all", false, "Gestionale", nullptr, false, "",
         "Gestionale", kConfirmAll, true},
        {"cancel hands back the option but no source", true, "Gestionale", "optDonotaskAll", true,
         "", "", kImportAllWithoutConfirm, true},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        gstrSelectedSource = QStringLiteral("stale");
        gintOrderConfirmMode = -1;
        frmSelectFonte window;
        // The ampersand and the time in brackets belong to the menu caption and must be gone from
        // the title, which ends in "Clienti".
        window.strCaption = QStringLiteral("&Clienti  ( 12-dic-2026 10:00 )");
        window.applyCaption();
        window.setOrders(c.orders);
        EXPECT_EQ(child<QLabel>(window, "lblTitle")->text(),
                  "Seleziona la sorgente database (file testo) per sincronizzare:Clienti")
            << c.what;
        // The window is never shown, so isVisible() would be false in any case; isVisibleTo()
        // tells whether the box would appear with its window.
        EXPECT_EQ(child<QGroupBox>(window, "fmForOrders")->isVisibleTo(&window), c.orders)
            << c.what;
        if (c.source != nullptr) {
            select(window, QString::fromUtf8(c.source));
        }
        if (c.option != nullptr) {
            child<QRadioButton>(window, c.option)->click();
        }
        child<QPushButton>(window, c.cancel ? "cmdAnnulla" : "cmdOk")->click();
        EXPECT_EQ(ui.messages.join(u'\n'), c.message) << c.what;
        // result() is Rejected both after Cancel and while the dialog is still open, so closing
        // can be told only for OK, and Cancel cases count as closed here.
        EXPECT_EQ(window.result() == QDialog::Accepted || c.cancel, c.closed) << c.what;
        if (c.mode >= 0) {
            EXPECT_EQ(gstrSelectedSource, c.chosen) << c.what;
            // The group must go with the source: without a chosen source it is empty too, even
            // after Cancel.
            EXPECT_EQ(gstrSelectedGroup,
                      c.chosen.isEmpty() ? QString() : QStringLiteral("Business"))
                << c.what;
            EXPECT_EQ(gintOrderConfirmMode, c.mode) << c.what;
        }
    }
}

TEST_F(SourceChooserWindow, WithoutAnyGroupAsksForOneFirst) {
    exec({"delete from PRG_Fonti", "delete from PRG_Gruppi"});
    // The tree is built anew after the deletes, so that the window finds no group in it.
    gobjGruppi = std::make_unique<Gruppi>();
    frmSelectFonte window;
    EXPECT_EQ(child<QComboBox>(window, "cboGruppo")->count(), 0);
    EXPECT_EQ(child<QTreeWidget>(window, "eleFonti")->topLevelItemCount(), 0);
    child<QPushButton>(window, "cmdOk")->click();
    EXPECT_EQ(ui.messages, QStringList{"Nessun gruppo selezionato!"});
}

TEST_F(SourceChooserWindow, ConfirmationShowsTheStoredChoiceLocked) {
    for (const QString language : {"italian", "english"}) {
        gstrLanguage = language;
        frmSelectFonte window;
        window.setOrders(true);
        // Blank and letter case differ from the stored names, yet the window must find the entries
        // and hand back the stored spelling, "Gestionale" for "GESTIONALE".
        window.preset(QStringLiteral(" business"), QStringLiteral("GESTIONALE"),
                      kConfirmNotConfirmed);
        EXPECT_EQ(child<QComboBox>(window, "cboGruppo")->currentText(), "Business");
        EXPECT_FALSE(child<QComboBox>(window, "cboGruppo")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(window, "cmdNewGruppo")->isEnabled());
        EXPECT_TRUE(child<QRadioButton>(window, "optAskNotConfermate")->isChecked());
        saveScreen(window, QStringLiteral("frmSelectFonte"), language == "italian" ? "it" : "en");
        // OK still has to work with the group locked, handing back the preset source and mode
        // unchanged.
        child<QPushButton>(window, "cmdOk")->click();
        EXPECT_EQ(gstrSelectedSource, "Gestionale");
        EXPECT_EQ(gintOrderConfirmMode, kConfirmNotConfirmed);
    }
}

}  // namespace
