#pragma once

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QStringList>
#include <map>
#include <memory>

#include "platform/ado/connection.h"
#include "tests/support/template_databases.h"
#include "util/erp_automation.h"
#include "util/import_interface.h"
#include "util/util_state.h"

// Stands in for the program: the site answers every statement with the reply set here and
// records it (decoded), databases open through the program's data layer, and what the
// operator would see is recorded.
class RecordingHost : public util::Host {
  public:
    util::HttpAnswer post(const QString& url, const QByteArray& body) override {
        ++posts;
        if (unreachable) {
            return {};
        }
        urls << url;
        for (const QByteArray& field : body.split('&')) {
            if (field.startsWith("XMLDATA=")) {
                statements << QString::fromLatin1(
                    QByteArray::fromBase64(QByteArray::fromPercentEncoding(field.mid(8))));
            }
        }
        bodies << body;
        return {true, 200, QStringLiteral("OK"), reply};
    }
    QSqlDatabase openDatabase(const QString& connectionString, QString& error) override {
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
    bool askYesNo(const QString& text, const QString&) override {
        questions << text;
        return retry;
    }
    void log(const QString& text) override { logLines << text; }
    void pause() override { ++pauses; }

    QByteArray reply = "<response><number>0</number><description></description></response>";
    bool unreachable = false;
    bool retry = false;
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
    void SetUp() override {
        openConfigurationDatabases();
        erpPath_ = scratchPath(QStringLiteral("erp-%1.mdb").arg(++counter_));
        QFile::remove(erpPath_);
        const QString erpConnection =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + erpPath_;
        erp_ = std::make_unique<platform::ado::Connection>();
        ASSERT_TRUE(platform::jet::createDatabase(erpPath_));
        ASSERT_TRUE(erp_->Open(erpConnection));
        for (const char* sql :
             {"Create table artico (codart text(30) not null primary key, descr text(50))",
              "Insert into artico values ('A1', 'Vite')",
              "Insert into artico values ('B2', 'Bullone')",
              "Create table testord (tipork text(1) not null, anno long not null, serie "
              "text(2) not null, numord long not null, conto text(20), datord datetime, "
              "listino long, codagen long, scopag double, flspinc text(1), datcons datetime, "
              "note memo, coddest long, confermato text(1), codpaga text(20), constraint pk "
              "primary key (tipork, anno, serie, numord))",
              "Create table movord (tipork text(1) not null, anno long not null, serie text(2) "
              "not null, numord long not null, riga long not null, codart text(30), quant "
              "double, perqta double, prezzo double, scont1 double, scont2 double, scont3 "
              "double, scont4 double, scont5 double, constraint pk primary key (tipork, anno, "
              "serie, numord, riga))",
              "Create table expWebOrders (tipork text(1), serie text(2), anno long, numOrd "
              "long, WebOrder long)",
              "Create table expWebOrdDetails (tipOrk text(1), serie text(2), anno long, numOrd "
              "long, riga long, webOrder long)"}) {
            ASSERT_TRUE(erp_->Execute(QString::fromLatin1(sql))) << sql;
        }
        exec(QStringLiteral("Insert into PRG_Gruppi (ID_Gruppo) values ('Shop')"));
        exec(QStringLiteral("Insert into PRG_Fonti (ID_Fonte, COD_Gruppo, Stringa) values "
                            "('ERP', 'Shop', '%1')")
                 .arg(erpConnection));
        exec(
            QStringLiteral("Insert into PRG_Specifiche (ID_Oggetto, ID_Oggettoa, COD_Fonte, "
                           "StringaSql, MaxRighe, Priorità, TypeS, WriteBack) values "
                           "('tbl_orders_heads', 'tbl_orders_heads', 'ERP', 'select 1', 0, 1, "
                           "1, 13)"));
        exec(QStringLiteral(
            "Create table tbl_orders_heads (SyncStatus text(1) not null, ordernumber long not "
            "null primary key, order_datetime datetime, anno long, serie text(2), tipork "
            "text(2), agent_code text(20), code_payment text(20), completed short, cust_code "
            "text(20), data_cons datetime, note memo, payc_discount double, price_list long, "
            "Validate short, coddest long, numord long default 0)"));
        exec(QStringLiteral(
            "Create table tbl_orders_details (SyncStatus text(1) not null, ordernumber long not "
            "null, riga long not null, code text(30), price double, quantity double, unit "
            "text(10), discount1 double, discount2 double, discount3 double, discount4 double, "
            "discount5 double, numord long default 0, constraint pk primary key (ordernumber, "
            "riga))"));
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
        exec(QStringLiteral("Insert into tbl_orders_heads (SyncStatus, ordernumber, "
                            "order_datetime, anno, serie, tipork, agent_code, completed, "
                            "cust_code, note, Validate, numord) values ('W', %1, "
                            "'2026-12-01 10:00:00', 2026, ' ab ', 'R', '99990005', 0, 'C%1', "
                            "'L''ordine %1', %2, 0)")
                 .arg(number)
                 .arg(validate));
        int line = 0;
        for (const QString& article : articles) {
            ++line;
            exec(QStringLiteral("Insert into tbl_orders_details (SyncStatus, ordernumber, riga, "
                                "code, price, quantity, numord) values ('W', %1, %2, '%3', 2.5, "
                                "%2, 0)")
                     .arg(number)
                     .arg(line)
                     .arg(article));
        }
    }
    QVariant erpValue(const QString& sql) {
        QSqlQuery query(erp_->Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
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
