#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>

#include "corvane/editors/sync_reset_command.h"
#include "corvane/engine/counted_web_changes.h"
#include "corvane/model/pending_reset.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/log_files.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/shared/ui.h"
#include "corvane/transfer/sync_reset.h"
#include "corvane/web/reset_copy.h"
#include "corvane/web/web_sql_text.h"
#include "corvane/web/web_ui.h"
#include "corvane/writeback/writeback_component.h"
#include "corvane/zkeditor/wizard_aids.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// Starting a published sync again as if it ran for the first time, against the reference
// site: the operator's answers decide whether the web rows go, and the local copy with them, or
// both stay for the next run to send every row again.
namespace {

struct ResetCase {
    const char* name;
    const char* version;    // of the site
    QList<bool> answers;    // to "delete the web rows too?" and, after Yes, "are you sure?"
    const char* webStates;  // the web table's SyncStatus by key afterwards
    int localRows;          // left in the local copy
    bool sendsEveryRow;     // the next run is told to send every row again
};

// The web's marks stay as the web application set them, whatever the site's version.
const ResetCase kCases[] = {
    {"No", "v5", {false}, "D,E,V,S", 4, true},
    {"YesThenNo", "v5", {true, false}, "D,E,V,S", 4, true},
    {"YesThenYes", "v5", {true, true}, "", 0, false},
    {"NoOnAnOlderSite", "v4", {false}, "D,E,V,S", 4, true},
};

class PublishedSync : public EndToEndTest {
  protected:
    void SetUp() override { publish(QStringLiteral("v5")); }
    void publish(const QString& version, int rows = 4) {
        setUpSite(QStringLiteral("reset"), version);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const QString& copy : {ResetCopyName(QStringLiteral("Articoli")),
                                    EarlierResetCopyName(QStringLiteral("Articoli"))}) {
            web(QStringLiteral("DROP TABLE IF EXISTS ") + webName(copy));
        }
        ASSERT_NO_FATAL_FAILURE(makeSource(rows));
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

TEST_P(SyncReset, TheAnswersDecideWhetherTheWebRowsAndTheLocalCopyGo) {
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
    EXPECT_EQ(localRows(), GetParam().localRows);
    EXPECT_EQ(ui_.messages.value(ui_.messages.size() - 1), QStringLiteral("Operazione riuscita!"));
    // What is left of the reset, for the next run: nothing where the web rows went.
    QString error;
    const std::optional<PendingReset> left = PendingResetOf(QStringLiteral("Articoli"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(left.has_value(), GetParam().sendsEveryRow);
    EXPECT_TRUE(!left || left->step == ResetStep::SendEveryRow);
}

INSTANTIATE_TEST_SUITE_P(Answers, SyncReset, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Web changes no run has written back yet (a new row, an edit, a deletion): once the operator
// has chosen whether the web rows go, a question counts them and says what that way does with
// them, No its default. No leaves every side as it was; Yes resets, and the log and a log file
// say what the reset dropped and what it left to the next run.
struct WaitingCase {
    const char* name;
    const char* language;
    QList<bool> answers;  // "delete the web rows too?", "are you sure?" after Yes, the count's
    const char* question;
    const char* webStates;
    int localRows;
    const char* logged;  // "" for no line of the reset
};

void PrintTo(const WaitingCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kKeptItalian =
    "La tabella web Articoli ha modifiche non ancora riportate nella fonte (record nuovi: 2; "
    "modifiche: 1; cancellazioni: 2). Le righe web restano: alla prossima esecuzione ogni riga "
    "della fonte va di nuovo al WEB, con le modifiche, le cancellazioni e i record nuovi della "
    "fonte dall'ultima esecuzione; i record nuovi del WEB entrano nella fonte (dove la sync vi "
    "riporta le modifiche del WEB); le modifiche e le cancellazioni del WEB vanno secondo la "
    "priorità della sync: perse se vince la fonte, e se vince il WEB si perdono invece le "
    "modifiche della fonte dall'ultima esecuzione a quelle righe. Il log nomina ciò che si "
    "perde. Continuare?";

const WaitingCase kWaitingCases[] = {
    {"KeptItalianNo", "italian", {false, false}, kKeptItalian, "D,E,V,B,A", 4, ""},
    {"KeptItalianYes", "italian", {false, true}, kKeptItalian, "D,E,V,B,A", 4,
     "Reset della sync Articoli: le righe della tabella web restano; la prossima esecuzione "
     "manda di nuovo al WEB ogni riga della fonte, e le modifiche del WEB non ancora riportate "
     "nella fonte (record nuovi: 2; modifiche: 1; cancellazioni: 2) vanno con essa: i record "
     "nuovi nella fonte, le modifiche e le cancellazioni secondo la priorità della sync."},
    {"DeletedItalianYes", "italian", {true, true, true},
     "La tabella web Articoli ha modifiche non ancora riportate nella fonte (record nuovi: 2; "
     "modifiche: 1; cancellazioni: 2): cancellando le righe della tabella web andranno tutte "
     "perse. Continuare?",
     "", 0,
     "Reset della sync Articoli: cancellate le righe della tabella web, e con esse le modifiche "
     "del WEB non ancora riportate nella fonte (record nuovi: 2; modifiche: 1; cancellazioni: "
     "2)."},
    {"DeletedEnglishNo", "english", {true, true, false},
     "The web table Articoli holds changes not yet written back into the source (new rows: 2; "
     "edits: 1; deletions: 2): deleting the web table's rows loses them all. Go on?",
     "D,E,V,B,A", 4, ""},
    {"KeptEnglishYes", "english", {false, true},
     "The web table Articoli holds changes not yet written back into the source (new rows: 2; "
     "edits: 1; deletions: 2). The web rows stay: the next run sends every row of the source "
     "to the web again, with the source's edits, deletions and new rows since the last run; "
     "the web's new rows go into the source (where the sync writes the web's changes back); "
     "the web's edits and deletions go by the sync's priority: lost where the source wins, and "
     "where the web wins the source's changes to those rows since the last run are lost "
     "instead. The log names what is lost. Go on?",
     "D,E,V,B,A", 4,
     "Reset of the sync Articoli: the web table's rows stay; the next run sends every row of "
     "the source to the web again, and the web's changes not yet written back into the source "
     "(new rows: 2; edits: 1; deletions: 2) go with it: the new rows into the source, the "
     "edits and deletions by the sync's priority."},
};

class WaitingWebChangesReset : public PublishedSync,
                               public testing::WithParamInterface<WaitingCase> {
  protected:
    void TearDown() override {
        gstrLanguage = QStringLiteral("italian");
        PublishedSync::TearDown();
    }

    // The texts of the log files made since `before` was listed.
    static QString newLogFiles(const QStringList& before) {
        const QDir folder(CurrentLogsFolder());
        QString texts;
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!before.contains(name) && file.open(QIODevice::ReadOnly)) {
                texts += QString::fromUtf8(file.readAll());
            }
        }
        return texts;
    }
};

TEST_P(WaitingWebChangesReset, TheQuestionSaysWhatTheChosenWayDropsAndNoKeepsThem) {
    const WaitingCase& c = GetParam();
    // Rows the web application added, beside its edit (K0003) and its deletions (K0001,
    // K0002): on a version-5 site its older letters count as its own, and a row inserted
    // without a mark as a new one.
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'B' WHERE Codice = 'K0004'"));
    web(QStringLiteral("INSERT INTO Articoli (Codice, Nome) VALUES ('W0001', 'web')"));
    gstrLanguage = QString::fromLatin1(c.language);
    QStringList questions;
    QList<int> styles;
    QList<bool> answers = c.answers;
    SetQuestionBoxForTesting([&](const QString& prompt, int style) {
        questions << prompt;
        styles << style;
        return !answers.isEmpty() && answers.takeFirst();
    });
    const QStringList filesBefore = QDir(CurrentLogsFolder()).entryList(QDir::Files);
    InstallSyncReset();
    InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                QStringLiteral("Articoli"));
    ASSERT_EQ(questions.size(), c.answers.size());
    EXPECT_EQ(questions.last(), QString::fromUtf8(c.question));
    EXPECT_NE(styles.last() & 256, 0) << "No is the default button";
    EXPECT_EQ(webStates(), QLatin1String(c.webStates));
    EXPECT_EQ(localRows(), c.localRows);
    const QString files = newLogFiles(filesBefore);
    if (*c.logged == '\0') {
        EXPECT_FALSE(ui_.log.contains(QStringLiteral("Reset"))) << ui_.log.toStdString();
        EXPECT_FALSE(files.contains(QStringLiteral("Reset"))) << files.toStdString();
    } else {
        EXPECT_TRUE(ui_.log.contains(QString::fromUtf8(c.logged))) << ui_.log.toStdString();
        EXPECT_TRUE(files.contains(QString::fromUtf8(c.logged))) << files.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, WaitingWebChangesReset, testing::ValuesIn(kWaitingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a reset that keeps the web rows says of the web's waiting changes is what the next run
// with write-back does: the web's new row reaches the source at either priority; its edit and
// deletion are discarded, named, where the source wins, and where the web wins they reach the
// source; the source's own edit since the last run of a row the web left alone reaches the web
// at either priority, and nothing of the source's is named as discarded.
TEST_F(PublishedSync, AResetThatKeepsTheWebRowsLeavesTheirChangesToTheNextRunAsItSays) {
    struct Installed {
        SourceWriteBack writeBack;
        SyncWriteBack* previous = InstallSyncWriteBack(&writeBack);
        ~Installed() { InstallSyncWriteBack(previous); }
    } installed;
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    InstallSyncReset();
    for (const int priority : {0, 1}) {
        SCOPED_TRACE(priority);
        const QString added = QStringLiteral("N000%1").arg(priority);
        web(QStringLiteral("INSERT INTO Articoli (Codice, Nome, SyncStatus) VALUES ('%1', 'web', "
                           "'B')")
                .arg(added));
        web(QStringLiteral("UPDATE Articoli SET Nome = 'web', SyncStatus = 'V' WHERE Codice = "
                           "'K0003'"));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K0002'"));
        // The web holds what the source had at the last run ("Articolo 4", then "fonte 0").
        sourceExec(QStringLiteral("UPDATE Articoli SET Nome = 'fonte %1' WHERE Codice = 'K0004'")
                       .arg(priority));
        QList<bool> answers{false, true};  // the web rows stay; go on
        SetQuestionBoxForTesting([&](const QString&, int) { return answers.takeFirst(); });
        InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                    QStringLiteral("Articoli"));
        ui_.log.clear();
        ASSERT_TRUE(run(priority)) << ui_.log.toStdString();
        QSqlQuery q(source_->Database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT group_concat(Codice || '=' || Nome, ',') FROM "
                                          "(SELECT Codice, Nome FROM Articoli WHERE Codice IN "
                                          "('K0002', 'K0003', 'K0004', '%1') ORDER BY Codice)")
                               .arg(added)) &&
                    q.next());
        EXPECT_EQ(q.value(0).toString(),
                  priority == 0 ? QStringLiteral("K0002=Articolo 2,K0003=Articolo 3,K0004=fonte "
                                                 "0,N0000=web")
                                : QStringLiteral("K0003=web,K0004=fonte 1,N0001=web"))
            << ui_.log.toStdString();
        EXPECT_EQ(ui_.log.contains(
                      QStringLiteral("Modifiche del WEB scartate dalla regola dei conflitti")),
                  priority == 0)
            << ui_.log.toStdString();
        EXPECT_FALSE(ui_.log.contains(QStringLiteral("Modifiche della fonte scartate")))
            << ui_.log.toStdString();
    }
}

// A web table the site does not have: the site's refusal of the deletion of its rows is shown,
// the local copy keeps its rows, and nothing is left for a run to complete.
TEST_F(PublishedSync, AWebRefusalLeavesTheLocalCopyAlone) {
    SetQuestionBoxForTesting([](const QString&, int) { return true; });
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
    QString error;
    EXPECT_FALSE(PendingResetOf(QStringLiteral("Nessuna`tabella"), &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

// A run of the sync going on: the reset is refused, naming it, and nothing is reset.
TEST_F(PublishedSync, NoResetWhileARunOfTheSyncIsGoingOn) {
    const std::unique_ptr<SyncRunLock> running =
        TakeRunExclusion(QStringLiteral("Articoli"), false);
    ASSERT_TRUE(running);
    SetQuestionBoxForTesting([](const QString&, int) { return true; });
    InstallSyncReset();
    InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                QStringLiteral("Articoli"));
    ASSERT_EQ(ui_.messages.size(), 1) << ui_.messages.join(u'\n').toStdString();
    EXPECT_TRUE(ui_.messages[0].startsWith(QStringLiteral("Articoli non può essere sincronizzato")))
        << ui_.messages[0].toStdString();
    EXPECT_EQ(webStates(), QStringLiteral("D,E,V,S"));
    EXPECT_EQ(localRows(), 4);
    QString error;
    EXPECT_FALSE(PendingResetOf(QStringLiteral("Articoli"), &error));
}

// Not a test of its own: the reset the stopped-reset tests below stop, in a process of its own
// that works on their configuration database and web table and is killed at the moment they
// name (CORVANE_TEST_KILL_AT_MOMENT).
TEST(StoppedResetProcess, ResetsUntilItsMoment) {
    const QString locale = qEnvironmentVariable("CORVANE_TEST_RESET_LOCALE");
    if (locale.isEmpty()) {
        GTEST_SKIP() << "runs only as the reset the stopped-reset tests stop";
    }
    RecordingUi ui;
    ScopedShellUi scopedUi(ui);
    gcnnLocale = TemplateDatabases::open(locale);
    gblnAppRunning = true;
    gblnUseSQLServer = false;
    gstrLanguage = QStringLiteral("italian");
    platform::clock::setSleepForTesting([](std::chrono::milliseconds) {});
    gstrWebAddress = qEnvironmentVariable("CORVANE_TEST_RESET_ADDRESS");
    gstrWebAccount = qEnvironmentVariable("CORVANE_TEST_RESET_ACCOUNT");
    gstrWebPasswd = qEnvironmentVariable("CORVANE_TEST_RESET_PASSWORD");
    const auto webDatabase =
        static_cast<short>(qEnvironmentVariableIntValue("CORVANE_TEST_RESET_DATABASE"));
    const QString way = qEnvironmentVariable("CORVANE_TEST_RESET_WAY");
    if (way == QLatin1String("ask")) {
        // The reset command, stopped while it asks about the web's changes it counted.
        SetQuestionBoxForTesting([](const QString& prompt, int) {
            if (prompt.startsWith(QStringLiteral("La tabella web"))) {
                std::raise(SIGKILL);
            }
            return true;
        });
        InstallSyncReset();
        InstalledSyncResetCommand()(webDatabase, QStringLiteral("Articoli"));
        gcnnLocale.reset();
        ADD_FAILURE() << "the reset never asked";
        return;
    }
    const bool deleteWebRows = way == QLatin1String("delete");
    // As the reset command does, the web's changes its question counts are kept first.
    QString error;
    if (deleteWebRows && KeepCountedWebChanges(webDatabase, QStringLiteral("Articoli"), &error) !=
                             KeptChanges::Kept) {
        ADD_FAILURE() << error.toStdString();
    }
    ReStartSyncLikeFirstTime(webDatabase, QStringLiteral("Articoli"), deleteWebRows);
    gcnnLocale.reset();
    ADD_FAILURE() << "the reset never reached its moment";
}

// A reset stopped anywhere, or whose deletion of the web rows got no answer, is completed by
// the sync's next run: the source's edit, deletion and new row since the last run reach the
// web, nothing of the source is undone or brought back, and the web table holds every row of
// the source. Both ways of the reset give the same three sides here: where the web rows stay
// the source wins the web's waiting edit by the priority, and where they go the edit goes.
struct StoppedResetCase {
    const char* name;
    bool deleteWebRows;
    const char* moment;  // where the reset's process is killed
};

void PrintTo(const StoppedResetCase& c, std::ostream* os) {
    *os << c.name;
}

const StoppedResetCase kStoppedResetCases[] = {
    {"DeletingOnceRecorded", true, "reset-recorded"},
    {"DeletingOnceTheWebRowsWent", true, "reset-web-deleted"},
    {"DeletingOnceTheirDeletionIsRecorded", true, "reset-web-noted"},
    {"KeepingOnceRecorded", false, "reset-recorded"},
};

class StoppedReset : public PublishedSync {
  protected:
    void SetUp() override {
        PublishedSync::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
        // Every web row as the last run left it, then the changes of both sides since.
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'S'"));
        sourceExec(QStringLiteral("UPDATE Articoli SET Nome = 'fonte' WHERE Codice = 'K0001'"));
        sourceExec(QStringLiteral("DELETE FROM Articoli WHERE Codice = 'K0002'"));
        insertSourceRow(5);
        web(QStringLiteral("UPDATE Articoli SET Nome = 'web', SyncStatus = 'V' WHERE Codice = "
                           "'K0003'"));
        sourceBefore_ = sourceValues();
    }
    void TearDown() override {
        if (previousWriteBack_ != nullptr) {
            InstallSyncWriteBack(previousWriteBack_);
        }
        PublishedSync::TearDown();
    }

    QMap<QString, QString> sourceValues() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT '', Codice, Nome, Nota, Prezzo, Giorno, Qta "
                                          "FROM Articoli")));
        return values(readRows(q));
    }

    // The reset in a process of its own, killed at `moment`; whether it was. `way` "delete"
    // or "keep" the web rows, or "ask": the reset command, killed at its question about the
    // web's changes.
    bool resetKilledAt(const char* moment, bool deleteWebRows) {
        return resetKilledAt(moment, deleteWebRows ? "delete" : "keep");
    }
    bool resetKilledAt(const char* moment, const char* way) {
        static int counter = 0;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_TEST_SCRATCH"),
                   scratchPath(QStringLiteral("stopped-reset-%1").arg(++counter)));
        env.insert(QStringLiteral("CORVANE_TEST_KILL_AT_MOMENT"), QString::fromLatin1(moment));
        env.insert(QStringLiteral("CORVANE_TEST_RESET_LOCALE"), localePath_);
        env.insert(QStringLiteral("CORVANE_TEST_RESET_ADDRESS"), gstrWebAddress);
        env.insert(QStringLiteral("CORVANE_TEST_RESET_ACCOUNT"), gstrWebAccount);
        env.insert(QStringLiteral("CORVANE_TEST_RESET_PASSWORD"), gstrWebPasswd);
        env.insert(QStringLiteral("CORVANE_TEST_RESET_DATABASE"),
                   QString::number(sync().SyncDatabase()));
        env.insert(QStringLiteral("CORVANE_TEST_RESET_WAY"), QString::fromLatin1(way));
        QProcess reset;
        reset.setProcessEnvironment(env);
        reset.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reset.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=StoppedResetProcess.ResetsUntilItsMoment")});
        EXPECT_TRUE(reset.waitForFinished(120000));
        return reset.exitStatus() == QProcess::CrashExit;
    }

    // The next run completes the reset: every side holds the source's rows as they were before
    // the reset, and a further run changes nothing.
    void expectTheNextRunCompletesIt() {
        ui_.log.clear();
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_EQ(sourceValues(), sourceBefore_) << ui_.log.toStdString();
        EXPECT_EQ(values(webRows()), sourceBefore_) << ui_.log.toStdString();
        EXPECT_EQ(values(EndToEndTest::localRows()), sourceBefore_);
        EXPECT_EQ(states(webRows()), (QMap<QString, int>{{QStringLiteral("S"), 4}}));
        EXPECT_EQ(states(EndToEndTest::localRows()), (QMap<QString, int>{{QStringLiteral("S"), 4}}));
        QString error;
        EXPECT_FALSE(PendingResetOf(QStringLiteral("Articoli"), &error));
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_EQ(sourceValues(), sourceBefore_);
        EXPECT_EQ(values(webRows()), sourceBefore_);
    }

    SourceWriteBack writeBack_;
    SyncWriteBack* previousWriteBack_ = nullptr;
    QMap<QString, QString> sourceBefore_;
};

class StoppedResetAt : public StoppedReset,
                       public testing::WithParamInterface<StoppedResetCase> {};

TEST_P(StoppedResetAt, IsCompletedByTheNextRun) {
    ASSERT_TRUE(resetKilledAt(GetParam().moment, GetParam().deleteWebRows))
        << "the reset never reached " << GetParam().moment;
    ASSERT_NO_FATAL_FAILURE(expectTheNextRunCompletesIt());
    EXPECT_TRUE(ui_.log.contains(GetParam().deleteWebRows
                                     ? QStringLiteral("Reset della sync Articoli completato")
                                     : QStringLiteral("Reset della sync Articoli: ogni riga "
                                                      "della fonte va di nuovo al WEB")))
        << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Moments, StoppedResetAt, testing::ValuesIn(kStoppedResetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The site deletes the web rows, but its answer is lost: the operator is told that the next
// run completes the reset, and it does.
TEST_F(StoppedReset, ADeletionOfTheWebRowsWithoutAnAnswerIsCompletedByTheNextRun) {
    const QString address = gstrWebAddress;
    // The web counted its changes; from the question on, its answers are lost.
    SetQuestionBoxForTesting([](const QString& prompt, int) {
        if (prompt.startsWith(QStringLiteral("La tabella web"))) {
            gstrWebAddress = siteFile(QStringLiteral("address")) +
                             QStringLiteral("/fault-do_sql_cmd-nonxml-after/v5");
        }
        return true;
    });
    InstallSyncReset();
    InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                QStringLiteral("Articoli"));
    gstrWebAddress = address;
    EXPECT_TRUE(ui_.messages.join(u'\n').contains(
        QStringLiteral("La prossima esecuzione della sync Articoli completa il reset.")))
        << ui_.messages.join(u'\n').toStdString();
    EXPECT_EQ(ui_.messages.value(ui_.messages.size() - 1),
              QStringLiteral("Operazione NON riuscita!"));
    ASSERT_NO_FATAL_FAILURE(expectTheNextRunCompletesIt());
}

// A reset that keeps the web rows is complete once a run has sent every row again: a run that
// fails before its end leaves it to the next.
TEST_F(StoppedReset, AKeepingResetWhoseRunFailsIsLeftToTheNextRun) {
    SetQuestionBoxForTesting([](const QString& prompt, int) {
        return !prompt.startsWith(QStringLiteral("Vuoi cancellare"));
    });
    InstallSyncReset();
    InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                QStringLiteral("Articoli"));
    const QString address = gstrWebAddress;
    gstrWebAddress =
        siteFile(QStringLiteral("address")) + QStringLiteral("/fault-publish-dberror/v5");
    EXPECT_FALSE(run());
    gstrWebAddress = address;
    QString error;
    EXPECT_TRUE(PendingResetOf(QStringLiteral("Articoli"), &error));
    // Meanwhile the web loses a row no run would send again but a reset's.
    web(QStringLiteral("DELETE FROM Articoli WHERE Codice = 'K0004'"));
    ASSERT_NO_FATAL_FAILURE(expectTheNextRunCompletesIt());
}

// A reset that deletes the web rows and does not get through at once, then web changes
// made after it: the site down when the reset counts the web's changes (nothing is reset,
// nothing is left to complete) or the reset killed right after its note. The next run drops
// only the changes the question counted and writes back, or names as discarded by the
// priority, what the web changed since; without a reset every change is written back.
struct LateResetCase {
    const char* name;
    bool siteDown;     // at the count; else the reset is killed right after its note
    qint32 priority;   // of the run that follows
    const char* source;  // the source's rows afterwards, "Codice=Nome" in key order
    bool discardNamed;   // the run names web changes discarded by the conflict rule
    bool earlierCopy;    // the count left as an earlier version kept it: its name, no comment
};

void PrintTo(const LateResetCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kEveryWebChange =
    "C0001=nuova contata,K0001=contata,K0003=dopo,K0004=dopo,K0006=Articolo 6,N0001=nuova dopo";

const char* const kCountedDroppedSourceWins =
    "K0001=Articolo 1,K0002=Articolo 2,K0003=Articolo 3,K0004=Articolo 4,K0005=Articolo 5,"
    "K0006=Articolo 6,N0001=nuova dopo";
const char* const kCountedDroppedWebWins =
    "K0001=Articolo 1,K0002=Articolo 2,K0003=dopo,K0004=dopo,K0006=Articolo 6,N0001=nuova dopo";

const LateResetCase kLateResetCases[] = {
    {"SiteDownSourceWins", true, 0, kEveryWebChange, false, false},
    {"SiteDownWebWins", true, 1, kEveryWebChange, false, false},
    {"KilledAfterItsNoteSourceWins", false, 0, kCountedDroppedSourceWins, true, false},
    {"KilledAfterItsNoteWebWins", false, 1, kCountedDroppedWebWins, false, false},
    {"AnEarlierVersionsCountSourceWins", false, 0, kCountedDroppedSourceWins, true, true},
    {"AnEarlierVersionsCountWebWins", false, 1, kCountedDroppedWebWins, false, true},
};

// The operator's No to the question whether to try the site again.
class NoRetry : public corvane::web::WebUi {
  public:
    bool askYesNo(const QString& prompt, const QString&) override {
        asked << prompt;
        return false;
    }
    corvane::web::MainMenu* mainMenu() override { return nullptr; }
    QStringList asked;
};

class LateReset : public StoppedReset, public testing::WithParamInterface<LateResetCase> {
  protected:
    void SetUp() override {
        publish(QStringLiteral("v5"), 6);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'S'"));
        // The changes the reset's question counts: an edit, a deletion, a new row, and an edit
        // the web makes again after the count.
        web(QStringLiteral("UPDATE Articoli SET Nome = 'contata', SyncStatus = 'V' WHERE Codice "
                           "IN ('K0001', 'K0003')"));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K0002'"));
        web(QStringLiteral("INSERT INTO Articoli (Codice, Nome, SyncStatus) VALUES ('C0001', "
                           "'nuova contata', 'B')"));
    }

    // The web's changes after the reset: K0003 edited again, an edit, a deletion, a new row;
    // the last three by an application that marks in the older letters (the new row without
    // a mark), which a version-5 site reads as its own.
    void changeTheWebAfterTheReset() {
        web(QStringLiteral("UPDATE Articoli SET Nome = 'dopo', SyncStatus = 'V' WHERE Codice = "
                           "'K0003'"));
        web(QStringLiteral("UPDATE Articoli SET Nome = 'dopo', SyncStatus = 'U' WHERE Codice = "
                           "'K0004'"));
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'D' WHERE Codice = 'K0005'"));
        web(QStringLiteral("INSERT INTO Articoli (Codice, Nome) VALUES ('N0001', 'nuova dopo')"));
    }

    QString sourceNames() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT group_concat(Codice || '=' || Nome, ',') FROM "
                                          "(SELECT Codice, Nome FROM Articoli ORDER BY Codice)")));
        return q.next() ? q.value(0).toString() : QString();
    }
};

TEST_P(LateReset, TheNextRunDropsOnlyWhatTheQuestionCountedAndKeepsTheWebsLaterChanges) {
    const LateResetCase& c = GetParam();
    if (c.siteDown) {
        const QString address = gstrWebAddress;
        gstrWebAddress = QStringLiteral("http://127.0.0.1:1/v5");
        SetQuestionBoxForTesting([&](const QString& prompt, int) {
            return prompt.startsWith(QStringLiteral("Vuoi cancellare")) ||
                   prompt.startsWith(QStringLiteral("Sei sicuro"));
        });
        NoRetry retry;
        {
            const corvane::web::ScopedWebUi answering(retry);
            InstallSyncReset();
            InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                        QStringLiteral("Articoli"));
        }
        gstrWebAddress = address;
        EXPECT_EQ(retry.asked.size(), 1) << retry.asked.join(u'\n').toStdString();
        const QString shown = ui_.messages.join(u'\n');
        EXPECT_TRUE(shown.contains(QStringLiteral("Il reset della sync Articoli non è fatto")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("completa il reset"))) << shown.toStdString();
        QString error;
        EXPECT_FALSE(PendingResetOf(QStringLiteral("Articoli"), &error));
        EXPECT_EQ(localRows(), 6);
    } else {
        ASSERT_TRUE(resetKilledAt("reset-recorded", true));
    }
    if (c.earlierCopy) {
        web(QStringLiteral("RENAME TABLE `SyncResetContati Articoli` TO SyncResetContati_Articoli"));
        web(QStringLiteral("ALTER TABLE SyncResetContati_Articoli COMMENT = ''"));
        localExec(QStringLiteral("DROP TABLE SyncResetCopie"));
    }
    changeTheWebAfterTheReset();
    ui_.log.clear();
    ASSERT_TRUE(run(c.priority)) << ui_.log.toStdString();
    EXPECT_EQ(sourceNames(), QLatin1String(c.source)) << ui_.log.toStdString();
    EXPECT_EQ(values(webRows()), sourceValues()) << ui_.log.toStdString();
    EXPECT_EQ(states(webRows()).keys(), QStringList{QStringLiteral("S")});
    QString error;
    EXPECT_FALSE(PendingResetOf(QStringLiteral("Articoli"), &error));
    EXPECT_EQ(ui_.log.contains(QStringLiteral("Modifiche del WEB scartate")), c.discardNamed)
        << ui_.log.toStdString();
    if (!c.siteDown) {
        // The line counts what the question counted and what stays of the web's later work.
        EXPECT_TRUE(ui_.log.contains(QStringLiteral(
            "le 4 modifiche del WEB contate dalla domanda del reset, tranne 4 righe che il WEB "
            "ha cambiato dopo")))
            << ui_.log.toStdString();
    }
    QSqlQuery left(QSqlDatabase::database(webConnection_));
    ASSERT_TRUE(left.exec(QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE "
                                         "TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE "
                                         "'SyncResetContati%'")));
    EXPECT_EQ(left.size(), 0) << "the count outlived its reset";
}

INSTANTIATE_TEST_SUITE_P(Ways, LateReset, testing::ValuesIn(kLateResetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The web tables whose names begin as a reset's copies do, each with its rows ("name=rows").
class CopiesOnTheWeb : public StoppedReset {
  protected:
    qint64 webCount(const QString& table) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM `%1`").arg(table)) && q.next())
            << table.toStdString();
        return q.value(0).toLongLong();
    }
    QStringList copiesOnTheWeb() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
            "TABLE_NAME LIKE 'SyncResetContati%' ORDER BY TABLE_NAME")));
        QStringList copies;
        while (q.next()) {
            copies << q.value(0).toString();
        }
        for (QString& copy : copies) {
            copy += u'=' + QString::number(webCount(copy));
        }
        return copies;
    }
};

// A copy a reset made of the web's counted changes goes with the reset that no longer needs
// it: stopped before its question was answered, then a run of the sync or its deletion;
// stopped once under way, then a reset that keeps the web rows, the run that completes it,
// or the deletion of the sync, of its data source or of its group.
enum class Then { Run, KeepingReset, SyncDeleted, SourceDeleted, GroupDeleted };

struct LeftCopyCase {
    const char* name;
    const char* way;     // of the stopped reset (resetKilledAt)
    const char* moment;  // "" for its question
    Then then;
};

void PrintTo(const LeftCopyCase& c, std::ostream* os) {
    *os << c.name;
}

const LeftCopyCase kLeftCopyCases[] = {
    {"StoppedAtItsQuestionThenARun", "ask", "", Then::Run},
    {"StoppedAtItsQuestionThenTheSyncDeleted", "ask", "", Then::SyncDeleted},
    {"StoppedUnderWayThenAKeepingReset", "delete", "reset-recorded", Then::KeepingReset},
    {"StoppedUnderWayThenCompletedByARun", "delete", "reset-recorded", Then::Run},
    {"StoppedUnderWayThenTheSyncDeleted", "delete", "reset-recorded", Then::SyncDeleted},
    {"StoppedUnderWayThenItsSourceDeleted", "delete", "reset-web-deleted", Then::SourceDeleted},
    {"StoppedUnderWayThenItsGroupDeleted", "delete", "reset-recorded", Then::GroupDeleted},
};

class LeftCopy : public CopiesOnTheWeb, public testing::WithParamInterface<LeftCopyCase> {};

TEST_P(LeftCopy, GoesWithTheResetThatNoLongerNeedsIt) {
    const LeftCopyCase& c = GetParam();
    ASSERT_TRUE(resetKilledAt(c.moment, c.way)) << "the reset was not stopped";
    ASSERT_EQ(copiesOnTheWeb().size(), 1) << "the stopped reset kept no count";
    FonteDati& source = gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(
        QStringLiteral("Negozio"));
    const int webDatabase = sync().SyncDatabase();
    switch (c.then) {
        case Then::Run:
            ASSERT_TRUE(run()) << ui_.log.toStdString();
            break;
        case Then::KeepingReset: {
            SetQuestionBoxForTesting([](const QString& prompt, int) {
                return !prompt.startsWith(QStringLiteral("Vuoi cancellare"));
            });
            InstallSyncReset();
            InstalledSyncResetCommand()(static_cast<short>(webDatabase),
                                        QStringLiteral("Articoli"));
            EXPECT_EQ(ui_.messages.value(ui_.messages.size() - 1),
                      QStringLiteral("Operazione riuscita!"));
            break;
        }
        case Then::SyncDeleted:
            source.Specifiche().Elimina(QStringLiteral("Articoli"), true, webDatabase);
            break;
        case Then::SourceDeleted:
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Elimina(
                QStringLiteral("Negozio"), false);
            break;
        case Then::GroupDeleted:
            gobjGruppi->Elimina(QStringLiteral("Vendite"), false);
            break;
    }
    EXPECT_EQ(copiesOnTheWeb(), QStringList()) << ui_.log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Afterwards, LeftCopy, testing::ValuesIn(kLeftCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reset counting or asking holds its sync's reset exclusion: a run meanwhile leaves its copy
// alone, and a second reset of the sync is refused, changing nothing; once the reset is gone,
// the next run drops the copy it left.
TEST_F(CopiesOnTheWeb, AResetGoingOnKeepsItsCopyFromRunsAndOtherResets) {
    ASSERT_TRUE(resetKilledAt("", "ask"));
    const QStringList left = copiesOnTheWeb();
    ASSERT_EQ(left.size(), 1);
    {
        const std::unique_ptr<SyncRunLock> asking =
            TakeRunExclusion(QStringLiteral("Articoli"), RunLockKind::SyncReset);
        ASSERT_TRUE(asking);
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_EQ(copiesOnTheWeb(), left);
        const QMap<QString, QString> webBefore = webRows();
        SetQuestionBoxForTesting([](const QString&, int) { return true; });
        InstallSyncReset();
        InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                    QStringLiteral("Articoli"));
        EXPECT_EQ(ui_.messages.join(u'\n'),
                  QStringLiteral("Il reset della sync Articoli non è fatto: un altro reset della "
                                 "stessa sync è in corso. Nulla è cambiato.\nOperazione NON "
                                 "riuscita!"));
        EXPECT_EQ(webRows(), webBefore);
        EXPECT_EQ(copiesOnTheWeb(), left);
    }
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(copiesOnTheWeb(), QStringList());
}

// A web table bearing the name of a reset's copy, in this version or an earlier one: another
// sync's web table of 50 rows, or a table someone made. The program neither drops nor fills
// it: a reset whose copy's name another table holds is refused, naming it, and changes
// nothing; where the reset goes on, the other table keeps its rows and its sync's next run
// works.
struct NamedLikeTheCopyCase {
    const char* name;
    const char* table;  // the other table's name
    bool ofAnotherSync;
    bool earlierReset;  // a reset an earlier version left to complete, in place of a new one
    const char* lastMessage;
};

void PrintTo(const NamedLikeTheCopyCase& c, std::ostream* os) {
    *os << c.name;
}

const NamedLikeTheCopyCase kNamedLikeTheCopyCases[] = {
    {"AnotherSyncsTable", "SyncResetContati_Articoli", true, false, "Operazione riuscita!"},
    {"AnotherSyncsTableBesideAnEarlierVersionsReset", "SyncResetContati_Articoli", true, true,
     ""},
    {"ATableSomeoneMade", "SyncResetContati Articoli", false, false,
     "Operazione NON riuscita!"},
};

class TableNamedLikeTheCopy : public CopiesOnTheWeb,
                              public testing::WithParamInterface<NamedLikeTheCopyCase> {
  protected:
    void TearDown() override {
        if (!webConnection_.isEmpty()) {
            web(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(QLatin1String(GetParam().table)));
        }
        CopiesOnTheWeb::TearDown();
    }

    // The other table, with 50 rows: the web table of a sync of its own, or one made by hand.
    void makeTheOtherTable() {
        const QString other = QLatin1String(GetParam().table);
        QStringList rows;
        for (int i = 1; i <= 50; ++i) {
            rows << QStringLiteral("('A%1', 'altra %1')").arg(i);
        }
        if (!GetParam().ofAnotherSync) {
            web(QStringLiteral("CREATE TABLE `%1` (Codice varchar(10), Nome varchar(50))")
                    .arg(other));
            web(QStringLiteral("INSERT INTO `%1` VALUES ").arg(other) + rows.join(u','));
            return;
        }
        sourceExec(QStringLiteral("CREATE TABLE [%1] (Codice text(10) NOT NULL, Nome text(50))")
                       .arg(other));
        sourceExec(QStringLiteral("INSERT INTO [%1] VALUES ").arg(other) + rows.join(u','));
        Specifica& sync = addTableSync(
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio")),
            other);
        ASSERT_TRUE(sync.Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(sync.AggiungiIndice({QStringLiteral("Codice")}));
        ASSERT_TRUE(otherRun()) << ui_.log.toStdString();
    }
    bool otherRun() {
        return gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Item(QStringLiteral("Negozio"))
            .Specifiche()
            .Item(QLatin1String(GetParam().table))
            ->Sincronizza(false, 0, false);
    }
};

TEST_P(TableNamedLikeTheCopy, KeepsItsRowsAndTheResetChangesNothingOfIt) {
    const NamedLikeTheCopyCase& c = GetParam();
    const QString other = QLatin1String(c.table);
    ASSERT_NO_FATAL_FAILURE(makeTheOtherTable());
    const QMap<QString, QString> webBefore = webRows();
    if (c.earlierReset) {
        // An earlier version noted a reset that deletes the web rows; its copy is gone.
        QString error;
        ASSERT_TRUE(RecordPendingReset(QStringLiteral("Articoli"),
                                       {ResetStep::DeleteWebRows,
                                        static_cast<short>(sync().SyncDatabase())},
                                       &error))
            << error.toStdString();
        ui_.log.clear();
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("Reset della sync Articoli completato")))
            << ui_.log.toStdString();
    } else {
        SetQuestionBoxForTesting([](const QString&, int) { return true; });
        InstallSyncReset();
        InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                    QStringLiteral("Articoli"));
        EXPECT_EQ(ui_.messages.value(ui_.messages.size() - 1), QLatin1String(c.lastMessage))
            << ui_.messages.join(u'\n').toStdString();
    }
    EXPECT_EQ(webCount(other), 50);
    EXPECT_EQ(copiesOnTheWeb(), QStringList{other + QStringLiteral("=50")});
    if (c.ofAnotherSync) {
        ui_.log.clear();
        EXPECT_TRUE(otherRun()) << ui_.log.toStdString();
        EXPECT_EQ(webCount(other), 50);
        return;
    }
    // Refused, naming the table: the sync's web rows and local copy are as they were.
    EXPECT_TRUE(ui_.messages.join(u'\n').contains(
        QStringLiteral("Il reset della sync Articoli non è fatto: sul database web %1 la tabella "
                       "SyncResetContati Articoli")
            .arg(sync().SyncDatabase())))
        << ui_.messages.join(u'\n').toStdString();
    EXPECT_EQ(webRows(), webBefore);
    EXPECT_EQ(EndToEndTest::localRows().size(), webBefore.size());
    QString error;
    EXPECT_FALSE(PendingResetOf(QStringLiteral("Articoli"), &error));
}

INSTANTIATE_TEST_SUITE_P(Tables, TableNamedLikeTheCopy, testing::ValuesIn(kNamedLikeTheCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
