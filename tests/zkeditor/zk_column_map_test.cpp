// The stored column map of a web-product sync: what the wizard saves is what re-opening and
// the write-back read, and a save that fails half-way leaves the configuration as it was.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "corvane/model/specifica.h"
#include "corvane/shared/globals.h"
#include "corvane/writeback/column_map.h"
#include "corvane/zkeditor/zk_column_map.h"
#include "tests/support/template_databases.h"

namespace {

class ZkColumnMapTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        openConfigurationDatabases();
        QSqlQuery q(gcnnLocale->Database());
        q.prepare(QString::fromUtf8(
            "INSERT INTO PRG_Specifiche (ID_Oggetto, COD_Fonte, StringaSql, MaxRighe, Priorità, "
            "IsZIDuru, WriteBack, SyncDatabase) VALUES (?, 'Erp', 'SELECT * FROM T', 100, 2, 1, "
            "0, 1)"));
        q.addBindValue(kId);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        sync_.setID_Specifica(kId);
    }
    void TearDown() override {
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }

    // Every row the sync has in the three tables, as text.
    QStringList snapshot() const {
        QStringList rows;
        for (const char* sql : {"select * from PRG_As where ID_Oggetto = ? order by rowid",
                                "select * from PRG_As_Q where ID_Oggetto = ?",
                                "select * from PRG_Specifiche where ID_Oggetto = ?"}) {
            QSqlQuery q(gcnnLocale->Database());
            q.prepare(QString::fromLatin1(sql));
            q.addBindValue(kId);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i) {
                    values.append(q.value(i).toString());
                }
                rows.append(values.join(u'|'));
            }
        }
        return rows;
    }

    static ZkSyncDefinition contacts(int rows) {
        ZkSyncDefinition d;
        d.source.oneTable = false;
        d.source.query = QStringLiteral("select * from clienti\r\nwhere tipo = 'C''o'");
        d.syncType = 1;
        d.priority = 3;
        d.localColumns = {{"Codice", "text", 10}, {"Ragione", "text", 60}, {"Fido", "long", 0}};
        for (int i = 0; i < rows; ++i) {
            const QString web = QStringLiteral("c_%1").arg(i);
            d.webColumns.append({web, "text", 10 + i, i == 0});
            d.map.append({web, i == 0 ? "codice" : i == 1 ? "Ragione" : "", i == 0});
        }
        return d;
    }

    const QString kId = QStringLiteral("Cli'enti");
    Specifica sync_;
};

TEST_F(ZkColumnMapTest, WhatIsSavedIsWhatReopeningAndTheWriteBackRead) {
    const ZkSyncDefinition d = contacts(4);
    QString error;
    ASSERT_TRUE(SaveColumnMap(sync_, d, "Select [c_0] from clienti", &error))
        << error.toStdString();

    const auto saved = LoadSavedZkSync(kId, &error);
    ASSERT_TRUE(saved) << error.toStdString();
    EXPECT_FALSE(saved->source.oneTable);
    EXPECT_EQ(saved->source.query, d.source.query);  // as typed, line breaks and quotes kept
    EXPECT_EQ(saved->syncType, 1);
    EXPECT_EQ(saved->priority, 3);
    ASSERT_EQ(saved->map.size(), 4);
    // The local name as the source spells it; unmapped columns keep an empty one.
    EXPECT_EQ(saved->map[0].localColumn, "Codice");
    EXPECT_TRUE(saved->map[0].isKey);
    EXPECT_EQ(saved->map[2].localColumn, "");
    EXPECT_EQ(saved->webColumns[3].size, 13);

    // The write-back's map of web to source columns.
    Specifica reread;
    reread.setID_Specifica(kId);
    EXPECT_EQ(reread.StringaSql(), "Select [c_0] from clienti");
    ColumnMap map;
    ASSERT_TRUE(FillColl(reread, map));
    EXPECT_EQ(map.webNames(), (QList<QString>{"c_0", "c_1"}));
    EXPECT_EQ(map.sourceOf("c_1"), "Ragione");

    // A fetch-only sync always runs first; a table source keeps its name and the mark.
    ZkSyncDefinition fetch = contacts(2);
    fetch.syncType = 4;
    fetch.source = ZkSource{true, "Anagrafica clienti", {}};
    ASSERT_TRUE(SaveColumnMap(sync_, fetch, "Select 1", &error)) << error.toStdString();
    const auto fetched = LoadSavedZkSync(kId, &error);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->priority, 1);
    EXPECT_TRUE(fetched->source.oneTable);
    EXPECT_EQ(fetched->source.table, "Anagrafica clienti");
    EXPECT_EQ(fetched->map.size(), 2);
}

TEST_F(ZkColumnMapTest, AFailureMidSaveLeavesTheConfigurationAsBefore) {
    QString error;
    ASSERT_TRUE(SaveColumnMap(sync_, contacts(3), "Select [c_0] from clienti", &error));
    const QStringList before = snapshot();

    // The tenth row fails three ways: a web column met twice (the map's key), one that the
    // web table lacks, a local column that the source lacks.
    ZkSyncDefinition twice = contacts(12);
    twice.map[9].webColumn = "C_0";
    ZkSyncDefinition unknownWeb = contacts(12);
    unknownWeb.map[9].webColumn = "nowhere";
    ZkSyncDefinition unknownLocal = contacts(12);
    unknownLocal.map[9].localColumn = "nowhere";
    for (const ZkSyncDefinition& d : {twice, unknownWeb, unknownLocal}) {
        error.clear();
        EXPECT_FALSE(SaveColumnMap(sync_, d, "Select changed", &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(sync_.StringaSql(), "Select [c_0] from clienti");
    }
}

TEST_F(ZkColumnMapTest, DeletingRemovesEveryRowOfTheSync) {
    QString error;
    ASSERT_TRUE(SaveColumnMap(sync_, contacts(2), "Select 1", &error));
    ASSERT_TRUE(gcnnLocale->Execute(
        "INSERT INTO PRG_SoloPrelievo VALUES ('Cli''enti', 'Fido', '0'), ('Altro', 'a', '1')"));
    ASSERT_TRUE(DeleteZkSyncRows(kId, &error)) << error.toStdString();
    EXPECT_FALSE(LoadSavedZkSync(kId, &error));
    QSqlQuery q(gcnnLocale->Database());
    ASSERT_TRUE(q.exec("select count(*) from PRG_As"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    ASSERT_TRUE(q.exec("select ID_Oggetto from PRG_SoloPrelievo"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Altro");
}

}  // namespace
