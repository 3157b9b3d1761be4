#include <gtest/gtest.h>

#include <QSet>

#include "corvane/writeback/lost_web_rows.h"

namespace {

// The keys the web lacks are found by counting sets of keys against a web that holds some of
// them, each missing one alone, whatever their number and place. The web counts its rows, so
// two local keys its collation takes for one row count once, and lack nothing; a count the
// web cannot give ends the search with nothing found.
TEST(LostWebRows, TheKeysTheWebLacksAreFoundByCountsAlone) {
    struct Case {
        const char* name;
        qsizetype keys;
        QList<qsizetype> limits;  // the first sets asked, each its end
        QList<qsizetype> lacked;
        QList<qsizetype> shared;  // keys that meet the web's row of the key before them
    };
    const Case cases[] = {
        {"nothing lost", 10, {10}, {}, {}},
        {"the first", 10, {10}, {0}, {}},
        {"the last", 10, {10}, {9}, {}},
        {"several apart", 37, {37}, {2, 17, 36}, {}},
        {"a run of them", 16, {16}, {4, 5, 6, 7, 8}, {}},
        {"all of them", 5, {5}, {0, 1, 2, 3, 4}, {}},
        {"across the first sets", 20, {7, 14, 20}, {6, 7, 13, 19}, {}},
        {"beside two keys of one web row", 8, {8}, {3}, {5}},
        {"two keys of one web row alone", 8, {8}, {}, {5}},
        {"one key", 1, {1}, {0}, {}},
        {"no key", 0, {0}, {}, {}},
    };
    for (const Case& c : cases) {
        const QSet<qsizetype> lacked(c.lacked.begin(), c.lacked.end());
        const QSet<qsizetype> shared(c.shared.begin(), c.shared.end());
        int asked = 0;
        const auto found = KeysTheWebLacks(c.limits, [&](qsizetype from, qsizetype to) {
            ++asked;
            QSet<qsizetype> rows;  // each key's web row: its own, or the one before's
            for (qsizetype k = from; k < to; ++k) {
                if (!lacked.contains(k)) {
                    rows.insert(shared.contains(k) ? k - 1 : k);
                }
            }
            return std::optional<qint64>(rows.size());
        });
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_EQ(*found, c.lacked) << c.name;
        if (c.lacked.isEmpty() && c.shared.isEmpty()) {  // one count per first set
            EXPECT_EQ(asked, c.keys == 0 ? 0 : c.limits.size()) << c.name;
        }
    }
    int asked = 0;
    const auto unknown = KeysTheWebLacks({4, 8}, [&](qsizetype, qsizetype) {
        ++asked;
        return std::optional<qint64>();
    });
    EXPECT_FALSE(unknown.has_value());
    EXPECT_EQ(asked, 1);
}

// The web is asked for sets of keys it finds by its key's index: an IN list of a one-column
// key's values; on a longer key an IN list of the last column for each run of keys that share
// the columns before it, not a chain of one equality set per key.
TEST(LostWebRows, TheWebIsAskedForItsKeysInSets) {
    const QStringList one{QStringLiteral("`Codice`")};
    const QStringList two{QStringLiteral("`Anno`"), QStringLiteral("`Codice`")};
    struct Case {
        const char* name;
        QStringList columns;
        QList<QStringList> keys;
        const char* condition;
    };
    const Case cases[] = {
        {"one key", one, {{"'a'"}}, "`Codice` IN ('a')"},
        {"a one-column key", one, {{"'a'"}, {"'b'"}, {"'c'"}}, "`Codice` IN ('a', 'b', 'c')"},
        {"a longer key of one run",
         two,
         {{"2024", "'a'"}, {"2024", "'b'"}},
         "`Anno` = 2024 AND `Codice` IN ('a', 'b')"},
        {"a longer key of several runs",
         two,
         {{"2023", "'a'"}, {"2024", "'a'"}, {"2024", "'b'"}},
         "(`Anno` = 2023 AND `Codice` IN ('a')) OR (`Anno` = 2024 AND `Codice` IN ('a', 'b'))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebKeysCondition(c.columns, c.keys), QLatin1String(c.condition)) << c.name;
    }
}

}  // namespace
