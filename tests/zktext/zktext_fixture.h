/*
 * Gives each text sync test a fresh configuration and an empty folder. SetUp runs the base fixture
 * first, installs the configuration model and only then builds the group in the global gobjGruppi,
 * which makeSync reads. TearDown undoes these steps in reverse order. Tests can put input files
 * into the folder and read the database back as joined strings.
 */
#pragma once

#include <QDir>
#include <QFile>

#include "corvane/model/engine_services.h"
#include "corvane/model/fonti_dati.h"
#include "corvane/model/gruppi.h"
#include "corvane/model/lookups_model.h"
#include "corvane/model/specifica.h"
#include "corvane/model/specifiche.h"
#include "corvane/web/web_globals.h"
#include "corvane/zktext/web_table_struct.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/scratch.h"
#include "tests/zktext/text_sync_setup.h"

// A configuration database with the group "Web" and its generic source of text syncs, and
// a folder for the syncs' text files.
class ZkTextTest : public ConfigurationTest {
  protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        gstrLanguage = QStringLiteral("italian");
        // The model that was in force is kept, so that TearDown can put it back.
        previousModel_ = InstallConfigurationModel(&LookupsModel());
        MakeTextSyncsGroup();
        folder_ = scratchPath(QStringLiteral("zk-files"));
        // Clears files left at this path, since TearDown leaves the folder in place.
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
    }

    void TearDown() override {
        gobjGruppi.reset();
        InstallConfigurationModel(previousModel_);
        ConfigurationTest::TearDown();
    }

    Specifica& makeSync(const QString& name, const QString& webTable = {},
                        const QString& tipoSerie = {}) {
        return MakeTextSync(name, webTable, tipoSerie);
    }

    void writeFile(const QString& name, const QByteArray& text = "x\n") {
        QFile file(folder_ + u'/' + name);
        // ASSERT_TRUE returns from this helper only; the calling test goes on after a failed open.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Rows of a query on the configuration database, columns joined by "|".
    QStringList rows(const QString& sql) {
        QSqlQuery query(gcnnLocale->Database());
        // A failed query marks the test as failed but does not stop it, and the list stays empty.
        // NULL reads as an empty string, so a row of 7 and NULL becomes "7|".
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        QStringList result;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                values << query.value(i).toString();
            }
            result << values.join(u'|');
        }
        return result;
    }

  public:
    static QList<WebTableField> contactsFields() {
        return {{"c_id", "int", "11", true},        {"c_name", "varchar", "40", false},
                {"c_zip", "varchar", "5", false},   {"c_serie", "varchar", "10", false},
                {"tsync1", "varchar", "20", false}, {"tsync2", "varchar", "20", false}};
    }

  protected:
    ConfigurationModel* previousModel_ = nullptr;
    QString folder_;
};
