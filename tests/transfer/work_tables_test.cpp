/*
 * Checks how the work tables are defined: the column definition chosen for each ADO type, by size
 * or by precision and scale, and which tables are refused work tables altogether. The first two
 * tests only compare returned texts; the last one creates tables through WorkDatabase and asks for
 * their columns.
 */
#include <gtest/gtest.h>

#include "corvane/shared/errors.h"
#include "corvane/transfer/work_tables.h"
#include "tests/transfer/work_fixture.h"

namespace {

// One ADO type number and size with the definition expected for it.
struct TypeCase {
    int type;
    int size;
    const char* definition;  // nullptr: refused
};

// Type 200 stands at its limits: 255 is still a varchar, while 256 and a size of 0 become memo.
// The comparison is exact, so the capital in "Text(10)" for 130 against "text(10)" for 129
// matters.
const TypeCase kTypes[] = {
    {2, 2, "short null"},       {3, 4, "long null"},        {131, 19, "double null"},
    {6, 8, "double null"},      {135, 16, "datetime null"}, {200, 255, "varchar(255) null"},
    {200, 256, "memo null"},    {200, 0, "memo null"},      {130, 10, "Text(10) null"},
    {129, 10, "text(10) null"}, {203, 0, "memo null"},      {204, 16, "varbinary(16) null"},
    {11, 2, "bit null"},        {17, 1, "byte null"},       {205, 0, "longbinary null"},
    {12, 16, nullptr},
};

TEST(WorkTables, EachColumnTypeGetsItsDefinitionOrIsRefused) {
    for (const TypeCase& c : kTypes) {
        if (c.definition == nullptr) {
            try {
                ConvertiTipoPerAccess(c.type, c.size);
                // Reached only when nothing was thrown; without it an accepted type would pass
                // unnoticed.
                ADD_FAILURE() << "type " << c.type << " was accepted";
            } catch (const CorvaneError& e) {
                // The expected text ends in 12, the one refused type of the table; another refused
                // type would need its own number here.
                EXPECT_EQ(
                    e.description,
                    QStringLiteral("ConvertiTipoPerAccess:\r\nTipo dati ADODB sconosciuto : 12"));
            }
        } else {
            EXPECT_EQ(ConvertiTipoPerAccess(c.type, c.size), QLatin1String(c.definition))
                << c.type << "/" << c.size;
        }
    }
}

// Whole numbers and decimals a double would round keep every digit in the work copies; the
// others keep the definitions of their type.
TEST(WorkTables, WholeNumbersBeyondADoublesDigitsKeepTheirDigits) {
    using platform::ado::FieldType;
    // Each type is given as number, size, precision and scale. The varchar is as wide as the
    // longest value: 20 digits and a sign make 21, and a scale adds the point, 22. Fifteen digits
    // still fit a double, sixteen do not. The unsigned 20 digits need no sign.
    const struct {
        FieldType type;
        const char* definition;
    } cases[] = {
        {{platform::ado::adBigInt, 8, 19, 0}, "decimal null"},
        {{platform::ado::adUnsignedBigInt, 8, 20, 0}, "varchar(20) null"},
        {{platform::ado::adNumeric, 19, 20, 0}, "varchar(21) null"},
        {{platform::ado::adDecimal, 19, 38, 0}, "varchar(39) null"},
        {{platform::ado::adNumeric, 19, 16, 0}, "varchar(17) null"},
        {{platform::ado::adNumeric, 19, 15, 0}, "double null"},
        // with a scale too: a sign, the digits and a point
        {{platform::ado::adNumeric, 19, 20, 4}, "varchar(22) null"},
        {{platform::ado::adDecimal, 19, 30, 10}, "varchar(32) null"},
        {{platform::ado::adNumeric, 19, 15, 2}, "double null"},
        {{platform::ado::adNumeric, 19, 12, 4}, "double null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkColumnDefinition(c.type), QLatin1String(c.definition))
            << c.type.type << " (" << c.type.precision << "," << c.type.numericScale << ")";
    }
}

// Two outcomes are told apart: a key that cannot be kept throws, while a table of which no column
// can be kept returns false.
TEST(WorkTables, ATableWithoutAKeptKeyOrWithoutKeptColumnsGetsNoWorkTables) {
    WorkDatabase work(60);
    using platform::ado::ColumnDescription;
    // The only key is a GUID, which no work table can hold.
    const std::vector<ColumnDescription> guidKey = {
        {QStringLiteral("nome"), {platform::ado::adVarWChar, 20}},
        {QStringLiteral("id"), {platform::ado::adGUID, 16}}};
    EXPECT_THROW(CreateTables(work.profile, guidKey, {QStringLiteral("id")}), CorvaneError);
    // The constructor has already made work tables for this id, so an empty list shows that the
    // refused call left none of them behind.
    EXPECT_TRUE(WorkColumns(work.profile, QString::fromLatin1(kTblSource)).isEmpty());
    const std::vector<ColumnDescription> binaries = {
        {QStringLiteral("foto"), {platform::ado::adLongVarBinary, 0}}};
    EXPECT_FALSE(CreateTables(work.profile, binaries, {QStringLiteral("foto")}));
    EXPECT_TRUE(WorkColumns(work.profile, QString::fromLatin1(kTblConflict)).isEmpty());
    // Keys come in the column order, whatever the order of the names given.
    WorkDatabase keyed(61);
    // WorkDatabase names its keys as "K2", "k1"; they come back in the order and the spelling of
    // the columns.
    EXPECT_EQ(WorkColumns(keyed.profile, QString::fromLatin1(kTblConflict)),
              (QStringList{"k1", "k2"}));
}

}  // namespace
