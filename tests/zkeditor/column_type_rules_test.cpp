// Whether a source column may feed a web column, by the way the sync moves its data.
#include <gtest/gtest.h>

#include "corvane/zkeditor/column_type_rules.h"

namespace {

struct PairCase {
    const char* web;
    const char* local;
    int syncType;
    PairVerdict verdict;
};

TEST(JudgeColumnPair, FollowsTheDirectionOfTheData) {
    using enum PairVerdict;
    const PairCase cases[] = {
        // Publishing: the web column receives.
        {"double", "long", 0, Accepted},
        {"single", "long", 0, Accepted},
        {"single", "double", 0, NeedsConversion},
        {"int", "long", 0, NeedsConversion},
        {"memo", "text", 0, Accepted},
        {"text", "memo", 0, NeedsConversion},
        {"text", "boolean", 0, Accepted},
        {"datetime", "text", 0, NeedsConversion},
        // Fetching: the local column receives.
        {"long", "double", 3, Accepted},
        {"double", "long", 4, NeedsConversion},
        {"text", "memo", 3, Accepted},
        {"memo", "text", 3, NeedsConversion},
        {"boolean", "byte", 3, Accepted},
        {"text", "boolean", 4, NeedsConversion},
        // Two-way: equal types, or a web date.
        {"datetime", "long", 1, Accepted},
        {"long", "int", 2, NeedsSameType},
        {"text", "boolean", 1, NeedsSameType},
        {"Text", "text", 2, Accepted},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(JudgeColumnPair({"w", c.web, 0}, {"l", c.local, 0}, false, c.syncType,
                                  QStringLiteral("ACCESS")),
                  c.verdict)
            << c.web << " <- " << c.local << " type " << c.syncType;
    }
}

TEST(JudgeColumnPair, OracleSourcesAndTextKeys) {
    // An Oracle source converts numbers itself; texts and dates still follow the type.
    for (int type = 0; type <= 4; ++type) {
        EXPECT_EQ(JudgeColumnPair({"w", "double", 0}, {"l", "long", 0}, false, type, "ORACLE"),
                  PairVerdict::Accepted);
    }
    EXPECT_EQ(JudgeColumnPair({"w", "text", 10}, {"l", "long", 0}, false, 1, "ORACLE"),
              PairVerdict::NeedsSameType);
    // Text key columns of another length are the operator's call; outside the key they pass.
    EXPECT_EQ(JudgeColumnPair({"w", "text", 50}, {"l", "text", 40}, true, 1, "ACCESS"),
              PairVerdict::KeySizesDiffer);
    EXPECT_EQ(JudgeColumnPair({"w", "text", 50}, {"l", "text", 40}, false, 1, "ACCESS"),
              PairVerdict::Accepted);
    EXPECT_EQ(JudgeColumnPair({"w", "text", 50}, {"l", "text", 50}, true, 1, "ACCESS"),
              PairVerdict::Accepted);
    // A padded type word is still the same type.
    EXPECT_EQ(JudgeColumnPair({"w", " long", 0}, {"l", "long ", 0}, false, 1, "ACCESS"),
              PairVerdict::Accepted);
}

// A source text declared without a length (SQLite's and PostgreSQL's `text`) reads as a memo,
// yet feeds a web text column like a text, in every sync type and as a key; a memo that is
// not such a column still needs a query.
TEST(JudgeColumnPair, ATextWithoutLengthFeedsAWebText) {
    using enum PairVerdict;
    const struct {
        const char* web;
        int webSize;
        bool unsized;
        bool isKey;
        int syncType;
        PairVerdict verdict;
    } cases[] = {
        {"Text", 20, true, true, 0, Accepted},
        {"Text", 20, true, true, 1, Accepted},
        {"Text", 20, true, false, 2, Accepted},
        {"Text", 20, true, false, 3, Accepted},
        {"Text", 20, false, false, 0, NeedsConversion},
        {"Text", 20, false, false, 1, NeedsSameType},
        {"Long", 0, true, false, 1, NeedsSameType},
        {"Memo", 0, true, false, 1, Accepted},
    };
    for (const auto& c : cases) {
        ColumnFacts local{"codice", "Memo", 0};
        local.unsizedText = c.unsized;
        EXPECT_EQ(JudgeColumnPair({"c_code", c.web, c.webSize}, local, c.isKey, c.syncType,
                                  QStringLiteral("OTHER")),
                  c.verdict)
            << c.web << " unsized " << c.unsized << " key " << c.isKey << " type " << c.syncType;
    }
}

TEST(RepeatedLocalColumn, NamesTheFirstColumnMappedTwice) {
    EXPECT_EQ(RepeatedLocalColumn({"a", "", "b", ""}), QString());
    EXPECT_EQ(RepeatedLocalColumn({"Code", "x", "CODE"}), QStringLiteral("Code"));
    EXPECT_EQ(RepeatedLocalColumn({"a", "b", "b", "a"}), QStringLiteral("a"));
}

}  // namespace
