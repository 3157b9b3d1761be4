#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <memory>

#include "corvane/model/engine_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/startup.h"
#include "platform/ado/connection.h"
#include "platform/appfolder/appfolder.h"
#include "platform/instances/instances.h"
#include "platform/jet/database.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/articoli_sync.h"
#include "tests/support/scratch.h"

namespace {

const QString kAccount = QStringLiteral("shell_runs");
const QString kPassword = QStringLiteral("runs-pass");

QString siteFile(const QString& name) {
    QFile file(qEnvironmentVariable("CORVANE_SITE_DIR") + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

std::unique_ptr<platform::ado::Connection> open(const QString& path) {
    auto connection = std::make_unique<platform::ado::Connection>();
    EXPECT_TRUE(connection->Open(LocalConnectionString(path)))
        << connection->LastError().toStdString();
    return connection;
}

void exec(platform::ado::Connection& connection, const QString& sql) {
    ASSERT_TRUE(connection.Execute(sql))
        << sql.toStdString() << ": " << connection.LastError().toStdString();
}

// The slots held right now, from a connection of the test's own.
QList<int> heldSlots(const QString& locale) {
    platform::ado::Connection connection;
    QList<int> held;
    if (!connection.Open(LocalConnectionString(locale))) {
        return held;
    }
    QSqlQuery query(connection.Database());
    if (query.exec(QStringLiteral("select CommId from PRG_CommandID order by CommId"))) {
        while (query.next()) {
            held << query.value(0).toInt();
        }
    }
    return held;
}

class ConcurrentRuns : public ::testing::Test {
  protected:
    void SetUp() override {
        address_ = siteFile(QStringLiteral("address"));
        if (address_.isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        QProcess serve;
        serve.start(qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/site/serve"),
                    {qEnvironmentVariable("CORVANE_SITE_DIR"), QStringLiteral("account"), kAccount,
                     kPassword});
        ASSERT_TRUE(serve.waitForFinished(60000));
        ASSERT_EQ(serve.exitCode(), 0) << serve.readAllStandardError().toStdString();
    }

    // The configuration the runs share: the web login, a group, a source database with a
    // small table, and a sync of it whose program before the sync takes a few seconds.
    void configure() {
        locale_ = LocaleDatabasePath();
        QFile::remove(locale_);
        ASSERT_TRUE(SaveResourceToFile(locale_));
        gcnnLocale = open(locale_);
        ASSERT_TRUE(CreateTable_ForOptions());
        QString syncDbError;
        ASSERT_TRUE(OpenSyncDatabase(&syncDbError)) << syncDbError.toStdString();
        exec(*gcnnLocale, QStringLiteral("delete from PRG_Parametri"));
        exec(*gcnnLocale,
             QStringLiteral("insert into PRG_Parametri values ('ConRem', '%1')").arg(address_));
        exec(*gcnnLocale,
             QStringLiteral("insert into PRG_Parametri values ('Conto', '%1')").arg(kAccount));
        exec(*gcnnLocale, QStringLiteral("insert into PRG_Parametri values ('Pass', '%1')")
                              .arg(EncodeDecodeText(kPassword, true)));
        gstrWebAddress = address_;
        gstrWebAccount = kAccount;
        gstrWebPasswd = kPassword;
        glngWebDatabase = 1;
        gblnAppRunning = true;

        const QString source = scratchPath(QStringLiteral("negozio.db"));
        QFile::remove(source);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(source, &error)) << error.toStdString();
        {
            auto connection = open(source);
            exec(*connection, QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, "
                                             "Nome text(50), Prezzo double)"));
            for (int i = 1; i <= 20; ++i) {
                exec(*connection, QStringLiteral("INSERT INTO Articoli VALUES ('K%1', "
                                                 "'Caffè %1', %1.5)")
                                      .arg(i));
            }
        }
        ConfigurationModel* previous = InstallConfigurationModel(&LookupsModel());
        Specifica& sync = createArticoliSync(LocalConnectionString(source));
        const bool verified = sync.Verifica(false);
        if (!verified) {
            gobjGruppi.reset();
            InstallConfigurationModel(previous);
        }
        ASSERT_TRUE(verified) << ui_.log.toStdString() << ui_.messages.join(u'\n').toStdString();
        ASSERT_TRUE(sync.AggiungiIndice(QStringList{QStringLiteral("Codice")}));
        exec(*gcnnLocale, QStringLiteral("insert into PRG_Eseguibile (ID_Oggetto, DopoEseg) "
                                         "values ('Articoli', 'sleep 6')"));
        gobjGruppi.reset();
        InstallConfigurationModel(previous);
        CloseLocalConnections();
        gblnAppRunning = false;
    }

    QString address_;
    QString locale_;
    RecordingUi ui_;
    ScopedShellUi scopedUi_{ui_};
};

TEST_F(ConcurrentRuns, FiveRunsTakeSlotsOneToFiveAndTheSixthIsTurnedAway) {
    ASSERT_NO_FATAL_FAILURE(configure());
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

    // Each run wrote its log under its own slot, and ran the program before its sync.
    const QStringList logs = QDir(platform::appFile(QStringLiteral("CurrentLogs")))
                                 .entryList({QStringLiteral("VelmorLog_*.txt")});
    QSet<QString> slotSuffixes;
    for (const QString& name : logs) {
        slotSuffixes.insert(name.section(u'_', -1).section(u'.', 0, 0));
        QFile log(platform::appFile(QStringLiteral("CurrentLogs/") + name));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("sleep 6")))
            << name.toStdString();
    }
    EXPECT_EQ(slotSuffixes,
              (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4"), QStringLiteral("5")}));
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
