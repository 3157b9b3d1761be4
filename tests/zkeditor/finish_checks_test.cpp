// The checks before a web-product sync is finished: the first failing rule decides, and
// names the row of the map it concerns.
#include <gtest/gtest.h>

#include "corvane/zkeditor/finish_checks.h"

namespace {

// A choice that passes every check, as the first case below proves. The row tsync1 has no local
// column and is still accepted, because it is not a key and no parent sync is set.
FinishChoices Contacts() {
    FinishChoices c;
    c.contactsTable = true;
    c.existingSeries = false;
    c.seriesCode = "NEW";
    c.syncType = 1;
    c.map = {{"id", "Codice", true}, {"nome", "Ragione", false}, {"tsync1", "", false}};
    c.localColumns = {"Codice", "Ragione", "Padre"};
    return c;
}

TEST(CheckBeforeFinish, TheFirstFailingRuleDecides) {
    struct Case {
        const char* what;
        std::function<void(FinishChoices&)> change;
        const char* messageStart;  // nullptr: accepted
        // Index into the map of the row at fault, or -1 when the problem concerns no single row.
        int row;
    };
    const QList<Case> cases = {
        {"a complete contacts sync", [](FinishChoices&) {}, nullptr, -1},
        {"no series typed", [](FinishChoices& c) { c.seriesCode = "  "; }, "Devi scegliere oppure",
         -1},
        {"no series picked",
         [](FinishChoices& c) {
             c.existingSeries = true;
             c.seriesCode.clear();
         },
         "Devi scegliere o introdurre", -1},
        {"a typed series another sync serves", [](FinishChoices& c) { c.seriesTaken = true; },
         "Per questo serie", -1},
        {"a keyless web series for a two-way sync",
         [](FinishChoices& c) {
             // A web series without keys is refused for sync type 1, but the next case accepts the
             // same series for type 3.
             c.existingSeries = true;
             c.seriesHasKeys = false;
         },
         "Il tipo di sincronizzazione", -1},
        {"a keyless web series fetched",
         [](FinishChoices& c) {
             c.existingSeries = true;
             c.seriesHasKeys = false;
             c.syncType = 3;
         },
         nullptr, -1},
        {"an opened sync keeps its series",
         [](FinishChoices& c) {
             // The blank code that fails for a new sync is accepted here, because the sync was
             // already opened with its series.
             c.openedSync = true;
             c.seriesCode.clear();
         },
         nullptr, -1},
        {"persons without a link column", [](FinishChoices& c) { c.personsWithParent = true; },
         "I campi di identificazione", 0},
        {"persons linked",
         [](FinishChoices& c) {
             c.personsWithParent = true;
             // Padre is also among the local columns of Contacts(); a name missing there would
             // fail as a nonexistent column instead.
             c.map[2].localColumn = "Padre";
         },
         nullptr, -1},
        {"a key column left unmapped",
         [](FinishChoices& c) {
             // Row 0 is still a mapped key, so this reaches the rule on unmapped keys and not the
             // one on having no key at all.
             c.map[1].isKey = true;
             c.map[1].localColumn.clear();
         },
         "Tutte le colonne", 1},
        {"a column the source no longer has",
         [](FinishChoices& c) { c.map[1].localColumn = "Gone"; }, "Campo inesistente! (Gone)", 1},
        {"no key at all", [](FinishChoices& c) { c.map[0].isKey = false; }, "Prima di procedere",
         0},
        {"fetch-only needs no key",
         [](FinishChoices& c) {
             c.syncType = 4;
             c.map[0].isKey = false;
             c.map[0].localColumn.clear();
         },
         nullptr, -1},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so no change leaks into the next one.
        FinishChoices choices = Contacts();
        c.change(choices);
        const FinishProblem problem = CheckBeforeFinish(choices);
        if (!c.messageStart) {
            EXPECT_TRUE(problem.ok()) << c.what << ": " << problem.text.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.text.startsWith(QString::fromUtf8(c.messageStart)))
            << c.what << ": " << problem.text.toStdString();
        EXPECT_EQ(problem.row, c.row) << c.what;
    }
}

TEST(LinkFieldsParent, TheLocalColumnsOfTheLinkColumns) {
    const QList<ColumnMapRow> map = {{"id", "Codice", true},
                                     {"TSYNC2", "Padre", false},
                                     {"tsync1", "Gruppo", false},
                                     {"tsync3", "", false},
                                     {"tsync", "x", false}};
    // The result follows the order of the map, not the number in the web name: TSYNC2 comes first,
    // so Padre precedes Gruppo. Case is ignored, the unmapped tsync3 adds nothing, and tsync
    // without a digit is no link column.
    EXPECT_EQ(LinkFieldsParent(map), "Padre`Gruppo");
    EXPECT_TRUE(HasContactLinkColumns(map));
    // The presence of a tsync3 row is not enough when it has no local column.
    EXPECT_FALSE(HasContactLinkColumns({{"tsync3", "", false}, {"id", "a", true}}));
}

}  // namespace
