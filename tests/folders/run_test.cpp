#include <sqlite3.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QSqlQuery>
#include <fstream>
#include <functional>
#include <iterator>

#include "corvane/folders/dir_sync.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/run_exclusion.h"
#include "corvane/web/remote_folders.h"
#include "platform/codec/cp1252.h"
#include "platform/jet/sqlite_handle.h"
#include "tests/folders/folders_fixture.h"

namespace {

// An empty web folder of this test in the account's file store.
void freshWebFolder(const QString& folder) {
    freshWebStoreFolder(folder);
}

// Every file below `root` with its content, names relative and "/"-joined.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readBytes(path));
    }
    return files;
}

// The web folder's files as the site lists them. The site keeps names in the protocol's
// ANSI code page on its disk, so the files are read by those bytes.
QMap<QString, QByteArray> webTree(const QString& folder) {
    QMap<QString, QByteArray> files;
    WebListing listing;
    QString err;
    if (!Remote_Dir(folder, listing, err)) {
        return files;
    }
    for (int row = 0; row < listing.rowCount(); ++row) {
        if (listing.value(row, "dtype") != "0") {
            continue;
        }
        const QString name = listedName(listing, row);
        std::ifstream in((webStore(folder).toUtf8() + "/" + platform::toAnsi(name)).toStdString(),
                         std::ios::binary);
        files.insert(name,
                     QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in),
                                                           std::istreambuf_iterator<char>())));
    }
    return files;
}

QStringList webFolders(const QString& folder) {
    QStringList names;
    WebListing listing;
    QString err;
    if (Remote_Dir(folder, listing, err)) {
        for (int row = 0; row < listing.rowCount(); ++row) {
            if (listing.value(row, "dtype") == "1") {
                names.append(listedName(listing, row));
            }
        }
    }
    names.sort();
    return names;
}

QStringList folders(const QString& root) {
    QStringList names;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        names.append(QDir(root).relativeFilePath(it.next()));
    }
    names.sort();
    return names;
}

TEST_F(FoldersTest, TwoRunsBringLocalAndWebFoldersTogether) {
    const QString local = localFolder("both_sides");
    const QString web = "sincro & prove";
    freshWebFolder(web);
    const QByteArray big = randomBytes(5 * 1024 * 1024 + 7);
    writeBytes(local + "/nome con spazi.txt", "spazi");
    writeBytes(local + "/perché città.txt", "accenti");
    writeBytes(local + "/R&D.txt", "ricerca");
    writeBytes(local + "/vuoto.dat", "");
    writeBytes(local + "/grande.bin", big);
    writeBytes(local + "/sotto cartella/dentro.txt", "dentro");
    writeBytes(local + "/sotto cartella/più giù/fondo.txt", "fondo");

    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Entrambi", local, "", true, err, web);
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    EXPECT_EQ(webTree(web), tree(local));
    EXPECT_EQ(webFolders(web), folders(local));
    EXPECT_EQ(readBytes(webStore(web) + "/grande.bin").size(), big.size());
    EXPECT_TRUE(QFileInfo(webStore(web) + "/vuoto.dat").isFile());
    EXPECT_EQ(session.shellUi.messages.last(),
              "Fine corretta della procedura di sincronizzazione di cartella.");

    // Changes on both sides, each on its own item, and a subfolder excluded from the sync.
    writeBytes(local + "/nome con spazi.txt", "cambiato in locale", 120);
    writeBytes(webStore(web) + "/sotto cartella/dentro.txt", "cambiato sul web", 120);
    writeBytes(webStore(web) + "/dal web.txt", "nuovo sul web", 60);
    ASSERT_TRUE(QFile::remove(local + "/vuoto.dat"));
    ASSERT_TRUE(QFile::remove(webStore(web) + "/R&D.txt"));
    writeBytes(local + "/privata/segreto.txt", "resta qui");
    writeBytes(webStore(web) + "/privata/remoto.txt", "resta là");
    execute(
        "INSERT INTO Prg_ExcludeFolders (NomeCartella, NomeSubFolder) VALUES ('Entrambi', "
        "'PRIVATA')");

    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    EXPECT_EQ(readBytes(webStore(web) + "/nome con spazi.txt"), "cambiato in locale");
    EXPECT_EQ(readBytes(local + "/sotto cartella/dentro.txt"), "cambiato sul web");
    EXPECT_EQ(readBytes(local + "/dal web.txt"), "nuovo sul web");
    EXPECT_FALSE(QFileInfo::exists(webStore(web) + "/vuoto.dat"));
    EXPECT_FALSE(QFileInfo::exists(local + "/R&D.txt"));
    // The excluded subfolder stays on its own side only, untouched.
    EXPECT_EQ(readBytes(local + "/privata/segreto.txt"), "resta qui");
    EXPECT_EQ(readBytes(webStore(web) + "/privata/remoto.txt"), "resta là");
    EXPECT_FALSE(QFileInfo::exists(webStore(web) + "/privata/segreto.txt"));
    EXPECT_FALSE(QFileInfo::exists(local + "/privata/remoto.txt"));
    QDir(local + "/privata").removeRecursively();
    QDir(webStore(web) + "/privata").removeRecursively();
    EXPECT_EQ(webTree(web), tree(local));

    // Nothing changed since: a third run transfers no file and keeps both sides equal.
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    EXPECT_EQ(webTree(web), tree(local));
}

// The site keeps names in Windows-1252, where "Ł" and "Ś" would both be "?": such a name
// stays local, named in the log, and never takes another file's web name.
TEST_F(FoldersTest, NamesTheWebsCodePageCannotHoldStayLocalAndNeverShareAWebName) {
    const QString local = localFolder("code_page");
    const QString web = "pagina codici";
    freshWebFolder(web);
    writeBytes(local + QString::fromUtf8("/Ł.txt"), "elle");
    writeBytes(local + QString::fromUtf8("/Ś.txt"), "esse");
    writeBytes(local + QString::fromUtf8("/Łódź/dentro.txt"), "dentro");
    writeBytes(local + QString::fromUtf8("/città €.txt"), "accenti");

    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Pagina", local, "", true, err, web);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        session.shellUi.log.clear();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(webTree(web).keys(), QStringList{QString::fromUtf8("città €.txt")});
        EXPECT_TRUE(webFolders(web).isEmpty());
        for (const char* name : {"Ł.txt", "Ś.txt", "Łódź"}) {
            EXPECT_TRUE(session.shellUi.log.contains(local + u'/' + QString::fromUtf8(name) +
                                                     QStringLiteral(" - saltato")))
                << name << "\n"
                << session.shellUi.log.toStdString();
        }
        EXPECT_EQ(readBytes(local + QString::fromUtf8("/Ł.txt")), "elle");
        EXPECT_EQ(readBytes(local + QString::fromUtf8("/Ś.txt")), "esse");
        EXPECT_EQ(readBytes(local + QString::fromUtf8("/Łódź/dentro.txt")), "dentro");
    }
}

TEST_F(FoldersTest, ConflictsAreWonByThePrioritySideAlone) {
    const QString web = "conflitti";
    for (const bool localWins : {true, false}) {
        SCOPED_TRACE(localWins ? "local side wins" : "web side wins");
        const QString local = localFolder(localWins ? "conflict_local" : "conflict_web");
        freshWebFolder(web);
        writeBytes(local + "/entrambi.txt", "originale");
        writeBytes(local + "/cancellato.txt", "originale");
        Cartelli cartelli;
        QString err;
        const QString name = localWins ? "VinceLocale" : "VinceWeb";
        Cartella* cartella = cartelli.Crea(name, local, "", localWins, err, web);
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        writeBytes(local + "/entrambi.txt", "locale", 120);
        writeBytes(webStore(web) + "/entrambi.txt", "web", 180);
        ASSERT_TRUE(QFile::remove(local + "/cancellato.txt"));
        writeBytes(webStore(web) + "/cancellato.txt", "cambiato sul web", 120);
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        const QByteArray winner = localWins ? "locale" : "web";
        EXPECT_EQ(readBytes(local + "/entrambi.txt"), winner);
        EXPECT_EQ(readBytes(webStore(web) + "/entrambi.txt"), winner);
        // A deletion against a change: the priority side's change is carried out.
        EXPECT_EQ(QFileInfo::exists(webStore(web) + "/cancellato.txt"), !localWins);
        EXPECT_EQ(QFileInfo::exists(local + "/cancellato.txt"), !localWins);
    }
}

// A web file replaced within the second the run recorded for it is told apart by its size:
// the next run takes the new version. A folder sync recorded before sizes were (its web table
// without the column) learns them at its next run.
TEST_F(FoldersTest, AWebVersionOfTheSameSecondIsToldApartByItsSize) {
    const QString web = "stesso secondo";
    for (const bool recordedBeforeSizes : {false, true}) {
        SCOPED_TRACE(recordedBeforeSizes ? "web table made before sizes" : "sizes recorded");
        const QString name = recordedBeforeSizes ? "StessoSecondoVecchia" : "StessoSecondo";
        const QString local = localFolder(name);
        freshWebFolder(web);
        writeBytes(local + "/a.txt", "prima versione");
        Cartelli cartelli;
        QString err;
        Cartella* cartella = cartelli.Crea(name, local, "", false, err, web);
        if (recordedBeforeSizes) {
            ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
            QSqlQuery(gcnnLocale->Database())
                .exec("ALTER TABLE web_" + name + " DROP COLUMN fsize");
        }
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        const QString webFile = webStore(web) + "/a.txt";
        const QDateTime recorded = QFileInfo(webFile).lastModified();
        writeBytes(webFile, "seconda versione, un poco piu lunga");
        QFile touched(webFile);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(recorded, QFileDevice::FileModificationTime));
        touched.close();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(readBytes(local + "/a.txt"), "seconda versione, un poco piu lunga");
    }
}

// A local edit that keeps the file's time to the second (put back, as `touch -r`, tools that
// keep a file's date or an archive extracted over it do; or a second save within the second
// of the run that recorded the first) is told by the file's size or finer time: the next run
// sends it, at either priority. A folder sync recorded before those (its local table without
// the columns) learns them at its next run, sending nothing for it.
TEST_F(FoldersTest, ALocalEditThatKeepsItsTimeToTheSecondReachesTheWeb) {
    struct Case {
        const char* what;
        bool timePutBack;  // else saved again half a second later, the same size
        bool recordedBeforeStamps;
        bool localPriority;
    };
    // The saves within one second last: a file system that keeps whole seconds only skips them.
    std::vector<Case> cases;
    for (const bool timePutBack : {true, false}) {
        for (const bool localPriority : {true, false}) {
            const char* what = timePutBack ? "time put back" : "same second";
            cases.push_back({what, timePutBack, false, localPriority});
            cases.push_back({what, timePutBack, true, localPriority});
        }
    }
    const auto setTime = [](const QString& path, const QDateTime& time) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    const QDateTime recorded =
        QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600).addMSecs(100);
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.recordedBeforeStamps ? ", old table" : "") +
                     (c.localPriority ? ", local wins" : ", web wins"));
        const QString name = QStringLiteral("StessoOrario%1").arg(++number);
        const QString local = localFolder(name);
        const QString web = QStringLiteral("stesso orario %1").arg(number);
        freshWebFolder(web);
        const QString file = local + "/a.txt";
        writeBytes(file, "nove byte");
        writeBytes(local + "/b.txt", "fermo");
        ASSERT_NO_FATAL_FAILURE(setTime(file, recorded));
        Cartelli cartelli;
        QString err;
        Cartella* cartella = cartelli.Crea(name, local, "", c.localPriority, err, web);
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        ASSERT_EQ(readBytes(webStore(web) + "/a.txt"), "nove byte");
        if (c.recordedBeforeStamps) {
            for (const char* column : {"fmodif_ns", "fsize"}) {
                QSqlQuery(gcnnLocale->Database())
                    .exec("ALTER TABLE dir_" + name + " DROP COLUMN " + column);
            }
            session.shellUi.log.clear();
            ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
            EXPECT_TRUE(
                session.shellUi.log.contains("File e cartelle inviati al WEB: 0; ricevuti "
                                             "dal WEB: 0;"))
                << "the first run after the upgrade sends nothing\n"
                << session.shellUi.log.toStdString();
        }

        const QByteArray edited = c.timePutBack ? "sedici byte qui!" : "nove BYTE";
        writeBytes(file, edited);
        ASSERT_NO_FATAL_FAILURE(setTime(file, c.timePutBack ? recorded : recorded.addMSecs(500)));
        if (!c.timePutBack && QFileInfo(file).lastModified().toMSecsSinceEpoch() % 1000 == 0) {
            GTEST_SKIP() << "the file system keeps no finer time than the second";
        }
        session.shellUi.log.clear();
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(readBytes(webStore(web) + "/a.txt"), edited) << session.shellUi.log.toStdString();
        EXPECT_EQ(readBytes(file), edited);
        EXPECT_EQ(readBytes(webStore(web) + "/b.txt"), "fermo");
    }
}

// A file system that keeps fewer digits of a file's time than the one the run recorded (the
// folder moved to another disk, a share served another way) changes no file: nothing is sent.
TEST_F(FoldersTest, AFileTimeKeptWithFewerDigitsIsNoEdit) {
    const QString local = localFolder("fewer_digits");
    const QString web = "meno cifre";
    freshWebFolder(web);
    const QString file = local + "/a.txt";
    writeBytes(file, "fermo");
    {
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(
            QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600).addMSecs(250),
            QFileDevice::FileModificationTime));
    }
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("MenoCifre", local, "", true, err, web);
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    // As recorded where the file system kept every nanosecond of the same instant.
    execute("UPDATE dir_MenoCifre SET fmodif_ns = fmodif_ns + 456789 WHERE fname = 'a.txt'");
    session.shellUi.log.clear();
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    EXPECT_TRUE(session.shellUi.log.contains("File e cartelle inviati al WEB: 0;"))
        << session.shellUi.log.toStdString();
}

TEST_F(FoldersTest, FolderDeletedOnOneSideKeepsWhatTheWinningSideChangedInside) {
    const QString local = localFolder("folder_kept");
    const QString web = "cartella tenuta";
    freshWebFolder(web);
    writeBytes(local + "/dati/cambiato.txt", "prima");
    writeBytes(local + "/dati/fermo.txt", "fermo");
    // Beside the folder: a web folder left empty is asked about first.
    writeBytes(local + "/resta.txt", "resta");
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Tenuta", local, "", true, err, web);
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

    QDir(webStore(web) + "/dati").removeRecursively();
    writeBytes(local + "/dati/cambiato.txt", "dopo", 120);
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    // The local change wins over the web's deletion and goes up again; the untouched file
    // follows the web's deletion.
    EXPECT_EQ(readBytes(local + "/dati/cambiato.txt"), "dopo");
    EXPECT_EQ(readBytes(webStore(web) + "/dati/cambiato.txt"), "dopo");
    EXPECT_FALSE(QFileInfo::exists(local + "/dati/fermo.txt"));
    EXPECT_FALSE(QFileInfo::exists(webStore(web) + "/dati/fermo.txt"));
}

TEST_F(FoldersTest, LocalFolderDeletedWithItsFilesIsRemovedOnTheWebAndTheNextRunSucceeds) {
    const QString local = localFolder("folder_gone");
    const QString web = "cartella tolta";
    freshWebFolder(web);
    writeBytes(local + "/vecchia/a.txt", "a");
    writeBytes(local + "/vecchia/b/c.txt", "c");
    writeBytes(local + "/resta.txt", "resta");
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Tolta", local, "", false, err, web);
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    ASSERT_TRUE(QDir(local + "/vecchia").removeRecursively());
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(webStore(web) + "/vecchia"));
    EXPECT_EQ(readBytes(webStore(web) + "/resta.txt"), "resta");
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
}

TEST_F(FoldersTest, RunStampsItsTimeAndAFailedLocalScanNeverReachesTheWeb) {
    const QString local = localFolder("missing_later");
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Sparita", local, "", false, err, "mai creata");
    ASSERT_TRUE(QDir(local).removeRecursively());
    session.shellUi.log.clear();
    EXPECT_FALSE(cartella->Sincronizza(2));
    EXPECT_TRUE(session.shellUi.log.contains("Cartella non esiste - " + local));
    // The web scan did not run: its start line is missing and so is the web folder.
    EXPECT_FALSE(session.shellUi.log.contains("Esplorazione di cartella di Web"));
    EXPECT_EQ(session.shellUi.messages.last(), "Errore nell procedura di sincronizzazione.");
    EXPECT_EQ(session.shellUi.styles.last(), 16);
    QSqlQuery stamp(gcnnLocale->Database());
    ASSERT_TRUE(stamp.exec("SELECT LastDate FROM PRG_Cartelli WHERE name = 'Sparita'"));
    ASSERT_TRUE(stamp.next());
    EXPECT_FALSE(stamp.value(0).isNull());
}

// Counts the transactions committed on the configuration database while it lives.
class CommitCounter {
  public:
    CommitCounter() : db_(platform::jet::sqliteHandle(gcnnLocale->Database())) {
        sqlite3_commit_hook(db_, &CommitCounter::counted, &commits);
    }
    ~CommitCounter() { sqlite3_commit_hook(db_, nullptr, nullptr); }
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;

    int commits = 0;

  private:
    static int counted(void* counter) {
        ++*static_cast<int*>(counter);
        return 0;
    }
    sqlite3* db_;
};

// Each item's bookkeeping is written in batches, not in a transaction of its own per
// statement: a run of many files would otherwise wait on the disk for every one of them.
TEST_F(FoldersTest, ARunOfManyItemsWritesItsBookkeepingInAFewCommits) {
    const QString local = localFolder("many_items");
    const QString web = "molti file";
    freshWebFolder(web);
    const auto fileOf = [](int i) { return QStringLiteral("d%1/f%2.txt").arg(i % 4).arg(i); };
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Molti", local, "", true, err, web);
    struct Case {
        const char* what;
        int items;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"first run: 60 files uploaded", 64,
         [&] {
             for (int i = 0; i < 60; ++i) {
                 writeBytes(local + "/" + fileOf(i), QByteArray::number(i));
             }
         }},
        {"30 files changed on the web: downloaded", 30,
         [&] {
             for (int i = 0; i < 30; ++i) {
                 writeBytes(webStore(web) + "/" + fileOf(i), "web " + QByteArray::number(i), 120);
             }
         }},
        {"30 files deleted locally: deleted on the web", 30,
         [&] {
             for (int i = 30; i < 60; ++i) {
                 ASSERT_TRUE(QFile::remove(local + "/" + fileOf(i)));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.change());
        CommitCounter counter;
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_LT(counter.commits, c.items / 2);
        EXPECT_EQ(webTree(web), tree(local));
    }
}

// Counts the statements run on the configuration database while it lives.
class StatementCounter {
  public:
    StatementCounter() : db_(platform::jet::sqliteHandle(gcnnLocale->Database())) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementCounter::counted, &statements);
    }
    ~StatementCounter() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    StatementCounter(const StatementCounter&) = delete;
    StatementCounter& operator=(const StatementCounter&) = delete;

    int statements = 0;

  private:
    static int counted(unsigned, void* counter, void*, void*) {
        ++*static_cast<int*>(counter);
        return 0;
    }
    sqlite3* db_;
};

// With nothing changed, a run compares the listings in memory: what it asks of the
// configuration database does not grow with the number of files.
TEST_F(FoldersTest, AnUnchangedRunAsksTheDatabaseTheSameWhateverTheNumberOfFiles) {
    QList<int> counts;
    for (const int files : {10, 80}) {
        SCOPED_TRACE(files);
        const QString local = localFolder(QStringLiteral("unchanged_%1").arg(files));
        const QString web = QStringLiteral("invariati %1").arg(files);
        freshWebFolder(web);
        for (int i = 0; i < files; ++i) {
            writeBytes(local + QStringLiteral("/d%1/f%2.txt").arg(i % 2).arg(i),
                       QByteArray::number(i));
        }
        Cartelli cartelli;
        QString err;
        Cartella* cartella =
            cartelli.Crea(QStringLiteral("Invariati%1").arg(files), local, "", true, err, web);
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        StatementCounter counter;
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        counts.append(counter.statements);
    }
    EXPECT_EQ(counts.at(0), counts.at(1));
}

// Counts the statements the configuration database prepares while it lives: those it carries
// out for the first time. The transactions' own statements, which the driver makes, are left out.
class PreparedStatementCounter {
  public:
    PreparedStatementCounter() : db_(platform::jet::sqliteHandle(gcnnLocale->Database())) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &PreparedStatementCounter::begun, this);
    }
    ~PreparedStatementCounter() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    PreparedStatementCounter(const PreparedStatementCounter&) = delete;
    PreparedStatementCounter& operator=(const PreparedStatementCounter&) = delete;

    int prepared = 0;

  private:
    static int begun(unsigned, void* counter, void* statement, void*) {
        auto* prepared = static_cast<sqlite3_stmt*>(statement);
        const QString sql = QString::fromUtf8(sqlite3_sql(prepared)).trimmed().toUpper();
        if (sqlite3_stmt_status(prepared, SQLITE_STMTSTATUS_RUN, 0) == 0 &&
            !sql.startsWith(QLatin1String("BEGIN")) && !sql.startsWith(QLatin1String("COMMIT")) &&
            !sql.startsWith(QLatin1String("ROLLBACK"))) {
            ++static_cast<PreparedStatementCounter*>(counter)->prepared;
        }
        return 0;
    }
    sqlite3* db_;
};

// A run carries out the same few statements for each item it sends, takes or deletes: each is
// prepared once a run, not once an item, however many items changed.
TEST_F(FoldersTest, ARunPreparesItsStatementsOnceWhateverTheNumberOfItemsChanged) {
    struct Case {
        const char* what;
        std::function<void(const QString& local, const QString& web, int files)> change;
    };
    const auto fileOf = [](int i) { return QStringLiteral("d%1/f%2.txt").arg(i % 2).arg(i); };
    const Case cases[] = {
        {"half the files rewritten here",
         [&](const QString& local, const QString&, int files) {
             for (int i = 0; i < files; i += 2) {
                 writeBytes(local + "/" + fileOf(i), "nuovo " + QByteArray::number(i), 120);
             }
         }},
        {"a folder of half the files removed here",
         [&](const QString& local, const QString&, int) {
             ASSERT_TRUE(QDir(local + "/d1").removeRecursively());
         }},
        {"half the files rewritten on the web",
         [&](const QString&, const QString& web, int files) {
             for (int i = 0; i < files; i += 2) {
                 writeBytes(webStore(web) + "/" + fileOf(i), "web " + QByteArray::number(i), 120);
             }
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<int> counts;
        for (const int files : {6, 40}) {
            SCOPED_TRACE(files);
            ++round;
            const QString local = localFolder(QStringLiteral("prepared_%1").arg(round));
            const QString web = QStringLiteral("preparate %1").arg(round);
            freshWebFolder(web);
            for (int i = 0; i < files; ++i) {
                writeBytes(local + "/" + fileOf(i), QByteArray::number(i));
            }
            Cartelli cartelli;
            QString err;
            Cartella* cartella =
                cartelli.Crea(QStringLiteral("Preparate%1").arg(round), local, "", true, err, web);
            ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
            ASSERT_NO_FATAL_FAILURE(c.change(local, web, files));
            PreparedStatementCounter counter;
            ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
            EXPECT_EQ(webTree(web), tree(local));
            counts.append(counter.prepared);
        }
        EXPECT_EQ(counts.at(0), counts.at(1));
    }
}

// The kernel lists the web folder again only to read the times of the folders it made there
// (a file keeps the time its upload was answered with): a run with nothing to send, or only
// files, never asks for that listing, one that made a folder does.
TEST_F(FoldersTest, TheWebFolderIsListedAgainOnlyAfterAFolderWasMadeThere) {
    const QString local = localFolder("listed_again");
    const QString web = "elencata";
    freshWebFolder(web);
    writeBytes(local + "/a.txt", "prima");
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Elencata", local, "", true, err, web);
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

    // From here on every listing fails. A run of the local side alone (type 0) lists the web
    // folder in its kernel only, so whether it fails tells whether it listed.
    const QString address = gstrWebAddress;
    gstrWebAddress = address + "/fault-ls-nonxml";
    struct Case {
        const char* what;
        QByteArray content;  // written locally before the run; empty: nothing changed
        const char* folder;  // made locally before the run, with a file inside; "": none
        bool listed;
    };
    const Case cases[] = {
        {"nothing changed", {}, "", false},
        {"a file changed", "dopo", "", false},
        {"a folder made", {}, "nuova", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.content.isEmpty()) {
            writeBytes(local + "/a.txt", c.content, 120);
        }
        if (*c.folder != 0) {
            writeBytes(local + "/" + c.folder + "/dentro.txt", "dentro");
        }
        session.shellUi.log.clear();
        EXPECT_EQ(cartella->Sincronizza(0), !c.listed) << session.shellUi.log.toStdString();
        EXPECT_EQ(readBytes(webStore(web) + "/a.txt"), readBytes(local + "/a.txt"));
    }
    gstrWebAddress = address;
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    EXPECT_EQ(webTree(web), tree(local));
}

// The web files of a folder removed here go several to a request, not one request each: with
// every deletion of a single file failing, a folder of more files than one request takes still
// leaves the web whole. A site that lacks that request gets one request a file, as before; what
// neither request deletes is reported, stays on the web, and goes with the next run.
TEST_F(FoldersTest, AFolderRemovedHereLeavesTheWebInRequestsOfManyFiles) {
    constexpr int kFiles = 130;
    struct Case {
        const char* what;
        const char* faults;  // the address prefixes of the run that deletes
        bool gone;           // the web folder is gone after that run
    };
    const Case cases[] = {
        {"each single deletion failing", "/fault-unlink-fileerror", true},
        {"a site without deletions of many", "/fault-unlink_many-http404", true},
        {"a site without them, single deletions failing",
         "/fault-unlink_many-http404/fault-unlink-fileerror", false},
    };
    const QString address = gstrWebAddress;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        const QString local = localFolder(QStringLiteral("many_deleted_%1").arg(n));
        const QString web = QStringLiteral("molte tolte %1").arg(n);
        freshWebFolder(web);
        for (int i = 0; i < kFiles; ++i) {
            writeBytes(local + QStringLiteral("/tolta/f%1.txt").arg(i), QByteArray::number(i));
        }
        writeBytes(local + "/resta.txt", "resta");
        Cartelli cartelli;
        QString err;
        Cartella* cartella =
            cartelli.Crea(QStringLiteral("MolteTolte%1").arg(n), local, "", true, err, web);
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        ASSERT_TRUE(QDir(local + "/tolta").removeRecursively());

        gstrWebAddress = address + c.faults;
        session.shellUi.log.clear();
        cartella->Sincronizza(2);
        gstrWebAddress = address;
        const QString log = session.shellUi.log;
        const qsizetype left = QDir(webStore(web) + "/tolta").entryList(QDir::Files).size();
        EXPECT_EQ(left, c.gone ? 0 : kFiles) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("Eliminato sul WEB: tolta/f")), c.gone ? kFiles : 0)
            << log.toStdString();
        if (!c.gone) {
            EXPECT_TRUE(log.contains(QStringLiteral("Cannot write file"))) << log.toStdString();
        }
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(webTree(web), tree(local));
    }
}

// Small files go up several at a time, but one the site refuses before storing it is still
// reported on its own and left to the next run, whichever side wins conflicts: the web copy
// the failed upload left behind is no change of the web's. One the site stored before it
// answered an error is asked of the site, found whole there, and counts as sent.
TEST_F(FoldersTest, EverySmallFileTheSiteRefusesIsReportedAndSentByTheNextRun) {
    const QString web = "rifiutati";
    struct Case {
        const char* kind;
        bool localWins;
        bool storedAllTheSame;
    };
    const Case cases[] = {
        {"fileerror", true, false},
        {"fileerror-after", true, true},
        {"fileerror", false, false},
        {"fileerror-after", false, true},
    };
    for (const Case& c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.localWins ? "local side wins" : "web side wins");
        const QString suffix = kind + (c.localWins ? "" : "_web");
        const QString local = localFolder(QStringLiteral("refused_") + suffix);
        freshWebFolder(web);
        const auto fileOf = [](int i) { return QStringLiteral("d%1/f%2.txt").arg(i % 2).arg(i); };
        for (int i = 0; i < 6; ++i) {
            writeBytes(local + "/" + fileOf(i), "prima " + QByteArray::number(i));
        }
        Cartelli cartelli;
        QString err;
        Cartella* cartella =
            cartelli.Crea(QStringLiteral("Rifiutati") + QString(suffix).remove(u'-'), local, "",
                          c.localWins, err, web);
        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();

        QList<QByteArray> changed;
        for (int i = 0; i < 6; ++i) {
            changed.append(randomBytes(3000 + i));
            writeBytes(local + "/" + fileOf(i), changed.last(), 120);
        }
        const QString address = gstrWebAddress;
        gstrWebAddress = address + "/fault-putfile-" + kind;
        session.shellUi.log.clear();
        EXPECT_EQ(cartella->Sincronizza(2), c.storedAllTheSame);
        gstrWebAddress = address;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(session.shellUi.log.contains("FILE:" + web + "/" + fileOf(i)),
                      !c.storedAllTheSame)
                << session.shellUi.log.toStdString();
            EXPECT_EQ(readBytes(webStore(web) + "/" + fileOf(i)) == changed.at(i),
                      c.storedAllTheSame);
        }

        ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(webTree(web), tree(local));
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(readBytes(local + "/" + fileOf(i)), changed.at(i)) << fileOf(i).toStdString();
        }
    }
}

}  // namespace

TEST_F(FoldersTest, AFolderSyncAnotherRunHoldsIsRefusedAndTouchesNothing) {
    const QString local = localFolder("held");
    const QString web = "tenuta";
    freshWebFolder(web);
    writeBytes(local + "/locale.txt", "solo qui");

    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("Tenuta", local, "", true, err, web);
    {
        const auto otherRun = TakeRunExclusion("tenuta", true);
        ASSERT_TRUE(otherRun);
        EXPECT_FALSE(cartella->Sincronizza(2));
        // The refusal names the run that holds the folder sync, not the scheduler.
        EXPECT_TRUE(session.shellUi.log.contains(
            QStringLiteral("Tenuta non può essere sincronizzato perché in questo momento lo sta "
                           "sincronizzando il programma Corvane aperto (processo %1).")
                .arg(QCoreApplication::applicationPid())))
            << session.shellUi.log.toStdString();
        EXPECT_FALSE(session.shellUi.log.contains("schedulatore"))
            << session.shellUi.log.toStdString();
        EXPECT_TRUE(webTree(web).isEmpty());
    }
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    EXPECT_EQ(webTree(web), tree(local));
}

// A new file whose upload the site refused, deleted here before the next run, never reached the
// web: that run has nothing to delete there and ends well, and so does every run after it.
TEST_F(FoldersTest, ANewFileDeletedAfterItsUploadFailedLeavesNothingToDelete) {
    const QString local = localFolder("refused_then_deleted");
    const QString web = "rifiutato_poi_cancellato";
    freshWebFolder(web);
    writeBytes(local + "/resta.txt", "resta");
    Cartelli cartelli;
    QString err;
    Cartella* cartella = cartelli.Crea("RifiutatoCancellato", local, "", false, err, web);
    ASSERT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
    writeBytes(local + "/nuovo.txt", "mai arrivato");
    const QString address = gstrWebAddress;
    gstrWebAddress = address + "/fault-putfile-fileerror";
    EXPECT_FALSE(cartella->Sincronizza(2));
    gstrWebAddress = address;
    ASSERT_TRUE(QFile::remove(local + "/nuovo.txt"));
    for (int run = 1; run <= 2; ++run) {
        session.shellUi.log.clear();
        EXPECT_TRUE(cartella->Sincronizza(2)) << session.shellUi.log.toStdString();
        EXPECT_EQ(webTree(web), tree(local));
    }
}
