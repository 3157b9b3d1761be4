#include <functional>

#include "tests/shell/safety/installation.h"
#include "tests/shell/safety/stopped_rounds.h"

namespace {

// The web application marked K01 and K03 with a letter the site does not read; the source
// edited K01 and deleted K03. Runs killed anywhere, while the source goes on editing K02, never
// send those changes over the web's rows nor lose them: they arrive once the web hands the rows
// back with "S".
class KilledUnreadMarkRuns : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_unread_kills")));
        ASSERT_NO_FATAL_FAILURE(
            shop_ = install(QStringLiteral("unread-kills"), QStringLiteral("Attesi"), 3));
        const RunEnd first = runJob(shop_);
        ASSERT_EQ(first.exitCode, kExitOk) << logs(shop_).toStdString();
    }

    // The web's rows still as the web application left them, the source's changes of their
    // keys still unsettled in the local copy.
    void expectWaiting() {
        const Rows remote = webRows(shop_.table);
        EXPECT_EQ(remote.value(QStringLiteral("K01")), QStringLiteral("X|web|1.5"));
        EXPECT_EQ(remote.value(QStringLiteral("K03")), QStringLiteral("X|web 3|3.5"));
        const Rows local = localRows(shop_);
        EXPECT_NE(local.value(QStringLiteral("K01")).section(u'|', 0, 0), QStringLiteral("S"));
        EXPECT_EQ(local.value(QStringLiteral("K01")).section(u'|', 1), QStringLiteral("fonte|1.5"));
        EXPECT_EQ(local.value(QStringLiteral("K03")).section(u'|', 0, 0), QStringLiteral("D"));
    }

    Installation shop_;
};

TEST_F(KilledUnreadMarkRuns, KeepTheWebRowsAndTheWaitingSourceChanges) {
    web(QStringLiteral("UPDATE `Attesi` SET SyncStatus = 'X', Nome = 'web' WHERE Codice = 'K01'"));
    web(
        QStringLiteral("UPDATE `Attesi` SET SyncStatus = 'X', Nome = 'web 3' WHERE Codice = "
                       "'K03'"));
    sourceExec(shop_, QStringLiteral("UPDATE Attesi SET Nome = 'fonte' WHERE Codice = 'K01'"));
    sourceExec(shop_, QStringLiteral("DELETE FROM Attesi WHERE Codice = 'K03'"));
    int edits = 0;
    const auto editK02 = [&] {
        sourceExec(shop_, QStringLiteral("UPDATE Attesi SET Nome = 'fonte %1' WHERE Codice = "
                                         "'K02'")
                              .arg(++edits % 2));
    };
    const QString counter = scratchPath(QStringLiteral("unread-moments"));
    QFile::remove(counter);
    editK02();
    const RunEnd whole = runJob(shop_, {{QStringLiteral("CORVANE_TEST_KILL_COUNT"), counter}});
    ASSERT_EQ(whole.exitCode, kExitOk) << logs(shop_).toStdString();
    expectWaiting();
    const int moments = passedMoments(counter);
    ASSERT_GE(moments, 10);
    const StoppedRounds rounds = stopAtSpreadMoments(moments, 12, [&](int moment) {
        editK02();
        const StoppedRun run =
            runStoppedAt(moment, [&](const RunEnvironment& env) { return runJob(shop_, env); });
        expectWaiting();
        return run;
    });
    EXPECT_GE(rounds.killed, 10);

    // Handed back, the waiting changes arrive, once.
    web(QStringLiteral("UPDATE `Attesi` SET SyncStatus = 'S' WHERE Codice IN ('K01', 'K03')"));
    const Rows expected{{"K01", "fonte|1.5"},
                        {"K02", QStringLiteral("fonte %1|2.5").arg(edits % 2)}};
    for (int run = 0; run < 2; ++run) {
        ASSERT_NO_FATAL_FAILURE(expectCleanRun(shop_, expected));
    }
}

}  // namespace
