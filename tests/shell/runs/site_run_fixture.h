/*
 * Prepares all that a run of the program against the reference site needs. SetUp() makes the web
 * account, or skips the test when the site has left no address file. A test then calls
 * configure(), which builds the local database, the source and the sync inside the test process
 * and closes its connections again, so that the program can be started on the result. The free
 * functions open and query the local databases directly.
 */
#pragma once

#include "tests/support/site_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <utility>

#include "corvane/model/engine_services.h"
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
#include "tests/shell/shell_fixture.h"
#include "tests/support/articoli_sync.h"
#include "tests/support/scratch.h"

// A missing file and an empty one both give an empty string, which SetUp() takes to mean that the
// site isn't running.
inline QString siteFile(const QString& name) {
    QFile file(qEnvironmentVariable("CORVANE_SITE_DIR") + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// A failed open is reported but doesn't stop the test; the caller gets the connection object
// either way, never null.
inline std::unique_ptr<platform::ado::Connection> open(const QString& path) {
    auto connection = std::make_unique<platform::ado::Connection>();
    EXPECT_TRUE(connection->Open(LocalConnectionString(path)))
        << connection->LastError().toStdString();
    return connection;
}

// A failing statement ends only this function. The caller goes on unless it wraps the call in
// ASSERT_NO_FATAL_FAILURE.
inline void exec(platform::ado::Connection& connection, const QString& sql) {
    ASSERT_TRUE(connection.Execute(sql))
        << sql.toStdString() << ": " << connection.LastError().toStdString();
}

// The slots held right now, from a connection of the test's own.
inline QList<int> heldSlots(const QString& locale) {
    platform::ado::Connection connection;
    QList<int> held;
    // An empty list can therefore mean that nothing is held or that the database could not be
    // opened.
    if (!connection.Open(LocalConnectionString(locale))) {
        return held;
    }
    QSqlQuery query(connection.Database());
    if (query.exec(QStringLiteral("select CommId from PRG_CommandID order by CommId"))) {
        while (query.next()) {
            held << query.value(0).toInt();
        }
    }
    return held;
}

// Runs of the program against the reference site, each test class on a web account of its
// own (`account`).
class SiteRunTest : public ::testing::Test {
  protected:
    explicit SiteRunTest(QString account) : account_(std::move(account)) {}

    void SetUp() override {
        address_ = siteFile(QStringLiteral("address"));
        if (address_.isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        const QString made = createSiteAccount(account_, kPassword);
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    }

    // The configuration the runs share: the web login, a group, a source database with a
    // small table of 20 rows, and a sync of it; `afterProgram`, when given, is the program
    // that runs after the sync.
    void configure(const QString& afterProgram = {}) {
        // Starts from a fresh copy of the local database, so settings and syncs of an earlier test
        // can't affect this one.
        locale_ = LocaleDatabasePath();
        QFile::remove(locale_);
        ASSERT_TRUE(SaveResourceToFile(locale_));
        gcnnLocale = open(locale_);
        ASSERT_TRUE(CreateTable_ForOptions());
        QString syncDbError;
        ASSERT_TRUE(OpenSyncDatabase(&syncDbError)) << syncDbError.toStdString();
        exec(*gcnnLocale, QStringLiteral("delete from PRG_Parametri"));
        exec(*gcnnLocale,
             QStringLiteral("insert into PRG_Parametri values ('ConRem', '%1')").arg(address_));
        exec(*gcnnLocale,
             QStringLiteral("insert into PRG_Parametri values ('Conto', '%1')").arg(account_));
        exec(*gcnnLocale, QStringLiteral("insert into PRG_Parametri values ('Pass', '%1')")
                              .arg(EncodeDecodeText(kPassword, true)));
        gstrWebAddress = address_;
        gstrWebAccount = account_;
        gstrWebPasswd = kPassword;
        glngWebDatabase = 1;
        gblnAppRunning = true;

        const QString source = scratchPath(QStringLiteral("negozio.db"));
        QFile::remove(source);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(source, &error)) << error.toStdString();
        {
            auto connection = open(source);
            exec(*connection, QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, "
                                             "Nome text(50), Prezzo double)"));
            // One arg() call fills all three places: for i = 3 the row is ('K3', 'Caffè 3', 3.5).
            for (int i = 1; i <= 20; ++i) {
                exec(*connection, QStringLiteral("INSERT INTO Articoli VALUES ('K%1', "
                                                 "'Caffè %1', %1.5)")
                                      .arg(i));
            }
        }
        ConfigurationModel* previous = InstallConfigurationModel(&LookupsModel());
        Specifica& sync = createArticoliSync(LocalConnectionString(source));
        // The result is checked only after the clean-up on failure, because ASSERT returns at once
        // and would leave the groups and the lookups model in place for later tests.
        const bool verified = sync.Verifica(false);
        if (!verified) {
            gobjGruppi.reset();
            InstallConfigurationModel(previous);
        }
        ASSERT_TRUE(verified) << ui_.log.toStdString() << ui_.messages.join(u'\n').toStdString();
        ASSERT_TRUE(sync.AggiungiIndice(QStringList{QStringLiteral("Codice")}));
        if (!afterProgram.isEmpty()) {
            exec(*gcnnLocale, QStringLiteral("insert into PRG_Eseguibile (ID_Oggetto, DopoEseg) "
                                             "values ('Articoli', '%1')")
                                  .arg(afterProgram));
        }
        // The groups are dropped while the lookups model is still installed, and only then does
        // the previous model return. Closing the connections leaves the databases to the program.
        gobjGruppi.reset();
        InstallConfigurationModel(previous);
        CloseLocalConnections();
        gblnAppRunning = false;
    }

    static inline const QString kPassword = QStringLiteral("runs-pass");
    QString account_;
    QString address_;
    QString locale_;
    // Has to be declared before scopedUi_, which is built on it and destroyed first.
    RecordingUi ui_;
    ScopedShellUi scopedUi_{ui_};
};
