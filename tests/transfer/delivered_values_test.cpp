#include <gtest/gtest.h>

#include "corvane/shared/log.h"
#include "corvane/transfer/change_detection.h"
#include "corvane/transfer/delivered_values.h"
#include "corvane/transfer/work_tables.h"
#include "tests/transfer/work_fixture.h"

namespace {

// A stopped run's send to the destination: row 1 new on the source, row 2 changed there (its
// descr), both read back as the destination stored them (the price of row 1 with the digits
// the destination keeps). What the destination holds at the next run tells whether the send
// committed; only then are its rows settled as delivered, each value compared exactly with
// what was stored, so that a change made there since, however small, stays a change. Here
// the destination cannot be asked whether the send committed: each row is taken as delivered
// only where the destination holds it as stored.
struct Case {
    const char* name;
    bool recorded;     // the send read back what it stored
    bool sent;         // the commit was noted
    const char* held;  // the destination's fresh copy: "k1, descr, prezzo" rows, ";"-separated
    // After TakeRowsAStoppedRunDelivered: tbl_destination, tbl_source, then the states of
    // the destination's rows after its change detection; the text named in the log, then
    // after a "|" the k1 of a row it names.
    const char* destination;
    const char* source;
    const char* detected;
    const char* named;
};

const Case kCases[] = {
    {"SentAndHeldAsStored", true, true, "1, 'uno', 1.25; 2, 'nuovo', 2",
     "1a:S:uno:1.25 2a:S:nuovo:2", "1a:S:uno:1.254 2a:S:nuovo:2", "1a:S 2a:S", ""},
    {"HeldAsStoredShowsTheCommit", true, false, "1, 'uno', 1.25; 2, 'nuovo', 2",
     "1a:S:uno:1.25 2a:S:nuovo:2", "1a:S:uno:1.254 2a:S:nuovo:2", "1a:S 2a:S", ""},
    {"SmallEditsSinceStayChanges", true, true, "1, 'uno ', 1.25; 2, 'nuovo', 2.000001",
     "1a:S:uno:1.25 2a:S:nuovo:2", "1a:S:uno:1.254 2a:S:nuovo:2", "1a:U 2a:U", ""},
    // The new row it does not hold may have come and gone: sent again, and named so.
    {"HeldAsBeforeIsNotTaken", true, false, "2, 'due', 2", "2a:S:due:2",
     "1a:A:uno:1.254 2a:U:nuovo:2", "2a:S", "può aver già inviato al lato destinazione|1"},
    // Held as before, the changed row may have come and been set back there: sent again, and
    // named so.
    {"OneRowHeldAsStoredTellsNothingOfAnother", true, false, "1, 'uno', 1.25; 2, 'due', 2",
     "1a:S:uno:1.25 2a:S:due:2", "1a:S:uno:1.254 2a:U:nuovo:2", "1a:S 2a:S",
     "che ora li ha come prima dell'invio|2"},
    {"InDoubt", true, false, "1, 'utente', 9; 3, 'tre', 3", "2a:S:due:2",
     "1a:A:uno:1.254 2a:U:nuovo:2", "1a:A 2a:D 3a:A", ""},
    {"DeliveredRowDeletedSince", true, true, "2, 'nuovo', 2", "2a:S:nuovo:2",
     "1a:A:uno:1.254 2a:S:nuovo:2", "2a:S", "inviati al lato destinazione|1"},
    {"EverythingDeletedInDoubt", true, false, "3, 'tre', 3", "2a:S:due:2",
     "1a:A:uno:1.254 2a:U:nuovo:2", "2a:D 3a:A", "può aver già inviato al lato destinazione|1"},
    {"StoppedBeforeTheReadBack", false, false, "1, 'uno', 1.25; 2, 'nuovo', 2", "2a:S:due:2",
     "1a:A:uno:1.254 2a:U:nuovo:2", "1a:A 2a:U", ""},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DeliveredValues : public testing::TestWithParam<Case> {};

QString Inserted(const QString& table, const char* rows, const char* state) {
    QStringList values;
    for (const QString& row : QString::fromUtf8(rows).split(QLatin1Char(';'))) {
        const QStringList parts = row.split(QLatin1Char(','));
        values << QStringLiteral("('%1', %2, 'a', %3)")
                      .arg(QLatin1String(state), parts[0].trimmed(),
                           parts.mid(1).join(QLatin1Char(',')));
    }
    return QStringLiteral("INSERT INTO %1 (SyncStatus, k1, k2, descr, prezzo) VALUES ").arg(table) +
           values.join(QStringLiteral(", "));
}

// "k:state" of a table's rows.
QString States(WorkDatabase& work, const QString& table) {
    QStringList out;
    for (const QString& row : work.rows(table)) {
        out << row.section(QLatin1Char(':'), 0, 1);
    }
    return out.join(QLatin1Char(' '));
}

TEST_P(DeliveredValues, AStoppedSendIsSettledOnlyWhereItCommittedAndExactlyAsStored) {
    const Case& c = GetParam();
    WorkDatabase work(60);
    platform::ado::Connection& local = *work.profile.cnnLocal();
    QString error;
    for (const char* side : {kTblSource, kTblDestination}) {
        for (const QString& statement :
             ChangedColumnsTableStatements(QLatin1String(side), {"k1", "k2"})) {
            work.exec(statement);
        }
    }
    ASSERT_TRUE(CreateFreshCopy(local, kTblDestTmp, &error)) << error.toStdString();
    ASSERT_TRUE(CreateTableLike(local, kTblDestTmp, DeliveredTable(true), &error))
        << error.toStdString();
    work.exec(
        QStringLiteral("INSERT INTO tbl_source (SyncStatus, k1, k2, descr, prezzo) VALUES "
                       "('A', 1, 'a', 'uno', 1.254), ('U', 2, 'a', 'nuovo', 2)"));
    work.exec(QStringLiteral("INSERT INTO tbl_source_changed VALUES (2, 'a', '|descr|')"));
    work.exec(
        QStringLiteral("INSERT INTO tbl_destination (SyncStatus, k1, k2, descr, prezzo) "
                       "VALUES ('S', 2, 'a', 'due', 2)"));
    work.exec(Inserted(DeliveredTable(true), "1, 'uno', 1.25; 2, 'nuovo', 2", "S"));
    work.exec(Inserted(QLatin1String(kTblDestTmp), c.held, "S"));
    ASSERT_TRUE(NoteSendBegun(work.profile, true));
    if (c.recorded) {
        work.exec(QStringLiteral("INSERT INTO tbl_sends_begun VALUES ('destination recorded')"));
    }
    if (c.sent) {
        ASSERT_TRUE(NoteSendDone(work.profile, true));
    }
    // The log's recent texts, pushed out: those the run writes are the only ones left.
    for (int i = 0; i < 10; ++i) {
        WriteLog(QStringLiteral("-"));
    }

    ASSERT_TRUE(TakeRowsAStoppedRunDelivered(work.profile, &error)) << error.toStdString();
    EXPECT_EQ(work.rows(QLatin1String(kTblDestination)).join(QLatin1Char(' ')),
              QLatin1String(c.destination));
    EXPECT_EQ(work.rows(QLatin1String(kTblSource)).join(QLatin1Char(' ')), QLatin1String(c.source));
    const QString log = RecentLogTexts().join(QLatin1Char('\n'));
    const bool named = log.contains(QStringLiteral("inviati al lato destinazione")) ||
                       log.contains(QString::fromUtf8("può aver già inviato al lato"));
    EXPECT_EQ(named, *c.named != '\0') << log.toStdString();
    if (named) {
        const QString text = QString::fromUtf8(c.named);
        const QString key = text.section(u'|', 1);
        EXPECT_TRUE(log.contains(text.section(u'|', 0, 0))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("k1 = %1, k2 = a").arg(key)) ||
                    log.contains(QStringLiteral("k2 = a, k1 = %1").arg(key)))
            << log.toStdString();
    }
    VerifyRecords(work.profile, true, error);
    ASSERT_EQ(error, QString());
    EXPECT_EQ(States(work, QLatin1String(kTblDestination)), QLatin1String(c.detected));

    // The notes are forgotten: the next run takes nothing again.
    const QStringList settled = work.rows(QLatin1String(kTblSource));
    ASSERT_TRUE(TakeRowsAStoppedRunDelivered(work.profile, &error)) << error.toStdString();
    EXPECT_EQ(work.rows(QLatin1String(kTblSource)), settled);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeliveredValues, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
