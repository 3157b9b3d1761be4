#include "tests/engine/end_to_end/sync_fixture.h"

namespace {

class SyncRules : public EndToEndTest {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_rules"), QStringLiteral("v4")); }
};

struct PriorityCase {
    qint32 priority;
    const char* expected;
};

class PriorityRule : public EndToEndTest, public ::testing::WithParamInterface<PriorityCase> {
  protected:
    void SetUp() override { setUpSite(QStringLiteral("e2e_priority"), QStringLiteral("v5")); }
};

TEST_P(PriorityRule, ARowChangedOnBothSidesEndsAsThePrioritySays) {
    const PriorityCase c = GetParam();
    makeSource(20);
    ASSERT_TRUE(run(c.priority)) << ui_.log.toStdString();
    sourceExec("UPDATE Articoli SET Nome = 'dalla fonte' WHERE Codice = 'K0007'");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'dal web' WHERE Codice = 'K0007'");
    ASSERT_TRUE(run(c.priority)) << ui_.log.toStdString();
    EXPECT_EQ(webRows().value("K0007").section(u'|', 0, 1),
              QStringLiteral("S|") + QLatin1String(c.expected));
    EXPECT_EQ(localRows().value("K0007").section(u'|', 1, 1), QLatin1String(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Priorities, PriorityRule,
                         ::testing::Values(PriorityCase{0, "dalla fonte"},
                                           PriorityCase{1, "dal web"}),
                         [](const auto& info) {
                             return info.param.priority == 0 ? std::string("LocalWins")
                                                             : std::string("WebWins");
                         });

TEST_F(SyncRules, ChangesBeyondTheBatchSizeGoInSeveralBatches) {
    setUploadBatchRowsForTesting(200);
    makeSource(300);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(ui_.log.count(QStringLiteral("Trasmetta i dati sopra il WEB")), 2)
        << ui_.log.toStdString();
    EXPECT_EQ(values(webRows()), values(localRows()));
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 300}}));
}

// Each batch's file is made while the site publishes the batch before it. New, changed and
// deleted rows spread over many batches all arrive once and as they are, and the local copy
// settles exactly the rows the site took.
TEST_F(SyncRules, ChangesSpreadOverManyBatchesArriveOnceAndExact) {
    setUploadBatchRowsForTesting(40);
    makeSource(150);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(ui_.log.count(QStringLiteral("Trasmetta i dati sopra il WEB")), 4)
        << ui_.log.toStdString();
    EXPECT_EQ(values(webRows()), values(localRows()));
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 150}}));

    sourceExec(
        "UPDATE Articoli SET Nome = 'cambiato ' || Codice, Prezzo = 1.0 / 3 "
        "WHERE CAST(substr(Codice, 2) AS INTEGER) % 3 = 0");
    sourceExec("DELETE FROM Articoli WHERE CAST(substr(Codice, 2) AS INTEGER) % 7 = 0");
    for (int i = 151; i <= 190; ++i) {
        insertSourceRow(i);
    }
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    // 43 changed, 21 deleted and 40 new rows: three batches.
    EXPECT_EQ(ui_.log.count(QStringLiteral("Trasmetta i dati sopra il WEB")), 3)
        << ui_.log.toStdString();
    const QMap<QString, QString> web = webRows();
    EXPECT_EQ(values(web), values(localRows()));
    EXPECT_EQ(states(web), (QMap<QString, int>{{"S", 169}}));
    EXPECT_EQ(states(localRows()), (QMap<QString, int>{{"S", 169}}));
    EXPECT_FALSE(web.contains(key(147)));
    EXPECT_EQ(web.value(key(150)).section(u'|', 1, 1), QStringLiteral("cambiato K0150"));
}

// The fetch of the web's changes reads rows by state: the web table is indexed on it from
// its creation, and a table that lost its index (or predates it) gets it back at the next run.
TEST_F(SyncRules, TheWebTableIsIndexedOnItsStateAndARunRestoresAMissingIndex) {
    const auto stateIndexes = [this] {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec("SHOW INDEX FROM Articoli WHERE Column_name = 'SyncStatus'"));
        int n = 0;
        while (q.next()) {
            ++n;
        }
        return n;
    };
    makeSource(10);
    EXPECT_EQ(stateIndexes(), 1);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(stateIndexes(), 1);
    web("ALTER TABLE Articoli DROP INDEX SyncStatus");
    ASSERT_EQ(stateIndexes(), 0);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(stateIndexes(), 1);
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("EnsureWebStateIndex"))) << ui_.log.toStdString();
    EXPECT_EQ(states(webRows()), (QMap<QString, int>{{"S", 10}}));
}

TEST_F(SyncRules, AWebChangeMadeDuringTheRunIsNotLost) {
    makeSource(20);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web("UPDATE Articoli SET SyncStatus = 'U', Nome = 'primo' WHERE Codice = 'K0004'");
    web("UPDATE Articoli SET SyncStatus = 'D' WHERE Codice = 'K0006'");
    // After the site has written the download and before the run settles the web rows, the
    // web application changes a fetched row again, adds one and deletes another.
    bool changed = false;
    ui_.onHideWait = [&] {
        if (!changed) {
            changed = true;
            web("UPDATE Articoli SET SyncStatus = 'U', Nome = 'secondo' WHERE Codice = 'K0004'");
            web("INSERT INTO Articoli (SyncStatus, Codice, Nome) VALUES ('A', 'W0009', 'nuovo')");
            web("UPDATE Articoli SET SyncStatus = 'D' WHERE Codice = 'K0008'");
        }
    };
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    ASSERT_TRUE(changed);
    auto remote = webRows();
    EXPECT_EQ(remote.value("K0004").section(u'|', 0, 1), QStringLiteral("U|secondo"));
    EXPECT_EQ(remote.value("W0009").section(u'|', 0, 1), QStringLiteral("A|nuovo"));
    EXPECT_EQ(remote.value("K0008").section(u'|', 0, 0), QStringLiteral("D"));
    EXPECT_FALSE(remote.contains("K0006"));
    EXPECT_EQ(localRows().value("K0004").section(u'|', 1, 1), QStringLiteral("primo"));

    // With the web's priority the source's older values do not overwrite them.
    ui_.onHideWait = nullptr;
    ASSERT_TRUE(run(1)) << ui_.log.toStdString();
    const auto local = localRows();
    EXPECT_EQ(local.value("K0004").section(u'|', 1, 1), QStringLiteral("secondo"));
    EXPECT_EQ(local.value("W0009").section(u'|', 1, 1), QStringLiteral("nuovo"));
    EXPECT_EQ(local.value("K0008").section(u'|', 0, 0), QStringLiteral("R"));
}

TEST_F(SyncRules, AFailedRunLeavesNothingOfItselfAndKeepsTheLastRunTime) {
    makeSource(20);
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    ASSERT_TRUE(localTableExists("__tmp_tmp_tmp__"));
    const QString secureDelete = storeAnswer("pragma temp.secure_delete");
    const QString stamped = lastDate();
    sourceExec("UPDATE Articoli SET Nome = 'mai inviato' WHERE Codice = 'K0002'");
    web("DROP TABLE Articoli");
    environment_.idleChanges.clear();
    platform::clock::setNowForTesting(QDateTime::currentDateTime().addDays(1));
    EXPECT_FALSE(run());
    platform::clock::setNowForTesting({});
    EXPECT_EQ(lastDate(), stamped);
    EXPECT_EQ(environment_.idleChanges, (QList<bool>{false, true}));
    EXPECT_TRUE(environment_.idle);
    EXPECT_FALSE(localTableExists("__tmp_tmp_tmp__"));
    EXPECT_FALSE(localTableExists("__tmp_tmp_tmp__SYNC"));
    // The work tables went without changing how the connection treats freed pages.
    EXPECT_EQ(storeAnswer("pragma temp.secure_delete"), secureDelete);
    EXPECT_FALSE(QFile::exists(GetAppPath() + "/tmpdb.txt"));
    EXPECT_TRUE(
        ui_.messages.contains(QStringLiteral("Errore nella procedura di sincronizzazione.")))
        << ui_.messages.join(u'|').toStdString();
    ASSERT_EQ(environment_.mails.size(), 1);
    EXPECT_TRUE(ui_.log.contains(environment_.mails[0].section(QStringLiteral("\r\n"), 0, 0)));
    // The change was not sent: it is still waiting in the local copy.
    EXPECT_EQ(localRows().value("K0002").section(u'|', 0, 1), QStringLiteral("U|mai inviato"));
}

TEST_F(SyncRules, ASyncThatNeedsTheWriteBackDoesNotRunWithoutIt) {
    makeSource(5);
    sync().setWriteBack(2);
    ASSERT_TRUE(sync().Salva());
    EXPECT_FALSE(run());
    EXPECT_TRUE(lastDate().isEmpty());
    EXPECT_TRUE(webRows().isEmpty());
    ASSERT_FALSE(ui_.messages.isEmpty());
    EXPECT_TRUE(ui_.messages.last().contains(QStringLiteral("(Articoli)")));
    EXPECT_EQ(ui_.styles.last(), 16);
}

}  // namespace
