/*
 * Checks that a job can run only once at a time, whether the scheduler, another instance or a run
 * in this process has it. Other instances are real processes: OtherInstance starts this same
 * binary with a filter for one of the two helper tests, hands over its settings in environment
 * variables and waits for a "ready" line. RunExclusion fills the configuration and the globals
 * that the look-ups use. The tests then ask IsSyncInExecution, TakeRunExclusion or WhoRunsJob for
 * the answer while those processes live, and again after they are killed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

#include "corvane/shared/globals.h"
#include "corvane/shared/run_exclusion.h"
#include "platform/instances/instances.h"
#include "tests/shared/queries/configuration_fixture.h"
#include "tests/support/scratch.h"

namespace {

// The key that marks the captions of this site; caption appends the run number directly to it.
const QString kKey = QStringLiteral("http://127.0.0.1:8080/corvane");

// Not a test of its own: the other instance the tests below start, a copy of this binary that
// publishes a caption in this binary's instance registry and keeps it until its input closes.
TEST(OtherInstance, HoldsItsCaption) {
    const QString caption = qEnvironmentVariable("CORVANE_TEST_HOLD_CAPTION");
    // In a normal run of the whole binary the variable is not set, and the test skips itself.
    if (caption.isEmpty()) {
        GTEST_SKIP() << "runs only as the other instance of the run-exclusion tests";
    }
    // Must come before the entry is made: the entry has to land in the registry folder of the
    // parent process, or the parent would not find it.
    qputenv("XDG_RUNTIME_DIR", qgetenv("CORVANE_TEST_HOLD_RUNTIME"));
    platform::instances::Entry entry(caption);
    // The leading line break puts the word on a line of its own, apart from googletest's output;
    // the parent searches for exactly this text.
    std::fputs("\nready\n", stdout);
    // Output to a pipe is held in a buffer. Without the flush the parent would wait for the word
    // while this process already blocks in the read below.
    std::fflush(stdout);
    char buffer[64];
    // Blocks until the parent closes the channel or ends, when fread returns 0. The entry is a
    // local object and so lives through the whole wait.
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

// Not a test of its own: a run of another process that holds the run exclusion of the sync
// "Ordini" in the application folder it is given, until it is killed.
TEST(OtherInstance, HoldsARunExclusion) {
    const QString home = qEnvironmentVariable("CORVANE_TEST_HOLD_HOME");
    if (home.isEmpty()) {
        GTEST_SKIP() << "runs only as the other run of the run-exclusion tests";
    }
    // Set before the exclusion is taken, so that both processes compete for it in the same
    // application folder.
    qputenv("CORVANE_HOME", home.toUtf8());
    // The result must stay in a named variable: as a temporary it would be gone at the end of the
    // line and hold nothing during the wait.
    const auto exclusion = TakeRunExclusion(QStringLiteral("Ordini"), false);
    // A refusal prints another word, so ready() stays false in the parent instead of passing for a
    // holder.
    std::fputs(exclusion ? "\nready\n" : "\nrefused\n", stdout);
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
}

// Another running instance of the program with the given caption, for the object's lifetime.
class OtherInstance {
  public:
    // `caption` empty: an instance that holds the run exclusion of "Ordini" instead.
    explicit OtherInstance(const QString& caption) {
        // Gives each child a scratch folder of its own: instance-1, instance-2 and so on.
        static int counter = 0;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_TEST_SCRATCH"),
                   scratchPath(QStringLiteral("instance-%1").arg(++counter)));
        // The variables set here and the filter below must choose the same helper test; with the
        // wrong pair the helper would skip itself and never report ready.
        if (caption.isEmpty()) {
            env.insert(QStringLiteral("CORVANE_TEST_HOLD_HOME"),
                       qEnvironmentVariable("CORVANE_HOME"));
        } else {
            env.insert(QStringLiteral("CORVANE_TEST_HOLD_CAPTION"), caption);
            env.insert(QStringLiteral("CORVANE_TEST_HOLD_RUNTIME"),
                       qEnvironmentVariable("XDG_RUNTIME_DIR"));
        }
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QCoreApplication::applicationFilePath(),
            {caption.isEmpty() ? QStringLiteral("--gtest_filter=OtherInstance.HoldsARunExclusion")
                               : QStringLiteral("--gtest_filter=OtherInstance.HoldsItsCaption")});
        QByteArray output;
        // The word may arrive in pieces, so the output is collected and searched as a whole. The
        // loop also ends when the child exits or stays silent for ten seconds; the limit applies
        // to each wait, not to the total.
        while (!output.contains("\nready\n") && process_.waitForReadyRead(10000)) {
            output += process_.readAllStandardOutput();
        }
        ready_ = output.contains("\nready\n");
    }
    ~OtherInstance() {
        // Closing the child's input ends its read loop, so it leaves normally and destroys its own
        // objects. Killing is only the fallback after ten seconds. After die() there is no process
        // left: the wait returns false at once and the kill has nothing to do.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool ready() const { return ready_; }
    // Valid only while the process runs; QProcess gives 0 afterwards, so read it before die().
    qint64 pid() const { return process_.processId(); }
    // Ends the instance the hard way: it leaves its entry behind.
    void die() {
        process_.kill();
        // Waiting also collects the dead child. Until then its process id would still exist in the
        // system, and a check for a live process could find it.
        process_.waitForFinished();
    }

  private:
    QProcess process_;
    bool ready_ = false;
};

// Builds the caption a running job shows: key "KEY", slot 3, type "s" and profile "Ordini" give
// "KEY3", TAB, "s", TAB, "Ordini".
QString caption(const QString& key, int slot, const QString& type, const QString& profile) {
    return key + QString::number(slot) + u'\t' + type + u'\t' + profile;
}

TEST(InstanceCaptions, OnlyCaptionsWithTheKeyAndARunNumberCount) {
    const InstanceWindows found = FindInstanceWindows(
        QStringLiteral("KEY"),
        {QStringLiteral("key3\ts\tOrdini"), QStringLiteral("other window"),
         QStringLiteral("KEY12\tc\tDocumenti"), QStringLiteral("KEY0\ts\tZero"),
         QStringLiteral("KEY\ts\tNone"), QStringLiteral("KEY25\ts\tX"), QStringLiteral("Key5")});
    // The two lists run in parallel. 12 is read whole, but "KEY25" counts as run 2 and leaves the
    // 5 at the front of its title. Number 0 and a missing number drop the caption, while "Key5"
    // counts with an empty title.
    EXPECT_EQ(found.numbers, (QList<int>{3, 12, 2, 5}));
    EXPECT_EQ(found.titles,
              (QStringList{QStringLiteral("\ts\tOrdini"), QStringLiteral("\tc\tDocumenti"),
                           QStringLiteral("5\ts\tX"), QString()}));
}

TEST(InstanceCaptions, AJobIsTheTypeBeforeTheFirstTabAndTheProfileAfterIt) {
    // Titles come with a leading TAB, as FindInstanceWindows leaves them. That TAB does not count
    // as the first one: the type in the first row is "s", not empty. Blanks around either part and
    // differences in case are ignored too.
    const struct {
        const char* title;
        const char* type;
        const char* profile;
        bool matches;
    } cases[] = {
        {"\ts\tOrdini", "s", "Ordini", true},
        {"  \tS\t ORDINI  ", " s ", "ordini", true},
        {"s\tOrd\tini", "s", "Ordini", true},  // every further TAB is dropped from the profile
        {"\tc\tOrdini", "s", "Ordini", false},
        {"\ts\tOrdini vecchi", "s", "Ordini", false},
        {"sOrdini", "s", "Ordini", false},  // no TAB: no job
        {"", "s", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTabList({QString::fromLatin1(c.title)}, QString::fromLatin1(c.type),
                               QString::fromLatin1(c.profile)),
                  c.matches)
            << c.title;
    }
}

// A configuration with three syncs and one folder sync, seen from an instance whose own job is
// none of them.
class RunExclusion : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        addSource(QStringLiteral("Vendite"), QStringLiteral("Sede"), QStringLiteral("Generic"));
        addSync(QStringLiteral("Ordini"), QStringLiteral("Vendite"), 0);
        addSync(QStringLiteral("Ordini d'acquisto"), QStringLiteral("Vendite"), 0);
        addSync(QStringLiteral("Clienti"), QStringLiteral("Vendite"), 0);
        exec(
            QStringLiteral("INSERT INTO PRG_Cartelli (name, path, web_path) VALUES "
                           "('Documenti', '/home/doc', 'doc')"));
        gstrInstanceKey = kKey;
        // The instance's own job, type "g" with profile "Sede", differs from every job the tests
        // ask for, so a look-up that confused the two would show.
        gstrRunType = QStringLiteral("g");
        gstrProfile = QStringLiteral("Sede");
    }
    // Checked after each test: the look-ups must leave the globals of the command line unchanged.
    void TearDown() override {
        // The command line's job is never the one a test looked for.
        EXPECT_EQ(gstrRunType, QStringLiteral("g"));
        EXPECT_EQ(gstrProfile, QStringLiteral("Sede"));
        ConfigurationTest::TearDown();
    }

    // Adds a scheduler task; way is "s" for a sync and "c" for a folder sync, and any inExec other
    // than 0 counts as running. The apostrophe of "Ordini d'acquisto" is doubled so that it does
    // not end the SQL text.
    void schedule(int id, const QString& job, const QString& way, int inExec) {
        exec(QStringLiteral("INSERT INTO Scheduler (Id, Sync, SWay, IsInExec) VALUES (%1, '%2', "
                            "'%3', %4)")
                 .arg(id)
                 .arg(doubled(job), way)
                 .arg(inExec));
    }
};

TEST_F(RunExclusion, ATaskTheSchedulerRunsIsRefused) {
    schedule(1, QStringLiteral("Ordini"), QStringLiteral("s"), 1);
    schedule(2, QStringLiteral("Ordini d'acquisto"), QStringLiteral("s"), -1);  // Jet's true
    schedule(3, QStringLiteral("Clienti"), QStringLiteral("s"), 0);
    schedule(4, QStringLiteral("Documenti"), QStringLiteral("c"), 1);
    schedule(5, QStringLiteral("Fornitori"), QStringLiteral("s"), 1);  // no such sync

    EXPECT_TRUE(IsSyncInExecution(QStringLiteral("Ordini"), false));
    EXPECT_TRUE(IsSyncInExecution(QStringLiteral("ordini"), false));
    EXPECT_TRUE(IsSyncInExecution(QStringLiteral("Ordini d'acquisto"), false));
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Clienti"), false));
    // The scheduler's row says it runs, but the configuration has no sync of that name, so it does
    // not count.
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Fornitori"), false));
    EXPECT_TRUE(IsSyncInExecution(QStringLiteral("Documenti"), true));
    // A folder sync and a sync are different jobs.
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Documenti"), false));
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Ordini"), true));
    // A failed query also answers false, so the empty log shows that the false answers above are
    // real ones.
    EXPECT_TRUE(ui_.log.isEmpty()) << ui_.log.toStdString();
}

TEST_F(RunExclusion, AJobAnotherLiveInstanceRunsIsRefused) {
    OtherInstance sync(caption(kKey, 3, QStringLiteral("s"), QStringLiteral("Ordini")));
    // Key, type and profile all differ in case from what is asked for, and the run number has two
    // digits; the caption must still match.
    OtherInstance folder(
        caption(kKey.toUpper(), 12, QStringLiteral("C"), QStringLiteral("documenti")));
    ASSERT_TRUE(sync.ready());
    ASSERT_TRUE(folder.ready());

    EXPECT_TRUE(IsSyncInExecution(QStringLiteral("Ordini"), false));
    EXPECT_TRUE(IsSyncInExecution(QStringLiteral("Documenti"), true));
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Ordini"), true));
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Clienti"), false));
}

TEST_F(RunExclusion, InstancesOfAnotherSiteAndInteractiveOnesDoNotCount) {
    // Runs the very job asked for below, but under another site's key.
    OtherInstance otherSite(caption(QStringLiteral("https://altro.example/"), 1,
                                    QStringLiteral("s"), QStringLiteral("Ordini")));
    OtherInstance interactive(QStringLiteral("Corvane"));
    // Needed because the expected answer is false, which would also come out if neither process
    // had started.
    ASSERT_TRUE(otherSite.ready());
    ASSERT_TRUE(interactive.ready());
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Ordini"), false));
}

TEST_F(RunExclusion, ADeadInstancesEntryIsIgnored) {
    OtherInstance instance(caption(kKey, 2, QStringLiteral("s"), QStringLiteral("Ordini")));
    ASSERT_TRUE(instance.ready());
    // Kept now, because the process id is no longer available once the instance is dead.
    const qint64 pid = instance.pid();
    ASSERT_TRUE(IsSyncInExecution(QStringLiteral("Ordini"), false));

    instance.die();
    const QString entry = platform::instances::registryFolder() + u'/' + QString::number(pid);
    ASSERT_TRUE(QFile::exists(entry)) << "a killed instance leaves its entry";
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Ordini"), false));
    // The look-up itself removed the entry of the dead process; nothing else in the test touches
    // the file.
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(RunExclusion, OneRunOfAJobHoldsItUntilItEnds) {
    // The exclusion lasts as long as this object. The ones taken inside an EXPECT below are
    // temporaries and are released at the end of their statement.
    auto first = TakeRunExclusion(QStringLiteral("Ordini"), false);
    ASSERT_TRUE(first);
    EXPECT_FALSE(TakeRunExclusion(QStringLiteral("Ordini"), false));
    // Blanks around the name and its case do not make another job.
    EXPECT_FALSE(TakeRunExclusion(QStringLiteral(" ORDINI"), false));
    EXPECT_TRUE(IsSyncInExecution(QStringLiteral("Ordini"), false));
    // Other jobs, and a folder sync of the same name, are not held by it.
    EXPECT_TRUE(TakeRunExclusion(QStringLiteral("Clienti"), false));
    EXPECT_TRUE(TakeRunExclusion(QStringLiteral("Ordini"), true));
    // The folder sync's exclusion from the line above was a temporary and is already released.
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Ordini"), true));

    first.reset();
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Ordini"), false));
    EXPECT_TRUE(TakeRunExclusion(QStringLiteral("Ordini"), false));
    EXPECT_TRUE(ui_.log.isEmpty()) << ui_.log.toStdString();
}

TEST_F(RunExclusion, ATaskTheSchedulerRunsCannotBeTakenAndIsNotLeftHeld) {
    schedule(1, QStringLiteral("Ordini"), QStringLiteral("s"), 1);
    EXPECT_FALSE(TakeRunExclusion(QStringLiteral("Ordini"), false));
    exec(QStringLiteral("UPDATE Scheduler SET IsInExec = 0"));
    // Succeeds only if the refused attempt above released whatever it had taken before it found
    // the scheduler's task.
    EXPECT_TRUE(TakeRunExclusion(QStringLiteral("Ordini"), false));
}

TEST_F(RunExclusion, AnotherProcessHoldsItUntilItIsKilled) {
    // The empty caption selects the helper that holds the exclusion. With round brackets instead
    // of braces this line would declare a function.
    OtherInstance holder{QString()};
    ASSERT_TRUE(holder.ready());
    EXPECT_FALSE(TakeRunExclusion(QStringLiteral("Ordini"), false));
    EXPECT_TRUE(IsSyncInExecution(QStringLiteral("Ordini"), false));
    // A test takes nothing: the holder's exclusion is as it was.
    EXPECT_FALSE(TakeRunExclusion(QStringLiteral("Ordini"), false));

    holder.die();
    // The killed process ran no clean-up code, so the exclusion must end with the process itself.
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Ordini"), false));
    EXPECT_TRUE(TakeRunExclusion(QStringLiteral("Ordini"), false));
}

TEST_F(RunExclusion, AFailedQueryIsLoggedAndAnswersFalse) {
    exec(QStringLiteral("DROP TABLE Scheduler"));
    // With the table gone the query fails, and the job counts as not running: an error does not
    // block a run.
    EXPECT_FALSE(IsSyncInExecution(QStringLiteral("Ordini"), false));
    EXPECT_FALSE(ui_.log.isEmpty());
    // The failure goes to the log only; no message is shown to the user.
    EXPECT_TRUE(ui_.messages.isEmpty());
}

}  // namespace

namespace {

// A run turned away says which run holds the job: the scheduler only when it is the
// scheduler, otherwise the other run with its process.
TEST_F(RunExclusion, ARefusalNamesTheRunThatHoldsTheJob) {
    schedule(1, QStringLiteral("Clienti"), QStringLiteral("s"), 1);
    // Documenti is a folder sync in the configuration, but here an instance runs it with type "s".
    // The caption alone makes it a running job.
    OtherInstance job(caption(kKey, 4, QStringLiteral("s"), QStringLiteral("Documenti")));
    OtherInstance holder{QString()};
    ASSERT_TRUE(job.ready());
    ASSERT_TRUE(holder.ready());
    // For each job, the parts its refusal must contain and the parts it must not.
    struct Case {
        const char* name;
        QStringList says;
        QStringList never;
    };
    const Case cases[] = {
        {"Clienti", {QStringLiteral("Clienti non può"), QStringLiteral("schedulatore")}, {}},
        {"Documenti",
         {QStringLiteral("il job /Documenti/s"), QStringLiteral("(processo %1)").arg(job.pid())},
         {QStringLiteral("schedulatore")}},
        {"Ordini",
         {QStringLiteral("programma Corvane aperto"),
          QStringLiteral("(processo %1)").arg(holder.pid())},
         {QStringLiteral("schedulatore")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RunHolder> who = WhoRunsJob(QString::fromLatin1(c.name), false);
        // Stops here when no holder is found, since the next line dereferences the result.
        ASSERT_TRUE(who);
        const QString text = RunningElsewhereText(QString::fromLatin1(c.name), *who);
        for (const QString& part : c.says) {
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
        }
        for (const QString& part : c.never) {
            EXPECT_FALSE(text.contains(part)) << text.toStdString();
        }
    }
    // The run that is turned away logs the same.
    EXPECT_FALSE(TakeRunExclusionOrRefuse(QStringLiteral("Ordini"), false));
    // The process id is the one of the holder, not of the instance that runs Documenti.
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("(processo %1)").arg(holder.pid())))
        << ui_.log.toStdString();
    // The scheduler is running Clienti at this moment, but that must not colour the refusal of
    // Ordini.
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("schedulatore"))) << ui_.log.toStdString();
}

}  // namespace
