#pragma once

#include "corvane/model/fonti_dati.h"
#include "corvane/writeback/writeback_component.h"
#include "platform/jet/database.h"
#include "tests/engine/end_to_end/sync_fixture.h"
#include "tests/odbc/odbc_sources.h"

// Whole runs over an ODBC source: the reference site, the write-back installed, a new
// database of the driver's server for the source, and the sync "Articoli" of its table
// articoli, keyed on codice and written back automatically.
class OdbcSyncTest : public EndToEndTest {
  protected:
    // For SetUp: the site with the test's own `account`, and the write-back.
    void setUpSiteAndWriteBack(const QString& account) {
        setUpSite(account, QStringLiteral("v5"));
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
    }
    void TearDown() override {
        if (previousWriteBack_ != nullptr) {
            InstallSyncWriteBack(previousWriteBack_);
        }
        gblnSilentMode = false;
        EndToEndTest::TearDown();
    }

    // A new, empty database of `odbc`'s server named after `purpose`, open in source_; its
    // connection string in connection_.
    void openSourceDatabase(const OdbcSource& odbc, const QString& purpose) {
        QString error;
        connection_ = createSourceDatabase(odbc, purpose, &error);
        ASSERT_FALSE(connection_.isEmpty()) << error.toStdString();
        source_ = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(source_->Open(connection_)) << source_->LastError().toStdString();
    }

    // The sync "Articoli" of the whole table articoli through the data source, verified,
    // keyed and saved; not yet run.
    void addArticoliSync(const OdbcSource& odbc) {
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        const QString quote = QLatin1String(odbc.quote);
        FonteDati& fonte = gobjGruppi->Item(QStringLiteral("Vendite"))
                               .FontiDati()
                               .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"),
                                     connection_, {}, {}, false, quote, quote, QStringLiteral("'"),
                                     QStringLiteral("'"), QStringLiteral("MSDASQL"), false);
        fonte.Specifiche().Crea(QStringLiteral("Articoli"), QStringLiteral("Negozio"),
                                QStringLiteral("SELECT * FROM articoli"), 0, 1, 100, 0, false,
                                false, false);
        ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("codice")}))
            << ui_.log.toStdString();
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
    }

    // The same for a source of either kind: `odbc`'s server, or without it a new database file
    // read directly.
    void openSourceOfKind(const OdbcSource* odbc, const QString& purpose) {
        if (odbc != nullptr) {
            ASSERT_NO_FATAL_FAILURE(openSourceDatabase(*odbc, purpose));
            return;
        }
        const QString path = scratchPath(QStringLiteral("%1_%2_file.db").arg(purpose, runTag()));
        QFile::remove(path);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        connection_ = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
        source_ = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(source_->Open(connection_)) << source_->LastError().toStdString();
    }

    // addArticoliSync for a source of either kind (openSourceOfKind).
    void addArticoliSyncOfKind(const OdbcSource* odbc) {
        if (odbc != nullptr) {
            ASSERT_NO_FATAL_FAILURE(addArticoliSync(*odbc));
            return;
        }
        createTableSync(connection_, QStringLiteral("Articoli"),
                        QStringLiteral("SELECT * FROM articoli"));
        ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("codice")}));
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
    }

    QString connection_;
    SourceWriteBack writeBack_;
    SyncWriteBack* previousWriteBack_ = nullptr;
};
