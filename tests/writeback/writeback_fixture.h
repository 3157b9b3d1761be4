#pragma once

#include "corvane/model/fonti_dati.h"
#include "corvane/writeback/writeback_component.h"
#include "tests/engine/end_to_end/sync_fixture.h"

// A sync of a source table "Articoli" written back from the reference site's web table,
// with the program's write-back installed; each test makes its own source.
class WriteBackSiteTest : public EndToEndTest {
  protected:
    void startSite(const QString& account) {
        setUpSite(account, QStringLiteral("v5"));
        previousWriteBack_ = InstallSyncWriteBack(&writeBack_);
    }
    void TearDown() override {
        InstallSyncWriteBack(previousWriteBack_);
        EndToEndTest::TearDown();
    }

    // The data source reaches its database through `connectionString` from now on.
    void reachThroughOdbc(const QString& connectionString) {
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio"));
        fonte.setStringaConnessione(connectionString);
        ASSERT_TRUE(fonte.Salva());
    }

    // Web key -> its status letter.
    QMap<QString, QString> webMarks() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec("SELECT Codice, SyncStatus FROM Articoli"));
        QMap<QString, QString> out;
        while (q.next()) {
            out.insert(q.value(0).toString(), q.value(1).toString());
        }
        return out;
    }

  private:
    SourceWriteBack writeBack_;
    SyncWriteBack* previousWriteBack_ = nullptr;
};
