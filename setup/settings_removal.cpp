#include "setup/settings_removal.h"

#include <QFile>
#include <QSettings>
#include <memory>

#include "platform/settings/settings.h"

namespace setup {
namespace {

// Corvane's settings file, opened as the settings layer opens it.
std::unique_ptr<QSettings> openCorvaneSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Corvane",
                                       kCorvaneApplication);
}

}  // namespace

void RemoveCorvaneSettings() {
    const QString fileName = openCorvaneSettings()->fileName();
    // A user who never started Corvane has nothing to remove; opening the store would
    // leave an empty file behind.
    if (!QFile::exists(fileName)) {
        return;
    }
    for (const char* section : kCorvaneSections) {
        platform::deleteSetting(kCorvaneApplication, section);
    }
    for (const char* section : kImportLibrarySections) {
        platform::deleteSetting(kCorvaneApplication, section);
    }
    // The application's own entry goes only when nothing else is kept below it: sections
    // written by other parts of the program stay, and with them the file.
    if (!openCorvaneSettings()->childGroups().isEmpty()) {
        return;
    }
    platform::deleteAllSettings(kCorvaneApplication);
    QFile::remove(fileName);
}

}  // namespace setup
