#include <QRegularExpression>

#include "corvane/folders/cartelli.h"
#include "tests/shell/safety/folder_files.h"
#include "tests/shell/safety/installation.h"

namespace {

// An unattended run that ends well but leaves something out of the sync (source rows it
// cannot key, values the web gets with '?', local names the site cannot take) says so in one
// line on the standard error, which cron mails, naming the log; its exit status stays 0. A
// clean run says nothing.
class LeftOutLine : public InstallationTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpSite(QStringLiteral("run_safety_left_out")));
    }

    // Runs the installation's job; its exit status must be 0 and its standard error either
    // empty (`counts` empty) or the one line with `counts` and the run's log file, which
    // holds the details.
    void runExpecting(const Installation& shop, const QString& counts, const QString& detail) {
        const QStringList before = logFiles(shop);
        const auto run = start(shop, {}, true);
        const RunEnd end = finish(*run);
        const QString errors = QString::fromUtf8(run->readAllStandardError());
        EXPECT_EQ(end.exitCode, kExitOk) << errors.toStdString() << logs(shop).toStdString();
        if (counts.isEmpty()) {
            EXPECT_EQ(errors, QString()) << "a clean run";
            return;
        }
        static const QRegularExpression line(
            QStringLiteral("^Corvane (\\S+) terminato con avvisi: (.*) \\(log: ([^)\\n]+)\\)\\n$"));
        const QRegularExpressionMatch told = line.match(errors);
        ASSERT_TRUE(told.hasMatch()) << errors.toStdString();
        EXPECT_EQ(told.captured(1),
                  shop.job.isEmpty() ? u'/' + shop.table + QStringLiteral("/s") : shop.job);
        EXPECT_EQ(told.captured(2), counts);
        const QString logFile = told.captured(3);
        EXPECT_FALSE(before.contains(logFile)) << "the run's own log";
        EXPECT_TRUE(logFiles(shop).contains(logFile)) << logFile.toStdString();
        EXPECT_TRUE(readFile(logFile).contains(detail.toUtf8()))
            << detail.toStdString() << " in " << readFile(logFile).toStdString();
    }

    // An installation whose job is the folder sync `folderSync` of its folder with `webFolder`,
    // the local side winning conflicts unless `localWins` is false.
    Installation folderSyncTo(const QString& name, const QString& folderSync,
                              const QString& webFolder, bool localWins = true) {
        return installFolderSync(name, folderSync, [&](const Installation& made) {
            Cartelli cartelli;
            QString err;
            cartelli.Crea(folderSync, made.folder, QString(), localWins, err, webFolder);
        });
    }

    static QStringList logFiles(const Installation& shop) {
        QStringList files;
        const QDir folder(shop.home + QStringLiteral("/CurrentLogs"));
        for (const QString& name : folder.entryList({QStringLiteral("VelmorLog_*.txt")})) {
            files.append(folder.filePath(name));
        }
        return files;
    }
};

TEST_F(LeftOutLine, ADatabaseSyncCountsTheRowsLeftOutAndTheValuesReplaced) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop =
                                install(QStringLiteral("left-out"), QStringLiteral("Lasciati"), 4));
    const struct {
        const char* name;
        const char* spoil;   // statements on the source, ";" between them
        const char* counts;  // what the line says, "" for no line
        const char* detail;  // what the log says about it
        const char* mend;    // puts the source right for the next case
    } cases[] = {
        {"clean", "", "", "", ""},
        {"a key longer than the web's key column",
         "INSERT INTO Lasciati VALUES ('K0123456789', 'lungo', 1)", "record lasciati fuori: 1",
         "più lunga", "DELETE FROM Lasciati WHERE Codice = 'K0123456789'"},
        {"a key twice, and one the web takes as the same",
         "INSERT INTO Lasciati VALUES ('K02', 'doppio', 2);"
         "INSERT INTO Lasciati VALUES ('k02 ', 'anche', 2)",
         "record lasciati fuori: 3", "valori duplicati",
         "DELETE FROM Lasciati WHERE Nome IN ('doppio', 'anche')"},
        {"a value the web's code page cannot hold",
         "UPDATE Lasciati SET Nome = 'Łódź' WHERE Codice = 'K03'",
         "valori con caratteri sostituiti da '?': 1", "Łódź",
         "UPDATE Lasciati SET Nome = 'Caffè 3' WHERE Codice = 'K03'"},
        {"all of them",
         "INSERT INTO Lasciati VALUES ('K0123456789', 'lungo', 1);"
         "INSERT INTO Lasciati VALUES ('K02', 'doppio', 2);"
         "UPDATE Lasciati SET Nome = 'Łódź' WHERE Codice = 'K04'",
         "record lasciati fuori: 3; valori con caratteri sostituiti da '?': 1", "più lunga",
         "DELETE FROM Lasciati WHERE Nome IN ('lungo', 'doppio');"
         "UPDATE Lasciati SET Nome = 'Caffè 4' WHERE Codice = 'K04'"},
    };
    const auto script = [&](const char* statements) {
        for (const QString& sql : QString::fromUtf8(statements).split(u';', Qt::SkipEmptyParts)) {
            sourceExec(shop, sql);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(script(c.spoil));
        runExpecting(shop, QString::fromUtf8(c.counts), QString::fromUtf8(c.detail));
        ASSERT_NO_FATAL_FAILURE(script(c.mend));
    }
    // Mended, the source syncs whole and the run says nothing.
    runExpecting(shop, {}, {});
    EXPECT_EQ(settled(webRows(shop.table)).size(), 4);
}

// The web's rows that the source refused keep their marks on the web and come again: each run
// that could not write them counts them, beside the rest, until the source takes them.
TEST_F(LeftOutLine, ADatabaseSyncCountsTheWebRowsTheSourceRefused) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(
        shop = install(QStringLiteral("left-out-back"), QStringLiteral("Rifiutati"), 3));
    runExpecting(shop, {}, {});
    sourceExec(shop, QStringLiteral("CREATE TRIGGER rifiuta BEFORE UPDATE ON Rifiutati WHEN "
                                    "NEW.Nome = 'no' BEGIN SELECT RAISE(ABORT, 'nome rifiutato'); "
                                    "END"));
    web(
        QStringLiteral("UPDATE `Rifiutati` SET SyncStatus = 'V', Nome = 'no' WHERE Codice IN "
                       "('K01', 'K02')"));
    web(
        QStringLiteral("UPDATE `Rifiutati` SET SyncStatus = 'V', Nome = 'si' WHERE Codice = "
                       "'K03'"));
    runExpecting(shop, QStringLiteral("record del WEB non scritti nella fonte: 2"),
                 QStringLiteral("nome rifiutato"));
    EXPECT_EQ(readSource(shop, QStringLiteral("SELECT Codice, Nome FROM Rifiutati")),
              (Rows{{"K01", "Caffè 1"}, {"K02", "Caffè 2"}, {"K03", "si"}}));
    // Still marked on the web, they are counted again; taken at last, the run says nothing.
    runExpecting(shop, QStringLiteral("record del WEB non scritti nella fonte: 2"),
                 QStringLiteral("nome rifiutato"));
    sourceExec(shop, QStringLiteral("DROP TRIGGER rifiuta"));
    runExpecting(shop, {}, {});
    expectConverged(shop, Rows{{"K01", "no|1.5"}, {"K02", "no|2.5"}, {"K03", "si|3.5"}});
}

// A web row a web application marked with a letter the site does not read keeps the source's
// edit of its key waiting, unpublished: each run that leaves it waiting counts it; once the web
// hands the row back with "S", the edit goes and the run says nothing.
TEST_F(LeftOutLine, ADatabaseSyncCountsTheSourceEditsWaitingForAnUnreadWebMark) {
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(
        shop = install(QStringLiteral("left-out-unread"), QStringLiteral("Attesi"), 3));
    runExpecting(shop, {}, {});
    web(QStringLiteral("UPDATE `Attesi` SET SyncStatus = 'X', Nome = 'web' WHERE Codice = 'K01'"));
    sourceExec(shop, QStringLiteral("UPDATE Attesi SET Nome = 'fonte' WHERE Codice = 'K01'"));
    for (int run = 0; run < 2; ++run) {
        runExpecting(shop,
                     QStringLiteral("modifiche o cancellazioni della fonte in attesa di un record "
                                    "del WEB con un segno non letto: 1"),
                     QStringLiteral("Codice = K01; SyncStatus = 'X'"));
        EXPECT_EQ(webRows(shop.table).value(QStringLiteral("K01")), QStringLiteral("X|web|1.5"));
    }
    web(QStringLiteral("UPDATE `Attesi` SET SyncStatus = 'S' WHERE Codice = 'K01'"));
    runExpecting(shop, {}, {});
    expectConverged(shop,
                    Rows{{"K01", "fonte|1.5"}, {"K02", "Caffè 2|2.5"}, {"K03", "Caffè 3|3.5"}});
}

TEST_F(LeftOutLine, AFolderSyncCountsTheNamesKeptLocal) {
    const QString webFolder = QStringLiteral("lasciati");
    QDir(webStore(webFolder)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(webStore(webFolder)));
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop = folderSyncTo(QStringLiteral("left-out-folder"),
                                                QStringLiteral("Lasciati"), webFolder));
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_NO_FATAL_FAILURE(
        writeFile(shop.folder + QStringLiteral("/va bene.txt"), "va", modified));
    runExpecting(shop, {}, {});

    for (const char* name : {"Ł.txt", "Ś.txt", "Łódź/dentro.txt"}) {
        ASSERT_NO_FATAL_FAILURE(
            writeFile(shop.folder + u'/' + QString::fromUtf8(name), "resta", modified));
    }
    runExpecting(shop, QStringLiteral("nomi rimasti solo in locale: 3"),
                 shop.folder + QString::fromUtf8("/Łódź - saltato"));
    EXPECT_EQ(filesBelow(webStore(webFolder)), QStringList{QStringLiteral("va bene.txt")});
}

// Web names the local side cannot take, and edits the conflict rule discards, are counted too,
// each in its own words.
TEST_F(LeftOutLine, AFolderSyncCountsTheNamesKeptOnTheWebAndTheEditsDiscarded) {
    const QString webFolder = QStringLiteral("scartati");
    QDir(webStore(webFolder)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(webStore(webFolder)));
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop = folderSyncTo(QStringLiteral("discarded-folder"),
                                                QStringLiteral("Scartati"), webFolder));
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + QStringLiteral("/conteso.txt"), "a", modified));
    runExpecting(shop, {}, {});

    ASSERT_NO_FATAL_FAILURE(
        writeFile(shop.folder + QStringLiteral("/conteso.txt"), "locale", modified.addSecs(60)));
    ASSERT_NO_FATAL_FAILURE(writeFile(webStore(webFolder) + QStringLiteral("/conteso.txt"), "web",
                                      modified.addSecs(120)));
    ASSERT_NO_FATAL_FAILURE(
        writeFile(webStore(webFolder) + QStringLiteral("/barra\\web.txt"), "web", modified));
    runExpecting(shop,
                 QStringLiteral("nomi rimasti solo sul WEB: 1; modifiche scartate dalla regola "
                                "dei conflitti: 1"),
                 QStringLiteral("(vince il lato L): conteso.txt"));
    EXPECT_EQ(readFile(webStore(webFolder) + QStringLiteral("/conteso.txt")), "locale");
}

// A kind clash moves the losing item aside: at the web's priority the local folder, at the local
// side's the web's file. The run ends well and says how many moved, each named in the log.
TEST_F(LeftOutLine, AFolderSyncCountsTheLocalFoldersMovedAside) {
    struct Case {
        bool localWins;
        const char* counted;
        const char* aside;
    };
    const Case cases[] = {
        {false, "cartelle locali spostate per far posto a un file del WEB: 1", "k1 (locale)"},
        {true, "elementi spostati sotto un nome libero in un conflitto: 1", "k1 (WEB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aside);
        const QString webFolder =
            c.localWins ? QStringLiteral("spostata web") : QStringLiteral("spostata");
        QDir(webStore(webFolder)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(webStore(webFolder)));
        Installation shop;
        ASSERT_NO_FATAL_FAILURE(
            shop = folderSyncTo(c.localWins ? QStringLiteral("moved-aside-web-file")
                                            : QStringLiteral("moved-aside-folder"),
                                QStringLiteral("Spostata"), webFolder, c.localWins));
        const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
        ASSERT_NO_FATAL_FAILURE(
            writeFile(shop.folder + QStringLiteral("/k1/dentro.txt"), "dentro", modified));
        runExpecting(shop, {}, {});

        ASSERT_TRUE(QDir(webStore(webFolder) + QStringLiteral("/k1")).removeRecursively());
        ASSERT_NO_FATAL_FAILURE(writeFile(webStore(webFolder) + QStringLiteral("/k1"), "un file",
                                          modified.addSecs(60)));
        ASSERT_NO_FATAL_FAILURE(
            writeFile(shop.folder + QStringLiteral("/k1/nuovo.txt"), "mai inviato", modified));
        runExpecting(shop, QString::fromUtf8(c.counted), QString::fromUtf8(c.aside));
        if (c.localWins) {
            EXPECT_EQ(readFile(shop.folder + QStringLiteral("/k1 (WEB)")), "un file");
            EXPECT_EQ(readFile(shop.folder + QStringLiteral("/k1/nuovo.txt")), "mai inviato");
        } else {
            EXPECT_EQ(readFile(shop.folder + QStringLiteral("/k1 (locale)/nuovo.txt")),
                      "mai inviato");
        }
    }
}

// A file moved on the web that a local edit follows: counted in the run's closing line, the move
// named in the log, the edit gone up under the new name.
TEST_F(LeftOutLine, AFolderSyncCountsTheWebMovesALocalEditFollowed) {
    const QString webFolder = QStringLiteral("spostato");
    QDir(webStore(webFolder)).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(webStore(webFolder)));
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop = folderSyncTo(QStringLiteral("moved-on-the-web"),
                                                QStringLiteral("Spostato"), webFolder, false));
    const QDateTime modified = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_NO_FATAL_FAILURE(
        writeFile(shop.folder + QStringLiteral("/docs/a.txt"), "originale", modified));
    runExpecting(shop, {}, {});

    ASSERT_TRUE(QDir().mkpath(webStore(webFolder) + QStringLiteral("/archivio")));
    ASSERT_TRUE(QFile::rename(webStore(webFolder) + QStringLiteral("/docs/a.txt"),
                              webStore(webFolder) + QStringLiteral("/archivio/a.txt")));
    ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + QStringLiteral("/docs/a.txt"), "modificato qui",
                                      modified.addSecs(60)));
    runExpecting(shop, QStringLiteral("file spostati sul WEB seguiti dalla modifica locale: 1"),
                 QStringLiteral("docs/a.txt → archivio/a.txt"));
    EXPECT_EQ(readFile(shop.folder + QStringLiteral("/archivio/a.txt")), "modificato qui");
    EXPECT_EQ(readFile(webStore(webFolder) + QStringLiteral("/archivio/a.txt")), "modificato qui");
}

}  // namespace

// A run that fails for another reason after its local scan kept names here still counts them,
// on the standard error after the reason, which comes first, and in the log.
TEST_F(LeftOutLine, AFolderSyncThatFailsStillCountsTheNamesKeptLocal) {
    const QString webFolder = QStringLiteral("mai creata");
    QDir(webStore(webFolder)).removeRecursively();
    Installation shop;
    ASSERT_NO_FATAL_FAILURE(shop = folderSyncTo(QStringLiteral("left-out-failed"),
                                                QStringLiteral("Fallisce"), webFolder));
    ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + QStringLiteral("/va bene.txt"), "va",
                                      QDateTime::currentDateTime()));
    ASSERT_NO_FATAL_FAILURE(writeFile(shop.folder + QString::fromUtf8("/Ł.txt"), "resta",
                                      QDateTime::currentDateTime()));
    const auto run = start(shop, {}, true);
    const RunEnd end = finish(*run);
    const QString errors = QString::fromUtf8(run->readAllStandardError());
    EXPECT_NE(end.exitCode, kExitOk) << errors.toStdString();
    static const QRegularExpression line(
        QStringLiteral("^Corvane /Fallisce/c non riuscito: (.+); nomi rimasti solo in locale: 1 "
                       "\\(log: [^)\\n]+\\)\\n$"));
    const QRegularExpressionMatch told = line.match(errors);
    EXPECT_TRUE(told.hasMatch()) << errors.toStdString();
    // The site's answer for the folder it lacks, not the count in other words.
    EXPECT_TRUE(told.captured(1).contains(QStringLiteral("mai creata"))) << errors.toStdString();
    EXPECT_FALSE(told.captured(1).contains(QStringLiteral("Nomi rimasti"))) << errors.toStdString();
    EXPECT_TRUE(logs(shop).contains(QStringLiteral("Nomi rimasti solo in locale: 1")))
        << logs(shop).toStdString();
}
