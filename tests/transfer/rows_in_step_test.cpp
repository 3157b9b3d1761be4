/*
 * Fills the two tables of a work database with rows of known status, runs SettleNewRowsAlike once,
 * and compares every row's status and values on both sides.
 */
#include <gtest/gtest.h>

#include "corvane/shared/log.h"
#include "corvane/transfer/rows_in_step.h"
#include "corvane/transfer/work_tables.h"
#include "tests/transfer/work_fixture.h"

namespace {

// Alike means every column, a Null matching only a Null.
TEST(RowsInStep, OnlyRowsNewOnBothSidesWithEveryValueAlikeAreSettled) {
    WorkDatabase work(53);
    work.exec(QStringLiteral(
        "INSERT INTO tbl_source (SyncStatus, k1, k2, descr, prezzo) VALUES ('A', 1, 'a', 'uno', "
        "1), ('A', 2, 'a', 'due', 2), ('A', 3, 'a', NULL, 3), ('A', 4, 'a', 'quattro', NULL), "
        "('A', 5, 'a', 'solo qui', 5), ('U', 6, 'a', 'sei', 6)"));
    work.exec(QStringLiteral(
        "INSERT INTO tbl_destination (SyncStatus, k1, k2, descr, prezzo) VALUES ('A', 1, 'a', "
        "'uno', 1.0), ('A', 2, 'a', 'due', 2.5), ('A', 3, 'a', NULL, 3), ('A', 4, 'a', "
        "'quattro', 0), ('A', 6, 'a', 'sei', 6), ('A', 7, 'a', 'solo là', 7)"));
    QString error;
    ASSERT_TRUE(SettleNewRowsAlike(work.profile, &error)) << error.toStdString();
    // Rows 1 and 3 go from A to S on both sides, since 1 equals 1.0 and Null meets Null. Row 2
    // stays for 2 against 2.5, row 4 for Null against 0, rows 5 and 7 for want of a partner, and
    // row 6 because the source marks it U, though its values agree.
    EXPECT_EQ(work.rows(QStringLiteral("tbl_source")),
              (QStringList{"1a:S:uno:1", "2a:A:due:2", "3a:S:NULL:3", "4a:A:quattro:NULL",
                           "5a:A:solo qui:5", "6a:U:sei:6"}));
    EXPECT_EQ(work.rows(QStringLiteral("tbl_destination")),
              (QStringList{"1a:S:uno:1", "2a:A:due:2.5", "3a:S:NULL:3", "4a:A:quattro:0",
                           "6a:A:sei:6", "7a:A:solo là:7"}));
}

}  // namespace
