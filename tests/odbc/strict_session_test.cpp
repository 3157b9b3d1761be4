#include <gtest/gtest.h>

#include <QSqlQuery>

#include "tests/odbc/odbc_sources.h"

// The program's sessions on a lax MariaDB server (sql_mode empty, a MyISAM table, which
// undoes nothing) never store a value the column cannot hold changed: not after the
// connection was lost, whatever the string asks of the driver's reconnection, nor when the
// session's mode went lax behind the program.
namespace {

struct ReconnectionCase {
    const char* name;
    const char* words;  // what the data source's string asks of the driver
};

void PrintTo(const ReconnectionCase& c, std::ostream* os) {
    *os << c.name;
}

class StrictSession : public ::testing::TestWithParam<ReconnectionCase> {
  protected:
    void SetUp() override {
        QString error;
        odbc_ = createSourceDatabase(kSources[0], QStringLiteral("strict_session"), &error);
        ASSERT_FALSE(odbc_.isEmpty()) << error.toStdString();
        ASSERT_TRUE(admin_.Open(odbc_)) << admin_.LastError().toStdString();
        ASSERT_TRUE(admin_.Execute(QStringLiteral(
            "CREATE TABLE held (Qta tinyint, Stato enum('open', 'closed')) ENGINE=MyISAM")))
            << admin_.LastError().toStdString();
    }

    // Opens `session` lax, as the data source sets it, with `words` after.
    void openLax(platform::ado::Connection& session, const char* words) {
        ASSERT_TRUE(session.Open(odbc_ + QStringLiteral(";INITSTMT=SET SESSION sql_mode='';") +
                                 QLatin1String(words)))
            << session.LastError().toStdString();
    }

    // The rows of the table that hold what 300 and 'other' become in a lax session.
    int storedChanged() {
        QSqlQuery q(admin_.Database());
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT COUNT(*) FROM held WHERE Qta = 127 OR "
                                  "Stato = ''")));
        return q.next() ? q.value(0).toInt() : -1;
    }

    static constexpr char kUnholdable[] = "INSERT INTO held VALUES (300, 'other')";
    QString odbc_;
    platform::ado::Connection admin_;
};

TEST_P(StrictSession, AfterALostConnectionNothingIsStoredChanged) {
    platform::ado::Connection session;
    openLax(session, GetParam().words);
    QSqlQuery id(session.Database());
    ASSERT_TRUE(id.exec(QStringLiteral("SELECT CONNECTION_ID()")) && id.next());
    ASSERT_TRUE(admin_.Execute(QStringLiteral("KILL CONNECTION ") + id.value(0).toString()))
        << admin_.LastError().toStdString();
    id.finish();

    EXPECT_NE(session.CheckWriteSession(), platform::ado::SessionState::Refusing);
    EXPECT_FALSE(session.Execute(QString::fromLatin1(kUnholdable)));
    EXPECT_FALSE(session.Execute(QString::fromLatin1(kUnholdable)));
    EXPECT_EQ(storedChanged(), 0);
}

const ReconnectionCase kReconnectionCases[] = {
    {"AutoReconnect", "AUTO_RECONNECT=1"},
    {"ReconnectionFlag", "OPTION=4194304"},
    {"BothWays", "AUTO_RECONNECT=1;OPTION=4194304"},
};

INSTANTIATE_TEST_SUITE_P(DriverAskedToReconnect, StrictSession,
                         ::testing::ValuesIn(kReconnectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A session whose mode went lax after the program set it (as behind a proxy that answers SET
// itself) is given the mode again before it is written on.
TEST_P(StrictSession, ALaxModeIsSetAgainBeforeAWrite) {
    platform::ado::Connection session;
    openLax(session, GetParam().words);
    ASSERT_TRUE(session.Execute(QStringLiteral("SET SESSION sql_mode = ''")));

    EXPECT_EQ(session.CheckWriteSession(), platform::ado::SessionState::Refusing)
        << session.LastError().toStdString();
    EXPECT_FALSE(session.Execute(QString::fromLatin1(kUnholdable)));
    EXPECT_EQ(storedChanged(), 0);
}

}  // namespace
