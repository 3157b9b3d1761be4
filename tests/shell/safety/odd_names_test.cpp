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

// A sync whose table and one of its columns hold a mark of statements: "?" could be taken
// for a parameter, "--" and "/*" for the start of a comment that hides the parameters after
// it. ("/" cannot stand in a name that a command line runs.)
TEST_F(OddNames, ATableOrColumnNameHoldingAMarkOfStatementsRunsBothWays) {
    const struct {
        const char* table;
        const char* column;
    } cases[] = {{"Br?ck", "x?y"}, {"a--b", "c/*d"}, {"e--", "f--g/*h"}};
    for (const auto& c : cases) {
        const QString table = QString::fromUtf8(c.table);
        const QString column = QString::fromUtf8(c.column);
        SCOPED_TRACE(c.table);
        // The source table, with its odd column, made before the sync that reads it whole.
        Installation made;
        made.source = scratchPath(QStringLiteral("names-source.db"));
        QFile::remove(made.source);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(made.source, &error)) << error.toStdString();
        sourceExec(made, QStringLiteral("CREATE TABLE [%1] (Codice text(10) NOT NULL, Nome "
                                        "text(50), Prezzo double, [%2] text(20))")
                             .arg(table, column));
        for (int i = 1; i <= 3; ++i) {
            sourceExec(made, QStringLiteral("INSERT INTO [%1] VALUES ('%2', 'Caffè %3', %3.5, "
                                            "'s%3')")
                                 .arg(table, key(i))
                                 .arg(i));
        }
        std::vector<Installation> syncs;
        ASSERT_NO_FATAL_FAILURE(syncs =
                                    installSyncs(QStringLiteral("names"), {table}, 3, made.source));
        ASSERT_EQ(syncs.size(), 1u);
        const Installation& shop = syncs.front();
        Rows expected;
        for (int i = 1; i <= 3; ++i) {
            expected.insert(key(i), QStringLiteral("Caffè %1|%1.5").arg(i));
        }
        ASSERT_NO_FATAL_FAILURE(runAndConverge(shop, expected));

        web(QStringLiteral("UPDATE `%1` SET SyncStatus = 'V', Nome = 'dal web?', `%2` = 'w2' "
                           "WHERE Codice = 'K02'")
                .arg(table, column));
        sourceExec(shop,
                   QStringLiteral("UPDATE [%1] SET Prezzo = 9.5 WHERE Codice = 'K03'").arg(table));
        expected[key(2)] = QStringLiteral("dal web?|2.5");
        expected[key(3)] = QStringLiteral("Caffè 3|9.5");
        runAndConverge(shop, expected);
        QSqlQuery odd(QSqlDatabase::database(webConnection_));
        ASSERT_TRUE(
            odd.exec(QStringLiteral("SELECT 1 FROM `%1` WHERE `%2` = 'w2'").arg(table, column)));
        EXPECT_TRUE(odd.next()) << "the web keeps its value of the odd column";
        EXPECT_EQ(
            readSource(shop, QStringLiteral("SELECT Codice, [%1] FROM [%2]").arg(column, table)),
            (Rows{{key(1), "s1"}, {key(2), "w2"}, {key(3), "s3"}}))
            << "the odd column reaches the source";
    }
}

// A sync saved while its source column p"q was read as pq (the database-file driver drops a
// name's double quotes): the web table has pq, and a web change to it could never reach the
// source. The run fails, naming the column, and the web keeps the change marked.
TEST_F(OddNames, AColumnWithADoubleQuoteFailsTheRunNamingIt) {
    Installation made;
    made.source = scratchPath(QStringLiteral("quote-source.db"));
    QFile::remove(made.source);
    QString error;
    ASSERT_TRUE(platform::jet::createDatabase(made.source, &error)) << error.toStdString();
    sourceExec(made, QStringLiteral("CREATE TABLE Dq (Codice text(10) NOT NULL, Nome text(50), "
                                    "Prezzo double, pq text(20))"));
    for (int i = 1; i <= 2; ++i) {
        sourceExec(made, QStringLiteral("INSERT INTO Dq VALUES ('%1', 'Caffè %2', %2.5, 's%2')")
                             .arg(key(i))
                             .arg(i));
    }
    std::vector<Installation> syncs;
    ASSERT_NO_FATAL_FAILURE(
        syncs = installSyncs(QStringLiteral("quote"), {QStringLiteral("Dq")}, 2, made.source));
    ASSERT_EQ(syncs.size(), 1u);
    const Installation& shop = syncs.front();
    const Rows first{{key(1), "Caffè 1|1.5"}, {key(2), "Caffè 2|2.5"}};
    ASSERT_NO_FATAL_FAILURE(runAndConverge(shop, first));
    // The source's column as it is named now; the sync still holds the name it was read as.
    sourceExec(shop, QStringLiteral("ALTER TABLE Dq RENAME COLUMN pq TO [p\"q]"));
    web(
        QStringLiteral("UPDATE Dq SET SyncStatus = 'V', Nome = 'dal web', pq = 'w2' WHERE "
                       "Codice = 'K02'"));

    const QString refusal = QStringLiteral("Il nome della colonna p\"q non può contenere: \" !");
    const auto failsNamingIt = [&] {
        const qsizetype before = logs(shop).count(refusal);
        const auto run = start(shop, {}, true);
        const RunEnd end = finish(*run);
        EXPECT_NE(end.exitCode, kExitOk);
        EXPECT_GT(logs(shop).count(refusal), before) << logs(shop).toStdString();
        EXPECT_EQ(webRows(QStringLiteral("Dq")).value(key(2)), QStringLiteral("V|dal web|2.5"))
            << "the web keeps its change, marked";
        EXPECT_EQ(sourceRows(shop), first);
    };
    failsNamingIt();
    // A run that only writes the web's changes back reads no source row: it fails alike.
    localeExec(shop, QStringLiteral("UPDATE PRG_Specifiche SET WriteBack = 4"));
    failsNamingIt();
}

}  // namespace
