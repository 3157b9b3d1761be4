#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlQuery>

#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/delivered_values.h"
#include "corvane/transfer/rows_in_step.h"
#include "tests/transfer/work_fixture.h"

namespace {

// One key's story: its description in each side's persistent table (as the last run left
// it) and in each side's fresh copy; "" = no row, "~" = a row whose value is Null. Then the
// states expected in tbl_source and tbl_destination after both verifications and the
// conflict check, for each priority ("-" = no row).
struct KeyCase {
    const char* name;
    int k1;
    const char* source;
    const char* sourceFresh;
    const char* destination;
    const char* destinationFresh;
    const char* expectedWithSourcePriority[2];
    const char* expectedWithDestinationPriority[2];
};

const KeyCase kKeyCases[] = {
    {"unchanged", 1, "uno", "uno", "uno", "uno", {"S", "S"}, {"S", "S"}},
    {"changed at the source", 2, "due", "DUE", "due", "due", {"U", "S"}, {"U", "S"}},
    {"changed at the destination", 3, "tre", "tre", "tre", "TRE", {"S", "U"}, {"S", "U"}},
    {"new at the source", 4, "", "quattro", "", "", {"A", "-"}, {"A", "-"}},
    {"new at the destination", 5, "", "", "", "cinque", {"-", "A"}, {"-", "A"}},
    {"gone from the source", 6, "sei", "", "sei", "sei", {"D", "S"}, {"D", "S"}},
    {"gone from the destination", 7, "sette", "sette", "sette", "", {"S", "D"}, {"S", "D"}},
    {"changed on both sides", 8, "otto", "OTTO", "otto", "Otto", {"U", "V"}, {"V", "U"}},
    {"new on both sides", 9, "", "nove", "", "NOVE", {"U", "B"}, {"B", "U"}},
    {"gone here, changed there", 10, "dieci", "", "dieci", "DIECI", {"D", "V"}, {"-", "A"}},
    {"value gained", 11, "~", "undici", "~", "~", {"U", "S"}, {"U", "S"}},
    {"value lost", 12, "dodici", "~", "dodici", "dodici", {"U", "S"}, {"U", "S"}},
    // Neither side has anything to send.
    {"changed alike on both sides",
     13,
     "tredici",
     "TREDICI",
     "tredici",
     "TREDICI",
     {"V", "V"},
     {"V", "V"}},
};

QString Value(const char* text) {
    return QLatin1String(text) == QLatin1String("~")
               ? QStringLiteral("NULL")
               : QLatin1Char('\'') + QLatin1String(text) + QLatin1Char('\'');
}

void Put(WorkDatabase& work, const char* table, int k1, const char* text, const char* state) {
    if (*text == '\0') {
        return;
    }
    const QString status = state == nullptr
                               ? QStringLiteral("NULL")
                               : QLatin1Char('\'') + QLatin1String(state) + QLatin1Char('\'');
    work.exec(
        QStringLiteral(
            "INSERT INTO %1 (SyncStatus, k1, k2, descr, prezzo) VALUES (%2, %3, 'x''y', %4, 1.5)")
            .arg(QLatin1String(table), status, QString::number(k1), Value(text)));
}

QString StateOf(WorkDatabase& work, const char* table, int k1) {
    QSqlQuery query(work.profile.cnnLocal()->Database());
    query.exec(QStringLiteral("SELECT SyncStatus FROM %1 WHERE k1 = %2")
                   .arg(QLatin1String(table))
                   .arg(k1));
    return query.next() ? query.value(0).toString() : QStringLiteral("-");
}

class ChangeDetection : public testing::TestWithParam<int> {};

TEST_P(ChangeDetection, MarksEveryKeyAsItsStoryAndThePrioritySay) {
    const int priority = GetParam();
    WorkDatabase work(40 + priority);
    work.profile.setKind(1, priority);
    for (const KeyCase& c : kKeyCases) {
        Put(work, kTblSource, c.k1, c.source, "S");
        Put(work, kTblSourceTmp, c.k1, c.sourceFresh, nullptr);
        Put(work, kTblDestination, c.k1, c.destination, "S");
        Put(work, kTblDestTmp, c.k1, c.destinationFresh, nullptr);
    }
    QString error;
    VerifyRecords(work.profile, false, error);
    ASSERT_EQ(error, QString());
    VerifyRecords(work.profile, true, error);
    ASSERT_EQ(error, QString());
    CheckConflicts(work.profile, error);
    ASSERT_EQ(error, QString());
    for (const KeyCase& c : kKeyCases) {
        const auto& expected =
            priority == 0 ? c.expectedWithSourcePriority : c.expectedWithDestinationPriority;
        EXPECT_EQ(StateOf(work, kTblSource, c.k1), QLatin1String(expected[0])) << c.name;
        EXPECT_EQ(StateOf(work, kTblDestination, c.k1), QLatin1String(expected[1])) << c.name;
    }
    // A changed row carries its new value; the fresh copies keep only the new keys.
    EXPECT_TRUE(work.rows(kTblSource).contains(QStringLiteral("2x'y:U:DUE:1.5")));
    EXPECT_TRUE(work.rows(kTblSource).contains(QStringLiteral("12x'y:U:NULL:1.5")));
    EXPECT_EQ(work.rows(kTblSourceTmp).size(), 2);  // keys 4 and 9

    // After the sends, the persistent tables mirror each other and settle as "S".
    ASSERT_TRUE(BeforeFinishCorectly(work.profile));
    ASSERT_TRUE(FinishCorectly(work.profile, false, true, true, true));
    ASSERT_TRUE(FinishCorectly(work.profile, true, true, true, true));
    const QStringList source = work.rows(kTblSource);
    EXPECT_EQ(source, work.rows(kTblDestination));
    EXPECT_EQ(source.filter(QStringLiteral(":S:")).size(), source.size());
    const QString winner =
        priority == 0 ? QStringLiteral("8x'y:S:OTTO:1.5") : QStringLiteral("8x'y:S:Otto:1.5");
    EXPECT_TRUE(source.contains(winner)) << source.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(source.filter(QRegularExpression(QStringLiteral("^(6|7)x"))).size() > 0);
    // A deletion on the winning side takes the other side's change with it; one on the
    // losing side does not.
    EXPECT_EQ(source.contains(QStringLiteral("10x'y:S:DIECI:1.5")), priority == 1);
    EXPECT_EQ(source.filter(QRegularExpression(QStringLiteral("^10x"))).size(), priority);
}

INSTANTIATE_TEST_SUITE_P(Priority, ChangeDetection, testing::Values(0, 1), [](const auto& info) {
    return info.param == 0 ? "SourceWins" : "DestinationWins";
});

// A run stopped before it settled leaves rows in other states than "S". The next
// verification forgets its deletions, keeps its changes to send them again and takes its
// other rows afresh from the side, which still holds them unchanged. The states are picked
// on either side of the kept ones, so that a state sorting before, between or after them
// is handled alike.
TEST(UnfinishedRun, ItsStatesAreForgottenOrKeptByTheNextVerification) {
    const struct {
        const char* left;  // nullptr = Null
        const char* expected;
    } cases[] = {{"S", "S"}, {"D", "S"}, {"U", "U"}, {nullptr, "A"}, {"A", "A"},
                 {"B", "A"}, {"E", "A"}, {"T", "A"}, {"V", "A"},     {"W", "A"}};
    WorkDatabase work(45);
    int k1 = 0;
    for (const auto& c : cases) {
        ++k1;
        Put(work, kTblSource, k1, "uguale", c.left);
        Put(work, kTblSourceTmp, k1, "uguale", nullptr);
    }
    QString error;
    VerifyRecords(work.profile, false, error);
    ASSERT_EQ(error, QString());
    k1 = 0;
    for (const auto& c : cases) {
        ++k1;
        EXPECT_EQ(StateOf(work, kTblSource, k1), QLatin1String(c.expected))
            << "left as " << (c.left != nullptr ? c.left : "Null");
    }
}

// Past the comparison of each side with its fresh copy, every statement picks its rows by
// state: it must reach them through the state index, never by a pass over a side.
TEST(ChangeDetectionPlan, StatementsThatPickRowsByStateReadNoWholeTable) {
    WorkDatabase work(51);
    const QStringList columns = {QStringLiteral("k1"), QStringLiteral("k2"),
                                 QStringLiteral("descr"), QStringLiteral("prezzo")};
    const QStringList keys = {QStringLiteral("k1"), QStringLiteral("k2")};
    for (const QString& statement : ChangedColumnsTableStatements(kTblSource, keys)) {
        work.exec(statement);
    }
    const QStringList verify = VerifyStatements(kTblSource, kTblSourceTmp, columns, keys);
    QStringList statements = MirrorStatements(columns, keys);
    statements << verify.first() << verify[1] << verify.last();
    // Rows new on both sides alike.
    statements << NewRowsAlikeStatements(columns, keys);
    for (const QString& statement : statements) {
        QSqlQuery plan(work.profile.cnnLocal()->Database());
        ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement))
            << statement.toStdString();
        while (plan.next()) {
            const QString detail = plan.value(3).toString();
            EXPECT_FALSE(detail.startsWith(QLatin1String("SCAN")))
                << statement.toStdString() << "\n"
                << detail.toStdString();
        }
    }
}

TEST(ChangeDetectionPlan, NoStatementScansATableOncePerRow) {
    WorkDatabase work(50);
    const QStringList columns = {QStringLiteral("k1"), QStringLiteral("k2"),
                                 QStringLiteral("descr"), QStringLiteral("prezzo")};
    const QStringList keys = {QStringLiteral("k1"), QStringLiteral("k2")};
    work.exec(QStringLiteral("CREATE TABLE tbl_conflict_tmp AS SELECT k1, k2 FROM tbl_conflict"));
    work.exec(
        QStringLiteral("CREATE UNIQUE INDEX tbl_conflict_tmp_key ON tbl_conflict_tmp (k1, k2)"));
    for (const char* side : {kTblSource, kTblDestination}) {
        for (const QString& statement : ChangedColumnsTableStatements(side, keys)) {
            work.exec(statement);
        }
    }
    // What a stopped run's send delivered, taken after the conflict check made the own-value
    // tables.
    QString error;
    ASSERT_TRUE(CreateFreshCopy(*work.profile.cnnLocal(), kTblDestTmp, &error));
    ASSERT_TRUE(
        CreateTableLike(*work.profile.cnnLocal(), kTblDestTmp, DeliveredTable(true), &error));
    QStringList statements = VerifyStatements(kTblSource, kTblSourceTmp, columns, keys);
    statements << ConflictMarkStatements(kTblDestination, kTblSource, columns, keys)
               << MirrorStatements(columns, keys)
               << ReadBackStatements(kTblSource, kTblSourceTmp, columns, keys)
               << TakeDeliveryStatements(kTblDestination, kTblDestTmp, kTblSource,
                                         DeliveredTable(true), columns, keys, true)
               << TakeDeliveryStatements(kTblDestination, kTblDestTmp, kTblSource,
                                         DeliveredTable(true), columns, keys, true, true);
    for (const QString& statement : statements) {
        QSqlQuery plan(work.profile.cnnLocal()->Database());
        ASSERT_TRUE(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement))
            << statement.toStdString();
        int scans = 0;
        QStringList lines;
        while (plan.next()) {
            const QString detail = plan.value(3).toString();
            lines << detail;
            // One pass over one table at most; every other table is reached by its key.
            if (detail.startsWith(QLatin1String("SCAN"))) {
                ++scans;
            }
            EXPECT_FALSE(detail.contains(QLatin1String("AUTOMATIC"))) << detail.toStdString();
        }
        EXPECT_LE(scans, 1) << statement.toStdString() << "\n"
                            << lines.join(QLatin1Char('\n')).toStdString();
        // The tables a statement makes are there for the statements after it.
        if (statement.startsWith(QLatin1String("CREATE")) ||
            statement.startsWith(QLatin1String("DROP"))) {
            work.exec(statement);
        }
    }
}

}  // namespace
