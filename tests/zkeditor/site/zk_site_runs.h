#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <memory>

#include "corvane/engine/sync_run.h"
#include "corvane/engine/sync_services.h"
#include "corvane/model/engine_services.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/writeback/writeback_component.h"
#include "corvane/zkeditor/zk_database_wizard.h"
#include "tests/editors/wizard/editors_fixture.h"
#include "tests/support/site_database.h"
#include "tests/zkeditor/contacts_sync.h"

// Web-product syncs made in the wizard and then run against the reference site, as from the
// menu: logged in to the site as the account the test names, the engine, the write-back and a
// run environment that mails nothing installed, the account's web-product database open.
class ZkSiteRuns : public EditorsTest {
  protected:
    explicit ZkSiteRuns(QString account) : account_(std::move(account)) {}

    void SetUp() override {
        EditorsTest::SetUp();
        if (logInToSite(account_).isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        gblnAppRunning = true;
        glngTransferBlock = 2097152;
        previousEngine_ = InstallSyncEngine(&databaseSyncEngine());
        previousRuns_ = InstallSyncRunEnvironment(&runs_);
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
        webConnection_ = QUuid::createUuid().toString();
        const QString unopened =
            openSiteDatabase(webConnection_, QStringLiteral("cw_%1_zk2").arg(account_.toLower()));
        ASSERT_TRUE(unopened.isEmpty()) << unopened.toStdString();
    }

    void TearDown() override {
        InstallSyncWriteBack(previousWriteBack_);
        InstallSyncRunEnvironment(previousRuns_);
        InstallSyncEngine(previousEngine_);
        source_.reset();
        if (!webConnection_.isEmpty()) {
            QSqlDatabase::database(webConnection_).close();
            QSqlDatabase::removeDatabase(webConnection_);
        }
        EditorsTest::TearDown();
    }

    // Runs the sync `name` of the data source "Erp" of the group "Vendite".
    bool run(const QString& name) {
        gobjGruppi = std::make_unique<Gruppi>();
        return gobjGruppi->Item("Vendite")
            .FontiDati()
            .Item("Erp")
            .Specifiche()
            .Item(name)
            ->Sincronizza(false, 0, false);
    }

    // The web-product sync tbl_iva of the source's table Iva, made in the wizard with its
    // columns mapped by name; `writtenBack`: the web's changes come back automatically.
    void makeIvaSync(bool writtenBack) {
        ASSERT_NO_FATAL_FAILURE(CreateWebProductSync(QStringLiteral("tbl_iva")));
        frmZKDatabase w(QStringLiteral("tbl_iva"), false);
        w.cboTabelle->setCurrentText(QStringLiteral("Iva"));
        if (writtenBack) {
            w.cboType->setCurrentIndex(2);
        }
        ASSERT_TRUE(w.next()) << ui.messages.join('\n').toStdString();
        w.autoMap();
        ASSERT_TRUE(w.finish()) << ui.messages.join('\n').toStdString();
    }

    void web(const char* sql) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        ASSERT_TRUE(q.exec(QString::fromLatin1(sql)))
            << sql << ": " << q.lastError().text().toStdString();
    }
    // Each row of `sql` on `db` as its values joined by "|", Null as "~".
    static QStringList rows(const QSqlDatabase& db, const QString& sql) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                values.append(q.value(i).isNull() ? QStringLiteral("~") : q.value(i).toString());
            }
            rows.append(values.join(u'|'));
        }
        return rows;
    }
    QStringList webRows(const char* sql) {
        return rows(QSqlDatabase::database(webConnection_), QString::fromLatin1(sql));
    }
    QStringList sourceRows(const QString& sql) { return rows(source_->Database(), sql); }

    // The data source "Erp", opened by the test.
    std::unique_ptr<platform::ado::Connection> source_;

  private:
    class QuietRuns : public SyncRunEnvironment {
      public:
        bool mailOnSyncError() const override { return false; }
        bool syncIdle() const override { return idle_; }
        void setSyncIdle(bool idle) override { idle_ = idle; }
        void sendMail(const QString&, Specifica*) override {}

      private:
        bool idle_ = true;
    };

    QString account_;
    QString webConnection_;
    QuietRuns runs_;
    SourceWriteBack writeBack_;
    SyncEngine* previousEngine_ = nullptr;
    SyncRunEnvironment* previousRuns_ = nullptr;
    SyncWriteBack* previousWriteBack_ = nullptr;
};
