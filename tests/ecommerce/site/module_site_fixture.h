/*
 * Prepares a test that runs the real program against the reference site and then inspects both
 * ends of the transfer. SetUp builds the configuration database, the ERP database and an emptied
 * shop; a test then calls runProgram() and looks at the results with web() on the shop side and
 * erp() or erpHasTable() on the ERP side. The site must be running, otherwise the test is skipped.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "corvane/model/engine_services.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/shared/scrambler.h"
#include "corvane/shell/startup.h"
#include "platform/appfolder/appfolder.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/erp_database.h"
#include "tests/support/scratch.h"
#include "tests/support/site_database.h"
#include "tests/support/site_run.h"

// A configuration database logged in to a web account of the test's own on the reference
// site, the fixture ERP database as the data source "Gestionale" of the group "Business",
// and a connection to the account's shop database (web database zk2) to look at the web
// tables.
class ModuleSiteTest : public ConfigurationTest {
  protected:
    // The account name also becomes part of the ERP file's name and the shop database's name, and
    // SetUp empties that shop, so suites that could run at the same time need different accounts.
    explicit ModuleSiteTest(QString account) : account_(std::move(account)) {}

    void SetUp() override {
        address_ = siteRunFile(QStringLiteral("address"));
        // The skip leaves only this SetUp. A derived SetUp goes on after the call and has to ask
        // IsSkipped() itself before using anything prepared here.
        if (address_.isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        ASSERT_EQ(createSiteAccount(account_, kPassword), QString());
        ConfigurationTest::SetUp();
        exec({QStringLiteral("delete from PRG_Parametri"),
              QStringLiteral("insert into PRG_Parametri values ('ConRem', '%1'), ('Conto', '%2'), "
                             "('Pass', '%3')")
                  .arg(address_, account_, EncodeDecodeText(kPassword, true))});
        QString error;
        ASSERT_TRUE(OpenSyncDatabase(&error)) << error.toStdString();
        erpPath_ = scratchPath(account_ + QStringLiteral("-gestionale.db"));
        QFile::remove(erpPath_);
        ASSERT_EQ(createErpDatabase(erpPath_), QString());
        // The lookups model is installed only while the group and its source are created.
        // Afterwards the tree is dropped first and then the previous model is put back.
        ConfigurationModel* previous = InstallConfigurationModel(&LookupsModel());
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Business"));
        gobjGruppi->Item(QStringLiteral("Business"))
            .FontiDati()
            .Crea(QStringLiteral("Gestionale"), QStringLiteral("Business"),
                  LocalConnectionString(erpPath_), {}, {}, false, {}, {}, {}, {}, {}, false);
        gobjGruppi.reset();
        InstallConfigurationModel(previous);

        // Connection names are shared by the whole process, so a fresh UUID can't collide with one
        // already in use.
        webConnection_ = QUuid::createUuid().toString();
        const QString unopened =
            openSiteDatabase(webConnection_, QStringLiteral("cw_%1_zk2").arg(account_.toLower()));
        ASSERT_TRUE(unopened.isEmpty()) << unopened.toStdString();
        web(QStringLiteral("SET NAMES utf8mb4"));
        // The account outlives a test run: every run starts from an empty shop.
        for (const char* table : {"tbl_orders_heads", "tbl_orders_details", "tbl_customers",
                                  "tbl_objects", "tbl_objects_lng", "tbl_iva"}) {
            web(QStringLiteral("delete from ") + QLatin1String(table));
        }
    }

    void TearDown() override {
        // The name is still empty when SetUp stopped early, and there is then no connection to
        // remove. The handle used for close() is a temporary, gone before removeDatabase() runs,
        // as Qt requires.
        if (!webConnection_.isEmpty()) {
            QSqlDatabase::database(webConnection_).close();
            QSqlDatabase::removeDatabase(webConnection_);
        }
        ConfigurationTest::TearDown();
    }

    // Runs the program unattended with `arguments`; its exit status, its output in `output`.
    int runProgram(const QStringList& arguments, QString& output) {
        // The program is a separate process, so this one closes its local connections before
        // starting it and opens its own again once the output is read.
        CloseLocalConnections();
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        // When the run doesn't end in time, the process is killed and waited for, so that no
        // running QProcess is destroyed, and -1 is returned.
        if (!RunProgram(program, platform::appFolder(), arguments)) {
            program.kill();
            program.waitForFinished();
            output = QStringLiteral("the run did not end in time");
            return -1;
        }
        output = QString::fromUtf8(program.readAll());
        EXPECT_TRUE(OpenLocaleConnection());
        return program.exitCode();
    }

    // Rows of a query on the account's shop database, columns joined by "|".
    QStringList web(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
        QStringList rows;
        // A statement without a result set, such as an update, yields no rows, so web() serves for
        // changes too and returns an empty list. Nulls become "<null>", which keeps them apart
        // from empty text.
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                values << (query.isNull(i) ? QStringLiteral("<null>") : query.value(i).toString());
            }
            rows << values.join(u'|');
        }
        return rows;
    }

    void erp(const QString& sql) {
        platform::ado::Connection connection;
        ASSERT_TRUE(connection.Open(LocalConnectionString(erpPath_)));
        ASSERT_TRUE(connection.Execute(sql)) << connection.LastError().toStdString();
    }

    bool erpHasTable(const QString& table) {
        // A failed open and a failed query both give false. The name is pasted into the SQL as it
        // is, so it has to be a plain identifier.
        platform::ado::Connection connection;
        return connection.Open(LocalConnectionString(erpPath_)) &&
               connection.Execute(QStringLiteral("select count(*) from ") + table);
    }

    static inline const QString kPassword = QStringLiteral("ecom-pass");
    QString account_;
    QString address_;
    QString erpPath_;
    QString webConnection_;
};
