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

namespace {

// A text-file sync Listino on the SQL Server store: its layout, its file and its local copy.
class StoreTextSource : public StoreTest {
  protected:
    struct Field {
        const char* name;
        const char* type;
        int size;
    };

    // Runs step A of Listino over `file`, whose fields are `fields` in the file's order, with
    // the local copy made by `copy`; the file the package loads is kept in `loaded`. The
    // error the step gives.
    QString exploreOnStore(const QByteArray& file, const QList<Field>& fields, const QString& copy) {
        RecordingUi ui;
        ScopedShellUi installed(ui);
        const QString folder = scratchPath(QStringLiteral("store-text-source"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/run"));
        ddl(QStringLiteral(
            "create table [PRG_TxtSpecification] ([ID_Oggetto] text(55), [TxtPath] "
            "text(255), [TxtHeader] byte, [TxtDecimal] text(1), [TxtFormat] text(15), "
            "[TxtDate] text(30))"));
        ddl(QStringLiteral(
            "create table [PRG_TxtCampi] ([ID_Oggetto] text(55), [tColName] text(30), "
            "[tColType] text(20), [tColSize] byte, [tStart] single, [tEnd] single, "
            "[tCrtOrder] short)"));
        exec(QStringLiteral("insert into PRG_TxtSpecification values ('Listino', '%1', 0, '.', "
                            "'TabDelimited', 'yyyy-mm-dd')")
                 .arg(folder));
        for (qsizetype i = 0; i < fields.size(); ++i) {
            exec(QStringLiteral("insert into PRG_TxtCampi values ('Listino', '%1', '%2', %3, 0, 0, "
                                "%4)")
                     .arg(QLatin1String(fields[i].name), QLatin1String(fields[i].type))
                     .arg(fields[i].size)
                     .arg(i + 1));
        }
        {
            QFile f(folder + QStringLiteral("/Listino.txt"));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        ddl(copy);
        SyncSettings sync;
        sync.ID_Specifica = QStringLiteral("Listino");
        sync.IsTxtSync = 1;
        sync.Tabella = describe(QStringLiteral("Listino"));
        sync.primaryKeyName = QStringLiteral("PRIMARIA");

        gcnnLocale = std::make_unique<platform::ado::Connection>();
        EXPECT_TRUE(gcnnLocale->Open(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path_));
        SetStoreSessionsForTesting(server.sessions());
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
        return error;
    }

    ScriptedServer server;
    QByteArray loaded;
};

}  // namespace

// A text-file source on the SQL Server store: the file, read by its layout, reaches the store
// as the export would, through the package, its fields in the local copy's column order.
TEST_F(StoreTextSource, ReachesTheStoreInTheExportsLayout) {
    // The file holds the name first, then the code: the copy orders them Codice, Nome.
    const QString error = exploreOnStore(
        "\"Caff\xe8 \"\"forte\"\"\"\tK1\r\nsenza codice\t\r\n",
        {{"Nome", "Text Width", 50}, {"Codice", "Text Width", 10}},
        QStringLiteral("create table [Listino] ([Codice] text(10) not null, [Nome] text(50), "
                       "[SyncStatus] text(1), constraint PRIMARIA primary key ([Codice]))"));
    // The package's step did not run here, so the load reports the transfer's failure.
    EXPECT_EQ(error, QStringLiteral("Errore di transferimento dei dati!"));
    EXPECT_EQ(loaded,
              QByteArray("\"K1\"\t\"Caff\xe8 \"\"forte\"\"\"\r\n\" \"\t\"senza codice\"\r\n"));
    EXPECT_TRUE(server.sent.contains(QStringLiteral("delete from [__tmp_tmp_tmp__]")));
}

// A value of the file that does not fit its column stops the run before the store is used,
// named by the sync, the record's key and place, the column and the value as the file spells
// it.
TEST_F(StoreTextSource, AValueThatDoesNotFitItsColumnIsNamedAsTheFileSpellsIt) {
    for (const char* value : {"7 pz", "1.234,5", "1,234.5"}) {
        SCOPED_TRACE(value);
        exec(QStringLiteral("drop table if exists [PRG_TxtSpecification]"));
        exec(QStringLiteral("drop table if exists [PRG_TxtCampi]"));
        exec(QStringLiteral("drop table if exists [Listino]"));
        server.sent.clear();
        const QString error = exploreOnStore(
            QByteArray("K1\t3\r\nK3\t") + value + "\r\n",
            {{"Codice", "Text Width", 10}, {"Giacenza", "Long", 0}},
            QStringLiteral("create table [Listino] ([Codice] text(10) not null, [Giacenza] long, "
                           "[SyncStatus] text(1), constraint PRIMARIA primary key ([Codice]))"));
        EXPECT_EQ(error,
                  QStringLiteral("Sync Listino, Codice = K3 (file Listino.txt, riga 2), colonna "
                                 "Giacenza: il valore “%1” della fonte non è un numero intero: la "
                                 "sync non è eseguita finché la fonte non lo corregge.")
                      .arg(QLatin1String(value)));
        EXPECT_TRUE(server.sent.isEmpty()) << server.sent.join(u'\n').toStdString();
    }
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
