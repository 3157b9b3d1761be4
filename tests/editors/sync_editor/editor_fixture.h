#pragma once

#include <gtest/gtest.h>

#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "tests/support/recording_ui.h"
#include "tests/support/template_databases.h"

// A fresh configuration database for the editors' texts, the type captions of the language
// chosen, and the message boxes recorded.
class EditorTextsTest : public ::testing::Test, protected TemplateDatabases {
  protected:
    void SetUp() override { openConfigurationDatabases(); }
    void TearDown() override {
        gstrLanguage = QStringLiteral("italian");
        ApplyCaptionGlobals();
        gcnnLocale.reset();
        gcnnSyncDB.reset();
    }
    void useLanguage(const QString& language) {
        gstrLanguage = language;
        ApplyCaptionGlobals();
    }

    RecordingUi ui;
    ScopedShellUi scopedUi{ui};
};

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
