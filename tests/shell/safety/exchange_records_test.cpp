#include <QElapsedTimer>

#include "tests/shell/safety/installation.h"

namespace {

// The records a run keeps of the exchange files it had the site write, when the site never
// wrote them or does not answer their deletion.
class ExchangeRecords : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_records")));
        ASSERT_NO_FATAL_FAILURE(
            shop_ = install(QStringLiteral("records"), QStringLiteral("Articoli"), 4));
        const RunEnd first = runJob(shop_);
        ASSERT_EQ(first.exitCode, kExitOk) << logs(shop_).toStdString();
    }

    struct Ended {
        RunEnd end;
        QString errors;  // the run's standard error
        qint64 seconds = 0;
    };

    Ended runAt(const QString& fault) {
        setAddress(shop_, siteAddress(fault));
        QElapsedTimer clock;
        clock.start();
        const auto run = start(shop_, {}, true);
        Ended ended{finish(*run), QString::fromUtf8(run->readAllStandardError()),
                    clock.elapsed() / 1000};
        setAddress(shop_, siteAddress());
        return ended;
    }

    QStringList records() const {
        return QDir(shop_.home + QStringLiteral("/ExchangeFiles")).entryList(QDir::Files);
    }

    static QString cleanupFailure() {
        return QStringLiteral("Il file di scambio non è stato cancellato dal sito");
    }

    Installation shop_;
};

TEST_F(ExchangeRecords, ADownloadTheSiteRefusedIsReportedAndLeavesNoFalseCleanUpFailure) {
    struct Case {
        const char* fault;
        const char* cause;  // what the job's error line names
    };
    const Case cases[] = {
        {"getdata-http500", "Errore HTTP:Internal Server Error"},
        {"getdata-http404", "Errore HTTP:Not Found"},
        {"getdata-00", "Errore Database Web"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const Ended failed = runAt(QString::fromLatin1(c.fault));
        EXPECT_NE(failed.end.exitCode, kExitOk);
        EXPECT_TRUE(failed.errors.contains(QString::fromLatin1(c.cause)))
            << failed.errors.toStdString();
        EXPECT_FALSE(failed.errors.contains(cleanupFailure())) << failed.errors.toStdString();
        // The file the site never wrote is not left on record for the next runs.
        EXPECT_EQ(records(), QStringList());

        const Ended next = runAt({});
        EXPECT_EQ(next.end.exitCode, kExitOk) << logs(shop_).toStdString();
        EXPECT_EQ(records(), QStringList());
    }
    EXPECT_FALSE(logs(shop_).contains(cleanupFailure())) << logs(shop_).toStdString();
    EXPECT_EQ(siteExchangeFiles(), QStringList());
}

TEST_F(ExchangeRecords, ASiteThatDoesNotAnswerTheCleanUpHoldsARunForSecondsOnly) {
    // The site takes 25 seconds over every delete: the run and the next leave them to later
    // runs rather than wait.
    const Ended stalled = runAt(QStringLiteral("unlink-stall"));
    EXPECT_EQ(stalled.end.exitCode, kExitOk) << logs(shop_).toStdString();
    EXPECT_LT(stalled.seconds, 20) << logs(shop_).toStdString();
    EXPECT_FALSE(records().isEmpty());

    const Ended again = runAt(QStringLiteral("unlink-stall"));
    EXPECT_EQ(again.end.exitCode, kExitOk) << logs(shop_).toStdString();
    EXPECT_LT(again.seconds, 20) << logs(shop_).toStdString();

    // A site that answers again gets every file deleted.
    const Ended answered = runAt({});
    EXPECT_EQ(answered.end.exitCode, kExitOk) << logs(shop_).toStdString();
    EXPECT_EQ(records(), QStringList());
    EXPECT_EQ(siteExchangeFiles(), QStringList());
}

TEST_F(ExchangeRecords, AFailedRunNamesItsOwnFailureWhenTheCleanUpFailsToo) {
    // The site refuses the publish of the upload, and every delete after it.
    sourceExec(shop_, QStringLiteral("INSERT INTO [Articoli] VALUES ('N1', 'nuovo', 1)"));
    const Ended failed = runAt(QStringLiteral("publish-dberror/fault-unlink-fileerror"));
    EXPECT_NE(failed.end.exitCode, kExitOk);
    EXPECT_TRUE(failed.errors.contains(QStringLiteral("Deadlock found")))
        << failed.errors.toStdString();
    EXPECT_FALSE(failed.errors.contains(cleanupFailure())) << failed.errors.toStdString();
    EXPECT_TRUE(logs(shop_).contains(cleanupFailure())) << logs(shop_).toStdString();

    const Ended next = runAt({});
    EXPECT_EQ(next.end.exitCode, kExitOk) << logs(shop_).toStdString();
    EXPECT_EQ(records(), QStringList());
    EXPECT_EQ(siteExchangeFiles(), QStringList());
}

}  // namespace
