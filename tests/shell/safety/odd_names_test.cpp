#include "tests/shell/safety/installation.h"

namespace {

// A sync whose name, and so its web table's, holds a character that statements could take
// for something else than a name.
class OddNames : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_names")));
    }

    void runAndConverge(const Installation& shop, const Rows& expected) {
        const auto run = start(shop, {}, true);
        const RunEnd end = finish(*run);
        EXPECT_EQ(end.exitCode, kExitOk)
            << run->readAllStandardError().toStdString() << logs(shop).toStdString();
        expectConverged(shop, expected);
    }
};

TEST_F(OddNames, ASyncWhoseNameHasAQuestionMarkRunsBothWays) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop = install(QStringLiteral("names"), QStringLiteral("Br?ck"), 3));
    Rows expected;
    for (int i = 1; i <= 3; ++i) {
        expected.insert(key(i), QStringLiteral("Caffè %1|%1.5").arg(i));
    }
    ASSERT_NO_FATAL_FAILURE(runAndConverge(shop, expected));

    web(
        QStringLiteral("UPDATE `Br?ck` SET SyncStatus = 'V', Nome = 'dal web?' WHERE Codice = "
                       "'K02'"));
    sourceExec(shop, QStringLiteral("UPDATE [Br?ck] SET Prezzo = 9.5 WHERE Codice = 'K03'"));
    expected[key(2)] = QStringLiteral("dal web?|2.5");
    expected[key(3)] = QStringLiteral("Caffè 3|9.5");
    runAndConverge(shop, expected);
}

}  // namespace
