/*
 * Checks the test for whether a decimal column would alter a value, and the reading of a column's
 * precision and scale from its field type. The first check runs from a table: each row goes
 * through ChangedInDecimalColumn once and the answer is compared with the row's flag. The second
 * calls DeclaredDecimalDigits on hand-made field types. No database is opened, and the two checks
 * share no state.
 */
#include <gtest/gtest.h>

#include <limits>

#include "corvane/transfer/decimal_scale_values.h"
#include "platform/ado/ado_types.h"
#include "tests/support/qt_printing.h"

namespace {

// A value, a column's digits, and whether the column would keep the value as another number.
struct ScaleCase {
    const char* name;
    QVariant value;
    // Precision, then scale: {10, 2} means ten digits in all, two of them after the point, which
    // leaves eight before it.
    DecimalDigits digits;
    // Both excess decimals and excess whole digits count: 2.675 in {10, 2} is true whichever way
    // it would be rounded, and so is 100000000, whose nine whole digits exceed eight.
    bool changed;
};

const double kScaleInfinity = std::numeric_limits<double>::infinity();

// The QVariant's type matters, since doubles, integers and texts are each covered. Exponents count
// by the number they give: "1.5e+2" is 150 and fits {5, 0}, while "15e-3" is 0.015 and needs a
// third decimal. Null and texts that are not plain numbers are expected as unchanged, but infinity
// and NaN as changed.
const ScaleCase kScaleCases[] = {
    // A double by its shortest text: 2.675 holds 2.67499…, 1.005 holds 1.00499…
    {"TwoPointSixSevenFive", 2.675, {10, 2}, true},
    {"OnePointZeroZeroFive", 1.005, {10, 2}, true},
    {"ExactEighthInTwoDecimals", 0.125, {10, 2}, true},
    {"ExactEighthInThreeDecimals", 0.125, {10, 3}, false},
    {"TwoPointSevenFiveInWholeNumbers", 2.75, {5, 0}, true},
    {"MinusTwoPointFiveInWholeNumbers", -2.5, {5, 0}, true},
    {"TwoPointFiveInOneDecimal", 2.5, {10, 1}, false},
    {"ThreePointOneInTwoDecimals", 3.1, {10, 2}, false},
    {"AThirdOfADecimalSum", 0.1 + 0.2, {10, 2}, true},
    {"MinusOneCent", -0.01, {10, 2}, false},
    {"NegativeZero", -0.0, {5, 0}, false},
    {"LargestOfDecimalTenTwo", 99999999.99, {10, 2}, false},
    {"PastDecimalTenTwo", 100000000.0, {10, 2}, true},
    {"FinerAndPastDecimalTenTwo", 99999999.995, {10, 2}, true},
    {"LargestOfDecimalFiveZero", -99999.0, {5, 0}, false},
    {"TenDigitsAfterThePoint", 1e-10, {30, 10}, false},
    {"ElevenDigitsAfterThePoint", 1e-11, {30, 10}, true},
    {"SeventeenDigitsInAWideColumn", 0.12345678901234566, {30, 20}, false},
    {"SeventeenDigitsInEightDecimals", 0.12345678901234566, {30, 8}, true},
    {"FifteenNines", 999999999999999.0, {15, 0}, false},
    {"SixteenDigitsInFifteen", 1e15, {15, 0}, true},
    {"SixteenDigitsInSixteen", 1e15, {16, 0}, false},
    {"SeventeenDigitsWithTwoDecimals", 123456789012345.67, {20, 2}, false},
    {"SeventeenDigitsInOneDecimal", 123456789012345.67, {20, 1}, true},
    {"Infinity", kScaleInfinity, {10, 2}, true},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), {10, 2}, true},
    // Whole numbers by their digits.
    {"WholeThatFits", QVariant(qlonglong(99999999)), {10, 2}, false},
    {"WholePast", QVariant(qlonglong(-100000000)), {10, 2}, true},
    {"SmallestWhole", QVariant(std::numeric_limits<qlonglong>::min()), {19, 0}, false},
    {"LargestUnsigned", QVariant(std::numeric_limits<qulonglong>::max()), {20, 0}, false},
    {"LargestUnsignedInNineteen", QVariant(std::numeric_limits<qulonglong>::max()), {19, 0}, true},
    // Texts, as a work table keeps a wide decimal's digits.
    {"TextWithTrailingZeros", QStringLiteral("3.100"), {10, 2}, false},
    {"TextFiner", QStringLiteral("123456789012345678.915"), {30, 2}, true},
    {"TextWide", QStringLiteral("123456789012345678.91"), {20, 2}, false},
    {"TextPastTheDigits", QStringLiteral("-1234567890123456789.5"), {20, 2}, true},
    {"TextWithAnExponent", QStringLiteral("1.5e+2"), {5, 0}, false},
    {"TextWithANegativeExponent", QStringLiteral("15e-3"), {10, 2}, true},
    {"TextZeros", QStringLiteral("000.000"), {2, 2}, false},
    {"TextNoNumber", QStringLiteral("12abc"), {10, 2}, false},
    {"TextWithAComma", QStringLiteral("1,555"), {10, 2}, false},
    {"Null", QVariant(), {10, 2}, false},
};

// GoogleTest finds this through the namespace of ScaleCase, so a failure shows the case's name
// instead of the struct's raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class DecimalScaleValues : public testing::TestWithParam<ScaleCase> {};

TEST_P(DecimalScaleValues, AreChangedOnlyWhereTheColumnWouldKeepAnotherNumber) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(ChangedInDecimalColumn(c.value, c.digits), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalScaleValues, testing::ValuesIn(kScaleCases),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold no spaces or punctuation.
                             return std::string(info.param.name);
                         });

TEST(DecimalColumnDigits, AreTheDeclaredOnesOfADecimalOnly) {
    using namespace platform::ado;
    const auto digits = DeclaredDecimalDigits(FieldType{adNumeric, 19, 10, 2});
    // Stops the test here when empty, because the lines below dereference the optional.
    ASSERT_TRUE(digits.has_value());
    EXPECT_EQ(digits->precision, 10);
    EXPECT_EQ(digits->scale, 2);
    EXPECT_TRUE(DeclaredDecimalDigits(FieldType{adDecimal, 19, 5, 0}).has_value());
    // A precision of zero yields no digits even for a numeric type, whereas the zero scale just
    // above is accepted.
    EXPECT_FALSE(DeclaredDecimalDigits(FieldType{adNumeric, 19, 0, 0}).has_value());
    // A nonzero precision is not enough: the type decides, so a double declaring 15 yields none.
    EXPECT_FALSE(DeclaredDecimalDigits(FieldType{adDouble, 8, 15, 0}).has_value());
    EXPECT_FALSE(DeclaredDecimalDigits(FieldType{adInteger, 4, 10, 0}).has_value());
}

}  // namespace
