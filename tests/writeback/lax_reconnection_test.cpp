#include "tests/odbc/odbc_sources.h"
#include "tests/support/session_killer.h"
#include "tests/writeback/writeback_fixture.h"

namespace {

struct LaxCase {
    const char* name;
    const char* engine;
};

void PrintTo(const LaxCase& c, std::ostream* os) {
    *os << c.name;
}

// A lax MariaDB source (sql_mode empty) whose data source lets the driver reconnect on its
// own. The connection is killed from another session while the write-back holds at a row:
// a session the driver opened again would store 300 as 127 in a tinyint and a word its enum
// does not list as ''. Nothing is stored changed, the web's rows keep their marks, and the
// next run, on a connection that holds, writes what the columns can hold and names the rest.
class LaxReconnection : public WriteBackSiteTest, public ::testing::WithParamInterface<LaxCase> {
  protected:
    void SetUp() override { startSite(QStringLiteral("e2e_lax_reconnect")); }

    QStringList sourceRows() {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT Codice, Stato, CAST(Qta AS CHAR), Nome FROM Articoli ORDER BY Codice")));
        QStringList rows;
        while (q.next()) {
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()}
                        .join(u'|');
        }
        return rows;
    }
    QStringList webRows() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT Codice, Stato, CAST(Qta AS CHAR), Nome, "
                                  "SyncStatus FROM Articoli ORDER BY Codice")));
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < 5; ++c) {
                row << q.value(c).toString();
            }
            rows << row.join(u'|');
        }
        return rows;
    }
};

TEST_P(LaxReconnection, StoresNothingChangedAndTheWebRowsKeepTheirMarks) {
    QString error;
    const QString database = QStringLiteral("writeback_lax_reconnect_%1").arg(GetParam().name);
    QString odbc = createSourceDatabase(kSources[0], database.toLower(), &error);
    ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
    const QString serverDatabase = odbc.section(QStringLiteral("Database="), 1);
    odbc += QStringLiteral(";INITSTMT=SET SESSION sql_mode='';AUTO_RECONNECT=1");
    ASSERT_NO_FATAL_FAILURE(syncHeldValuesSource(odbc, QLatin1String(GetParam().engine), 7));

    // A row the columns can hold before the held one, the held one, then values they cannot
    // hold and a good row after them.
    web("UPDATE Articoli SET SyncStatus = 'V', Stato = 'closed' WHERE Codice = 'K0001'");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'tenuta' WHERE Codice = 'K0002'");
    web("UPDATE Articoli SET SyncStatus = 'V', Qta = 300 WHERE Codice = 'K0003'");
    web("UPDATE Articoli SET SyncStatus = 'V', Stato = 'other' WHERE Codice = 'K0004'");
    web("UPDATE Articoli SET SyncStatus = 'V', Qta = -129 WHERE Codice = 'K0005'");
    web("UPDATE Articoli SET SyncStatus = 'V', Qta = 128 WHERE Codice = 'K0006'");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'dopo' WHERE Codice = 'K0007'");
    web("INSERT INTO Articoli (SyncStatus, Codice, Stato, Qta, Nome) VALUES ('B', 'W0001', "
        "'other', 1, 'nuovo')");
    const QStringList sourceBefore = sourceRows();
    const QStringList webBefore = webRows();
    sourceExec(
        QStringLiteral("CREATE TRIGGER held BEFORE UPDATE ON Articoli FOR EACH ROW "
                       "BEGIN IF NEW.Codice = 'K0002' THEN DO SLEEP(120); END IF; END"));
    ui_.log.clear();
    {
        const SessionKiller killer(serverDatabase);
        // The run fails, and says why.
        EXPECT_FALSE(run()) << ui_.log.toStdString();
        ASSERT_TRUE(killer.killed()) << ui_.log.toStdString();
        EXPECT_TRUE(ui_.log.contains(QStringLiteral("SyncDataToServer: ")))
            << ui_.log.toStdString();
    }
    sourceExec(QStringLiteral("DROP TRIGGER held"));

    // No value stored changed; what was written before the kill may stay where the engine
    // cannot undo it, the web's rows keep their marks.
    const QStringList changed = {"K0003|open|127|riga 3", "K0004|||riga 4",
                                 "K0005|open|-128|riga 5", "K0006|open|127|riga 6",
                                 "W0001||1|nuovo"};
    const QStringList source = sourceRows();
    qsizetype storedChanged = 0;
    for (const QString& row : changed) {
        storedChanged += source.count(row);
    }
    EXPECT_EQ(storedChanged, 0) << source.join(u'\n').toStdString() << "\n"
                                << ui_.log.toStdString();
    for (const QString& row : source) {
        EXPECT_TRUE(sourceBefore.contains(row) || row == "K0001|closed|1|riga 1")
            << row.toStdString();
    }
    EXPECT_EQ(webRows(), webBefore) << ui_.log.toStdString();

    // The next run, on a connection that holds, writes what the columns can hold.
    ui_.log.clear();
    EXPECT_TRUE(run()) << ui_.log.toStdString();
    for (const char* key : {"K0003", "K0004", "K0005", "K0006", "W0001"}) {
        EXPECT_EQ(ui_.log.split(u'\n').filter(QLatin1String(key)).size(), 1)
            << key << "\n"
            << ui_.log.toStdString();
    }
    EXPECT_EQ(sourceRows(),
              (QStringList{"K0001|closed|1|riga 1", "K0002|open|2|tenuta", "K0003|open|3|riga 3",
                           "K0004|open|4|riga 4", "K0005|open|5|riga 5", "K0006|open|6|riga 6",
                           "K0007|open|7|dopo"}))
        << ui_.log.toStdString();
    EXPECT_EQ(webRows(), (QStringList{"K0001|closed|1|riga 1|S", "K0002|open|2|tenuta|S",
                                      "K0003|open|300|riga 3|V", "K0004|other|4|riga 4|V",
                                      "K0005|open|-129|riga 5|V", "K0006|open|128|riga 6|V",
                                      "K0007|open|7|dopo|S", "W0001|other|1|nuovo|B"}))
        << ui_.log.toStdString();
}

const LaxCase kLaxCases[] = {{"MyIsam", "MyISAM"}, {"InnoDb", "InnoDB"}};

INSTANTIATE_TEST_SUITE_P(KilledDuringTheWriteBack, LaxReconnection, ::testing::ValuesIn(kLaxCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
