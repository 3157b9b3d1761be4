#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>
#include <memory>

#include "corvane/shell/startup.h"
#include "platform/appfolder/appfolder.h"
#include "platform/instances/instances.h"
#include "tests/shell/runs/site_run_fixture.h"

namespace {

class ConcurrentRuns : public SiteRunTest {
  protected:
    ConcurrentRuns() : SiteRunTest(QStringLiteral("shell_runs")) {}
};

TEST_F(ConcurrentRuns, FiveRunsTakeSlotsOneToFiveAndTheSixthIsTurnedAway) {
    ASSERT_NO_FATAL_FAILURE(configure(QStringLiteral("sleep 6")));
    const QString home = platform::appFolder();
    QFile::remove(platform::appFile(QStringLiteral("Attenzione.txt")));
    QDir(platform::appFile(QStringLiteral("CurrentLogs"))).removeRecursively();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_HOME"), home);
    constexpr int kRuns = 6;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < kRuns; ++i) {
        auto run = std::make_unique<QProcess>();
        run->setProcessEnvironment(env);
        run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run->start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                   {QStringLiteral("/Articoli/s")});
        runs.push_back(std::move(run));
    }
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForStarted(10000));
    }

    // While the programs before the sync run, five slots are held, each by a run that
    // shows it in its caption.
    QList<int> held;
    QStringList captions;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        held = heldSlots(locale_);
        captions.clear();
        for (const auto& instance : platform::instances::otherInstances()) {
            captions << instance.caption;
        }
        if (held.size() == 5 && captions.size() == 5) {
            break;
        }
        QThread::msleep(100);
    }
    EXPECT_EQ(held, (QList<int>{1, 2, 3, 4, 5}));
    captions.sort();
    QStringList expected;
    for (int slot = 1; slot <= 5; ++slot) {
        expected << address_ + QString::number(slot) + QStringLiteral("\ts\tArticoli");
    }
    EXPECT_EQ(captions, expected);

    QList<int> statuses;
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
        statuses << run->exitCode();
    }
    EXPECT_EQ(statuses.count(kExitNoSlot), 1) << ::testing::PrintToString(statuses);
    for (const int status : statuses) {
        EXPECT_TRUE(status == kExitOk || status == kExitFailed || status == kExitNoSlot) << status;
    }

    QFile warning(platform::appFile(QStringLiteral("Attenzione.txt")));
    ASSERT_TRUE(warning.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(warning.readAll());
    EXPECT_TRUE(report.contains(QStringLiteral("Sync:Articoli cannot run.")));
    EXPECT_TRUE(report.contains(QStringLiteral("I cannot run more than 5 synchronizations")));

    EXPECT_TRUE(heldSlots(locale_).isEmpty());

    // Each run wrote its log under its own slot, and ran the program before its sync; the
    // run turned away, which holds no slot, logged why.
    const QStringList logs = QDir(platform::appFile(QStringLiteral("CurrentLogs")))
                                 .entryList({QStringLiteral("VelmorLog_*.txt")});
    QSet<QString> slotSuffixes;
    for (const QString& name : logs) {
        const QString suffix = name.section(u'_', -1).section(u'.', 0, 0);
        slotSuffixes.insert(suffix);
        QFile log(platform::appFile(QStringLiteral("CurrentLogs/") + name));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString expected = suffix == QStringLiteral("0")
                                     ? QStringLiteral("I cannot run more than 5 synchronizations")
                                     : QStringLiteral("sleep 6");
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(expected)) << name.toStdString();
    }
    EXPECT_EQ(slotSuffixes,
              (QSet<QString>{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                             QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
}

// A job reads the record of its own sync only: another sync whose record cannot be loaded
// keeps nobody else's job from running, and its own job fails.
TEST_F(ConcurrentRuns, AJobLoadsOnlyTheSyncItRuns) {
    ASSERT_NO_FATAL_FAILURE(configure());
    {
        auto locale = open(locale_);
        exec(*locale, QStringLiteral("delete from PRG_Eseguibile"));
        exec(*locale, QStringLiteral("insert into PRG_Specifiche (ID_Oggetto, COD_Fonte, "
                                     "StringaSql, MaxRighe, [Priorità]) values ('Rotta', "
                                     "'Negozio', NULL, 100, 0)"));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_HOME"), platform::appFolder());
    const struct {
        QString job;
        int exitCode;
    } cases[] = {
        {QStringLiteral("/Articoli/s"), kExitOk},
        {QStringLiteral("/Rotta/s"), kExitFailed},
    };
    for (const auto& c : cases) {
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"), {c.job});
        ASSERT_TRUE(run.waitForFinished(120000)) << c.job.toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.job.toStdString();
        EXPECT_EQ(run.exitCode(), c.exitCode) << c.job.toStdString();
    }
}

}  // namespace
