/*
 * Gives the tests of the tools windows open configuration databases, recorded messages and
 * questions, and short SQL helpers on gcnnLocale. A derived fixture calls this SetUp before its
 * own steps and this TearDown after them.
 */
#pragma once

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/migration.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/template_databases.h"

// A configuration database of an interactive session, a recorder in front of the operator,
// and questions answered Yes.
class ToolsWindows : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override {
        openConfigurationDatabases();
        // the tables the start-up's migration adds to an older configuration database
        ASSERT_TRUE(CreateTable_ForOptions());
        SetQuestionBoxForTesting([this](const QString& prompt, int) {
            questions << prompt;
            return answerYes;
        });
    }
    void TearDown() override {
        // The installed box captures this, so it must be removed before the fixture is destroyed.
        SetQuestionBoxForTesting({});
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }

    void exec(const QString& sql) {
        // The ASSERT returns from exec only, and the calling test continues.
        ASSERT_TRUE(gcnnLocale->Execute(sql))
            << sql.toStdString() << " " << gcnnLocale->LastError().toStdString();
    }
    QVariant single(const QString& sql) {
        QSqlQuery query(gcnnLocale->Database());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        // No row gives a null QVariant, whose toInt() is 0 just like a real zero.
        return query.next() ? query.value(0) : QVariant();
    }
    // Only the name is quoted here, so a caller must double apostrophes in source.
    void addSync(const QString& name, const QString& source = QStringLiteral("Magazzino")) {
        QString quoted = name;
        quoted.replace(QLatin1Char('\''), QLatin1String("''"));
        exec(QStringLiteral("Insert into PRG_Specifiche (ID_Oggetto, ID_Oggettoa, COD_Fonte, "
                            "StringaSql, MaxRighe, Priorità, TypeS, WriteBack, SyncDatabase, "
                            "IsTxtSync, IsZIDuru) values ('%1', '%1', '%2', 'select * from x', "
                            "0, 1, 0, 0, 0, 0, 0)")
                 .arg(quoted, source));
    }

    RecordingShellUi ui;
    // Refers to ui and so must be declared after it.
    ScopedShellUi scopedUi{ui};
    QStringList questions;
    bool answerYes = true;
};
