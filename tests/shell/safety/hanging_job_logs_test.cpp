#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/installation.h"

namespace {

// A job that hangs at some step, or is killed there, has already written the lines of what
// it did in its log file.
class HangingJobLogs : public InstallationTest {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("hanging_logs"))); }

    // Starts the job and holds it at its first log line holding `line`; then reads its log
    // files and kills it. The log as it stood while the job hung.
    QString logWhileHanging(const Installation& shop, const QString& line) {
        const QString pause = scratchPath(QStringLiteral("hanging-pause"));
        QFile::remove(pause);
        const auto run = start(shop, {{QStringLiteral("CORVANE_TEST_PAUSE_AT"), line},
                                      {QStringLiteral("CORVANE_TEST_PAUSE_FILE"), pause}});
        for (int i = 0; i < 1200 && !QFile::exists(pause); ++i) {
            if (run->waitForFinished(50)) {
                break;
            }
        }
        EXPECT_TRUE(QFile::exists(pause)) << "the job never wrote " << line.toStdString() << ":\n"
                                          << logs(shop).toStdString();
        const QString log = logs(shop);
        run->kill();
        run->waitForFinished(30000);
        QFile::remove(pause);
        return log;
    }
};

TEST_F(HangingJobLogs, EveryKindOfJobHasWrittenItsLinesSoFar) {
    const Installation sync = install(QStringLiteral("hanging-sync"), QStringLiteral("Appesi"), 2);
    ASSERT_FALSE(HasFatalFailure());
    Installation folder = installFolderSync(
        QStringLiteral("hanging-folder"), QStringLiteral("Carte"), [](const Installation& shop) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(QStringLiteral("Carte"), shop.folder, QString(), false, err,
                          QStringLiteral("carte"));
        });
    ASSERT_FALSE(HasFatalFailure());
    QDir().mkpath(webStore(QStringLiteral("carte")));
    const struct {
        const char* name;
        const Installation& shop;
        const char* before;  // a line the job wrote before it hung
        const char* hangsAt;
    } cases[] = {
        {"a database sync", sync, "Inizio procedura di sincronizzazione Appesi",
         "Esplorando per i record modificati"},
        {"a folder sync", folder, "Inizio procedura di sincronizzazione di cartella: Carte",
         "Sincronizzazione cartelle in corso"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = logWhileHanging(c.shop, QString::fromUtf8(c.hangsAt));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.before))) << log.toStdString();
        // Each line whole and ended: the file opens with no empty line.
        EXPECT_FALSE(log.startsWith(QLatin1Char('\n'))) << log.toStdString();
        EXPECT_TRUE(log.endsWith(QLatin1Char('\n'))) << log.toStdString();
    }
}

}  // namespace
