/*
 * Checks that the standard buttons of Qt change with the program's language, whether
 * LoadQtTranslations is called directly or Main reads the saved setting. Each check builds a new
 * message box. The settings and globals touched are process-wide, so the test resets them at its
 * end.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

#include "corvane/shared/globals.h"
#include "corvane/shared/qt_translations.h"
#include "corvane/shell/local_databases.h"
#include "corvane/shell/startup.h"
#include "platform/settings/settings.h"

namespace {

QString yesButtonText() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

TEST(QtTexts, StandardButtonsFollowTheProgramsLanguageFromTheStartAndOnEachSwitch) {
    // Italian returns after English to show that a switch replaces the earlier texts; francese
    // follows Italian and must not keep its &Sì.
    const std::pair<const char*, const char*> cases[] = {
        {"italian", "&Sì"}, {"english", "&Yes"}, {"italian", "&Sì"}, {"francese", "&Yes"}};
    for (const auto& [language, yes] : cases) {
        LoadQtTranslations(QString::fromUtf8(language));
        EXPECT_EQ(yesButtonText(), QString::fromUtf8(yes)) << language;
    }

    // The start-up loads them before anything can ask a question, also for a command line
    // that is then refused.
    LoadQtTranslations(QStringLiteral("english"));
    // English was loaded just above, so &Sì after Main can only come from this setting.
    platform::saveSetting("Corvane", "Startup", "Language", "italian");
    EXPECT_EQ(Main({QStringLiteral("nessun-comando")}), kExitUsage);
    EXPECT_EQ(yesButtonText(), "&Sì");
    platform::saveSetting("Corvane", "Startup", "Language", "english");
    EXPECT_EQ(Main({QStringLiteral("nessun-comando")}), kExitUsage);
    EXPECT_EQ(yesButtonText(), "&Yes");
    platform::deleteSetting("Corvane", "Startup", "Language");
    CloseLocalConnections();
    gblnSilentMode = false;
    gstrLanguage = QStringLiteral("italian");
}

}  // namespace
