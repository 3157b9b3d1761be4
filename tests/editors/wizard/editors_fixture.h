#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "corvane/editors/confirm_delete.h"
#include "corvane/editors/editor_shell.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/shared/config_queries.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/lookups.h"
#include "corvane/web/web_databases.h"
#include "corvane/web/web_globals.h"
#include "corvane/web/web_ui.h"
#include "platform/ado/recordset.h"
#include "platform/clock/clock.h"
#include "platform/jet/database.h"
#include "tests/support/qt_printing.h"
#include "tests/support/recording_ui.h"
#include "tests/support/scratch.h"
#include "tests/support/site_run.h"
#include "tests/support/template_databases.h"

// A fresh configuration (Locale.mdb, SyncDB.mdb, an empty model) in an interactive Italian
// session; the operator's answers to questions are queued by the test, and every message
// box is recorded.
class EditorsTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        openConfigurationDatabases();
        gobjGruppi = std::make_unique<Gruppi>();
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        // The web layer's waits between retries pass at once.
        platform::clock::setSleepForTesting([](std::chrono::milliseconds) {});
        SetQuestionBoxForTesting([this](const QString& prompt, int style) {
            questions.append(prompt);
            questionStyles.append(style);
            return answers.isEmpty() ? false : answers.takeFirst();
        });
        previousShell_ =
            InstallEditorShell({[] { return static_cast<const QTreeWidgetItem*>(nullptr); },
                                [this] {
                                    ++refreshes;
                                    gobjGruppi = std::make_unique<Gruppi>();
                                }});
    }

    void TearDown() override {
        InstallEditorShell(previousShell_);
        InstallConfigurationModel(previousModel_);
        SetQuestionBoxForTesting({});
        platform::clock::setSleepForTesting({});
        SetWebTableDeleteAnswerForTesting({});
        gobjGruppi.reset();
        gcnnLocale.reset();
        gcnnSyncDB.reset();
        gstrLanguage = QStringLiteral("italian");
        gblnAppRunning = false;
        WebDatabaseList.clear();
        gstrWebAddress.clear();
        gstrWebAccount.clear();
        gstrWebPasswd.clear();
        qunsetenv("ODBCINI");
    }

    static void exec(platform::ado::Connection& connection, const QString& sql) {
        ASSERT_TRUE(connection.Execute(sql))
            << sql.toStdString() << ": " << connection.LastError().toStdString();
    }
    static void exec(const QString& sql) { exec(*gcnnLocale, sql); }

    // The first column of a query on the configuration database, in order.
    static QStringList column(const QString& sql) {
        QStringList values;
        platform::ado::Recordset rst;
        EXPECT_TRUE(rst.Open(sql, *gcnnLocale)) << sql.toStdString();
        for (; !rst.Eof(); rst.MoveNext()) {
            values.append(rst.Value(0).isNull() ? QStringLiteral("<null>")
                                                : rst.Value(0).toString());
        }
        return values;
    }

    static QString jetString(const QString& path) {
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    }

    // A new SQLite file with one table of articles.
    static QString makeSourceDatabase(const QString& name) {
        const QString path = scratchPath(name);
        QFile::remove(path);
        QString error;
        EXPECT_TRUE(platform::jet::createDatabase(path, &error)) << error.toStdString();
        auto source = open(path);
        exec(*source, QStringLiteral("CREATE TABLE Articoli (Codice text(10) NOT NULL, "
                                     "Descrizione text(40), Prezzo double, PRIMARY KEY (Codice))"));
        exec(*source, QStringLiteral("INSERT INTO Articoli VALUES ('A1', 'Vite', 1.5)"));
        exec(*source, QStringLiteral("INSERT INTO Articoli VALUES ('A2', 'Dado', 2.5)"));
        return path;
    }

    // A SQLite data source in the group (made when missing); the model is loaded afresh.
    void makeGroupWithSource(const QString& group, const QString& source) {
        if (!gobjGruppi->Elenco().contains(group, Qt::CaseInsensitive)) {
            gobjGruppi->Crea(group);
        }
        gobjGruppi->Item(group).FontiDati().Crea(
            source, group, jetString(makeSourceDatabase(source + QStringLiteral(".db"))), {}, {},
            false, QStringLiteral("["), QStringLiteral("]"), QStringLiteral("#"),
            QStringLiteral("'"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"), true);
        gobjGruppi = std::make_unique<Gruppi>();
    }

    // The syncs of the data source "Negozio" of the group "Vendite".
    static Specifiche& negozioSyncs() {
        return gobjGruppi->Item(QStringLiteral("Vendite"))
            .FontiDati()
            .Item(QStringLiteral("Negozio"))
            .Specifiche();
    }
    // A sync of "Negozio" on the web database `webDatabase`.
    static Specifica& addSync(const QString& name, int webDatabase = 1, bool eCommerce = false,
                              bool webProduct = false) {
        return negozioSyncs().Crea(name, QStringLiteral("Negozio"),
                                   QStringLiteral("SELECT * FROM Articoli"), 0, webDatabase, 0, 0,
                                   eCommerce, false, webProduct);
    }

    // The reference site's account `account`, made afresh, as the session's web login, with
    // its web databases read; "" when the site is not running. A failure fails the test.
    static QString logInToSite(const QString& account) {
        const QString address = siteRunFile(QStringLiteral("address"));
        if (address.isEmpty()) {
            return {};
        }
        const QString password = account + QStringLiteral("-pass");
        const QString made = createSiteAccount(account, password);
        EXPECT_TRUE(made.isEmpty()) << made.toStdString();
        gstrWebAddress = address;
        gstrWebAccount = account;
        gstrWebPasswd = password;
        EXPECT_TRUE(ReadDatabases(nullptr));
        return address;
    }

    // A database of the reference site's MariaDB server, reached as an ODBC data source of the
    // user's odbc.ini; "" with the reason in `error`.
    static QString mariaDbDataSource(const QString& dsn, QString* error) {
        const QString socket = siteRunFile(QStringLiteral("socket"));
        const QString admin = siteRunFile(QStringLiteral("admin-user"));
        if (socket.isEmpty() || admin.isEmpty()) {
            *error = QStringLiteral("the reference site's MariaDB is not running");
            return {};
        }
        const QString server = QStringLiteral("Driver={MariaDB Unicode};Socket=") + socket +
                               QStringLiteral(";User=") + admin + u';';
        platform::ado::Connection connection;
        if (!connection.Open(server) ||
            !connection.Execute(QStringLiteral("DROP DATABASE IF EXISTS corvane_editors_src")) ||
            !connection.Execute(QStringLiteral("CREATE DATABASE corvane_editors_src")) ||
            !connection.Execute(QStringLiteral("CREATE TABLE corvane_editors_src.articoli (codice "
                                               "varchar(10) PRIMARY KEY, nome varchar(40))")) ||
            !connection.Execute(QStringLiteral("INSERT INTO corvane_editors_src.articoli VALUES "
                                               "('M1', 'Bullone'), ('M2', 'Rondella')"))) {
            *error = connection.LastError();
            return {};
        }
        const QString ini = scratchPath(QStringLiteral("maria-odbc.ini"));
        QFile out(ini);
        if (!out.open(QIODevice::WriteOnly)) {
            *error = ini;
            return {};
        }
        out.write(QStringLiteral("[%1]\nDriver=MariaDB Unicode\nSocket=%2\nUser=%3\nDatabase="
                                 "corvane_editors_src\n")
                      .arg(dsn, socket, admin)
                      .toUtf8());
        return ini;
    }

    // Runs `step` on the next modal window that opens (after the current event).
    static void whenModal(std::function<void(QWidget*)> step) {
        QTimer::singleShot(0, [step = std::move(step)] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            step(modal);
        });
    }

    // The web client's questions (retry, existing web table) come from the same queue.
    struct QueuedWebUi : corvane::web::WebUi {
        explicit QueuedWebUi(EditorsTest& test) : test_(test) {}
        bool askYesNo(const QString& prompt, const QString&) override {
            test_.questions.append(prompt);
            return test_.answers.isEmpty() ? false : test_.answers.takeFirst();
        }
        bool askYesNoNoByDefault(const QString& prompt, const QString& title) override {
            test_.questionsNoByDefault.append(prompt);
            return askYesNo(prompt, title);
        }
        corvane::web::MainMenu* mainMenu() override { return nullptr; }
        EditorsTest& test_;
    };

    RecordingUi ui;
    ScopedShellUi scopedUi{ui};
    QList<bool> answers;
    QStringList questions;
    // The styles of the questions asked through the shared question box (256: No the
    // default).
    QList<int> questionStyles;
    // The web client's questions asked with No as their default.
    QStringList questionsNoByDefault;
    QueuedWebUi webUi{*this};
    corvane::web::ScopedWebUi scopedWebUi{webUi};
    int refreshes = 0;

  private:
    EditorShell previousShell_;
    ConfigurationModel* previousModel_ = nullptr;
};
