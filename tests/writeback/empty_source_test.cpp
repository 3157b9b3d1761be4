#include "corvane/shared/config_queries.h"
#include "tests/writeback/writeback_fixture.h"

namespace {

// A run from the window whose source gives no row while the local copy holds its rows asks
// before it takes them for deleted, No being the default: a No deletes nothing on the web and
// the web's waiting edit stays; a Yes goes on as the operator meant, the priority settling the
// waiting edit against the deletion.
class EmptySourceWindow : public WriteBackSiteTest {
  protected:
    void SetUp() override { startSite(QStringLiteral("e2e_empty_source")); }
    void TearDown() override {
        SetQuestionBoxForTesting({});
        WriteBackSiteTest::TearDown();
    }

    // A new sync's first run meets its source empty, as before: nothing to ask. Then five
    // rows synced, the web's edit of K0002 waiting, the source emptied.
    void emptyTheSourceWithAWebEditWaiting() {
        makeSource(0);
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
        ASSERT_TRUE(runAnswering(0, false)) << ui_.log.toStdString();
        ASSERT_TRUE(asked.isEmpty());
        for (int i = 1; i <= 5; ++i) {
            insertSourceRow(i);
        }
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'V', Nome = 'dal web' WHERE Codice = "
                           "'K0002'"));
        sourceExec(QStringLiteral("DELETE FROM Articoli"));
    }

    // A run at `priority` whose questions get `answer`; whether it succeeded.
    bool runAnswering(qint32 priority, bool answer) {
        SetQuestionBoxForTesting([this, answer](const QString& prompt, int style) {
            asked.append(prompt);
            styles.append(style);
            return answer;
        });
        const bool ran = run(priority);
        SetQuestionBoxForTesting({});
        return ran;
    }

    QStringList sourceKeys() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Codice FROM Articoli ORDER BY Codice")));
        QStringList keys;
        while (q.next()) {
            keys.append(q.value(0).toString());
        }
        return keys;
    }

    QStringList asked;
    QList<int> styles;
};

const QString kQuestion = QStringLiteral(
    "La fonte dati Negozio non ha dato nessun record per la sincronizzazione Articoli, che ne "
    "registra 5. 5 record andrebbero eliminati anche sul WEB (K0001, K0002, K0003, K0004, "
    "K0005). Sì li elimina anche sul WEB; No non elimina nulla e le modifiche del WEB in attesa "
    "restano: rispondere No se la tabella è in corso di ricaricamento o è stata svuotata per "
    "errore. Eliminare quei record anche sul WEB?");

TEST_F(EmptySourceWindow, NoKeepsEveryWebRowAndTheWaitingEditAtEitherPriority) {
    ASSERT_NO_FATAL_FAILURE(emptyTheSourceWithAWebEditWaiting());
    const auto web = webRows();
    ASSERT_EQ(web.size(), 5);
    for (const qint32 priority : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "priority " << priority);
        asked.clear();
        styles.clear();
        EXPECT_FALSE(runAnswering(priority, false));
        EXPECT_EQ(asked, QStringList{kQuestion});
        EXPECT_EQ(styles, QList<int>{48 + 256}) << "No is the default";
        EXPECT_EQ(webRows(), web);
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("nulla è stato eliminato sul WEB")))
            << ui_.log.toStdString();
    }
}

// The No is the operator's choice, not a failure of the run: it says the sync stopped, with
// no red box, no error line and no mail of an error.
TEST_F(EmptySourceWindow, NoStopsTheSyncWithoutAnError) {
    ASSERT_NO_FATAL_FAILURE(emptyTheSourceWithAWebEditWaiting());
    ui_.messages.clear();
    ui_.styles.clear();
    ui_.status.clear();
    ui_.log.clear();
    environment_.mails.clear();
    EXPECT_FALSE(runAnswering(0, false));
    EXPECT_EQ(asked, QStringList{kQuestion});
    EXPECT_FALSE(ui_.styles.contains(16)) << ui_.messages.join(u'|').toStdString();
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("Errore nell"))) << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(
        QStringLiteral("Sincronizzazione Articoli interrotta come scelto dall'operatore.")))
        << ui_.log.toStdString();
    ASSERT_FALSE(ui_.status.isEmpty());
    EXPECT_EQ(ui_.status.last(),
              QStringLiteral("Sincronizzazione Articoli interrotta come scelto dall'operatore."));
    EXPECT_TRUE(environment_.mails.isEmpty()) << environment_.mails.join(u'|').toStdString();
}

TEST_F(EmptySourceWindow, YesGoesOnAndTheSourcesPriorityDeletesEveryWebRow) {
    ASSERT_NO_FATAL_FAILURE(emptyTheSourceWithAWebEditWaiting());
    EXPECT_TRUE(runAnswering(0, true)) << ui_.log.toStdString();
    EXPECT_EQ(asked, QStringList{kQuestion});
    EXPECT_TRUE(webRows().isEmpty());
    EXPECT_TRUE(sourceKeys().isEmpty());
}

TEST_F(EmptySourceWindow, YesGoesOnAndTheWebsPriorityKeepsTheEditedRow) {
    ASSERT_NO_FATAL_FAILURE(emptyTheSourceWithAWebEditWaiting());
    EXPECT_TRUE(runAnswering(1, true)) << ui_.log.toStdString();
    EXPECT_EQ(asked, QStringList{kQuestion});
    EXPECT_EQ(webRows().keys(), QStringList{QStringLiteral("K0002")});
    EXPECT_EQ(sourceKeys(), QStringList{QStringLiteral("K0002")});
}

}  // namespace
