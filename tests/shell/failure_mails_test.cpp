/*
 * Provokes three failures of the program, each with the mail setting off and then on. A lambda
 * stands in for the mail sender and records the text and the sync id of each call. With the
 * setting off nothing may be recorded; with it on there must be exactly one mail, which names no
 * sync and does not show the store's password.
 */
#include <functional>

#include "corvane/shell/command_line.h"
#include "corvane/shell/engine_setup.h"
#include "corvane/shell/shell_globals.h"
#include "corvane/shell/startup_reports.h"
#include "tests/shell/shell_fixture.h"

namespace {

// The failures of the program itself that are mailed when the mail settings ask for it.
class FailureMails : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        SetMailSender([this](const QString& text, const QString& syncId) {
            mails.append(text);
            syncIds.append(syncId);
            return true;
        });
    }
    void TearDown() override {
        // The sender holds a pointer to this fixture object and must be gone before the object is.
        SetMailSender({});
        gblnMailOnSyncError = false;
        ConfigurationTest::TearDown();
    }

    QStringList mails;
    QStringList syncIds;
};

TEST_F(FailureMails, EachFailureIsMailedWithItsTextOnlyWhenTheSettingsAskForIt) {
    const struct {
        const char* what;
        // Kept as a function because each failure is provoked twice, once for each value of the
        // setting.
        std::function<void()> fail;
        // The mail's text, or words it carries when `whole` is false.
        QString mail;
        bool whole;
    } cases[] = {
        {"a run refused for want of a slot",
         [] {
             gstrProfile = QStringLiteral("Ordini");
             gstrRunType = QStringLiteral("s");
             ICannotRun();
         },
         "Sync:Ordini cannot run.\r\nType:s\r\nCorvane said:\r\nI cannot run more than 5 "
         "synchronizations in the same time.",
         true},
        {"the start-up's failure",
         [] { ReportStartupFailure(QStringLiteral("Gruppi: tabella assente")); },
         "Sub Main() :Modulo: modMain\r\nProcedura: Sub Main\r\n\r\nGruppi: tabella assente", true},
        {"a store that cannot be opened: the log, which says why",
         [this] {
             // Stores a server that cannot be reached, with a password that the last check of the
             // loop looks for in the mail. The row is deleted afterwards so that the second pass
             // again finds only its own.
             exec(
                 {"insert into PRG_SQL (prg_Server, prg_user, prg_Pass, prg_Catalog) "
                  "values ('127.0.0.1,9', 'sa', 'Segreto!42', 'Magazzino')"});
             EXPECT_FALSE(OpenStoreAtStartup());
             exec({"delete from PRG_SQL"});
         },
         "Corvane - OpenSQLConnection:", false},
    };
    for (const auto& c : cases) {
        for (const bool wanted : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (wanted ? ", mail wanted" : ", no mail wanted"));
            mails.clear();
            syncIds.clear();
            // The store's mail is compared with the whole log, so text from an earlier pass must
            // not be in it.
            ui.log.clear();
            gblnMailOnSyncError = wanted;
            c.fail();
            if (!wanted) {
                EXPECT_EQ(mails, QStringList());
                continue;
            }
            ASSERT_EQ(mails.size(), 1);
            if (c.whole) {
                // The mail starts directly with "Sync:", without the seven line breaks that
                // CannotRunReport puts first.
                EXPECT_EQ(mails[0], c.mail);
            } else {
                EXPECT_TRUE(mails[0].contains(c.mail)) << mails[0].toStdString();
                EXPECT_EQ(mails[0], ui.log);
            }
            // One empty id, not an empty list: the sender was called once.
            EXPECT_EQ(syncIds, QStringList({QString()})) << "no sync is named";
            EXPECT_FALSE(mails[0].contains("Segreto"));
        }
    }
}

}  // namespace
