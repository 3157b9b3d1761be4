#include "corvane/shared/run_tally.h"
#include "tests/odbc/odbc_sources.h"
#include "tests/writeback/writeback_fixture.h"

// A web application may mark a row with a letter the site does not read (an "X", a blank).
// The row stays on the web as it is; a change the source makes to its key meanwhile is not
// published over it, nor settled in the local copy: it waits, named at every run and counted
// for the job's warning line, until the web marks the row with a letter the site reads. "S"
// hands the row back to the sync, and the source's change goes; a change letter meets the
// source's change by the priority, as any web change does.
namespace {

struct UnreadCase {
    const char* name;
    qint32 priority;
    bool maria;  // the source is a MariaDB database through its ODBC driver, else a file
};

void PrintTo(const UnreadCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreadMarks : public WriteBackSiteTest, public ::testing::WithParamInterface<UnreadCase> {
  protected:
    void SetUp() override { startSite(QStringLiteral("unread_marks")); }

    void makeNamesSource() {
        const UnreadCase& c = GetParam();
        QString odbc;
        QString path;
        if (c.maria) {
            QString error;
            odbc = createSourceDatabase(kSources[0],
                                        QStringLiteral("unread_marks%1").arg(c.priority), &error);
            ASSERT_FALSE(odbc.isEmpty()) << error.toStdString();
            source_ = std::make_unique<platform::ado::Connection>();
            ASSERT_TRUE(source_->Open(odbc)) << source_->LastError().toStdString();
        } else {
            path = createSource(QStringLiteral("unread"));
        }
        sourceExec(
            QStringLiteral("CREATE TABLE Articoli (Codice varchar(10) NOT NULL PRIMARY "
                           "KEY, Nome varchar(50))"));
        for (int i = 1; i <= 6; ++i) {
            sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('%1', 'Articolo %2')")
                           .arg(key(i))
                           .arg(i));
        }
        if (c.maria) {
            createArticoliSync(odbc);
            ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
            ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("Codice")}));
        } else {
            addSync(path, QStringList{QStringLiteral("Codice")});
        }
        sync().setWriteBack(2);
        sync().setPriorità(c.priority);
        ASSERT_TRUE(sync().Salva());
    }

    // Key -> "mark|Nome" on the web, Nome in the source, "mark|Nome" in the local copy.
    QMap<QString, QString> pairs(QSqlDatabase db, const char* sql) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QLatin1String(sql))) << q.lastError().text().toStdString();
        QMap<QString, QString> out;
        while (q.next()) {
            EXPECT_FALSE(out.contains(q.value(0).toString())) << "twice: " << sql;
            out.insert(q.value(0).toString(), q.value(1).toString());
        }
        return out;
    }
    QMap<QString, QString> webNames() {
        return pairs(QSqlDatabase::database(webConnection_),
                     "SELECT Codice, CONCAT(SyncStatus, '|', Nome) FROM Articoli");
    }
    QMap<QString, QString> sourceNames() {
        return pairs(source_->Database(), "SELECT Codice, Nome FROM Articoli");
    }
    QMap<QString, QString> localNames() {
        return pairs(gcnnLocale->Database(),
                     "SELECT Codice, SyncStatus || '|' || Nome FROM Articoli");
    }

    bool runCounted() {
        ClearRunTally();
        ui_.log.clear();
        return run(GetParam().priority);
    }
};

TEST_P(UnreadMarks, TheSourcesChangeWaitsUntilTheWebMarksTheRowWithALetterItReads) {
    const UnreadCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeNamesSource());
    ASSERT_TRUE(runCounted()) << ui_.log.toStdString();

    // The web application's own edits, under letters the site does not read.
    web("UPDATE Articoli SET SyncStatus = 'X', Nome = 'web X' WHERE Codice = 'K0001'");
    web("UPDATE Articoli SET SyncStatus = '', Nome = 'web vuoto' WHERE Codice = 'K0002'");
    web("UPDATE Articoli SET SyncStatus = 'X', Nome = 'web tenuto' WHERE Codice = 'K0003'");
    web("UPDATE Articoli SET SyncStatus = 'X', Nome = 'web solo' WHERE Codice = 'K0004'");
    // The source edits two of those keys and deletes the third; its edit of K0005 is ordinary.
    sourceExec("UPDATE Articoli SET Nome = 'fonte' WHERE Codice IN ('K0001', 'K0002', 'K0005')");
    sourceExec("DELETE FROM Articoli WHERE Codice = 'K0003'");

    QMap<QString, QString> remote{{"K0001", "X|web X"},      {"K0002", "|web vuoto"},
                                  {"K0003", "X|web tenuto"}, {"K0004", "X|web solo"},
                                  {"K0005", "S|fonte"},      {"K0006", "S|Articolo 6"}};
    QMap<QString, QString> source{{"K0001", "fonte"},
                                  {"K0002", "fonte"},
                                  {"K0004", "Articolo 4"},
                                  {"K0005", "fonte"},
                                  {"K0006", "Articolo 6"}};
    const QStringList waiting{"Codice = K0001; SyncStatus = 'X'", "Codice = K0002; SyncStatus = ''",
                              "Codice = K0003; SyncStatus = 'X'"};
    // Twice: a further run changes nothing, and says the same.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(runCounted()) << ui_.log.toStdString();
        const std::string log = ui_.log.toStdString();
        EXPECT_EQ(webNames(), remote) << log;
        EXPECT_EQ(sourceNames(), source) << log;
        // The local copy still holds the source's changes, unsettled.
        const QMap<QString, QString> local = localNames();
        for (const char* k : {"K0001", "K0002"}) {
            EXPECT_NE(local.value(k).section(u'|', 0, 0), "S") << k << "\n" << log;
            EXPECT_EQ(local.value(k).section(u'|', 1), "fonte") << k << "\n" << log;
        }
        EXPECT_EQ(local.value("K0003").section(u'|', 0, 0), "D") << log;
        // Named as waiting, each in the part of the log that says so; the row the source did
        // not change is named as staying.
        const QString says = ui_.log.section(
            QStringLiteral("la modifica o cancellazione della fonte della stessa chiave aspetta"),
            1);
        for (const QString& row : waiting) {
            EXPECT_TRUE(says.contains(row)) << row.toStdString() << "\n" << log;
        }
        EXPECT_TRUE(ui_.log.contains("Codice = K0004; SyncStatus = 'X'")) << log;
        EXPECT_FALSE(says.section(u'\n', 0, 3).contains("K0004")) << log;
        EXPECT_EQ(CurrentRunTally().sourceChangesWaiting, 3) << log;
    }

    // The web hands K0001 and K0003 back with "S": the source's edit and deletion go. K0002
    // becomes an edit the site reads: it meets the source's edit by the priority.
    web("UPDATE Articoli SET SyncStatus = 'S' WHERE Codice IN ('K0001', 'K0003')");
    web("UPDATE Articoli SET SyncStatus = 'V' WHERE Codice = 'K0002'");
    ASSERT_TRUE(runCounted()) << ui_.log.toStdString();
    std::string log = ui_.log.toStdString();
    const char* k2 = c.priority == 0 ? "fonte" : "web vuoto";
    remote["K0001"] = "S|fonte";
    remote["K0002"] = QStringLiteral("S|") + k2;
    remote.remove("K0003");
    source["K0002"] = QLatin1String(k2);
    EXPECT_EQ(webNames(), remote) << log;
    EXPECT_EQ(sourceNames(), source) << log;
    EXPECT_EQ(CurrentRunTally().sourceChangesWaiting, 0) << log;
    EXPECT_TRUE(ui_.log.contains("Codice = K0002;")) << "the loser named\n" << log;

    // Settled: nothing more moves, and only K0004 is still named.
    ASSERT_TRUE(runCounted()) << ui_.log.toStdString();
    log = ui_.log.toStdString();
    EXPECT_EQ(webNames(), remote) << log;
    EXPECT_EQ(sourceNames(), source) << log;
    QMap<QString, QString> local;
    for (auto it = remote.cbegin(); it != remote.cend(); ++it) {
        local.insert(it.key(), it.key() == QLatin1String("K0004") ? QStringLiteral("S|Articolo 4")
                                                                  : it.value());
    }
    EXPECT_EQ(localNames(), local) << log;
    EXPECT_TRUE(ui_.log.contains("Codice = K0004; SyncStatus = 'X'")) << log;
    EXPECT_FALSE(ui_.log.contains("K0001")) << log;
}

INSTANTIATE_TEST_SUITE_P(Sources, UnreadMarks,
                         ::testing::Values(UnreadCase{"FileSourceWins", 0, false},
                                           UnreadCase{"FileWebWins", 1, false},
                                           UnreadCase{"MariaDbSourceWins", 0, true},
                                           UnreadCase{"MariaDbWebWins", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
