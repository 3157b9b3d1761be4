/*
 * Gives a test a whole sync to run against a live site, with helpers to edit and read the source,
 * the local copy and the web table. setUpSite() comes first, from SetUp(); then makeSource(), or
 * createSource() with the test's own table followed by addSync(); then run(). The configuration,
 * the web address and the installed engine are program-wide globals, so TearDown() puts them back
 * or clears them after each test. The web table is read and changed over a direct MySQL
 * connection, not through the site.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <functional>
#include <memory>

#include "corvane/engine/remote_exchange.h"
#include "corvane/engine/sync_run.h"
#include "corvane/engine/sync_services.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/model/specifica.h"
#include "corvane/resources/templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/shared/ui.h"
#include "platform/ado/connection.h"
#include "platform/clock/clock.h"
#include "platform/jet/database.h"
#include "tests/support/articoli_sync.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch.h"
#include "tests/support/site_run.h"
#include "tests/support/template_databases.h"

// The trimmed text of one file in the folder CORVANE_SITE_DIR. A file that cannot be opened gives
// an empty string, which setUpSite() reads, for "address", as the site not running.
inline QString siteFile(const QString& name) {
    QFile file(qEnvironmentVariable("CORVANE_SITE_DIR") + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Records what the operator would be shown; `onHideWait` runs whenever the wait window is
// hidden (the run hides it around each compression, between the download and the web
// settlement).
class RunUi : public RecordingUi {
  public:
    void setStatusText(const QString& text) override { status.append(text); }
    void hideWait() override {
        // Calling an empty std::function would throw, and a test need not set one.
        if (onHideWait) {
            onHideWait();
        }
    }

    QStringList status;
    std::function<void()> onHideWait;
};

// Keeps the idle flag the run sets and lists every change to it, so a test can check the order of
// changes as well as the last value. Mails are only collected, never sent.
class RecordingEnvironment : public SyncRunEnvironment {
  public:
    bool mailOnSyncError() const override { return true; }
    bool syncIdle() const override { return idle; }
    void setSyncIdle(bool value) override {
        idle = value;
        idleChanges.append(value);
    }
    void sendMail(const QString& text, Specifica*) override { mails.append(text); }

    bool idle = true;
    QList<bool> idleChanges;
    QStringList mails;
};

// A source database, the configuration databases, a sync of its table "Articoli" onto a
// web table of the test's own account, and the engine installed.
class EndToEndTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    // Call it from SetUp(): the skip and the assertions return only from this method, and it is
    // gtest that then leaves out the test body.
    void setUpSite(const QString& account, const QString& version) {
        if (siteFile(QStringLiteral("address")).isEmpty()) {
            GTEST_SKIP() << "the reference site is not running";
        }
        openConfigurationDatabases();
        glngTransferBlock = 2097152;
        // Waits that go through the clock take no time; TearDown() takes the replacement away.
        platform::clock::setSleepForTesting([](std::chrono::milliseconds) {});
        // The result is an error text, empty on success.
        const QString made = siteAccountOnce(account, QStringLiteral("e2e-pass"));
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        gstrWebAddress = siteFile(QStringLiteral("address")) + QLatin1Char('/') + version;
        gstrWebAccount = account;
        gstrWebPasswd = QStringLiteral("e2e-pass");
        // Set before the connection is opened, so that TearDown() also removes one that failed to
        // open. The fresh UUID keeps the name from replacing another connection.
        webConnection_ = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), webConnection_);
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + siteFile(QStringLiteral("socket")));
        db.setUserName(siteFile(QStringLiteral("admin-user")));
        // The account "e2e_v5" has the database "cw_e2e_v5_zk3".
        db.setDatabaseName(QStringLiteral("cw_%1_zk3").arg(account.toLower()));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // Without it the accents and the euro sign in the tests' rows could be changed on their
        // way to or from the server.
        web(QStringLiteral("SET NAMES utf8mb4"));
        // TearDown() leaves the web table in place, so an earlier test on the same account may
        // have left one.
        web(QStringLiteral("DROP TABLE IF EXISTS Articoli"));
        // Each Install call returns what was installed before, kept for TearDown() to put back.
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        previousEngine_ = InstallSyncEngine(&databaseSyncEngine());
        previousEnvironment_ = InstallSyncRunEnvironment(&environment_);
    }

    // gtest runs this after a skipped or failed SetUp() too, so each step must cope with a set-up
    // that stopped half way.
    void TearDown() override {
        InstallSyncEngine(previousEngine_);
        InstallConfigurationModel(previousModel_);
        InstallSyncRunEnvironment(previousEnvironment_);
        // setUpSite() does not set this; a test that does need not undo it.
        setUploadBatchRowsForTesting(0);
        platform::clock::setSleepForTesting({});
        gobjGruppi.reset();
        source_.reset();
        gcnnLocale.reset();
        gcnnSyncDB.reset();
        gblnAppRunning = false;
        if (!webConnection_.isEmpty()) {
            // The temporary handle is gone when this statement ends. removeDatabase() needs that:
            // Qt warns if a handle or query still uses the connection.
            QSqlDatabase::database(webConnection_).close();
            QSqlDatabase::removeDatabase(webConnection_);
        }
    }

    // The source table with `rows` rows: key "K0001"...; every tenth row carries the
    // awkward values. `keyDeclaration` follows the key column's type (" COLLATE NOCASE").
    void makeSource(int rows, const QString& keyDeclaration = {}) {
        const QString path = createSource(QStringLiteral("source"));
        // The column order is part of the contract, as insertSourceRow() gives its values without
        // column names.
        sourceExec(
            QStringLiteral("CREATE TABLE Articoli (Codice text(10)%1 NOT NULL, Nome text(50), Nota "
                           "memo, Prezzo double, Giorno datetime, Qta long)")
                .arg(keyDeclaration));
        // One transaction for all the rows spares a commit to disk for each.
        ASSERT_TRUE(source_->BeginTrans());
        for (int i = 1; i <= rows; ++i) {
            insertSourceRow(i);
        }
        ASSERT_TRUE(source_->CommitTrans());
        addSync(path, QStringList{QStringLiteral("Codice")});
    }

    // A new, empty source database "<prefix>-<uuid>.db" in the scratch folder, open in
    // source_; its path.
    QString createSource(const QString& prefix) {
        // Id128 writes the UUID as 32 hex digits without braces or hyphens.
        const QString path = scratchPath(
            prefix + u'-' + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".db"));
        QString error;
        // EXPECT, since ASSERT can only be used in a function returning void.
        EXPECT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        source_ = open(path);
        return path;
    }

    // The group "Vendite" with the source "Negozio" on the database at `path` and the sync
    // "Articoli" of its whole table "Articoli", verified, with `key` as its primary key.
    void addSync(const QString& path, const QStringList& key) {
        createArticoliSync(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path);
        // The web table exists once addSync() is done, so a test may alter it before the first
        // run.
        ASSERT_TRUE(sync().Verifica(false)) << ui_.log.toStdString();
        ASSERT_TRUE(sync().AggiungiIndice(key));
    }

    // Zero-padded to four digits, 12 giving "K0012", so keys sort as text in number order up to
    // 9999.
    static QString key(int i) { return QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')); }

    void insertSourceRow(int i) {
        // The awkward row has double and single quotes, a euro sign, a line break, a tab, a
        // backslash and two NULLs.
        if (i % 10 == 0) {
            sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('%1', 'Caffè \"forte\" ''€''', "
                                      "'riga 1' || char(13, 10) || 'riga\t2 \\ fine', NULL, "
                                      "'2005-03-07 09:05:00', NULL)")
                           .arg(key(i)));
        } else {
            // Row 4 gets price 4.25, day 2021-12-05 and quantity 4. The day is 1 + i % 28, from 01
            // to 28, so it is valid for every i.
            sourceExec(QStringLiteral("INSERT INTO Articoli VALUES ('%1', 'Articolo %2', NULL, "
                                      "%2.25, '2021-12-%3 23:59:58', %2)")
                           .arg(key(i))
                           .arg(i)
                           .arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        }
    }

    Specifica& sync() {
        return *gobjGruppi->Item(QStringLiteral("Vendite"))
                    .FontiDati()
                    .Item(QStringLiteral("Negozio"))
                    .Specifiche()
                    .Item(QStringLiteral("Articoli"));
    }

    bool run(qint32 priority = 0) { return sync().Sincronizza(false, priority, false); }

    // A failed assertion ends only this helper; a caller that must stop too wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    void sourceExec(const QString& sql) {
        ASSERT_TRUE(source_->Execute(sql))
            << sql.toStdString() << ": " << source_->LastError().toStdString();
    }
    void localExec(const QString& sql) {
        ASSERT_TRUE(gcnnLocale->Execute(sql)) << sql.toStdString();
    }
    void web(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // A value by its column of select(): 4 Prezzo, 5 Giorno, 6 Qta.
    static QString normal(const QVariant& v, int column) {
        // A mark of its own keeps NULL apart from an empty text.
        if (v.isNull()) {
            return QStringLiteral("~");
        }
        if (column == 4) {
            return QString::number(v.toDouble());
        }
        // A date may come as a QDateTime or as text, depending on the database; both end in the
        // same format, so the two sides can be compared.
        if (column == 5) {
            const QDateTime when =
                v.typeId() == QMetaType::QDateTime
                    ? v.toDateTime()
                    : QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        if (column == 6) {
            return QString::number(v.toLongLong());
        }
        return v.toString();
    }

    // Key -> "status|Nome|Nota|Prezzo|Giorno|Qta".
    static QMap<QString, QString> readRows(QSqlQuery& q) {
        QMap<QString, QString> out;
        while (q.next()) {
            QStringList values{q.value(0).toString()};
            // Column 1 is the key and goes into the map's key instead.
            for (int c = 2; c <= 6; ++c) {
                values.append(normal(q.value(c), c));
            }
            out.insert(q.value(1).toString(), values.join(u'|'));
        }
        return out;
    }
    // Both sides are read with this one statement, because readRows() and normal() go by column
    // position.
    static const QString& select() {
        static const QString s = QStringLiteral(
            "SELECT SyncStatus, Codice, Nome, Nota, Prezzo, Giorno, Qta FROM Articoli");
        return s;
    }
    QMap<QString, QString> localRows() {
        QSqlQuery q(gcnnLocale->Database());
        EXPECT_TRUE(q.exec(select()));
        return readRows(q);
    }
    QMap<QString, QString> webRows() {
        QSqlQuery q(QSqlDatabase::database(webConnection_));
        EXPECT_TRUE(q.exec(select())) << q.lastError().text().toStdString();
        return readRows(q);
    }
    // The rows without their status.
    static QMap<QString, QString> values(QMap<QString, QString> rows) {
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            // "S|Articolo 4|~|4.25|..." becomes "Articolo 4|~|4.25|...". The map was passed by
            // value, so the caller's keeps its statuses.
            it.value() = it.value().section(u'|', 1);
        }
        return rows;
    }
    static QMap<QString, int> states(const QMap<QString, QString>& rows) {
        QMap<QString, int> count;
        for (const QString& row : rows) {
            // A status not seen before starts from 0, so 300 rows in "S" give {"S": 300}.
            ++count[row.section(u'|', 0, 0)];
        }
        return count;
    }
    QString lastDate() {
        QSqlQuery q(gcnnLocale->Database());
        q.exec(QStringLiteral("SELECT LastDate FROM PRG_Specifiche WHERE ID_Oggetto = 'Articoli'"));
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }
    // In the store or in its connection's temporary database, where the work tables live.
    bool localTableExists(const QString& name) {
        QSqlQuery q(gcnnLocale->Database());
        // Both counts look at names only, so an index or a view of that name counts as well.
        q.exec(QStringLiteral("SELECT (SELECT count(*) FROM sqlite_master WHERE name = '%1') + "
                              "(SELECT count(*) FROM sqlite_temp_master WHERE name = '%1')")
                   .arg(name));
        return q.next() && q.value(0).toInt() > 0;
    }
    QString storeAnswer(const QString& statement) {
        QSqlQuery q(gcnnLocale->Database());
        q.exec(statement);
        // The first column of the first row. A NULL gives an empty string; no row, or a statement
        // that fails, gives "<no row>".
        return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    QString webConnection_;
    std::unique_ptr<platform::ado::Connection> source_;
    RunUi ui_;
    // Must stay declared after ui_, which it refers to: members are destroyed in reverse order, so
    // ui_ outlives it.
    ScopedShellUi scopedUi_{ui_};
    // Installed by address, so TearDown() has to replace it before the fixture is destroyed.
    RecordingEnvironment environment_;
    SyncEngine* previousEngine_ = nullptr;
    ConfigurationModel* previousModel_ = nullptr;
    SyncRunEnvironment* previousEnvironment_ = nullptr;
};
