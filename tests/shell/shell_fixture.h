#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "corvane/shared/database_templates.h"
#include "corvane/shared/globals.h"
#include "corvane/shared/ui.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/migration.h"
#include "platform/ado/connection.h"
#include "tests/support/recording_ui.h"

// Runs the program built beside the tests with `home` as its application folder. True when
// it ended within a minute.
// `heldToFileModes`: a program the superuser starts is held to file modes as anyone else is
// (the capabilities that override them leave its bounding set, before it starts).
inline bool RunProgram(QProcess& program, const QString& home, const QStringList& arguments,
                       bool heldToFileModes = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_HOME"), home);
    program.setProcessEnvironment(env);
    if (heldToFileModes) {
        program.setChildProcessModifier([] {
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
            }
        });
    }
    program.start(qEnvironmentVariable("CORVANE_BINARY_DIR") + QStringLiteral("/corvane"),
                  arguments);
    return program.waitForFinished(60000);
}

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// A fresh configuration database of the current shape, open in gcnnLocale.
class ConfigurationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CloseLocalConnections();
        QFile::remove(LocaleDatabasePath());
        ASSERT_TRUE(SaveResourceToFile(LocaleDatabasePath()));
        ASSERT_TRUE(OpenLocaleConnection());
        ASSERT_TRUE(CreateTable_ForOptions());
    }
    void TearDown() override { CloseLocalConnections(); }

    // Runs statements on the configuration database; a failure fails the test.
    void exec(const QStringList& statements) {
        QSqlQuery query(gcnnLocale->Database());
        for (const QString& statement : statements) {
            ASSERT_TRUE(query.exec(statement))
                << statement.toStdString() << ": " << query.lastError().text().toStdString();
        }
    }

    // The first column of the first row of a query ("<none>" without a row).
    QString value(const QString& sql) {
        QSqlQuery query(gcnnLocale->Database());
        if (!query.exec(sql)) {
            return QStringLiteral("<error>");
        }
        return query.next() ? query.value(0).toString() : QStringLiteral("<none>");
    }

    RecordingUi ui;
    ScopedShellUi scopedUi{ui};
};
