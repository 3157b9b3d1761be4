#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "corvane/shared/globals.h"
#include "tests/support/recording_shell_ui.h"
#include "tests/support/template_databases.h"

// A test against a server that cannot run here: it runs only when an environment variable
// holds the ADO connection string of a scratch database on one, and is skipped otherwise,
// saying so; the configuration databases are made afresh for it.
class LiveServerTest : public testing::Test, protected TemplateDatabases {
  protected:
    void useServerNamedBy(const char* variable, const char* what) {
        connection_ = qEnvironmentVariable(variable);
        if (connection_.isEmpty()) {
            GTEST_SKIP() << "no " << what << " here: set " << variable
                         << " to the ADO connection string of a scratch database to run it";
        }
        openConfigurationDatabases();
    }
    void TearDown() override {
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }

    QString connection_;
    RecordingShellUi ui_;
    ScopedShellUi scopedUi_{ui_};
};
