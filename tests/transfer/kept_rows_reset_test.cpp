#include <gtest/gtest.h>

#include <QSqlQuery>

#include "corvane/editors/sync_reset_command.h"
#include "corvane/shared/config_queries.h"
#include "corvane/transfer/sync_reset.h"
#include "tests/odbc/odbc_sync_test.h"

// "Reset e nuova esecuzione sync" answered with its default (the web rows stay), then the next
// run with write-back, at either priority, over a database file and a MariaDB server: what the
// source did since the last run stays as it did it (an edit goes up, a deletion takes the web's
// row, a new row goes up), and only the rows the web application marked meet the source's by
// the priority, as the reset's question says.
namespace {

struct KeptResetSource {
    const char* name;
    const OdbcSource* odbc;  // none for a database file read directly
};

struct KeptResetCase {
    KeptResetSource source;
    int priority;
};

void PrintTo(const KeptResetCase& c, std::ostream* os) {
    *os << c.source.name << '/' << c.priority;
}

class KeptRowsReset : public OdbcSyncTest, public ::testing::WithParamInterface<KeptResetCase> {
  protected:
    void SetUp() override {
        setUpSiteAndWriteBack(QStringLiteral("kept_reset_") + runTag());
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const OdbcSource* odbc = GetParam().source.odbc;
        ASSERT_NO_FATAL_FAILURE(openSourceOfKind(odbc, QStringLiteral("kept_reset")));
        sourceExec(
            QStringLiteral("CREATE TABLE articoli (codice varchar(10) NOT NULL PRIMARY "
                           "KEY, nome varchar(50))"));
        for (int i = 1; i <= 6; ++i) {
            sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('A%1', 'riga %1')").arg(i));
        }
        ASSERT_NO_FATAL_FAILURE(addArticoliSyncOfKind(odbc));
        ASSERT_TRUE(run()) << ui_.log.toStdString();
    }
    void TearDown() override {
        SetQuestionBoxForTesting({});
        OdbcSyncTest::TearDown();
    }

    // "codice=nome" of every row, by key.
    QString sourceRows() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT codice, nome FROM articoli ORDER BY codice")));
        QStringList rows;
        while (q.next()) {
            rows << q.value(0).toString() + u'=' + q.value(1).toString();
        }
        return rows.join(u',');
    }
    // The same of the web table, each row's mark after it.
    QString webRows() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(
            QStringLiteral("SELECT codice, nome, SyncStatus FROM Articoli ORDER BY codice")));
        QStringList rows;
        while (q.next()) {
            rows << q.value(0).toString() + u'=' + q.value(1).toString() + u':' +
                        q.value(2).toString();
        }
        return rows.join(u',');
    }
};

TEST_P(KeptRowsReset, TheSourcesChangesSinceTheLastRunStayAndOnlyTheWebsMarkedRowsMeetThem) {
    const int priority = GetParam().priority;
    // The source's users: an edit, a deletion, a new row.
    sourceExec(QStringLiteral("UPDATE articoli SET nome = 'fonte' WHERE codice = 'A1'"));
    sourceExec(QStringLiteral("DELETE FROM articoli WHERE codice = 'A2'"));
    sourceExec(QStringLiteral("INSERT INTO articoli VALUES ('A7', 'nuova fonte')"));
    // The web application's: an edit, a deletion, a new row; A5 it leaves alone.
    web(QStringLiteral("UPDATE Articoli SET nome = 'web', SyncStatus = 'V' WHERE codice = 'A3'"));
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'E' WHERE codice = 'A4'"));
    web(
        QStringLiteral("INSERT INTO Articoli (codice, nome, SyncStatus) VALUES ('W1', 'nuova "
                       "web', 'B')"));
    // A row gone from the web table with no mark, which no run would send again but a reset's.
    web(QStringLiteral("DELETE FROM Articoli WHERE codice = 'A6'"));

    // The web rows stay; the question of the web's waiting changes is answered Yes.
    QList<bool> answers{false, true};
    SetQuestionBoxForTesting([&](const QString&, int) { return answers.takeFirst(); });
    InstallSyncReset();
    InstalledSyncResetCommand()(static_cast<short>(sync().SyncDatabase()),
                                QStringLiteral("Articoli"));
    ASSERT_TRUE(answers.isEmpty());
    ASSERT_EQ(ui_.messages.value(ui_.messages.size() - 1), QStringLiteral("Operazione riuscita!"));
    ui_.log.clear();
    ASSERT_TRUE(run(priority)) << ui_.log.toStdString();

    // Where the source wins, the web's edit and deletion go; where the web wins they reach the
    // source. Nothing of the source's own is discarded, nor named as discarded.
    const QString expected = priority == 0 ? QStringLiteral(
                                                 "A1=fonte,A3=riga 3,A4=riga 4,A5=riga 5,A6=riga "
                                                 "6,A7=nuova fonte,W1=nuova web")
                                           : QStringLiteral(
                                                 "A1=fonte,A3=web,A5=riga 5,A6=riga "
                                                 "6,A7=nuova fonte,W1=nuova web");
    EXPECT_EQ(sourceRows(), expected) << ui_.log.toStdString();
    QString settled = expected;
    settled.replace(u',', QStringLiteral(":S,"));
    EXPECT_EQ(webRows(), settled + QStringLiteral(":S")) << ui_.log.toStdString();
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("Modifiche della fonte scartate")))
        << ui_.log.toStdString();
    EXPECT_EQ(ui_.log.contains(QStringLiteral("Modifiche del WEB scartate")), priority == 0)
        << ui_.log.toStdString();

    // Every side is in step: a further run changes nothing.
    ASSERT_TRUE(run(priority)) << ui_.log.toStdString();
    EXPECT_EQ(sourceRows(), expected);
    EXPECT_EQ(webRows(), settled + QStringLiteral(":S"));
}

const KeptResetCase kKeptResetCases[] = {
    {{"File", nullptr}, 0},
    {{"File", nullptr}, 1},
    {{"MariaDb", &namedOdbcSource("MariaDb")}, 0},
    {{"MariaDb", &namedOdbcSource("MariaDb")}, 1},
};

INSTANTIATE_TEST_SUITE_P(Sources, KeptRowsReset, ::testing::ValuesIn(kKeptResetCases),
                         [](const auto& info) {
                             return std::string(info.param.source.name) +
                                    (info.param.priority == 0 ? "_SourceWins" : "_WebWins");
                         });

}  // namespace
