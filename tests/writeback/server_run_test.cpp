#include <QSqlQuery>

#include "corvane/model/fonti_dati.h"
#include "platform/dts/package.h"
#include "tests/writeback/server/scripted_server.h"
#include "tests/writeback/writeback_fixture.h"

namespace {

const QString kServer =
    QStringLiteral("Provider=SQLOLEDB;Data Source=srv;Initial Catalog=shop;User Id=sa");

// A whole run whose write-back meets its data source as an SQL Server, played by a script:
// the engine syncs the file source with the reference site, takes the web's changes into
// the shadow table and hands them to the write-back; the transfer package copies them for
// real into a work table (an SQLite file standing in for the server's), the script answers
// the server's catalog and reads that work table, and the local copy and the web are
// settled for real.
class ServerWriteBackRun : public WriteBackSiteTest, private SyncWriteBack {
  protected:
    void SetUp() override {
        startSite(QStringLiteral("e2e_serverwb"));
        makeSource(4);
        sync().setWriteBack(2);
        ASSERT_TRUE(sync().Salva());
        ASSERT_TRUE(run()) << ui_.log.toStdString();
        previous_ = InstallSyncWriteBack(this);

        workDb_ = scratchPath(QStringLiteral("work-") + QUuid::createUuid().toString(QUuid::Id128) +
                              QStringLiteral(".db"));
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(workDb_, &error)) << error.toStdString();
        work_ = open(workDb_);
        ASSERT_TRUE(work_->Execute(QStringLiteral(
            "CREATE TABLE tmp_tmp_tmp (SyncDove varchar(3), SyncStatus varchar(1), Codice "
            "varchar(10), Nome varchar(50), Nota text, Prezzo double, Giorno datetime, Qta int)")));
        script_.sourceColumns = {{QStringLiteral("Codice"), platform::ado::adVarChar, 10},
                                 {QStringLiteral("Nome"), platform::ado::adVarChar, 50},
                                 {QStringLiteral("Nota"), platform::ado::adLongVarChar, 0},
                                 {QStringLiteral("Prezzo"), platform::ado::adDouble, 8},
                                 {QStringLiteral("Giorno"), platform::ado::adDBTimeStamp, 8},
                                 {QStringLiteral("Qta"), platform::ado::adInteger, 4}};
        QList<ServerRow> workColumns;
        for (const ServerColumnType& c : script_.sourceColumns) {
            workColumns.append(ScriptedServer::row(
                {{"name", c.name}, {"length", c.definedSize}, {"IsNullable", 1}}));
        }
        auto key = [](const char* alias) {
            return QList<ServerRow>{ScriptedServer::row({{"name", "Codice"}, {alias, 1}}),
                                    ScriptedServer::row({{"name", "Nome"}, {alias, QVariant()}})};
        };
        auto index = [](const char* name, int primary, const char* column) {
            return ScriptedServer::row(
                {{"IndexName", QLatin1String(name)}, {"IsPrimary", primary}, {"name", column}});
        };
        // The source's rules: the key Codice and a unique index on Nome, which the two new
        // rows named "doppio" share; the server refuses the new row W0002 for a reason of
        // its own (say, a trigger).
        script_.answers = {
            {QStringLiteral("Sysobjects.name = 'tmp_tmp_tmp'"), workColumns},
            {QStringLiteral("as Primaria"), key("Primaria")},
            {QStringLiteral("as Primara"), key("Primara")},
            {QStringLiteral("SysIndexKeys.keyno"),
             {index("PK_Articoli", 2048, "Codice"), index("UX_Nome", 0, "Nome")}},
            {QStringLiteral("Select [Nome],SyncStatus from tmp_tmp_tmp Group By"),
             {ScriptedServer::row({{"Nome", "doppio"}, {"SyncStatus", "A"}})},
             true},
            {QStringLiteral("Select tmp_tmp_tmp.* from tmp_tmp_tmp inner Join tmp_tmp_tmp2"),
             {ScriptedServer::row({{"SyncStatus", "A"}, {"Codice", "D0001"}}),
              ScriptedServer::row({{"SyncStatus", "A"}, {"Codice", "D0002"}})},
             true},
        };
        script_.counts = {{QStringLiteral("Delete tmp_tmp_tmp from tmp_tmp_tmp inner Join "
                                          "tmp_tmp_tmp2"),
                           2},
                          {QStringLiteral("Delete tmp_tmp_tmp from tmp_tmp_tmp inner Join "
                                          "[Articoli]"),
                           0}};
        script_.refused = {QStringLiteral("SyncStatus = 'A' )"), QStringLiteral("= 'W0002'")};
    }

    void TearDown() override {
        work_.reset();
        if (previous_ != nullptr) {
            InstallSyncWriteBack(previous_);
        }
        WriteBackSiteTest::TearDown();
    }

    // The engine sees a file; the write-back sees the same data source as an SQL Server.
    WriteBackOutcome writeBack(Specifica& s, const QString&) override {
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio"));
        const QString file = fonte.StringaConnessione();
        fonte.setStringaConnessione(kServer);
        EXPECT_TRUE(fonte.Salva());
        SourceWriteBack server([this](Specifica& sync) {
            ServerApplyServices services = DefaultServerApplyServices(sync);
            services.sessions = script_.sessions();
            services.copy.sessions = services.sessions;
            services.copy.store.localeFile = localePath_;
            services.copy.runPackage = [this](platform::dts::Package& package) {
                copyIntoTheWorkTable(package);
            };
            return services;
        });
        const WriteBackOutcome outcome = server.writeBack(s, QStringLiteral("SQL SERVER"));
        fonte.setStringaConnessione(file);
        EXPECT_TRUE(fonte.Salva());
        return outcome;
    }

    // The package fills the stand-in work table; the script then reads the rows of each
    // kind from it, as the server would, less the two rows its index check takes out.
    void copyIntoTheWorkTable(platform::dts::Package& package) {
        platform::dts::PackageConnection* to = package.ConnectionById(2);
        ASSERT_NE(to, nullptr);
        to->setProviderID(QStringLiteral("MSDASQL"));
        to->setDataSource({});
        to->setCatalog({});
        to->setUserID({});
        to->Properties().Item(QStringLiteral("Extended Properties")).Value =
            QStringLiteral("Driver=SQLite3;Database=") + workDb_;
        package.Execute();
        for (const char* status : {"D", "U", "A"}) {
            QSqlQuery q(work_->Database());
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT Codice FROM tmp_tmp_tmp WHERE SyncStatus = "
                                              "'%1' AND Nome IS NOT 'doppio' ORDER BY Codice")
                                   .arg(QLatin1String(status))));
            QList<ServerRow> rows;
            while (q.next()) {
                rows.append(ScriptedServer::row({{"SyncStatus", status}, {"Codice", q.value(0)}}));
            }
            script_.answers.append({QStringLiteral("from [tmp_tmp_tmp] where SyncStatus = '") +
                                        QLatin1String(status) + QLatin1Char('\''),
                                    rows});
        }
    }

    QStringList workTable() {
        QSqlQuery q(work_->Database());
        EXPECT_TRUE(q.exec(QStringLiteral(
            "SELECT SyncDove || SyncStatus || ' ' || Codice FROM tmp_tmp_tmp ORDER BY Codice")));
        QStringList out;
        while (q.next()) {
            out.append(q.value(0).toString());
        }
        return out;
    }

    QMap<QString, QString> localMarks() {
        QSqlQuery q(gcnnLocale->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Codice, SyncStatus FROM [Articoli]")));
        QMap<QString, QString> out;
        while (q.next()) {
            out.insert(q.value(0).toString(), q.value(1).toString());
        }
        return out;
    }

    ScriptedServer script_;
    QString workDb_;
    std::unique_ptr<platform::ado::Connection> work_;
    SyncWriteBack* previous_ = nullptr;
};

TEST_F(ServerWriteBackRun, GoodRowsAreAppliedAndSettledWhileRejectedAndRefusedRowsStayOffered) {
    web("UPDATE Articoli SET SyncStatus = 'V', Nome = 'cambiato' WHERE Codice = 'K0001'");
    web("UPDATE Articoli SET SyncStatus = 'E' WHERE Codice = 'K0003'");
    web("INSERT INTO Articoli (SyncStatus, Codice, Nome) VALUES ('B', 'W0001', 'nuovo'), "
        "('B', 'W0002', 'rifiutato'), ('B', 'D0001', 'doppio'), ('B', 'D0002', 'doppio')");
    ASSERT_TRUE(run()) << ui_.log.toStdString();

    // Web rows -> work table: the six changes of the web, as the shadow table held them.
    EXPECT_EQ(workTable(), (QStringList{"RemA D0001", "RemA D0002", "RemU K0001", "RemD K0003",
                                        "RemA W0001", "RemA W0002"}));
    // -> checks -> apply in one transaction -> settle.
    const QString sent = script_.sent.join(QLatin1Char('\n'));
    const qsizetype checked = sent.indexOf(QLatin1String("SysIndexKeys.keyno"));
    const qsizetype begun = sent.indexOf(QLatin1String("BEGIN TRANSACTION"));
    const qsizetype committed = sent.indexOf(QLatin1String("COMMIT TRANSACTION"));
    EXPECT_TRUE(sent.indexOf(QLatin1String("into tmp_tmp_tmp from Articoli")) < checked &&
                checked < begun && begun < committed)
        << sent.toStdString();
    EXPECT_TRUE(sent.contains(
        QLatin1String("Delete [Articoli] from [Articoli],[tmp_tmp_tmp] where [Articoli].[Codice] = "
                      "[tmp_tmp_tmp].[Codice] AND [tmp_tmp_tmp].Syncstatus = 'D'")));

    const auto marks = webMarks();
    EXPECT_EQ(marks.value("K0001"), QStringLiteral("S")) << ui_.log.toStdString();
    EXPECT_EQ(marks.value("W0001"), QStringLiteral("S"));
    EXPECT_FALSE(marks.contains("K0003"));
    EXPECT_EQ(marks.value("W0002"), QStringLiteral("B")) << "the refused row is offered again";
    EXPECT_EQ(marks.value("D0001"), QStringLiteral("B"));
    EXPECT_EQ(marks.value("D0002"), QStringLiteral("B"));
    EXPECT_EQ(marks.value("K0002"), QStringLiteral("S"));

    const auto local = localMarks();
    EXPECT_EQ(local.value("K0001"), QStringLiteral("S"));
    EXPECT_EQ(local.value("W0001"), QStringLiteral("S"));
    EXPECT_FALSE(local.contains("K0003"));
    EXPECT_EQ(local.value("D0001"), QStringLiteral("W"));
    EXPECT_EQ(local.value("D0002"), QStringLiteral("W"));

    EXPECT_TRUE(ui_.log.contains(QStringLiteral(
        "1) 2 record hanno valori duplicati (indice unico composto dai campi:[Nome])")))
        << ui_.log.toStdString();
    EXPECT_EQ(ui_.log.count(QStringLiteral("Codice = D0001\t")), 1);
    // The refused row: the source's reason, then, on the entry's next (indented) line, its
    // statement, which names its key.
    const qsizetype refusal = ui_.log.indexOf(QStringLiteral("refused by the script ("));
    ASSERT_GE(refusal, 0) << ui_.log.toStdString();
    const QString line = ui_.log.mid(refusal).section(QStringLiteral("\r\n"), 1, 1);
    EXPECT_TRUE(line.startsWith(QLatin1Char(' '))) << line.toStdString();
    const QString statement = line.trimmed();
    EXPECT_TRUE(statement.startsWith(QLatin1String("Insert into [Articoli]")) &&
                statement.endsWith(QLatin1String("[tmp_tmp_tmp].[Codice] = 'W0002' )")))
        << statement.toStdString();
    EXPECT_TRUE(
        ui_.log.contains(QStringLiteral("Alcuni record non sono stati sincronizzati "
                                        "indietro sul server")));
}

}  // namespace
