#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corvane/web/answer_document.h"

namespace {

using corvane::web::WholeNumber;

// The whole number of a numeric text the site sent: halves to the even neighbour, and a
// number no 64-bit integer holds ends at the nearest one it does instead of being undefined.
TEST(AnswerNumbers, WholeNumberOfAnyDoubleIsDefined) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const struct {
        double value;
        qint64 whole;
    } cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {0.0, 0},
        {1e30, kMax},
        {-1e30, kMin},
        {9.3e18, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WholeNumber(c.value), c.whole) << c.value;
    }
}

}  // namespace
