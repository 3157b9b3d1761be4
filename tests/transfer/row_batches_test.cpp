/*
 * Pins the arithmetic for how many rows share one statement, the comparison of keys that might
 * clash, and the SQL built for several rows at once. The functions are called directly on literal
 * values with no database, so an expected SQL text must match to the last space.
 */
#include <gtest/gtest.h>

#include "corvane/transfer/row_batches.h"
#include "tests/support/qt_printing.h"

namespace {

TEST(RowBatches, AStatementCarriesAsManyRowsAsItsBoundValuesAllow) {
    // Two limits hold, 999 bound values and 500 rows, and the lower wins: 2 columns give 999 / 2 =
    // 499 rows, while 1 column stops at 500.
    for (const auto& [columns, rows] :
         {std::pair{1, 500}, {2, 499}, {5, 199}, {10, 99}, {999, 1}, {1500, 1}}) {
        EXPECT_EQ(RowsPerBatch(columns), rows) << columns;
        // A row wider than 999 columns still goes, alone, so for 1500 columns the bound is the
        // row's own width.
        EXPECT_LE(RowsPerBatch(columns) * columns, std::max(columns, 999)) << columns;
    }
}

// Rows sent as arrays bind one row's values to their statement: only the check of their
// keys, one bound value a key column, limits how many go together.
TEST(RowBatches, RowsSentAsArraysGoAsManyAsTheCheckOfTheirKeysAllows) {
    for (const auto& [keys, rows] : {std::pair{1, 500}, {2, 499}, {3, 333}, {999, 1}}) {
        EXPECT_EQ(RowsPerArrayBatch(keys), rows) << keys;
        EXPECT_LE(RowsPerArrayBatch(keys) * keys, 999) << keys;
    }
}

TEST(RowBatches, KeysThatACollationMightTakeForOneGoRowByRow) {
    struct Case {
        std::vector<QVariantList> keys;
        bool meet;
    };
    // Case, accents and trailing spaces do not tell two keys apart, but a leading space does.
    // Columns are compared one by one: (a, bc) and (ab, c) differ although their joined texts are
    // equal.
    const Case cases[] = {
        {{{1, "A"}, {2, "A"}, {1, "B"}}, false},
        {{{"abc"}, {"ABC"}}, true},
        {{{"Perché"}, {"perche"}}, true},
        {{{"abc"}, {"abc  "}}, true},
        {{{"abc"}, {" abc"}}, false},
        {{{1, "x"}, {1, "X"}}, true},
        {{{"a", "bc"}, {"ab", "c"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeysMayMeet(c.keys), c.meet) << c.keys.front().front().toString().toStdString();
    }
}

TEST(RowBatches, TheCheckOfABatchLooksForEveryKeyAsARowsOwnCheckDoes) {
    QVariantList bound;
    EXPECT_EQ(CountPresentKeys("`t`", {"`k`"}, {{1}, {2}, {3}}, bound),
              "SELECT COUNT(*) FROM `t` WHERE `k` IN (?, ?, ?)");
    EXPECT_EQ(bound, (QVariantList{1, 2, 3}));
    bound.clear();
    EXPECT_EQ(CountPresentKeys("t", {"a", "b"}, {{1, "x"}, {2, "y"}}, bound),
              "SELECT COUNT(*) FROM t WHERE (a = ? AND b = ?) OR (a = ? AND b = ?)");
    EXPECT_EQ(bound, (QVariantList{1, "x", 2, "y"}));
    EXPECT_EQ(MultiRowInsert("INSERT INTO t (a, b)", "(?, 'w')", 3),
              "INSERT INTO t (a, b) VALUES (?, 'w'), (?, 'w'), (?, 'w')");
}

}  // namespace
