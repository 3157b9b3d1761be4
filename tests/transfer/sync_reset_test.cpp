#include <gtest/gtest.h>

#include "corvane/editors/sync_reset_command.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/transfer/sync_reset.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// Starting a published sync again as if it ran for the first time, against the reference
// site: the operator's answers decide whether the web rows go or are marked new again; the
// local copy is emptied either way.
namespace {

struct ResetCase {
    const char* name;
    const char* version;    // of the site: new rows are "B" from version 5 on, "A" before
    QList<bool> answers;    // to "delete the web rows too?" and, after Yes, "are you sure?"
    const char* webStates;  // the web table's SyncStatus by key afterwards
};

const ResetCase kCases[] = {
    {"No", "v5", {false}, "D,E,B,B"},
    {"YesThenNo", "v5", {true, false}, "D,E,B,B"},
    {"YesThenYes", "v5", {true, true}, ""},
    {"NoOnAnOlderSite", "v4", {false}, "D,E,A,A"},
};

class PublishedSync : public EndToEndTest {
  protected:
    void SetUp() override { publish(QStringLiteral("v5")); }
    void publish(const QString& version) {
        setUpSite(QStringLiteral("reset"), version);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(makeSource(4));
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'D' WHERE Codice = 'K0001'"));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K0002'"));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V' WHERE Codice = 'K0003'"));
    }
    void TearDown() override {
        SetQuestionBoxForTesting({});
        EndToEndTest::TearDown();
    }

    QString webStates() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(
            QStringLiteral("SELECT group_concat(SyncStatus ORDER BY Codice) FROM Articoli")));
        return q.next() ? q.value(0).toString() : QStringLiteral("?");
    }
    int localRows() {
        QSqlQuery q(gcnnLocale->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM Articoli")));
        return q.next() ? q.value(0).toInt() : -1;
    }
};

class SyncReset : public PublishedSync, public testing::WithParamInterface<ResetCase> {
  protected:
    void SetUp() override { publish(QLatin1String(GetParam().version)); }
};

TEST_P(SyncReset, TheAnswersDecideTheWebRowsAndTheLocalCopyIsEmptied) {
    ASSERT_EQ(localRows(), 4);
    QStringList questions;
    QList<bool> answers = GetParam().answers;
    SetQuestionBoxForTesting([&](const QString& prompt, int) {
        if (prompt.startsWith(QStringLiteral("La tabella web"))) {
            return true;  // the web's waiting changes may go: the cases below ask about those
        }
        questions << prompt;
        return answers.isEmpty() ? false : answers.takeFirst();
    });
    // Through the reset the web-product wizard calls.
    InstallSyncReset();
    ASSERT_TRUE(InstalledSyncResetCommand());
    InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                QStringLiteral("Articoli"));
    EXPECT_EQ(questions.size(), GetParam().answers.size());
    EXPECT_EQ(questions.value(0),
              QStringLiteral("Vuoi cancellare i dati anche dalla tabella web?"));
    EXPECT_EQ(webStates(), QLatin1String(GetParam().webStates));
    EXPECT_EQ(localRows(), 0);
    EXPECT_EQ(ui_.messages.value(ui_.messages.size() - 1), QStringLiteral("Operazione riuscita!"));
}

INSTANTIATE_TEST_SUITE_P(Answers, SyncReset, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Web changes no run has written back yet (a new row, an edit, a deletion) go with a reset:
// the first question counts them and says they will be lost, No its default; No leaves
// every side as it was, Yes resets and the log names what was discarded.
struct WaitingCase {
    const char* name;
    const char* language;
    bool goOn;
    const char* question;
    const char* webStates;
    int localRows;
    const char* logged;  // "" for nothing of the discarded changes
};

const WaitingCase kWaitingCases[] = {
    {"ItalianNo", "italian", false,
     "La tabella web Articoli ha modifiche non ancora riportate nella fonte (record nuovi: 1; "
     "modifiche: 1; cancellazioni: 1): il reset le scarta e andranno perse. Continuare?",
     "D,E,V,B", 4, ""},
    {"ItalianYes", "italian", true,
     "La tabella web Articoli ha modifiche non ancora riportate nella fonte (record nuovi: 1; "
     "modifiche: 1; cancellazioni: 1): il reset le scarta e andranno perse. Continuare?",
     "D,E,B,B", 0,
     "Reset della sync Articoli: scartate le modifiche del WEB non ancora riportate nella fonte "
     "(record nuovi: 1; modifiche: 1; cancellazioni: 1)."},
    {"EnglishNo", "english", false,
     "The web table Articoli holds changes not yet written back into the source (new rows: 1; "
     "edits: 1; deletions: 1): the reset discards them and they will be lost. Go on?",
     "D,E,V,B", 4, ""},
    {"EnglishYes", "english", true,
     "The web table Articoli holds changes not yet written back into the source (new rows: 1; "
     "edits: 1; deletions: 1): the reset discards them and they will be lost. Go on?",
     "D,E,B,B", 0,
     "Reset of the sync Articoli: the web's changes not yet written back into the source were "
     "discarded (new rows: 1; edits: 1; deletions: 1)."},
};

class WaitingWebChangesReset : public PublishedSync,
                               public testing::WithParamInterface<WaitingCase> {
  protected:
    void TearDown() override {
        gstrLanguage = QStringLiteral("italian");
        PublishedSync::TearDown();
    }
};

TEST_P(WaitingWebChangesReset, TheQuestionCountsThemAndNoKeepsThem) {
    const WaitingCase& c = GetParam();
    // A row the web application added, beside its edit (K0003) and its deletion (K0002).
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'B' WHERE Codice = 'K0004'"));
    gstrLanguage = QString::fromLatin1(c.language);
    QStringList questions;
    QList<int> styles;
    SetQuestionBoxForTesting([&](const QString& prompt, int style) {
        questions << prompt;
        styles << style;
        return questions.size() == 1 ? c.goOn : false;  // the web rows are kept, marked new
    });
    InstallSyncReset();
    InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                QStringLiteral("Articoli"));
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_EQ(questions[0], QString::fromUtf8(c.question));
    EXPECT_NE(styles[0] & 256, 0) << "No is the default button";
    EXPECT_EQ(questions.size(), c.goOn ? 2 : 1);
    EXPECT_EQ(webStates(), QLatin1String(c.webStates));
    EXPECT_EQ(localRows(), c.localRows);
    const QString& logged = ui_.log;
    if (*c.logged == '\0') {
        EXPECT_FALSE(logged.contains(QStringLiteral("Reset"))) << logged.toStdString();
    } else {
        EXPECT_TRUE(logged.contains(QString::fromUtf8(c.logged))) << logged.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WaitingWebChangesReset, testing::ValuesIn(kWaitingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A web table the site does not have: the site's refusal is shown and the local copy keeps
// its rows.
TEST_F(PublishedSync, AWebRefusalLeavesTheLocalCopyAlone) {
    SetQuestionBoxForTesting([](const QString&, int) { return false; });
    localExec(QStringLiteral("CREATE TABLE [Nessuna`tabella] (a text(5))"));
    localExec(QStringLiteral("INSERT INTO [Nessuna`tabella] VALUES ('x')"));
    // Through the reset the database sync editor calls.
    InstallSyncReset();
    ASSERT_NE(InstalledSyncResetCommand(), nullptr);
    InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                QStringLiteral("Nessuna`tabella"));
    ASSERT_EQ(ui_.messages.size(), 2) << ui_.messages.join(u'\n').toStdString();
    EXPECT_EQ(ui_.messages[1], QStringLiteral("Operazione NON riuscita!"));
    QSqlQuery q(gcnnLocale->Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM [Nessuna`tabella]")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(webStates(), QStringLiteral("D,E,V,S"));
}

}  // namespace
