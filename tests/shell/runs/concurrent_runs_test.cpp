#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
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

// Starts the program on each job of `jobs` in the application folder `home` at once.
std::vector<std::unique_ptr<QProcess>> startTogether(const QString& home, const QStringList& jobs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_HOME"), home);
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QString& job : jobs) {
        auto run = std::make_unique<QProcess>();
        run->setProcessEnvironment(env);
        run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run->start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"), {job});
        runs.push_back(std::move(run));
    }
    for (auto& run : runs) {
        EXPECT_TRUE(run->waitForStarted(10000));
    }
    return runs;
}

// The sync `to`, a copy of the sync `from` with its program before the run.
void copySync(const QString& locale, const QString& from, const QString& to) {
    auto connection = open(locale);
    for (const char* table : {"PRG_Specifiche", "PRG_Eseguibile"}) {
        QSqlQuery read(connection->Database());
        ASSERT_TRUE(read.exec(QStringLiteral("SELECT * FROM %1 WHERE ID_Oggetto = '%2'")
                                  .arg(QLatin1String(table), from)) &&
                    read.next())
            << read.lastError().text().toStdString();
        QSqlRecord row = read.record();
        row.setValue(QStringLiteral("ID_Oggetto"), to);
        QStringList names;
        QStringList marks;
        for (int i = 0; i < row.count(); ++i) {
            names << QLatin1Char('[') + row.fieldName(i) + QLatin1Char(']');
            marks << QStringLiteral("?");
        }
        QSqlQuery write(connection->Database());
        ASSERT_TRUE(
            write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(QLatin1String(table), names.join(u','), marks.join(u','))));
        for (int i = 0; i < row.count(); ++i) {
            write.addBindValue(row.value(i));
        }
        ASSERT_TRUE(write.exec()) << write.lastError().text().toStdString();
    }
}

// The slot each log file of the application folder names ("0" for a run that held none).
QStringList logSlots() {
    QStringList found;
    for (const QString& name : QDir(platform::appFile(QStringLiteral("CurrentLogs")))
                                   .entryList({QStringLiteral("VelmorLog_*.txt")})) {
        // "..._<slot>.txt", or "..._<slot>-2.txt" for a second log of the same second.
        found << name.section(u'_', -1).section(u'.', 0, 0).section(u'-', 0, 0);
    }
    found.sort();
    return found;
}

QString logOfSlot(const QString& slot) {
    QString text;
    for (const QString& name :
         QDir(platform::appFile(QStringLiteral("CurrentLogs")))
             .entryList({QStringLiteral("VelmorLog_*_") + slot + QStringLiteral("*.txt")})) {
        QFile log(platform::appFile(QStringLiteral("CurrentLogs/") + name));
        if (log.open(QIODevice::ReadOnly)) {
            text += QString::fromUtf8(log.readAll());
        }
    }
    return text;
}

// Six different syncs started together: five take slots 1 to 5, the sixth finds none.
TEST_F(ConcurrentRuns, FiveRunsTakeSlotsOneToFiveAndTheSixthIsTurnedAway) {
    ASSERT_NO_FATAL_FAILURE(configure(QStringLiteral("sleep 6")));
    QStringList jobs{QStringLiteral("/Articoli/s")};
    QStringList names{QStringLiteral("Articoli")};
    for (int copy = 2; copy <= 6; ++copy) {
        names << QStringLiteral("Articoli%1").arg(copy);
        jobs << QLatin1Char('/') + names.back() + QStringLiteral("/s");
        ASSERT_NO_FATAL_FAILURE(copySync(locale_, QStringLiteral("Articoli"), names.back()));
    }
    const QString home = platform::appFolder();
    QFile::remove(platform::appFile(QStringLiteral("Attenzione.txt")));
    QDir(platform::appFile(QStringLiteral("CurrentLogs"))).removeRecursively();
    std::vector<std::unique_ptr<QProcess>> runs = startTogether(home, jobs);

    // While the programs before the syncs run, five slots are held, each by a run that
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
    QSet<QString> captionSlots;
    for (const QString& caption : captions) {
        ASSERT_TRUE(caption.startsWith(address_)) << caption.toStdString();
        const QString rest = caption.mid(address_.size());
        captionSlots.insert(rest.section(u'\t', 0, 0));
        EXPECT_EQ(rest.section(u'\t', 1, 1), QStringLiteral("s"));
        EXPECT_TRUE(names.contains(rest.section(u'\t', 2))) << caption.toStdString();
    }
    EXPECT_EQ(captionSlots,
              (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4"), QStringLiteral("5")}));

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
    EXPECT_TRUE(report.contains(QStringLiteral(" cannot run.")));
    EXPECT_TRUE(report.contains(QStringLiteral("I cannot run more than 5 synchronizations")));

    EXPECT_TRUE(heldSlots(locale_).isEmpty());

    // Each run wrote its log under its own slot, and ran the program before its sync; the
    // run turned away, which holds no slot, logged why.
    EXPECT_EQ(logSlots(),
              (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    EXPECT_TRUE(logOfSlot(QStringLiteral("0"))
                    .contains(QStringLiteral("non può partire (tipo s): sono già in corso 5 "
                                             "esecuzioni non presidiate")));
    for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_TRUE(logOfSlot(QString::number(slot)).contains(QStringLiteral("sleep 6"))) << slot;
    }
}

// Six runs of one sync started together: one runs it, the five others are refused before they
// take a slot, each naming the run that holds the sync, and none runs short of slots.
TEST_F(ConcurrentRuns, SixRunsOfOneSyncRunItOnceAndNameItsHolder) {
    ASSERT_NO_FATAL_FAILURE(configure(QStringLiteral("sleep 6")));
    QFile::remove(platform::appFile(QStringLiteral("Attenzione.txt")));
    QDir(platform::appFile(QStringLiteral("CurrentLogs"))).removeRecursively();
    std::vector<std::unique_ptr<QProcess>> runs =
        startTogether(platform::appFolder(), QStringList(6, QStringLiteral("/Articoli/s")));
    QList<qint64> pids;
    for (const auto& run : runs) {
        pids << run->processId();
    }
    // No refused run holds a slot at any moment.
    QList<int> mostHeld;
    const auto running = [&] {
        return std::any_of(runs.begin(), runs.end(),
                           [](const auto& run) { return run->state() != QProcess::NotRunning; });
    };
    QElapsedTimer waited;
    waited.start();
    while (running() && waited.elapsed() < 120000) {
        const QList<int> held = heldSlots(locale_);
        if (held.size() > mostHeld.size()) {
            mostHeld = held;
        }
        for (const auto& run : runs) {
            run->waitForFinished(20);
        }
    }
    EXPECT_LE(mostHeld.size(), 1) << ::testing::PrintToString(mostHeld);

    QList<int> statuses;
    qint64 holder = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(runs[i]->state() == QProcess::NotRunning || runs[i]->waitForFinished(120000));
        EXPECT_EQ(runs[i]->exitStatus(), QProcess::NormalExit);
        statuses << runs[i]->exitCode();
        if (runs[i]->exitCode() == kExitOk) {
            holder = pids[i];
        }
    }
    EXPECT_EQ(statuses.count(kExitOk), 1) << ::testing::PrintToString(statuses);
    EXPECT_EQ(statuses.count(kExitFailed), 5) << ::testing::PrintToString(statuses);
    EXPECT_FALSE(QFile::exists(platform::appFile(QStringLiteral("Attenzione.txt"))));

    // Every refusal names the run that held the sync, by its job and its process.
    const QString refusals = logOfSlot(QStringLiteral("0"));
    const QString named =
        QStringLiteral("lo sta sincronizzando il job /Articoli/s (processo %1)").arg(holder);
    EXPECT_EQ(refusals.count(QStringLiteral("lo sta sincronizzando")), 5) << refusals.toStdString();
    EXPECT_EQ(refusals.count(named), 5) << refusals.toStdString();
    EXPECT_EQ(logSlots().count(QStringLiteral("0")), 5);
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
