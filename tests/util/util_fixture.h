/*
 * Gives the order import tests a site, an operator and databases under their control. SetUp puts
 * the host and the connection settings into util::State(), where the import finds them, and
 * TearDown takes them out again. In between, a test chooses the host's answers, calls the import,
 * and reads the host's lists or queries the databases through erpValue and localValue. State, host
 * and databases refer to each other, so the order of both setup and release matters.
 */
#pragma once

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <map>
#include <memory>

#include "platform/ado/connection.h"
#include "tests/support/order_fixture.h"
#include "tests/support/template_databases.h"
#include "util/erp_automation.h"
#include "util/import_interface.h"
#include "util/util_state.h"

// Stands in for the program: the site answers every statement with the reply set here and
// records it (decoded), databases open through the program's data layer, and what the
// operator would see is recorded.
class RecordingHost : public util::Host {
  public:
    // The order of the checks decides what a test sees. A version request is answered first,
    // uncounted and even when the site is unreachable. An unreachable post is counted but not
    // recorded. A refused statement is recorded but does not run on the web database.
    util::HttpAnswer post(const QString& url, const QByteArray& body) override {
        if (url.endsWith(QStringLiteral("/version"))) {
            return {true, 200, QStringLiteral("OK"), version};
        }
        ++posts;
        if (unreachable) {
            return {};
        }
        urls << url;
        QString statement;
        for (const QByteArray& field : body.split('&')) {
            if (field.startsWith("XMLDATA=")) {
                // Undoes the request's encoding in reverse: the 8 characters of "XMLDATA=" are
                // skipped, then percent-encoding and Base64 are removed and the bytes are read as
                // Latin-1.
                statement = QString::fromLatin1(
                    QByteArray::fromBase64(QByteArray::fromPercentEncoding(field.mid(8))));
                statements << statement;
            }
        }
        bodies << body;
        if (!refuseOnce.isEmpty() && statement.contains(refuseOnce)) {
            refuseOnce.clear();
            return {true, 200, QStringLiteral("OK"), failure(QStringLiteral("tabella bloccata"))};
        }
        // Only a failure changes the answer; a statement that ran still gets `reply`, and rows it
        // selects are not sent back.
        if (web.isOpen()) {
            QSqlQuery query(web);
            if (!query.exec(statement)) {
                return {true, 200, QStringLiteral("OK"), failure(query.lastError().text())};
            }
        }
        return {true, 200, QStringLiteral("OK"), reply};
    }
    // The description can be a database's own error text, so "<" and "&" are escaped to keep the
    // answer well-formed XML.
    static QByteArray failure(const QString& description) {
        return "<response><number>1</number><description>" + description.toHtmlEscaped().toUtf8() +
               "</description></response>";
    }
    QSqlDatabase openDatabase(const QString& connectionString, QString& error) override {
        // One connection is kept for each connection string and used again. The lookup inserts an
        // empty entry, so a failed open erases it and the next call tries afresh. The error is
        // read before the erase, which destroys the connection.
        auto& connection = connections[connectionString];
        if (!connection) {
            connection = std::make_unique<platform::ado::Connection>();
            if (!connection->Open(connectionString)) {
                error = connection->LastError();
                connections.erase(connectionString);
                return {};
            }
        }
        return connection->Database();
    }
    void processEvents() override {}
    void message(const QString& text, int style, const QString& title) override {
        messages << QStringLiteral("%1|%2|%3").arg(title).arg(style).arg(text);
    }
    // The test decides the answer through `retry`. It is false by default, so a failing request
    // ends after one question.
    bool askYesNo(const QString& text, const QString&) override {
        questions << text;
        return retry;
    }
    void log(const QString& text) override { logLines << text; }
    void pause() override { ++pauses; }

    QByteArray reply = "<response><number>0</number><description></description></response>";
    // What the site answers when asked its version.
    QByteArray version = "4.2";
    // When open, the site's database: each statement runs on it, and a failure is answered.
    QSqlDatabase web;
    // A statement holding this text is refused, once.
    QString refuseOnce;
    bool unreachable = false;
    bool retry = false;
    // Also counts posts that found the site unreachable, which the lists of addresses and
    // statements leave out.
    int posts = 0;
    int pauses = 0;
    QStringList urls, statements, messages, questions, logLines;
    QList<QByteArray> bodies;
    std::map<QString, std::unique_ptr<platform::ado::Connection>> connections;
};

// A configuration database holding the local copies of the web order tables and the sync
// that names the ERP's data source, and an ERP database with its articles.
class OrderImport : public ::testing::Test, protected TemplateDatabases {
  protected:
    // The configuration databases are opened first because the order tables are created in
    // gcnnLocale. The raised counter gives each test its own ERP file name.
    void SetUp() override {
        openConfigurationDatabases();
        erpPath_ = scratchPath(QStringLiteral("erp-%1.mdb").arg(++counter_));
        createErpDatabase(erpPath_);
        erp_ = std::make_unique<platform::ado::Connection>();
        // This connection belongs to the test and is separate from the ones the host opens for the
        // import.
        ASSERT_TRUE(
            erp_->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + erpPath_));
        createLocalOrderTables(*gcnnLocale, erpPath_, 13);
        util::SharedState& state = util::State();
        state.localConnection = gcnnLocale->Database();
        state.host = &host;
        state.webAddress = QStringLiteral("http://shop.example");
        state.webAccount = QStringLiteral("negozio");
        state.webPasswd = QStringLiteral("segreto");
        state.language = QStringLiteral("italian");
        state.kindWriteBack = 0;
        state.scheduler = false;
    }
    // Goes from user to owner: the ERP objects are released while the host can still be reached,
    // then the state drops its database handle and host pointer, and only then do the connections
    // behind them close.
    void TearDown() override {
        util::ReleaseErp();
        util::State() = {};
        host.connections.clear();
        erp_.reset();
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }

    void exec(const QString& sql) {
        ASSERT_TRUE(gcnnLocale->Execute(sql))
            << sql.toStdString() << " " << gcnnLocale->LastError().toStdString();
    }
    // A waiting web order with its rows (article codes).
    void addOrder(int number, const QStringList& articles, const QString& validate = "1") {
        for (const QString& sql : waitingOrderStatements(number, articles, validate)) {
            exec(sql);
        }
    }
    QVariant erpValue(const QString& sql) {
        QSqlQuery query(erp_->Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        // No row gives a null value, which toInt() turns into 0, so a missing row and a stored 0
        // look alike to the caller.
        return query.next() ? query.value(0) : QVariant();
    }
    QVariant localValue(const QString& sql) {
        QSqlQuery query(gcnnLocale->Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        return query.next() ? query.value(0) : QVariant();
    }

    RecordingHost host;
    QString erpPath_;
    std::unique_ptr<platform::ado::Connection> erp_;
    static inline int counter_ = 0;
};
