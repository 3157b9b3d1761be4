// The default-values window of a web-product sync: values checked by the column's type, a
// mapped column's pair given up only when the operator agrees.
#include <gtest/gtest.h>

#include <QTableWidget>

#include "corvane/zkeditor/default_values_editor.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/screens.h"

namespace {

class DefaultValuesEditorTest : public EditorsTest {};

TEST_F(DefaultValuesEditorTest, ChecksEachValueAndSavesTheList) {
    const QList<LocalColumnInfo> columns = {{"codice", "Text", 20},
                                            {"fido", "Long", 0},
                                            {"nato", "DateTime", 0},
                                            {"attivo", "Boolean", 0}};
    QStringList mapped = {"codice"};
    QStringList unmapped;
    {
        frmSoloPrelievo w(
            "Cli'enti", columns, [&](const QString& c) { return mapped.contains(c); },
            [&](const QString& c) {
                unmapped.append(c);
                mapped.removeAll(c);
            });
        ASSERT_EQ(w.TDBcampi->rowCount(), 4);
        EXPECT_TRUE(w.setValue(1, "-5"));
        EXPECT_FALSE(w.setValue(1, "0,5"));
        EXPECT_EQ(w.TDBcampi->item(1, 1)->text(), "-5");
        EXPECT_FALSE(w.setValue(2, "'ieri'"));
        EXPECT_TRUE(w.setValue(2, "#21/01/2003#"));
        EXPECT_FALSE(w.setValue(3, "1"));
        EXPECT_TRUE(w.setValue(3, "-1"));
        // A mapped column: No keeps the pair and the old value, Yes gives the pair up.
        answers = {false};
        EXPECT_FALSE(w.setValue(0, "'X'"));
        EXPECT_TRUE(unmapped.isEmpty());
        answers = {true};
        EXPECT_TRUE(w.setValue(0, "'X'"));
        EXPECT_EQ(unmapped, QStringList{"codice"});
        EXPECT_TRUE(saveScreen(w, "frmSoloPrelievo", "it"));
        gstrLanguage = "english";
        frmSoloPrelievo en("Cli'enti", columns, {}, {});
        EXPECT_TRUE(saveScreen(en, "frmSoloPrelievo", "en"));
        gstrLanguage = "italian";
        EXPECT_TRUE(w.save());
    }
    DefaultValues stored;
    ASSERT_TRUE(stored.load("Cli'enti"));
    ASSERT_EQ(stored.fields().size(), 4);
    EXPECT_EQ(stored.fields()[0].value, "'X'");
    EXPECT_EQ(stored.fields()[1].value, "-5");
    EXPECT_EQ(stored.fields()[3].value, "-1");
    // Re-opened, the window lists the stored rows with their values.
    frmSoloPrelievo again("Cli'enti", columns, {}, {});
    EXPECT_EQ(again.TDBcampi->item(2, 1)->text(), "#21/01/2003#");
}

// A list without any value would let the write-back reach every row of the source table: the
// save says so and asks, No the default; No keeps the window open and the stored values.
TEST_F(DefaultValuesEditorTest, AnEmptyListIsSavedOnlyWhenTheOperatorAgrees) {
    const QList<LocalColumnInfo> columns = {{"codice", "Text", 20}, {"negozio", "Text", 5}};
    DefaultValues stored;
    ASSERT_TRUE(stored.load("Listino"));
    stored.set("codice", "");
    stored.set("negozio", "'N1'");
    ASSERT_TRUE(stored.save());
    const auto negozio = [] {
        DefaultValues values;
        EXPECT_TRUE(values.load("Listino"));
        return values.hasDefault("negozio");
    };
    for (const bool yes : {false, true}) {
        frmSoloPrelievo w("Listino", columns, {}, {});
        ASSERT_TRUE(w.setValue(1, ""));
        questions.clear();
        questionStyles.clear();
        answers = {yes};
        EXPECT_EQ(w.save(), yes);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].startsWith(
            "Nessun campo ha un valore predefinito: la scrittura indietro della sincronizzazione "
            "Listino raggiunge allora ogni riga della sua tabella nella fonte"))
            << questions[0].toStdString();
        EXPECT_EQ(questionStyles, QList<int>{48 + 256}) << "No is the default";
        EXPECT_EQ(w.result() == QDialog::Accepted, yes);
        EXPECT_EQ(negozio(), !yes);
    }
    // A list with a value is saved without a question.
    frmSoloPrelievo w("Listino", columns, {}, {});
    ASSERT_TRUE(w.setValue(1, "'N2'"));
    questions.clear();
    EXPECT_TRUE(w.save());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(negozio());
}

}  // namespace
