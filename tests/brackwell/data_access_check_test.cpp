/*
 * Runs the data-access check against an in-memory property table and compares the properties and
 * messages it leaves with the expected ones. The session given to the check holds three function
 * pointers and a context pointer. Each callback casts the context back to the recording object,
 * then gives a forced answer, records the text, or passes the call on to the table's own session.
 * The last test needs no session: it gives lists of driver names and expects the missing ones
 * back.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "brackwell/data_access_check.h"
#include "brackwell/property_table.h"

namespace {

// An installation that records what the action did to it.
struct RecordingInstallation {
    brackwell::PropertyTable table;
    // Any value but 0 is returned by every property write, and the table is left untouched; 0 lets
    // writes through to the table.
    unsigned failWritesWith = 0;
    int conditionAnswer = -1;  // -1: evaluate against the table
    std::vector<std::string> messages;

    // The session carries this object's address, so the object must outlive the session and stay
    // where it is.
    BrackwellSession session() {
        return BrackwellSession{this, &setProperty, &evaluateCondition, &showMessage};
    }
    std::map<std::string, std::string> properties() const { return table.properties(); }

    static unsigned setProperty(void* context, const char* name, const char* value) {
        auto* self = static_cast<RecordingInstallation*>(context);
        if (self->failWritesWith != 0) {
            return self->failWritesWith;
        }
        // The table's callbacks expect the table's own context, so the call goes on with
        // inner.context and not with the pointer received here.
        BrackwellSession inner = self->table.session();
        return inner.setProperty(inner.context, name, value);
    }
    static int evaluateCondition(void* context, const char* condition) {
        auto* self = static_cast<RecordingInstallation*>(context);
        // Zero or more is handed back as it is, without looking at the condition text.
        if (self->conditionAnswer >= 0) {
            return self->conditionAnswer;
        }
        BrackwellSession inner = self->table.session();
        return inner.evaluateCondition(inner.context, condition);
    }
    static void showMessage(void* context, const char* text) {
        static_cast<RecordingInstallation*>(context)->messages.emplace_back(text);
    }
};

using Properties = std::map<std::string, std::string>;
const std::string kInstallArguments = "/q /c:\"setup /qn1\"";

TEST(DataAccessCheck, PresentComponentsSetOnlyThePresentFlag) {
    RecordingInstallation installation;
    EXPECT_EQ(brackwell::checkForMdac(installation.session(), true), 0u);
    EXPECT_EQ(installation.properties(), (Properties{{"MDACISPRESENT", "1"}}));
    EXPECT_TRUE(installation.messages.empty());
}

TEST(DataAccessCheck, MissingComponentsGiveTheInstallArguments) {
    RecordingInstallation installation;
    EXPECT_EQ(brackwell::checkForMdac(installation.session(), false), 0u);
    EXPECT_EQ(installation.properties(), (Properties{{"MDACINSTALLCMD", kInstallArguments}}));
    // Counts the characters after the escapes are resolved: 3 for "/q ", 3 for "/c:", and 12 for
    // the quoted part with both its quotes.
    EXPECT_EQ(kInstallArguments.size(), 18u);
    EXPECT_TRUE(installation.messages.empty());
}

TEST(DataAccessCheck, InstallArgumentsAlreadyGivenAreLeftAsTheyAre) {
    RecordingInstallation installation;
    // The preset stands for arguments given before the check runs, and the check must not replace
    // them with its own.
    ASSERT_TRUE(installation.table.preset("MDACINSTALLCMD=/q"));
    EXPECT_EQ(brackwell::checkForMdac(installation.session(), false), 0u);
    EXPECT_EQ(installation.properties(), (Properties{{"MDACINSTALLCMD", "/q"}}));
}

TEST(DataAccessCheck, UnreadableConditionStillSetsTheInstallArguments) {
    // Only these answers vary: the table starts empty in each round, and all three must lead to
    // the same written arguments.
    for (const int answer :
         {BRACKWELL_CONDITION_FALSE, BRACKWELL_CONDITION_NONE, BRACKWELL_CONDITION_ERROR}) {
        RecordingInstallation installation;
        installation.conditionAnswer = answer;
        EXPECT_EQ(brackwell::checkForMdac(installation.session(), false), 0u);
        EXPECT_EQ(installation.properties(), (Properties{{"MDACINSTALLCMD", kInstallArguments}}))
            << "condition answer " << answer;
    }
}

TEST(DataAccessCheck, FailedWriteOfInstallArgumentsIsShownButNeverStopsTheInstallation) {
    RecordingInstallation installation;
    installation.failWritesWith = 1627;
    // The failing write gives 1627, yet the check itself returns 0; the one message is the only
    // trace of the failure.
    EXPECT_EQ(brackwell::checkForMdac(installation.session(), false), 0u);
    EXPECT_EQ(installation.messages, std::vector<std::string>{"FAILURE"});
}

TEST(DataAccessCheck, FailedWriteOfThePresentFlagIsNotShown) {
    RecordingInstallation installation;
    installation.failWritesWith = 1627;
    EXPECT_EQ(brackwell::checkForMdac(installation.session(), true), 0u);
    EXPECT_TRUE(installation.messages.empty());
}

TEST(DataAccessComponents, AllOfQtSqliteQtOdbcAndFreeTdsAreNeeded) {
    // "freetds" in small letters satisfies the need for FreeTDS, and the extra PostgreSQL driver
    // does no harm.
    const brackwell::DataAccessComponents complete{{"QSQLITE", "QODBC"},
                                                   {"SQLite3", "freetds", "PostgreSQL ANSI"}};
    EXPECT_TRUE(brackwell::missingDataAccessComponents(complete).isEmpty());

    struct Case {
        brackwell::DataAccessComponents installed;
        QStringList missing;
    };
    // The first case fixes the order of the answer: QSQLITE, QODBC, FreeTDS. The last two show
    // that a different driver, such as MariaDB Unicode or QMYSQL, does not stand in for a needed
    // one.
    const Case cases[] = {
        {{{}, {}}, {"Qt SQL driver QSQLITE", "Qt SQL driver QODBC", "ODBC driver FreeTDS"}},
        {{{"QSQLITE"}, {"FreeTDS"}}, {"Qt SQL driver QODBC"}},
        {{{"QODBC", "QSQLITE"}, {"SQLite3", "MariaDB Unicode"}}, {"ODBC driver FreeTDS"}},
        {{{"QODBC", "QMYSQL"}, {"FreeTDS"}}, {"Qt SQL driver QSQLITE"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brackwell::missingDataAccessComponents(c.installed), c.missing);
    }
}

}  // namespace
