/*
 * Runs syncs against a live reference site and checks the resulting tables on both sides. The
 * fixture creates an account through the site's own script, points the web globals at it, and sets
 * up one group, source and sync. Tests then act through the model, while a direct MariaDB
 * connection reads what really exists on the web, independently of the code under test. When the
 * site is not running, the tests are skipped.
 */
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include "corvane/model/specifica.h"
#include "tests/model/model_fixture.h"

namespace {

// Reads one of the small files in the site's folder. A file that cannot be opened gives an empty
// string, which SetUp uses to detect that the site is not running.
QString siteFile(const QString& name) {
    QFile file(qEnvironmentVariable("CORVANE_SITE_DIR") + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The account's web databases, read directly on the site's MariaDB.
class WebDatabase {
  public:
    // Qt registers connections under a global name, so a fresh UUID keeps this one apart from the
    // default connection and from other instances. The local handle is gone when the constructor
    // returns; later uses look the connection up by name.
    explicit WebDatabase(const QString& schema) : name_(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + siteFile(QStringLiteral("socket")));
        db.setUserName(siteFile(QStringLiteral("admin-user")));
        db.setDatabaseName(schema);
        ok_ = db.open();
    }
    ~WebDatabase() {
        // removeDatabase expects no handle or query to be using the connection. The temporary
        // handle here ends with its statement, and the query in column() is local to that call.
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool ok() const { return ok_; }
    QStringList column(const QString& sql) const {
        QSqlQuery query(QSqlDatabase::database(name_));
        QStringList values;
        if (!query.exec(sql)) {
            // A failed query returns its error as a value, so a check for an empty list or for
            // exact names fails visibly instead of mistaking the error for an absent table.
            // Statements without rows, such as DROP TABLE, give an empty list.
            values.append(QStringLiteral("error: ") + query.lastError().text());
        }
        while (query.next()) {
            values.append(query.value(0).toString());
        }
        return values;
    }

  private:
    QString name_;
    bool ok_ = false;
};

class WebTableSetTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        const QString site = qEnvironmentVariable("CORVANE_SITE_DIR");
        if (siteFile(QStringLiteral("address")).isEmpty()) {
            // Skipping here keeps the test body from running, but TearDown is still called, so it
            // must cope with web_ being null.
            GTEST_SKIP() << "the reference site is not running";
        }
        const QString account = QStringLiteral("model_tables");
        QProcess serve;
        serve.start(qEnvironmentVariable("CORVANE_SOURCE_DIR") + QStringLiteral("/site/serve"),
                    {site, QStringLiteral("account"), account, QStringLiteral("model-pass")});
        // The account has to exist before the connection to its database is opened below. The
        // limit is 60000 ms, one minute.
        ASSERT_TRUE(serve.waitForFinished(60000));
        ASSERT_EQ(serve.exitCode(), 0) << serve.readAllStandardError().toStdString();
        gstrWebAddress = siteFile(QStringLiteral("address"));
        gstrWebAccount = account;
        gstrWebPasswd = QStringLiteral("model-pass");
        gblnSilentMode = true;  // no retry question
        // webColumns and webKey repeat this schema name in their SQL, so the three must change
        // together.
        web_ = std::make_unique<WebDatabase>(QStringLiteral("cw_model_tables_zk3"));
        ASSERT_TRUE(web_->ok());
        // Web tables outlive a test, unlike the local databases, so those left by an earlier one
        // are dropped before anything is verified.
        for (const char* table : {"Listino", "listino_web", "Ordini"}) {
            web_->column(QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(QLatin1String(table)));
        }
        sourcePath_ = makeSourceDatabase(QStringLiteral("web-source.db"));
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Vendite"));
        FonteDati& fonte =
            gobjGruppi->Item(QStringLiteral("Vendite"))
                .FontiDati()
                .Crea(QStringLiteral("Negozio"), QStringLiteral("Vendite"), jetString(sourcePath_),
                      {}, {}, false, {}, {}, {}, {}, {}, false);
        fonte.Specifiche().Crea(QStringLiteral("Listino"), QStringLiteral("Negozio"),
                                QStringLiteral("SELECT Zeta, prezzo, Codice FROM Articoli"), 0, 1,
                                100, 0, false, false, false);
    }

    void TearDown() override {
        // The direct connection closes first; the base class then releases the model and its
        // databases.
        web_.reset();
        ModelTest::TearDown();
    }

    // Looks the sync up by name at each call, so it may be used only while the group, source and
    // sync exist.
    Specifica& listino() {
        return *gobjGruppi->Item(QStringLiteral("Vendite"))
                    .FontiDati()
                    .Item(QStringLiteral("Negozio"))
                    .Specifiche()
                    .Item(QStringLiteral("Listino"));
    }

    // Returns one string per column, in table order: name, type, nullability and default, with `-`
    // where the default is null. SyncStatus, for example, reads `SyncStatus char(1) NO 'A'`, the
    // quotes being part of the default as MariaDB reports it.
    QStringList webColumns(const QString& table) {
        return web_->column(
            QStringLiteral("SELECT CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE, ' ', IS_NULLABLE, ' ', "
                           "IFNULL(COLUMN_DEFAULT, '-')) FROM information_schema.COLUMNS WHERE "
                           "TABLE_SCHEMA = 'cw_model_tables_zk3' AND TABLE_NAME = '%1' ORDER BY "
                           "ORDINAL_POSITION")
                .arg(table));
    }
    // Names the primary key's columns in key order; a table without a primary key gives an empty
    // list.
    QStringList webKey(const QString& table) {
        return web_->column(
            QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE "
                           "TABLE_SCHEMA = 'cw_model_tables_zk3' AND TABLE_NAME = '%1' AND "
                           "CONSTRAINT_NAME = 'PRIMARY' ORDER BY ORDINAL_POSITION")
                .arg(table));
    }

    QString sourcePath_;
    std::unique_ptr<WebDatabase> web_;
};

TEST_F(WebTableSetTest, VerificationBuildsTheWebTableAndTheKeyGoesOnAllThreeTables) {
    Specifica& sync = listino();
    ASSERT_TRUE(sync.Verifica(false)) << ui_.log.toStdString();
    const QStringList columns = webColumns(QStringLiteral("Listino"));
    // Three selected columns plus SyncStatus make four. The query selects Zeta, prezzo, Codice,
    // but the web table holds Codice, prezzo, Zeta: sorted by name without regard to case, after
    // SyncStatus.
    ASSERT_EQ(columns.size(), 4) << columns.join(u'|').toStdString();
    EXPECT_EQ(columns.value(0), QStringLiteral("SyncStatus char(1) NO 'A'"));
    EXPECT_TRUE(columns.value(1).startsWith(QStringLiteral("Codice ")))
        << columns.value(1).toStdString();
    EXPECT_TRUE(columns.value(2).startsWith(QStringLiteral("prezzo double")))
        << columns.value(2).toStdString();
    EXPECT_TRUE(columns.value(3).startsWith(QStringLiteral("Zeta ")))
        << columns.value(3).toStdString();

    // The first key of a new web table: there is no key to drop, and that is no failure.
    ASSERT_TRUE(sync.AggiungiIndice(QStringList{"Codice"}));
    EXPECT_EQ(webKey(QStringLiteral("Listino")), (QStringList{"Codice"}));
    EXPECT_TRUE(webColumns(QStringLiteral("Listino")).value(1).contains(QLatin1String(" NO ")));
    // The local Sync_ table puts SyncDove ahead of the chosen columns in its key.
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT name FROM pragma_table_info('Sync_Listino') WHERE pk > 0 ORDER BY pk")),
              (QStringList{"SyncDove", "Codice"}));
    // A second call replaces the key rather than adding to it, and an empty list, as below, leaves
    // the web table with none.
    ASSERT_TRUE(sync.AggiungiIndice(QStringList{"Codice", "Zeta"}));
    EXPECT_EQ(webKey(QStringLiteral("Listino")), (QStringList{"Codice", "Zeta"}));
    ASSERT_TRUE(sync.AggiungiIndice({}));
    EXPECT_TRUE(webKey(QStringLiteral("Listino")).isEmpty());
}

TEST_F(WebTableSetTest, ASyncWithAnAliasGetsTheWebTableOfItsAlias) {
    Specifica& sync = listino();
    // The alias is set before verification, because that is when the web table is created.
    sync.setAliasSync(QStringLiteral("listino_web"));
    ASSERT_TRUE(sync.Verifica(false));
    EXPECT_EQ(webColumns(QStringLiteral("listino_web")).size(), 4);
    EXPECT_TRUE(webColumns(QStringLiteral("Listino")).isEmpty());
}

TEST_F(WebTableSetTest, GroupDeletionDropsTheWebTablesOrStopsBeforeAnythingLocal) {
    ASSERT_TRUE(listino().Verifica(false));
    FonteDati& fonte =
        gobjGruppi->Item(QStringLiteral("Vendite")).FontiDati().Item(QStringLiteral("Negozio"));
    // A sync on a web database the account does not have: its web drop is refused.
    fonte.Specifiche().Crea(QStringLiteral("Ordini"), QStringLiteral("Negozio"),
                            QStringLiteral("SELECT Codice FROM Articoli"), 0, 9, 100, 0, false,
                            false, false);
    ASSERT_TRUE(fonte.Specifiche().Item(QStringLiteral("Ordini"))->Verifica(true));
    // Ordini's refused drop must abort the whole deletion. The checks below confirm that both sync
    // records, the local tables Listino and Sync_Ordini, and the group itself are still there.
    EXPECT_THROW(gobjGruppi->Elimina(QStringLiteral("Vendite"), true), CorvaneError);
    EXPECT_EQ(column(QStringLiteral("SELECT ID_Oggetto FROM PRG_Specifiche ORDER BY 1")),
              (QStringList{"Listino", "Ordini"}));
    EXPECT_EQ(column(QStringLiteral(
                  "SELECT count(*) FROM sqlite_master WHERE name IN ('Listino', 'Sync_Ordini')")),
              (QStringList{"2"}));
    EXPECT_EQ(gobjGruppi->Count(), 1);

    // With the refused sync removed by itself, the same group deletion succeeds. The fonte
    // reference must not be used after it, since its source goes with the group.
    fonte.Specifiche().Elimina(QStringLiteral("Ordini"));
    gobjGruppi->Elimina(QStringLiteral("Vendite"), true);
    EXPECT_TRUE(webColumns(QStringLiteral("Listino")).isEmpty());
    EXPECT_TRUE(column(QStringLiteral("SELECT ID_Gruppo FROM PRG_Gruppi")).isEmpty());
    EXPECT_TRUE(column(QStringLiteral("SELECT ID_Fonte FROM PRG_Fonti")).isEmpty());
}

}  // namespace

namespace {

TEST_F(WebTableSetTest, AnOdbcSourceIsVerifiedThroughItsDriver) {
    // SetUp does not drop this table, so the test clears it itself.
    web_->column(QStringLiteral("DROP TABLE IF EXISTS fonte_odbc"));
    web_->column(QStringLiteral(
        "CREATE TABLE fonte_odbc (Codice varchar(12) NOT NULL, Qta int, Prezzo decimal(10,2), "
        "Nota text, Giorno datetime)"));
    // The account's own MariaDB database serves as the source here, reached through the ODBC
    // driver. The backticks passed to Crea below are MariaDB's identifier quotes.
    const QString connection = QStringLiteral("Provider=MSDASQL;Driver={MariaDB Unicode};Socket=") +
                               siteFile(QStringLiteral("socket")) +
                               QStringLiteral(";Database=cw_model_tables_zk3;User=") +
                               siteFile(QStringLiteral("admin-user"));
    FonteDati& fonte = gobjGruppi->Item(QStringLiteral("Vendite"))
                           .FontiDati()
                           .Crea(QStringLiteral("MariaDB"), QStringLiteral("Vendite"), connection,
                                 {}, {}, false, QStringLiteral("`"), QStringLiteral("`"), {}, {},
                                 QStringLiteral("MSDASQL"), false);
    EXPECT_TRUE(fonte.ElencoTabelle().contains(QStringLiteral("fonte_odbc")));
    Specifica& sync = fonte.Specifiche().Crea(
        QStringLiteral("Magazzino"), QStringLiteral("MariaDB"),
        QStringLiteral("SELECT * FROM fonte_odbc"), 0, 1, 100, 0, false, false, false);
    ASSERT_TRUE(sync.Verifica(true)) << ui_.messages.join(u'|').toStdString();
    // Columns are again sorted by name after SyncStatus, and the types are translated: varchar(12)
    // becomes Text(12), int becomes long, and decimal(10,2) becomes double, without its precision
    // and scale.
    EXPECT_EQ(
        column(QStringLiteral("SELECT name || ' ' || type FROM pragma_table_info('Magazzino')")),
        (QStringList{"SyncStatus varchar(1)", "Codice Text(12)", "Giorno datetime text",
                     "Nota memo text", "Prezzo double", "Qta long"}));
}

}  // namespace
