#pragma once

#include "tests/support/site_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/model/specifica.h"
#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "corvane/shell/startup.h"
#include "platform/ado/connection.h"
#include "platform/jet/database.h"
#include "tests/support/articoli_sync.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// One installation of the program: an application folder of its own with the configuration,
// and a source database whose table `table` is synced, with write-back, to the web table of
// the same name on the test's web account.
struct Installation {
    QString home;
    QString table;
    QString source;
    QString locale;
    // The unattended job a run starts: the sync of `table` unless a folder sync's is set.
    QString job;
    // A folder sync's local folder.
    QString folder;
    // Words the job's command line carries before the job ("--allow-deletions").
    QStringList options;
};

// How a run of the program ended.
struct RunEnd {
    bool killed = false;
    int exitCode = -1;
    qint64 pid = 0;  // the run's process, where the test kept it
};

// Key -> "Nome|Prezzo", or "status|Nome|Prezzo" where the side keeps a status.
using Rows = QMap<QString, QString>;

class InstallationTest : public ::testing::Test {
  protected:
    void setUpSite(const QString& account) {
        address_ = siteFile(QStringLiteral("address"));
        if (address_.isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        account_ = account;
        const QString made = siteAccountOnce(account_, kPassword);
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        // A site kept from an earlier test run still holds what that run's installations
        // left in the sync area; those installations and their records are gone, so only
        // this test's own runs may be judged by what the area holds.
        // Nor what uploads of those runs left in the account's staging folder.
        for (const char* area : {"sync", "uploads"}) {
            QDir(accountFolder(QString::fromLatin1(area))).removeRecursively();
        }
        webConnection_ = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), webConnection_);
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + siteFile(QStringLiteral("socket")));
        db.setUserName(siteFile(QStringLiteral("admin-user")));
        db.setDatabaseName(QStringLiteral("cw_%1_zk3").arg(account_.toLower()));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        web(QStringLiteral("SET NAMES utf8mb4"));
    }

    void TearDown() override {
        if (!webConnection_.isEmpty()) {
            QSqlDatabase::database(webConnection_).close();
            QSqlDatabase::removeDatabase(webConnection_);
        }
    }

    // The site's address as the configuration names it: the site of generation 5, behind
    // a fault of the reference site when `fault` is given ("publish-nonxml", …).
    QString siteAddress(const QString& fault = {}) const {
        return address_ + (fault.isEmpty() ? QString() : QStringLiteral("/fault-") + fault) +
               QStringLiteral("/v5");
    }

    // A new installation in scratch folder `name` whose source table `table` holds the
    // rows K01 ... K`rows`, with its sync verified (the web table made anew) and set to
    // write the web's changes back. The sync reads the table by `query` when given.
    Installation install(const QString& name, const QString& table, int rows,
                         const QString& query = {}) {
        std::vector<Installation> syncs = installSyncs(name, {table}, rows, {}, query);
        return syncs.empty() ? Installation{} : syncs.front();
    }

    // The same with a sync of each of `tables`, all in one application folder and one
    // source database: `source` when given (shared with another installation; a table it
    // already holds is kept), else a new one beside the folder; `query`, when given, is the
    // query of the one sync of a single table. One Installation a sync.
    std::vector<Installation> installSyncs(const QString& name, const QStringList& tables, int rows,
                                           const QString& source = {}, const QString& query = {}) {
        Installation shop;
        shop.home = scratchPath(name);
        shop.source = source.isEmpty() ? shop.home + QStringLiteral("-source.db") : source;
        QDir(shop.home).removeRecursively();
        if (source.isEmpty()) {
            QFile::remove(shop.source);
        }
        for (const QString& table : tables) {
            web(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(table));
        }

        const QByteArray previousHome = qgetenv("CORVANE_HOME");
        qputenv("CORVANE_HOME", shop.home.toUtf8());
        configure(shop, tables, rows, query);
        CloseLocalConnections();
        gobjGruppi.reset();
        gblnAppRunning = false;
        qputenv("CORVANE_HOME", previousHome);
        std::vector<Installation> syncs;
        for (const QString& table : tables) {
            syncs.push_back(shop);
            syncs.back().table = table;
        }
        return syncs;
    }

    // A new installation in scratch folder `name` with the folder sync `folderSync` of the
    // local folder `name`-files and the web folder `webFolder`, made empty on both sides.
    // `addFolderSync` creates the folder sync's definition on the open configuration.
    Installation installFolderSync(const QString& name, const QString& folderSync,
                                   const std::function<void(const Installation&)>& addFolderSync) {
        Installation shop;
        shop.home = scratchPath(name);
        shop.folder = shop.home + QStringLiteral("-files");
        shop.job = QLatin1Char('/') + folderSync + QStringLiteral("/c");
        QDir(shop.home).removeRecursively();
        QDir(shop.folder).removeRecursively();
        QDir().mkpath(shop.folder);
        const QByteArray previousHome = qgetenv("CORVANE_HOME");
        qputenv("CORVANE_HOME", shop.home.toUtf8());
        configureLocale(shop);
        if (!HasFatalFailure()) {
            addFolderSync(shop);
        }
        CloseLocalConnections();
        gblnAppRunning = false;
        qputenv("CORVANE_HOME", previousHome);
        return shop;
    }

    // The folder `area` of the account on the site's disk ("files", "sync", "uploads").
    QString accountFolder(const QString& area) const {
        return qEnvironmentVariable("CORVANE_SITE_DIR") + QStringLiteral("/accounts/") + account_ +
               u'/' + area;
    }

    // The files the site keeps in the account's folder `area`.
    QStringList siteFiles(const QString& area) const {
        const QString root = accountFolder(area);
        QStringList names;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            names.append(QDir(root).relativeFilePath(it.next()));
        }
        return names;
    }

    // The files the site keeps in the account's sync area (the runs' exchange files).
    QStringList siteExchangeFiles() const { return siteFiles(QStringLiteral("sync")); }

    // What uploads left in the account's staging folder, where the site gathers their parts.
    QStringList siteStagingFiles() const { return siteFiles(QStringLiteral("uploads")); }

    // The account's file store on the site's disk.
    QString webStore(const QString& relative = {}) const {
        const QString root = accountFolder(QStringLiteral("files"));
        return relative.isEmpty() ? root : root + u'/' + relative;
    }

    void setAddress(const Installation& shop, const QString& address) {
        execOn(shop.locale, QStringLiteral("UPDATE PRG_Parametri SET Valore = '%1' WHERE "
                                           "ID_Proprietà = 'ConRem'")
                                .arg(address));
    }

    // Starts the unattended run of the installation's sync, with extra environment.
    // With `keepErrors` the run's standard error is kept for the test to read.
    std::unique_ptr<QProcess> start(const Installation& shop,
                                    const QList<std::pair<QString, QString>>& extra = {},
                                    bool keepErrors = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_HOME"), shop.home);
        for (const auto& [name, value] : extra) {
            env.insert(name, value);
        }
        auto run = std::make_unique<QProcess>();
        run->setProcessEnvironment(env);
        run->setStandardOutputFile(QProcess::nullDevice());
        if (!keepErrors) {
            run->setStandardErrorFile(QProcess::nullDevice());
        }
        run->start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                   shop.options + QStringList{shop.job.isEmpty()
                                                  ? QLatin1Char('/') + shop.table +
                                                        QStringLiteral("/s")
                                                  : shop.job});
        return run;
    }

    // Starts a run of `shop` and holds it at its first log line holding `line`, until the test
    // removes the file `pause`; its standard error is kept where `keepErrors`.
    std::unique_ptr<QProcess> startHeldAt(const Installation& shop, const QString& line,
                                          const QString& pause, bool keepErrors = false) {
        QFile::remove(pause);
        auto run = start(shop,
                         {{QStringLiteral("CORVANE_TEST_PAUSE_AT"), line},
                          {QStringLiteral("CORVANE_TEST_PAUSE_FILE"), pause}},
                         keepErrors);
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(pause) && waited.elapsed() < 120000) {
            if (run->waitForFinished(50)) {
                break;
            }
        }
        EXPECT_TRUE(QFile::exists(pause)) << "the run never wrote " << line.toStdString() << ":\n"
                                          << logs(shop).toStdString();
        return run;
    }

    static RunEnd finish(QProcess& run) {
        EXPECT_TRUE(run.state() == QProcess::NotRunning || run.waitForFinished(120000));
        return {run.exitStatus() == QProcess::CrashExit, run.exitCode()};
    }

    RunEnd runJob(const Installation& shop, const QList<std::pair<QString, QString>>& extra = {}) {
        const auto run = start(shop, extra);
        return finish(*run);
    }

    // Every log line the installation's runs wrote.
    static QString logs(const Installation& shop) {
        QString all;
        const QDir folder(shop.home + QStringLiteral("/CurrentLogs"));
        for (const QString& name : folder.entryList({QStringLiteral("*.txt")})) {
            QFile log(folder.filePath(name));
            if (log.open(QIODevice::ReadOnly)) {
                all += QString::fromUtf8(log.readAll());
            }
        }
        return all;
    }

    void sourceExec(const Installation& shop, const QString& sql) { execOn(shop.source, sql); }
    void localeExec(const Installation& shop, const QString& sql) { execOn(shop.locale, sql); }
    void web(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // The rows `sql` reads from the installation's source, keyed by their first column.
    Rows readSource(const Installation& shop, const QString& sql) {
        return readOn(shop.source, sql);
    }
    Rows sourceRows(const Installation& shop) {
        return readOn(shop.source,
                      QStringLiteral("SELECT Codice, Nome, Prezzo FROM [%1]").arg(shop.table));
    }
    Rows localRows(const Installation& shop) {
        return readOn(
            shop.locale,
            QStringLiteral("SELECT Codice, SyncStatus, Nome, Prezzo FROM [%1]").arg(shop.table));
    }
    Rows webRows(const QString& table) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(
            q.exec(QStringLiteral("SELECT Codice, SyncStatus, Nome, Prezzo FROM `%1`").arg(table)))
            << q.lastError().text().toStdString();
        return rowsOf(q);
    }

    // Rows with their status, the status taken off; every status must be "S".
    static Rows settled(const Rows& rows) {
        Rows out;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const QString status = it.value().section(u'|', 0, 0);
            out.insert(it.key(), (status == QLatin1String("S") ? QString() : status + u'!') +
                                     it.value().section(u'|', 1));
        }
        return out;
    }

    // Source, web table and local copy all hold `expected`, every mark settled.
    void expectConverged(const Installation& shop, const Rows& expected) {
        EXPECT_EQ(sourceRows(shop), expected) << "the source";
        EXPECT_EQ(settled(webRows(shop.table)), expected) << "the web table";
        EXPECT_EQ(settled(localRows(shop)), expected) << "the local copy";
    }

    // A run as nothing went wrong: it succeeds and leaves all three sides as `expected`.
    void expectCleanRun(const Installation& shop, const Rows& expected) {
        const RunEnd end = runJob(shop);
        ASSERT_FALSE(end.killed);
        ASSERT_EQ(end.exitCode, kExitOk) << logs(shop).toStdString();
        ASSERT_NO_FATAL_FAILURE(expectConverged(shop, expected));
        ASSERT_FALSE(HasFailure()) << logs(shop).toStdString();
    }

    static QString key(int i) { return QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')); }

    static const inline QString kPassword = QStringLiteral("safety-pass");
    QString address_;
    QString account_;
    QString webConnection_;
    RecordingUi ui_;
    ScopedShellUi scopedUi_{ui_};

  private:
    static QString siteFile(const QString& name) {
        QFile file(qEnvironmentVariable("CORVANE_SITE_DIR") + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

    static void execOn(const QString& database, const QString& sql) {
        platform::ado::Connection connection;
        ASSERT_TRUE(connection.Open(LocalConnectionString(database)))
            << connection.LastError().toStdString();
        ASSERT_TRUE(connection.Execute(sql))
            << sql.toStdString() << ": " << connection.LastError().toStdString();
    }

    static Rows readOn(const QString& database, const QString& sql) {
        platform::ado::Connection connection;
        EXPECT_TRUE(connection.Open(LocalConnectionString(database)));
        QSqlQuery q(connection.Database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return rowsOf(q);
    }

    // The first column is the key, the others joined by "|"; a number as its shortest text.
    static Rows rowsOf(QSqlQuery& q) {
        Rows rows;
        while (q.next()) {
            QStringList values;
            for (int c = 1; c < q.record().count(); ++c) {
                const QVariant v = q.value(c);
                const bool number = q.record().fieldName(c) == QLatin1String("Prezzo");
                values.append(v.isNull() ? QStringLiteral("~")
                              : number   ? QString::number(v.toDouble())
                                         : v.toString());
            }
            rows.insert(q.value(0).toString(), values.join(u'|'));
        }
        return rows;
    }

    void configureLocale(Installation& shop) {
        shop.locale = LocaleDatabasePath();
        ASSERT_TRUE(SaveResourceToFile(shop.locale));
        gcnnLocale = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(gcnnLocale->Open(LocalConnectionString(shop.locale)));
        ASSERT_TRUE(CreateTable_ForOptions());
        QString syncDbError;
        ASSERT_TRUE(OpenSyncDatabase(&syncDbError)) << syncDbError.toStdString();
        for (const QString& sql :
             {QStringLiteral("delete from PRG_Parametri"),
              QStringLiteral("insert into PRG_Parametri values ('ConRem', '%1')")
                  .arg(siteAddress()),
              QStringLiteral("insert into PRG_Parametri values ('Conto', '%1')").arg(account_),
              QStringLiteral("insert into PRG_Parametri values ('Pass', '%1')")
                  .arg(EncodeDecodeText(kPassword, true))}) {
            ASSERT_TRUE(gcnnLocale->Execute(sql)) << gcnnLocale->LastError().toStdString();
        }
        gstrWebAddress = siteAddress();
        gstrWebAccount = account_;
        gstrWebPasswd = kPassword;
        glngWebDatabase = 1;
        gblnAppRunning = true;
    }

    void configure(Installation& shop, const QStringList& tables, int rows, const QString& query) {
        configureLocale(shop);
        if (HasFatalFailure()) {
            return;
        }
        QString error;
        if (!QFile::exists(shop.source)) {
            ASSERT_TRUE(platform::jet::createDatabase(shop.source, &error)) << error.toStdString();
        }
        for (const QString& table : tables) {
            if (!readOn(shop.source, QStringLiteral("SELECT name, 1 FROM sqlite_schema WHERE "
                                                    "name = '%1'")
                                         .arg(table))
                     .isEmpty()) {
                continue;
            }
            sourceExec(shop, QStringLiteral("CREATE TABLE [%1] (Codice text(10) NOT NULL, "
                                            "Nome text(50), Prezzo double)")
                                 .arg(table));
            for (int i = 1; i <= rows; ++i) {
                sourceExec(shop, QStringLiteral("INSERT INTO [%1] VALUES ('%2', 'Caffè %3', %3.5)")
                                     .arg(table, key(i))
                                     .arg(i));
            }
        }
        ConfigurationModel* previous = InstallConfigurationModel(&LookupsModel());
        const auto wholeTable = [&query](const QString& table) {
            return query.isEmpty() ? QStringLiteral("SELECT * FROM [") + table + QLatin1Char(']')
                                   : query;
        };
        Specifica& first = createTableSync(LocalConnectionString(shop.source), tables.front(),
                                           wholeTable(tables.front()));
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(first.NomeFonte());
        for (const QString& table : tables) {
            Specifica& sync =
                table == tables.front() ? first : addTableSync(fonte, table, wholeTable(table));
            const bool verified = sync.Verifica(false);
            const bool keyed =
                verified && sync.AggiungiIndice(QStringList{QStringLiteral("Codice")});
            sync.setWriteBack(2);
            const bool saved = keyed && sync.Salva();
            EXPECT_TRUE(verified) << table.toStdString() << ui_.log.toStdString()
                                  << ui_.messages.join(u'\n').toStdString();
            EXPECT_TRUE(saved) << table.toStdString() << ui_.log.toStdString();
            if (!saved) {
                break;
            }
        }
        InstallConfigurationModel(previous);
    }
};
