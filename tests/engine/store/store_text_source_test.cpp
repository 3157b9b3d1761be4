#include <QDir>

#include "corvane/engine/store_exploration.h"
#include "corvane/engine/text_package.h"
#include "corvane/model/linked_tables.h"
#include "corvane/model/specifica.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/globals.h"
#include "platform/ado/connection.h"
#include "platform/dts/package.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scripted_server.h"

// A text-file source on the SQL Server store: the file, read by its layout, reaches the store
// as the export would, through the package, its fields in the local copy's column order.
TEST_F(StoreTest, ATextFileSourceReachesTheStoreInTheExportsLayout) {
    RecordingUi ui;
    ScopedShellUi installed(ui);
    const QString folder = scratchPath(QStringLiteral("store-text-source"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/run"));
    ddl(
        QStringLiteral("create table [PRG_TxtSpecification] ([ID_Oggetto] text(55), [TxtPath] "
                       "text(255), [TxtHeader] byte, [TxtDecimal] text(1), [TxtFormat] text(15), "
                       "[TxtDate] text(30))"));
    ddl(
        QStringLiteral("create table [PRG_TxtCampi] ([ID_Oggetto] text(55), [tColName] text(30), "
                       "[tColType] text(20), [tColSize] byte, [tStart] single, [tEnd] single, "
                       "[tCrtOrder] short)"));
    exec(QStringLiteral("insert into PRG_TxtSpecification values ('Listino', '%1', 0, '.', "
                        "'TabDelimited', 'yyyy-mm-dd')")
             .arg(folder));
    // The file holds the name first, then the code: the copy orders them Codice, Nome.
    exec(
        QStringLiteral("insert into PRG_TxtCampi values ('Listino', 'Nome', 'Text Width', 50, "
                       "0, 0, 1)"));
    exec(
        QStringLiteral("insert into PRG_TxtCampi values ('Listino', 'Codice', 'Text Width', 10, "
                       "0, 0, 2)"));
    {
        QFile f(folder + QStringLiteral("/Listino.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\"Caff\xe8 \"\"forte\"\"\"\tK1\r\nsenza codice\t\r\n");
    }
    ddl(
        QStringLiteral("create table [Listino] ([Codice] text(10) not null, [Nome] text(50), "
                       "[SyncStatus] text(1), constraint PRIMARIA primary key ([Codice]))"));
    SyncSettings sync;
    sync.ID_Specifica = QStringLiteral("Listino");
    sync.IsTxtSync = 1;
    sync.Tabella = describe(QStringLiteral("Listino"));
    sync.primaryKeyName = QStringLiteral("PRIMARIA");

    gcnnLocale = std::make_unique<platform::ado::Connection>();
    ASSERT_TRUE(
        gcnnLocale->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path_));
    ScriptedServer server;
    SetStoreSessionsForTesting(server.sessions());
    QByteArray loaded;
    setTextPackageRunnerForTesting([&](platform::dts::Package& package) {
        QFile f(package.Connections().front()->DataSource());
        loaded = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    });
    auto session = server.sessions()();
    Specifica links;
    StorePlace place{session.get(), &links, QString()};
    ExplorationPlace exploration{store(),
                                 store(),
                                 nullptr,
                                 folder + QStringLiteral("/run"),
                                 QStringLiteral("[__tmp_tmp_tmp__]"),
                                 false,
                                 {}};
    QString error;
    SyncStepA_onStore(sync, exploration, place, error);
    setTextPackageRunnerForTesting({});
    SetStoreSessionsForTesting({});
    gcnnLocale.reset();

    // The package's step did not run here, so the load reports the transfer's failure.
    EXPECT_EQ(error, QStringLiteral("Errore di transferimento dei dati!"));
    EXPECT_EQ(loaded,
              QByteArray("\"K1\"\t\"Caff\xe8 \"\"forte\"\"\"\r\n\" \"\t\"senza codice\"\r\n"));
    EXPECT_TRUE(server.sent.contains(QStringLiteral("delete from [__tmp_tmp_tmp__]")));
}

// A fetch-only run's step-A work table on the store: an empty copy of the local copy, its
// link made again.
TEST_F(StoreTest, AFetchOnlyRunMakesAnEmptyLinkedWorkTableOnTheStore) {
    ddl(
        QStringLiteral("create table [Listino] ([Codice] text(10) not null, [SyncStatus] text(1), "
                       "constraint PRIMARIA primary key ([Codice]))"));
    SyncSettings sync;
    sync.ID_Specifica = QStringLiteral("Listino");
    sync.Tabella = describe(QStringLiteral("Listino"));
    gcnnLocale = std::make_unique<platform::ado::Connection>();
    ASSERT_TRUE(
        gcnnLocale->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path_));
    ScriptedServer server;
    SetStoreSessionsForTesting(server.sessions());
    auto session = server.sessions()();
    Specifica links;
    makeEmptyStepATableOnStore(sync, StorePlace{session.get(), &links, QString()},
                               QStringLiteral("[__tmp_tmp_tmp__2]"));
    EXPECT_TRUE(corvane::model::LinkDefinitionExists(QStringLiteral("__tmp_tmp_tmp__2")));
    SetStoreSessionsForTesting({});
    gcnnLocale.reset();
    EXPECT_EQ(server.sent, (QStringList{QStringLiteral("Drop table [__tmp_tmp_tmp__2]"),
                                        QStringLiteral("select top 1 [Codice], [SyncStatus] into "
                                                       "[__tmp_tmp_tmp__2] from [Listino]"),
                                        QStringLiteral("delete from [__tmp_tmp_tmp__2]")}));
}
