/*
 * Checks the helpers that write status texts, messages, the wait window, tree keys and list
 * selections. Tests on the shared fixture call a helper and then read from the recording object
 * `ui` what it was asked to show. The tree, list and line edit tests use plain TEST with real Qt
 * widgets that are never shown, so they take nothing from that fixture.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "corvane/shared/errors.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "tests/shared/services/services_fixture.h"

namespace {

using UiTest = ServicesTest;

TEST_F(UiTest, UnattendedRunsTouchNoWindowButTheTitleIsStillFilled) {
    // With this flag set the calls still return normally, and ShowMessage still fills the empty
    // title through its reference argument; only the recorder has to stay untouched.
    gblnSilentMode = true;
    SetStatusBar("lavoro", 3);
    QString title;
    EXPECT_FALSE(ShowMessage("attenzione", 16, title));
    EXPECT_EQ(title, "Corvane");
    EXPECT_FALSE(ShowWait());
    EXPECT_FALSE(HideWait());
    EXPECT_TRUE(ui.touchedNothing());
}

TEST_F(UiTest, StatusCodesSelectTheirPicturesAndOthersLeaveIt) {
    // Codes 0 to 4 each set exactly one picture, so code 2 gives picture 1. Codes 7 and -1 expect
    // an empty list: the picture stays as it was while the text is still written.
    const std::pair<long, QList<int>> cases[] = {{0, {2}}, {1, {3}}, {2, {1}}, {3, {4}},
                                                 {4, {5}}, {7, {}},  {-1, {}}};
    for (const auto& [code, pictures] : cases) {
        // The recorder adds up over calls; without this the second case would find {2, 3} instead
        // of {3}.
        ui.pictures.clear();
        SetStatusBar("testo", code);
        EXPECT_EQ(ui.pictures, pictures) << "code " << code;
        EXPECT_EQ(ui.statusTexts.last(), "testo");
    }
    EXPECT_GT(ui.eventsProcessed, 0);
}

TEST_F(UiTest, AnEmptyStatusTextReadsProgramReadyInTheCurrentLanguage) {
    SetStatusBar("", 0);
    EXPECT_EQ(ui.statusTexts.last(), "Programma Pronto");  // no configuration database yet
    openConfigurationDatabase();
    gstrLanguage = "english";
    SetStatusBar("", 0);
    EXPECT_EQ(ui.statusTexts.last(), "Program ready");
}

TEST_F(UiTest, MessagesAreCriticalUnlessInformationIsAsked) {
    // Style 0 and a style left out both end as 16, while 64 is kept. A title left out becomes
    // "Corvane".
    ShowMessage("uno", 0);
    ShowMessage("due", 64, "Titolo");
    ShowMessage("tre");
    ASSERT_EQ(ui.messages.size(), 3);
    EXPECT_EQ(ui.messages[0].style, 16);
    EXPECT_EQ(ui.messages[0].title, "Corvane");
    EXPECT_EQ(ui.messages[1].style, 64);
    EXPECT_EQ(ui.messages[1].title, "Titolo");
    EXPECT_EQ(ui.messages[2].style, 16);
}

TEST_F(UiTest, WaitWindowIsShownAndHiddenInteractively) {
    // Both calls return false although they do their work, so the counters below are the proof,
    // not the results.
    EXPECT_FALSE(ShowWait());
    EXPECT_FALSE(HideWait());
    EXPECT_EQ(ui.waitShown, 1);
    EXPECT_EQ(ui.waitHidden, 1);
}

TEST_F(UiTest, AppPathIsTheApplicationFolder) {
    EXPECT_EQ(GetAppPath(), qEnvironmentVariable("CORVANE_HOME"));
    EXPECT_FALSE(GetAppPath().endsWith('/'));
}

// The parent owns the new item, so nothing here is deleted by hand. The picture number in column 0
// tells GetTreeNodeKey what kind of node it has.
QTreeWidgetItem* node(QTreeWidgetItem* parent, const QString& text, int picture) {
    auto* item = new QTreeWidgetItem(parent, QStringList{text});
    item->setData(0, kTreeNodePictureRole, picture);
    return item;
}

TEST(TreeNodeKey, ReadsGroupAndDataSourceFromTheNodeTexts) {
    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, QStringList{"Configurazione"});
    root->setData(0, kTreeNodePictureRole, 1);
    QTreeWidgetItem* group = node(root, "Vendite", 2);
    QTreeWidgetItem* source = node(group, "Gestionale", 4);
    // A second source in the same group: expecting "Gestionale" for the group shows that the first
    // child is the one read.
    node(group, "Altro", 4);
    QTreeWidgetItem* sync = node(source, "Articoli", 6);
    QTreeWidgetItem* emptyGroup = node(root, "Vuoto", 3);

    struct Case {
        const QTreeWidgetItem* item;
        QString group, source;
    };
    // "Articoli" finds its source one level up and its group two levels up. A group looks down to
    // its first child for the source, so the childless "Vuoto" gives an empty one. Null and the
    // root give empty texts for both.
    const Case cases[] = {
        {nullptr, "", ""},
        {root, "", ""},
        {group, "Vendite", "Gestionale"},
        {emptyGroup, "Vuoto", ""},
        {source, "Vendite", "Gestionale"},
        {sync, "Vendite", "Gestionale"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetTreeNodeKey(false, c.item), c.group);
        EXPECT_EQ(GetTreeNodeKey(true, c.item), c.source);
    }
}

TEST(TreeNodeKey, ADataSourcePictureOnATopLevelNodeIsAnError) {
    QTreeWidget tree;
    auto* lonely = new QTreeWidgetItem(&tree, QStringList{"Sola"});
    lonely->setData(0, kTreeNodePictureRole, 4);
    // Picture 4 marks a data source, whose own text is the answer. Its group would be the parent's
    // text, and a top-level node has no parent, hence the exception below.
    EXPECT_EQ(GetTreeNodeKey(true, lonely), "Sola");
    EXPECT_THROW(GetTreeNodeKey(false, lonely), CorvaneError);
}

TEST(ListItems, FindsSelectsOrReadsTheFirstSelectedItem) {
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems({"uno", "due", "tre", "quattro", "cinque"});

    EXPECT_EQ(FindListItem(&list, " "), "");  // nothing selected
    // Row 4 is selected before row 2, yet "tre" is expected: the order in the list counts, not the
    // order of selection.
    list.item(4)->setSelected(true);
    list.item(2)->setSelected(true);
    EXPECT_EQ(FindListItem(&list, ""), "tre");

    list.clearSelection();
    // With a text to find, the result is empty even on a match; the effect is the selection.
    EXPECT_EQ(FindListItem(&list, "quattro"), "");
    EXPECT_TRUE(list.item(3)->isSelected());
    EXPECT_EQ(FindListItem(&list, "Quattro "), "");  // exact text only
    // The failed search leaves the earlier selection of "quattro" alone.
    EXPECT_EQ(list.selectedItems().size(), 1);
}

TEST(ListItems, SingleSelectionListMovesTheSelection) {
    QListWidget list;
    list.addItems({"uno", "due"});
    list.item(0)->setSelected(true);
    FindListItem(&list, "due");
    EXPECT_FALSE(list.item(0)->isSelected());
    EXPECT_TRUE(list.item(1)->isSelected());
}

TEST(TextControls, SelectAllTextSelectsEverythingAndIgnoresHiddenControls) {
    QLineEdit edit("valore errato");
    SelectAllText(&edit);  // hidden: the selection is set, the focus cannot be taken
    EXPECT_EQ(edit.selectedText(), "valore errato");
    SelectAllText(nullptr);
}

}  // namespace
