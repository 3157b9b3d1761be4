/*
 * Tests the small functions behind the tree and the menus: the tag, picture and colour of a sync,
 * the last-run suffix of a caption, and the table of commands with the menu layout that refers to
 * it. They are called with plain values, without building a window. The suffix also depends on the
 * global gstrLanguage, which one test changes and then puts back.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QVariant>
#include <set>
#include <stdexcept>

#include "corvane/shared/globals.h"
#include "corvane/shell/command_table.h"
#include "corvane/shell/config_tree.h"

namespace {

// A null flag counts as 0, and any other number than 0 as set. TypeS decides first, then IsZIDuru,
// and the text flag only chooses between ZK and ZKTxt: (-1, 1, 1) gives SpeE, (null, 2, 1) gives
// ZKTxt.
TEST(TreeSyncKind, FollowsTheFlagsOfTheSyncRow) {
    const QVariant null;
    struct Case {
        QVariant typeS, isZiDuru, isTxtSync;
        QString tag;
        int picture;
        QColor colour;
    } cases[] = {
        {0, 0, 0, "Spe", 5, QColor(0, 0, 255)},
        {null, null, null, "Spe", 5, QColor(0, 0, 255)},
        {1, 0, 0, "SpeE", 6, QColor(221, 48, 4)},
        {-1, 1, 1, "SpeE", 6, QColor(221, 48, 4)},  // the e-commerce flag wins
        {0, 1, 0, "ZK", 7, QColor(0, 128, 0)},
        {null, 2, 1, "ZKTxt", 7, QColor(0, 128, 0)},
        {0, 0, 1, "Spe", 5, QColor(0, 0, 255)},  // a text source alone is no ZK sync
    };
    for (const Case& c : cases) {
        const TreeSyncKind kind = TreeSyncKindOf(c.typeS, c.isZiDuru, c.isTxtSync);
        EXPECT_EQ(kind.tag, c.tag) << c.tag.toStdString();
        EXPECT_EQ(kind.picture, c.picture) << c.tag.toStdString();
        EXPECT_EQ(kind.colour, c.colour) << c.tag.toStdString();
    }
}

// A missing date leaves the caption alone, even one with an older suffix. The date may also come
// as text, and the seconds are dropped: 09:07:30 shows as 09:07.
TEST(LastRunSuffix, IsReplacedNeverStacked) {
    const QDateTime march(QDate(2026, 3, 5), QTime(9, 7, 30));
    const QDateTime april(QDate(2026, 4, 21), QTime(18, 40));
    struct Case {
        QString caption;
        QVariant lastDate;
        QString expected;
    } cases[] = {
        {"&Ordini", march, "&Ordini  ( 05-mar-2026 09:07 )"},
        {"&Ordini  ( 05-mar-2026 09:07 )", april, "&Ordini  ( 21-apr-2026 18:40 )"},
        {"&Ordini  ( 05-mar-2026 09:07 )", QVariant(), "&Ordini  ( 05-mar-2026 09:07 )"},
        {"&Ordini", QVariant(), "&Ordini"},
        {"&Ordini", "2026-03-05 09:07:30", "&Ordini  ( 05-mar-2026 09:07 )"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithLastRunSuffix(c.caption, c.lastDate), c.expected) << c.caption.toStdString();
    }
    EXPECT_EQ(LastRunSuffix(QVariant()), QString());
}

// The month's name follows the language chosen, never the program's Italian locale alone.
TEST(LastRunSuffix, NamesTheMonthInTheChosenLanguage) {
    const QDateTime when(QDate(2026, 12, 17), QTime(10, 5));
    const struct {
        const char* language;
        const char* expected;
    } cases[] = {{"italian", "  ( 17-dic-2026 10:05 )"}, {"english", "  ( 17-Dec-2026 10:05 )"}};
    for (const auto& c : cases) {
        gstrLanguage = QString::fromLatin1(c.language);
        EXPECT_EQ(LastRunSuffix(when), QString::fromLatin1(c.expected)) << c.language;
    }
    // Other tests expect Italian month names, so the global goes back to Italian.
    gstrLanguage = QStringLiteral("italian");
}

TEST(CommandTable, KeysAreUniqueAndEveryMenuItemIsACommand) {
    CommandTable table = MainCommands();
    EXPECT_THROW(table.add(QStringLiteral("kChiudi"), QStringLiteral("again")), std::logic_error);
    // Collects the keys on its own, so uniqueness does not rest on the check in add() alone.
    std::set<QString> keys;
    for (const CommandEntry& entry : table.entries()) {
        EXPECT_TRUE(keys.insert(entry.key).second) << entry.key.toStdString();
    }
    for (const MenuLayout& menu : MainMenuLayout()) {
        for (const QString& item : menu.items) {
            // A layout mixes command keys with marks for separators, ends and sub-menus; the marks
            // have no entry in the table and are passed over.
            if (item == "-" || item == "end" || item.startsWith("sub:")) {
                continue;
            }
            EXPECT_NE(table.find(item), nullptr) << item.toStdString();
        }
    }
    for (const auto& [groupNr, key] : ECommerceGroupKeys()) {
        EXPECT_NE(table.find(key), nullptr) << key.toStdString();
    }
}

}  // namespace
