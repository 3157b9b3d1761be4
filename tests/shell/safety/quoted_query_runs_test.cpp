#include "tests/shell/safety/installation.h"

namespace {

// A sync over a database file whose query quotes its names, as the new-sync wizard writes
// it from the driver's own quote marks.
class QuotedQueryRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_quoted_query")));
    }

    // The job's exit code and what it wrote on the standard error.
    std::pair<int, QString> runCapturing(const Installation& shop) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), shop.home);
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                  {QLatin1Char('/') + shop.table + QStringLiteral("/s")});
        EXPECT_TRUE(run.waitForFinished(120000));
        return {run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1,
                QString::fromUtf8(run.readAllStandardError())};
    }
};

TEST_F(QuotedQueryRuns, TheWebsChangesReachTheFileHoweverTheQueryQuotesTheTable) {
    const struct {
        const char* name;
        const char* query;
    } cases[] = {
        {"double quotes", R"(SELECT "Codice", "Nome", "Prezzo" FROM "prodotti")"},
        {"brackets", "SELECT [Codice], [Nome], [Prezzo] FROM [prodotti]"},
        {"back quotes", "SELECT `Codice`, `Nome`, `Prezzo` FROM `prodotti`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Installation shop = install(QStringLiteral("quoted"), QStringLiteral("prodotti"), 3,
                                          QString::fromUtf8(c.query));
        ASSERT_FALSE(HasFatalFailure());
        Rows expected;
        for (int i = 1; i <= 3; ++i) {
            expected.insert(key(i), QStringLiteral("Caffè %1|%1.5").arg(i));
        }
        const RunEnd first = runJob(shop);
        ASSERT_EQ(first.exitCode, kExitOk) << logs(shop).toStdString();

        web(
            QStringLiteral("UPDATE `prodotti` SET SyncStatus = 'V', Nome = 'dal web', Prezzo = "
                           "2.25 WHERE Codice = 'K02'"));
        web(
            QStringLiteral("INSERT INTO `prodotti` (SyncStatus, Codice, Nome, Prezzo) VALUES "
                           "('B', 'W1', 'nuovo dal web', 7)"));
        expected[key(2)] = QStringLiteral("dal web|2.25");
        expected.insert(QStringLiteral("W1"), QStringLiteral("nuovo dal web|7"));
        const auto [status, errors] = runCapturing(shop);
        EXPECT_EQ(status, kExitOk) << errors.toStdString() << logs(shop).toStdString();
        EXPECT_EQ(errors, QString());
        expectConverged(shop, expected);
    }
}

// The job's one line on the standard error names the file and the table it could not find,
// not the procedure that looked.
TEST_F(QuotedQueryRuns, AWriteBackIntoAFileWithoutTheTableSaysWhichTableAndFile) {
    const Installation shop =
        install(QStringLiteral("renamed"), QStringLiteral("prodotti"), 2,
                QStringLiteral(R"(SELECT "Codice", "Nome", "Prezzo" FROM "prodotti")"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(runJob(shop).exitCode, kExitOk) << logs(shop).toStdString();
    web(
        QStringLiteral("UPDATE `prodotti` SET SyncStatus = 'V', Nome = 'dal web' WHERE Codice "
                       "= 'K01'"));
    // The sync now reads a view of that name: the file holds no table to write into.
    sourceExec(shop, QStringLiteral("ALTER TABLE [prodotti] RENAME TO [prodotti_vecchi]"));
    sourceExec(shop, QStringLiteral("CREATE VIEW [prodotti] AS SELECT * FROM [prodotti_vecchi]"));
    const auto [status, errors] = runCapturing(shop);
    EXPECT_NE(status, kExitOk);
    const QStringList lines = errors.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 1) << errors.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("la tabella \"prodotti\" non esiste nel file")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(shop.source)) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("SyncStepCForAcces"))) << lines[0].toStdString();
}

}  // namespace
