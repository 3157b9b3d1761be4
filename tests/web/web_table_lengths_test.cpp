#include <gtest/gtest.h>

#include "corvane/web/web_table_lengths.h"

namespace {

// Only text columns count, by the site's type word, each with the characters it holds; a
// length the site cannot give, or one no row's text reaches, leaves the column unjudged.
TEST(WebTableLengths, TextColumnsKeepTheirLengthsAndOthersAreLeftOut) {
    const QList<WebTableField> fields = {
        {"c_code", "varchar", "20", true},          {"c_flag", "char", "1", false},
        {"c_note", "text", "65535", false},         {"c_long", "longtext", "4294967295", false},
        {"c_mid", "MEDIUMTEXT", "16777215", false}, {"c_qty", "int", "10", false},
        {"c_price", "double", "22", false},         {"c_odd", "varchar", "", false},
    };
    EXPECT_EQ(TextColumnLengths(fields),
              (QList<QPair<QString, int>>{
                  {"c_code", 20}, {"c_flag", 1}, {"c_note", 65535}, {"c_mid", 16777215}}));
}

}  // namespace
