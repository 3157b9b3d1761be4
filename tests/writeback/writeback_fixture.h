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

    // A MariaDB source reached by `odbc` whose table Articoli (Codice, an enum Stato of 'open'
    // and 'closed', a tinyint Qta, Nome) of `engine` holds the rows K0001 ... K000`rows`
    // ('open', the row's number, "riga " and the number), synced with its write-back at
    // `priority`, and its first run done.
    void syncHeldValuesSource(const QString& odbc, const QString& engine, int rows,
                              qint32 priority = 0) {
        source_ = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(source_->Open(odbc)) << source_->LastError().toStdString();
        sourceExec(QStringLiteral("CREATE TABLE Articoli (Codice varchar(10) NOT NULL PRIMARY "
                                  "KEY, Stato enum('open', 'closed'), Qta tinyint, Nome "
                                  "varchar(50)) ENGINE=%1")
                       .arg(engine));
        QStringList values;
        for (int i = 1; i <= rows; ++i) {
            values << QStringLiteral("('K000%1', 'open', %1, 'riga %1')").arg(i);
        }
        sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ") + values.join(u','));
        createArticoliSync(odbc);
        ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(sync().AggiungiIndice(QStringList{QStringLiteral("Codice")}));
        sync().setWriteBack(2);
        sync().setPriorità(priority);
        ASSERT_TRUE(sync().Salva());
        ASSERT_TRUE(run(priority)) << ui_.log.toStdString();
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
