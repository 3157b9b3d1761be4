/*
 * Checks how column names become entries of a SELECT list and how the field chooser window builds
 * that list from ticks. The first test calls the text functions alone. The second sends raw
 * columns through ChooserRows, which drops those a sync cannot carry. The third gives similar
 * columns to the real window and reads the text back through ElencoTesto after ticks and button
 * clicks. The tests that show captions set the language first, since titles and headings depend on
 * it.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "corvane/editors/field_chooser_list.h"
#include "corvane/editors/frm_elenco_campi.h"
#include "platform/ado/ado_types.h"
#include "tests/editors/sync_editor/editor_fixture.h"
#include "tests/support/screens.h"

using namespace platform::ado;

namespace {

using FieldChooserTest = EditorTextsTest;

// A name that can stand bare passes through unchanged. Any other is quoted and gets an alias where
// each unfit character becomes an underscore and a leading digit gets one in front: "3 rate" gives
// "[3 rate] as _3_rate". A closing mark inside the name is doubled, so "a]b" is quoted as
// "[a]]b]".
TEST(FieldChooserList, EveryNameGivesAnEntryTheSourceCanRead) {
    const QuoteMarks brackets;
    const QuoteMarks backquotes{QStringLiteral("`"), QStringLiteral("`")};
    const std::tuple<const char*, QuoteMarks, const char*> cases[] = {
        {"Codice", brackets, "Codice"},
        {"Ragione sociale", brackets, "[Ragione sociale] as Ragione_sociale"},
        {"2Anno", brackets, "[2Anno] as _2Anno"},
        {"3 rate", brackets, "[3 rate] as _3_rate"},
        {"0 sconto", brackets, "[0 sconto] as _0_sconto"},
        {"Cod-art", brackets, "[Cod-art] as Cod_art"},
        {"a]b", brackets, "[a]]b] as a_b"},
        {"Ragione sociale", backquotes, "`Ragione sociale` as Ragione_sociale"},
        {"it`s", backquotes, "`it``s` as it_s"},
    };
    for (const auto& [name, marks, entry] : cases) {
        EXPECT_EQ(ColumnListEntry(QString::fromUtf8(name), marks), QString::fromUtf8(entry))
            << name;
    }
    EXPECT_EQ(ColumnListText({QStringLiteral("Codice"), QStringLiteral("Ragione sociale"),
                              QStringLiteral("2Anno")},
                             brackets),
              QStringLiteral("Codice,[Ragione sociale] as Ragione_sociale,[2Anno] as _2Anno"));
    // No columns give an empty text, without a stray comma or an empty pair of marks.
    EXPECT_EQ(ColumnListText({}, brackets), QString());
}

TEST_F(FieldChooserTest, OnlyTheColumnsASyncCanCarryAreOffered) {
    useLanguage(QStringLiteral("italian"));
    // The status column is matched with its exact case: "SyncStatus" is dropped, while
    // "syncstatus" stays as an ordinary column. The adChapter column goes too, so five columns in
    // give three rows out, in their original order.
    const QList<ChooserRow> rows = ChooserRows({{"SyncStatus", adVarChar, 1},
                                                {"Codice", adVarWChar, 10},
                                                {"syncstatus", adInteger, 4},
                                                {"Capitolo", adChapter, 0},
                                                {"Prezzo", adDouble, 0}});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].name, QStringLiteral("Codice"));
    EXPECT_EQ(rows[0].sizeText, QStringLiteral("10"));
    EXPECT_EQ(rows[1].name, QStringLiteral("syncstatus"));
    EXPECT_EQ(rows[2].name, QStringLiteral("Prezzo"));
    // A size of 0 shows as blank text, not as "0".
    EXPECT_EQ(rows[2].sizeText, QString());
    EXPECT_FALSE(rows[2].typeCaption.isEmpty());
}

// The operator's ticks build the list; the window's own ticks do not.
TEST_F(FieldChooserTest, TheWindowHandsBackTheColumnsTheOperatorLeftTicked) {
    for (const char* language : {"italian", "english"}) {
        useLanguage(QString::fromLatin1(language));
        frmElencoCampi chooser;
        chooser.setTabella({{"Codice", adVarWChar, 10},
                            {"Ragione sociale", adVarWChar, 60},
                            {"2Anno", adInteger, 4},
                            {"SyncStatus", adVarChar, 1}},
                           {});
        auto* list = chooser.findChild<QTreeWidget*>(QStringLiteral("eleCampi"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(chooser.ElencoTesto(), QString());
        EXPECT_TRUE(saveScreen(chooser, QStringLiteral("frmElencoCampi"),
                               QString::fromLatin1(language).left(2) == QLatin1String("it")
                                   ? QStringLiteral("it")
                                   : QStringLiteral("en")));

        // The rows start ticked, so taking the tick off Codice leaves the other two in the text.
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        EXPECT_EQ(chooser.ElencoTesto(),
                  QStringLiteral("[Ragione sociale] as Ragione_sociale,[2Anno] as _2Anno"));
        // Button 1 clears every tick and button 0 sets them all, so the text goes to empty and
        // then to all three columns.
        chooser.findChild<QPushButton*>(QStringLiteral("cmdSeleziona(1)"))->click();
        EXPECT_EQ(chooser.ElencoTesto(), QString());
        chooser.findChild<QPushButton*>(QStringLiteral("cmdSeleziona(0)"))->click();
        chooser.findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        EXPECT_EQ(chooser.ElencoTesto(), QStringLiteral("Codice,[Ragione sociale] as "
                                                        "Ragione_sociale,[2Anno] as _2Anno"));
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
        if (QString::fromLatin1(language) == QLatin1String("english")) {
            EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Select fields"));
            EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Type"));
        } else {
            EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Seleziona campi"));
        }
    }
}

}  // namespace
