#pragma once

#include <QFile>
#include <QSqlQuery>

#include "corvane/model/engine_services.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/web/web_globals.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/erp_database.h"
#include "tests/support/scratch.h"

// A fresh configuration database with the group "Business": its data source "Gestionale"
// on the fixture ERP database and "Vetrina" on a database that is no ERP's; the model
// document given by the test.
class ECommerceTest : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        gblnAppRunning = true;
        gstrLanguage = QStringLiteral("italian");
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        erpPath_ = scratchPath(QStringLiteral("gestionale.db"));
        QFile::remove(erpPath_);
        ASSERT_EQ(createErpDatabase(erpPath_), QString());
        const QString other = scratchPath(QStringLiteral("vetrina.db"));
        QFile::remove(other);
        QString error;
        ASSERT_TRUE(platform::jet::createDatabase(other, &error)) << error.toStdString();
        gobjGruppi = std::make_unique<Gruppi>();
        gobjGruppi->Crea(QStringLiteral("Business"));
        FontiDati& sources = gobjGruppi->Item(QStringLiteral("Business")).FontiDati();
        sources.Crea(QStringLiteral("Gestionale"), QStringLiteral("Business"),
                     LocalConnectionString(erpPath_), {}, {}, false, {}, {}, {}, {}, {}, false);
        sources.Crea(QStringLiteral("Vetrina"), QStringLiteral("Business"),
                     LocalConnectionString(other), {}, {}, false, {}, {}, {}, {}, {}, false);
    }

    void TearDown() override {
        gobjGruppi.reset();
        gxmlEBusiness.clear();
        gblnAppRunning = false;
        InstallConfigurationModel(previousModel_);
        ConfigurationTest::TearDown();
    }

    void useModel(const QByteArray& xml) { ASSERT_TRUE(gxmlEBusiness.setContent(xml)); }

    // The first column of the first row of a query on the ERP database.
    QString erpValue(const QString& sql) {
        platform::ado::Connection erp;
        if (!erp.Open(LocalConnectionString(erpPath_))) {
            return QStringLiteral("<no erp>");
        }
        QSqlQuery query(erp.Database());
        if (!query.exec(sql)) {
            return QStringLiteral("<error>");
        }
        return query.next() ? query.value(0).toString() : QStringLiteral("<none>");
    }

    QString erpPath_;
    ConfigurationModel* previousModel_ = nullptr;
};
