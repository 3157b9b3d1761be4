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
    EXPECT_EQ(work.rows(QStringLiteral("tbl_source")),
              (QStringList{"1a:S:uno:1", "2a:A:due:2", "3a:S:NULL:3", "4a:A:quattro:NULL",
                           "5a:A:solo qui:5", "6a:U:sei:6"}));
    EXPECT_EQ(work.rows(QStringLiteral("tbl_destination")),
              (QStringList{"1a:S:uno:1", "2a:A:due:2.5", "3a:S:NULL:3", "4a:A:quattro:0",
                           "6a:A:sei:6", "7a:A:solo là:7"}));
}

// The rows new on the destination that a stopped run's send to the source delivered: only
// after a send to the source was noted, and only those the source now holds and its table
// does not know; the note is then forgotten.
TEST(RowsInStep, ARowAStoppedRunDeliveredIsSettledOnBothSides) {
    WorkDatabase work(54);
    QString error;
    ASSERT_TRUE(CreateFreshCopy(*work.profile.cnnLocal(), kTblSourceTmp, &error));
    work.exec(QStringLiteral(
        "INSERT INTO tbl_destination (SyncStatus, k1, k2, descr, prezzo) VALUES ('A', 1, 'a', "
        "'propria', 1), ('A', 2, 'a', 'non arrivata', 2), ('A', 3, 'a', 'tre', 3), ('S', 4, "
        "'a', 'quattro', 4)"));
    work.exec(QStringLiteral(
        "INSERT INTO tbl_source (SyncStatus, k1, k2, descr, prezzo) VALUES ('D', 3, 'a', 'tre', "
        "3), ('S', 4, 'a', 'quattro', 4)"));
    work.exec(QStringLiteral(
        "INSERT INTO tbl_source_tmp (SyncStatus, k1, k2, descr, prezzo) VALUES ('S', 1, 'a', "
        "'dallo script', 1), ('S', 3, 'a', 'tre', 3), ('S', 4, 'a', 'quattro', 4)"));
    const QStringList before = work.rows(QStringLiteral("tbl_destination"));
    ASSERT_TRUE(TakeRowsAStoppedRunDelivered(work.profile, &error)) << error.toStdString();
    EXPECT_EQ(work.rows(QStringLiteral("tbl_destination")), before) << "nothing was noted";
    ASSERT_TRUE(NoteSendBegun(work.profile, false));
    ASSERT_TRUE(TakeRowsAStoppedRunDelivered(work.profile, &error)) << error.toStdString();
    const QStringList destination{"1a:S:propria:1", "2a:A:non arrivata:2", "3a:A:tre:3",
                                  "4a:S:quattro:4"};
    EXPECT_EQ(work.rows(QStringLiteral("tbl_destination")), destination);
    EXPECT_EQ(work.rows(QStringLiteral("tbl_source")),
              (QStringList{"1a:S:dallo script:1", "3a:D:tre:3", "4a:S:quattro:4"}));
    work.exec(QStringLiteral("UPDATE tbl_destination SET SyncStatus = 'A' WHERE k1 = 1"));
    work.exec(QStringLiteral("DELETE FROM tbl_source WHERE k1 = 1"));
    ASSERT_TRUE(TakeRowsAStoppedRunDelivered(work.profile, &error)) << error.toStdString();
    EXPECT_EQ(work.rows(QStringLiteral("tbl_source")),
              (QStringList{"3a:D:tre:3", "4a:S:quattro:4"}))
        << "the note is forgotten";
}

// Where the source now holds a row the stopped run delivered, a value copied as it is both
// ways and changed there since stays a change of the source (its table keeps the value
// sent); one the source holds only as it stores what it was sent (a float's digits, a char
// column's blanks), or one a script writes, is taken as it is. A delivered row the source
// no longer holds is named.
TEST(RowsInStep, AValueChangedWhereARowWasDeliveredStaysAChangeOfThatSide) {
    struct Case {
        const char* sent;      // descr, prezzo in tbl_destination
        const char* held;      // in the source's fresh copy
        const char* plain;     // taken, descr copied as it is
        const char* scripted;  // taken, descr written by a script on the way back
    };
    const Case cases[] = {
        {"'uno', 1.5", "'uno', 1.5", "uno:1.5", "uno:1.5"},
        {"'due', 0.1", "'due', 0.100000001490116", "due:0.100000001490116",
         "due:0.100000001490116"},
        {"'tre', 3", "'tre  ', 3", "tre  :3", "tre  :3"},
        {"'quattro', 4", "'modificata', 4", "quattro:4", "modificata:4"},
        {"'cinque', 5", "'cinque', 50", "cinque:5", "cinque:5"},
    };
    for (const bool scripted : {false, true}) {
        WorkDatabase work(scripted ? 56 : 55);
        for (const char* name : {"k1", "k2", "descr", "prezzo"}) {
            TransferField field;
            field.strFieldSource = field.strFieldDest = QLatin1String(name);
            field.blnKey = name[0] == 'k';
            field.intIdTransf = scripted && name[0] == 'd' ? 3 : 0;
            work.profile.obFields.push_back(field);
        }
        QString error;
        ASSERT_TRUE(CreateFreshCopy(*work.profile.cnnLocal(), kTblSourceTmp, &error));
        QStringList expected;
        int key = 0;
        for (const Case& c : cases) {
            ++key;
            work.exec(QStringLiteral("INSERT INTO tbl_destination (SyncStatus, k1, k2, descr, "
                                     "prezzo) VALUES ('A', %1, 'a', %2)")
                          .arg(key)
                          .arg(QLatin1String(c.sent)));
            work.exec(QStringLiteral("INSERT INTO tbl_source_tmp (SyncStatus, k1, k2, descr, "
                                     "prezzo) VALUES ('S', %1, 'a', %2)")
                          .arg(key)
                          .arg(QLatin1String(c.held)));
            expected << QStringLiteral("%1a:S:").arg(key) +
                            QLatin1String(scripted ? c.scripted : c.plain);
        }
        work.exec(
            QStringLiteral("INSERT INTO tbl_destination (SyncStatus, k1, k2, descr, "
                           "prezzo) VALUES ('A', 9, 'a', 'cancellata', 9)"));
        ASSERT_TRUE(NoteSendBegun(work.profile, false));
        ASSERT_TRUE(TakeRowsAStoppedRunDelivered(work.profile, &error)) << error.toStdString();
        EXPECT_EQ(work.rows(QStringLiteral("tbl_source")), expected) << "scripted: " << scripted;
        const QString log = RecentLogTexts().join(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(QStringLiteral("k1 = 9, k2 = a")) ||
                    log.contains(QStringLiteral("k2 = a, k1 = 9")))
            << log.toStdString();
    }
}

}  // namespace
