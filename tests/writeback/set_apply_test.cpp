#include "corvane/shared/failure_for_user.h"
#include "tests/writeback/writeback_fixture.h"

namespace {

// The set-based write-back of a database file in the shapes its statements must handle: a
// sync with default values, a table whose columns are all key columns, a key that the
// default values leave empty.
class SetApply : public WriteBackSiteTest {
  protected:
    void SetUp() override { startSite(QStringLiteral("e2e_setapply")); }

    // The source table `columns` with `rows`, synced through `query` with key `key` and the
    // sync's default values `defaults` (column, SQL literal).
    void makeSync(const QString& columns, const QStringList& rows, const QString& query,
                  const QStringList& key, const QList<std::pair<QString, QString>>& defaults) {
        sourcePath_ = createSource(QStringLiteral("set"));
        sourceExec(QStringLiteral("CREATE TABLE Articoli (") + columns + u')');
        for (const QString& row : rows) {
            sourceExec(QStringLiteral("INSERT INTO Articoli VALUES (") + row + u')');
        }
        createArticoliSync(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                           sourcePath_);
        sync().setStringaSql(query);
        ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(sync().AggiungiIndice(key));
        for (const auto& [column, value] : defaults) {
            localExec(QStringLiteral("INSERT INTO PRG_SoloPrelievo VALUES ('Articoli', '%1', '%2')")
                          .arg(column, QString(value).replace(u'\'', QStringLiteral("''"))));
        }
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
        ASSERT_TRUE(run()) << ui_.log.toStdString();
    }

    QStringList sourceTable(const QString& columns) {
        QSqlQuery q(source_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT ") + columns +
                           QStringLiteral(" FROM Articoli ORDER BY 1, 2")));
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c) {
                values.append(q.value(c).isNull() ? QStringLiteral("~") : q.value(c).toString());
            }
            out.append(values.join(u'|'));
        }
        return out;
    }

    QString sourcePath_;
};

// New rows receive the default values; changes and deletions reach only the source rows
// holding them, and a change of another row waits on the web, reported.
TEST_F(SetApply, DefaultValuesFillNewRowsAndBoundChangesAndDeletions) {
    makeSync(
        "Codice text(10) NOT NULL, Negozio text(5) NOT NULL, Nome text(50), "
        "PRIMARY KEY (Codice, Negozio)",
        {"'K1', 'N1', 'uno'", "'K2', 'N2', 'due'", "'K3', 'N1', 'tre'"},
        "SELECT Codice, Nome FROM Articoli", {"Codice"}, {{"Negozio", "'N1'"}});
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'uno web' WHERE Codice = 'K1'");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'due web' WHERE Codice = 'K2'");
    web("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K3'");
    web("INSERT INTO Articoli (SyncStatus, Codice, Nome) VALUES ('B', 'W1', 'nuovo')");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(sourceTable("Codice, Negozio, Nome"),
              (QStringList{"K1|N1|uno web", "K2|N2|due", "W1|N1|nuovo"}))
        << ui_.log.toStdString();
    const auto marks = webMarks();
    EXPECT_EQ(marks.value("K2"), QStringLiteral("V"));
    EXPECT_EQ(marks.value("K1"), QStringLiteral("S"));
    EXPECT_EQ(marks.value("W1"), QStringLiteral("S"));
    EXPECT_FALSE(marks.contains("K3"));
}

// A table made only of its key has nothing to change: its changed rows are settled all the
// same, and new and deleted rows are written.
TEST_F(SetApply, ATableOfKeyColumnsOnlySettlesItsChanges) {
    makeSync("Codice text(10) NOT NULL PRIMARY KEY", {"'K1'", "'K2'"}, "SELECT * FROM Articoli",
             {"Codice"}, {});
    web("UPDATE Articoli SET SyncStatus = 'V' WHERE Codice = 'K1'");
    web("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K2'");
    web("INSERT INTO Articoli (SyncStatus, Codice) VALUES ('B', 'W1')");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(environment_.mails, QStringList());  // nothing to report, nothing mailed
    EXPECT_EQ(sourceTable("Codice, 1"), (QStringList{"K1|1", "W1|1"}));
    EXPECT_EQ(webMarks(), (QMap<QString, QString>{{"K1", "S"}, {"W1", "S"}}));
}

// A wide table gets its changes in more than one statement; every column arrives.
TEST_F(SetApply, EveryColumnOfAWideTableIsChanged) {
    QStringList columns{QStringLiteral("Codice text(10) NOT NULL PRIMARY KEY")};
    QStringList zeros{QStringLiteral("'K1'")};
    for (int i = 1; i <= 150; ++i) {
        columns.append(QStringLiteral("c%1 long").arg(i, 3, 10, QLatin1Char('0')));
        zeros.append(QStringLiteral("0"));
    }
    makeSync(columns.join(QStringLiteral(", ")), {zeros.join(QStringLiteral(", "))},
             "SELECT * FROM Articoli", {"Codice"}, {});
    web("UPDATE Articoli SET SyncStatus = 'V', c001 = 1, c099 = 99, c100 = 100, c101 = 101, "
        "c150 = 150 WHERE Codice = 'K1'");
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    EXPECT_EQ(sourceTable("c001, c099, c100, c101, c150, c002 + c149"),
              QStringList{"1|99|100|101|150|0"})
        << ui_.log.toStdString();
    EXPECT_EQ(webMarks().value("K1"), QStringLiteral("S"));
}

// A key whose every column has a default value would join every row with every web row:
// nothing is applied, the run fails saying so, and the web's changes wait.
TEST_F(SetApply, AKeyLeftEmptyByTheDefaultValuesAppliesNothing) {
    makeSync("Codice text(10) NOT NULL PRIMARY KEY, Nome text(50)", {"'K1', 'uno'", "'K2', 'due'"},
             "SELECT * FROM Articoli", {"Codice"}, {});
    localExec("INSERT INTO PRG_SoloPrelievo VALUES ('Articoli', 'Codice', '''K1''')");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'web' WHERE Codice = 'K2'");
    EXPECT_FALSE(run());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("I don't have primary key into table Articoli")))
        << ui_.log.toStdString();
    EXPECT_EQ(sourceTable("Codice, Nome"), (QStringList{"K1|uno", "K2|due"}));
    EXPECT_EQ(webMarks().value("K2"), QStringLiteral("V"));
}

// Default values that cannot be read leave the write-back nothing to bound its statements
// by: nothing is applied, the run fails, and the web's changes wait. The file is written
// set by set, and row by row when reached over ODBC.
class UnreadDefaults : public SetApply, public ::testing::WithParamInterface<bool> {};

TEST_P(UnreadDefaults, ApplyNothing) {
    makeSync(
        "Codice text(10) NOT NULL, Negozio text(5) NOT NULL, Nome text(50), "
        "PRIMARY KEY (Codice, Negozio)",
        {"'K1', 'N1', 'uno'", "'K2', 'N2', 'due'"}, "SELECT Codice, Nome FROM Articoli", {"Codice"},
        {{"Negozio", "'N1'"}});
    if (GetParam()) {
        reachThroughOdbc(QStringLiteral("Driver={SQLite3};Database=") + sourcePath_);
    }
    localExec("ALTER TABLE PRG_SoloPrelievo RENAME TO PRG_SoloPrelievo_altrove");
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'due web' WHERE Codice = 'K2'");
    EXPECT_FALSE(run());
    localExec("ALTER TABLE PRG_SoloPrelievo_altrove RENAME TO PRG_SoloPrelievo");
    EXPECT_EQ(sourceTable("Codice, Negozio, Nome"), (QStringList{"K1|N1|uno", "K2|N2|due"}))
        << ui_.log.toStdString();
    EXPECT_EQ(webMarks().value("K2"), QStringLiteral("V"));
    // Said in the user's words, in the log and in an unattended run's line.
    const QString said = QStringLiteral(
        "I valori predefiniti della sincronizzazione Articoli non si possono leggere dal "
        "database di configurazione: no such table: PRG_SoloPrelievo.");
    EXPECT_TRUE(ui_.log.contains(said)) << ui_.log.toStdString();
    EXPECT_FALSE(ui_.log.contains(QStringLiteral("Parameter count mismatch")))
        << ui_.log.toStdString();
    EXPECT_TRUE(FailureForUser().startsWith(said)) << FailureForUser().toStdString();
}

INSTANTIATE_TEST_SUITE_P(FileAndOdbc, UnreadDefaults, ::testing::Bool());

}  // namespace
