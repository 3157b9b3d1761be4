#include <QDir>

#include "corvane/engine/text_package.h"
#include "corvane/model/linked_tables.h"
#include "corvane/model/sql_server_store.h"
#include "corvane/shared/run_tally.h"
#include "platform/ado/recordset.h"
#include "platform/dts/package.h"
#include "store_golden.h"
#include "tests/engine/end_to_end/sync_fixture.h"
#include "tests/support/query_rows.h"
#include "tests/support/scripted_server.h"

namespace {

// A sync whose tables live on the SQL Server store, played by a scripted server that keeps
// every statement; the web side is the reference site. The configuration database keeps
// the links and the tables' descriptions, never their rows. The transfer packages run
// against an SQLite file that stands in for the store's work table.
class StoreRun : public EndToEndTest {
  protected:
    void SetUp() override {
        setUpSite(QStringLiteral("e2estore"), QStringLiteral("v4"));
        if (IsSkipped()) {
            return;
        }
        makeSource(3);
        if (HasFatalFailure()) {
            return;
        }
        for (const QString& table : {QStringLiteral("Articoli"), QStringLiteral("Sync_Articoli")}) {
            corvane::model::SaveLinkDefinition(table, QStringLiteral("ODBC;"));
        }
        // The tables' descriptions keep their key "PRIMARIA", as a move to the store leaves
        // them; the store's own keys are named after the table.
        gblnUseSQLServer = true;
        sync().SetTabella(QStringLiteral("Articoli"));
        SetStoreSessionsForTesting(server_.sessions());
        mirror_ = scratchPath(QStringLiteral("store-mirror.db"));
        QFile::remove(mirror_);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(mirror_, &error)) << error.toStdString();
        setTextPackageRunnerForTesting([this](platform::dts::Package& package) {
            for (const auto& c : package.Connections()) {
                if (c->ProviderID() == QLatin1String("SQLOLEDB")) {
                    c->setProviderID(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
                    c->Properties() = platform::dts::ConnectionProperties();
                    c->setDataSource(mirror_);
                }
            }
            platform::ado::Connection mirror;
            ASSERT_TRUE(mirror.Open(
                QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + mirror_));
            mirror.Execute(QStringLiteral("DROP TABLE IF EXISTS [__tmp_tmp_tmp__]"));
            mirror.Execute(QStringLiteral(
                "CREATE TABLE [__tmp_tmp_tmp__] (SyncStatus text(1), Codice text(10), Giorno "
                "datetime, Nome text(50), Nota memo, Prezzo double, Qta long)"));
            mirror.Close();
            const QString file = package.Connections().front()->DataSource();
            QFile read(file);
            packageFiles_.append(file);
            packageBytes_.append(read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray());
            package.Execute();
            ++packages_;
        });
        scriptCatalogue();
    }
    // The store's columns as its catalogue lists them, by name.
    void scriptCatalogue() {
        QList<ServerRow> catalogue;
        for (const char* name :
             {"Codice", "Giorno", "Nome", "Nota", "Prezzo", "SyncStatus", "Qta"}) {
            catalogue.append(ScriptedServer::row({{"name", QString::fromLatin1(name)},
                                                  {"IsNullable", 1},
                                                  {"xtype", 167},
                                                  {"length", 50}}));
        }
        server_.answers.append({QStringLiteral("sysobjects"), catalogue});
    }
    void TearDown() override {
        SetStoreSessionsForTesting({});
        setTextPackageRunnerForTesting({});
        gblnUseSQLServer = false;
        EndToEndTest::TearDown();
    }

    // The server's answers for the upload: the count of local rows and the batch's rows,
    // those of the source as the exploration made them, in state "A".
    void scriptUpload() {
        QList<ServerRow> rows;
        platform::ado::Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM Articoli ORDER BY Codice"), *source_));
        for (; !rs.Eof(); rs.MoveNext()) {
            ServerRow row;
            row.append(QStringLiteral("SyncStatus"), QStringLiteral("A"));
            for (int i = 0; i < rs.FieldCount(); ++i) {
                row.append(rs.Fields(i).Name(), rs.Value(i));
            }
            rows.append(row);
        }
        server_.answers.append(
            {QStringLiteral("SELECT COUNT(*)"), {ScriptedServer::row({{"n", rows.size()}})}});
        server_.answers.append({QStringLiteral(" INNER JOIN [__tmp_tmp_tmp__SYNC] ON "), rows});
    }

    QStringList mirrorRows() {
        platform::jet::Database db = platform::jet::Database::open(mirror_);
        return queryRows(db.connection(),
                         QStringLiteral("SELECT SyncStatus, Codice, Nome, Prezzo, Qta FROM "
                                        "[__tmp_tmp_tmp__] ORDER BY Codice"));
    }

    qint64 localeCount(const QString& table) {
        QSqlQuery q(gcnnLocale->Database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM [%1]").arg(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    ScriptedServer server_;
    QString mirror_;
    int packages_ = 0;
    QStringList packageFiles_;
    QList<QByteArray> packageBytes_;
};

class SharedFolderEnvironment : public RecordingEnvironment {
  public:
    QString storeSharedFolder() const override { return folder; }
    QString folder;
};

TEST_F(StoreRun, SendsTheStoresStatementsAndTheWebGetsTheSourceRows) {
    scriptUpload();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    expectGolden(server_.sent.join(QStringLiteral("\n-- next --\n")),
                 QStringLiteral("first_run.sql"));
    // The export reached the store's work table through the package, nothing else did.
    EXPECT_EQ(packages_, 1);
    EXPECT_EQ(mirrorRows(), (QStringList{QStringLiteral("~|K0001|Articolo 1|1.25|1"),
                                         QStringLiteral("~|K0002|Articolo 2|2.25|2"),
                                         QStringLiteral("~|K0003|Articolo 3|3.25|3")}));
    const auto remote = webRows();
    ASSERT_EQ(remote.size(), 3);
    EXPECT_EQ(remote.value("K0002"), QStringLiteral("S|Articolo 2|~|2.25|2021-12-03 23:59:58|2"));
    EXPECT_EQ(localeCount(QStringLiteral("Articoli")), 0);
    EXPECT_EQ(localeCount(QStringLiteral("Sync_Articoli")), 0);

    // The web's new row comes down through the package into the shadow table.
    web(
        QStringLiteral("INSERT INTO Articoli (SyncStatus, Codice, Nome, Nota, Prezzo, Giorno, Qta) "
                       "VALUES ('A', 'W0001', 'dal web \"q\"', NULL, 7.5, '1999-12-31 13:14:15', "
                       "NULL)"));
    server_.answers.clear();
    server_.sent.clear();
    scriptCatalogue();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    expectGolden(server_.sent.join(QStringLiteral("\n-- next --\n")),
                 QStringLiteral("second_run.sql"));
    EXPECT_EQ(packages_, 3);
    EXPECT_EQ(mirrorRows(), QStringList{QStringLiteral("A|W0001|dal web \"q\"|7.5|~")});
    EXPECT_EQ(webRows().value("W0001").section(u'|', 0, 0), QStringLiteral("S"));
}

// Web rows of a mark the site does not read: the store's local rows to send of their keys
// leave the shadow before the upload, in one deletion, and the rows whose source change waits
// are named apart and counted.
TEST_F(StoreRun, TheSourcesChangesOfKeysTheWebMarkedWithAnUnreadLetterWait) {
    scriptUpload();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = 'X' WHERE Codice = 'K0002'"));
    web(QStringLiteral("UPDATE Articoli SET SyncStatus = '' WHERE Codice = 'K0003'"));
    server_.answers.clear();
    server_.sent.clear();
    scriptCatalogue();
    // The store holds a change of K0002 to send, none of K0003; the rows are numbered in the
    // order the web sends them.
    for (int n : {0, 1}) {
        server_.answers.append({QStringLiteral("WHEN ([Codice]='K0002') THEN %1").arg(n),
                                {ScriptedServer::row({{"n", n}})}});
    }
    ClearRunTally();
    ui_.log.clear();
    ASSERT_TRUE(run()) << ui_.log.toStdString();
    const auto sentAt = [&](const QString& start) {
        for (qsizetype i = 0; i < server_.sent.size(); ++i) {
            if (server_.sent[i].startsWith(start)) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    const QString where = QStringLiteral(" FROM [Sync_Articoli] WHERE SyncDove = 'Loc' AND (");
    const qsizetype asked = sentAt(QStringLiteral("SELECT CASE WHEN "));
    const qsizetype deleted = sentAt(QStringLiteral("DELETE") + where);
    ASSERT_GE(asked, 0) << server_.sent.join(u'\n').toStdString();
    ASSERT_GT(deleted, asked) << server_.sent.join(u'\n').toStdString();
    EXPECT_TRUE(server_.sent[asked].contains(where));
    for (const char* key : {"K0002", "K0003"}) {
        const QString condition = QStringLiteral("([Codice]='%1')").arg(QLatin1String(key));
        EXPECT_TRUE(server_.sent[asked].contains(condition)) << server_.sent[asked].toStdString();
        EXPECT_TRUE(server_.sent[deleted].contains(condition))
            << server_.sent[deleted].toStdString();
    }
    for (qsizetype i = 0; i < deleted; ++i) {
        EXPECT_FALSE(server_.sent[i].contains(QStringLiteral("__tmp_tmp_tmp__SYNC")))
            << "nothing gathered for the upload before: " << server_.sent[i].toStdString();
    }
    const QString waiting = ui_.log.section(QStringLiteral("stessa chiave aspetta"), 1);
    EXPECT_TRUE(
        waiting.section(u'\n', 0, 1).contains(QStringLiteral("Codice = K0002; SyncStatus = 'X'")))
        << ui_.log.toStdString();
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("Codice = K0003; SyncStatus = ''")))
        << ui_.log.toStdString();
    EXPECT_EQ(CurrentRunTally().sourceChangesWaiting, 1);
}

TEST_F(StoreRun, TheExportReachesTheStoreThroughTheSharedFolderAndIsNeverTakenForAnEmptySource) {
    SharedFolderEnvironment shared;
    shared.folder = scratchPath(QStringLiteral("store-share"));
    QDir(shared.folder).removeRecursively();
    InstallSyncRunEnvironment(&shared);
    // Without its folder the store cannot read the export: the run fails, and no local row is
    // marked gone from the source.
    EXPECT_FALSE(run());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("FindPath: the shared folder")))
        << ui_.log.toStdString();
    EXPECT_EQ(packages_, 0);
    for (const QString& statement : server_.sent) {
        EXPECT_FALSE(statement.contains(QStringLiteral("SyncStatus = 'D'")))
            << statement.toStdString();
    }

    ASSERT_TRUE(QDir().mkpath(shared.folder));
    scriptUpload();
    EXPECT_TRUE(run()) << ui_.log.toStdString();
    ASSERT_EQ(packageFiles_.size(), 1);
    EXPECT_EQ(packageFiles_[0], shared.folder + QStringLiteral("/tmpdb.txt"));
    EXPECT_TRUE(packageBytes_[0].startsWith("\"K0001\"\t")) << packageBytes_[0].toStdString();
    EXPECT_EQ(packageBytes_[0].count("\r\n"), 3);
    EXPECT_EQ(webRows().size(), 3);
    // The copies of whole tables do not stay in the shared folder.
    EXPECT_EQ(QDir(shared.folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    InstallSyncRunEnvironment(&environment_);
}

}  // namespace
