#include "setup/settings_removal.h"

#include <QFile>
#include <QSettings>
#include <algorithm>
#include <iterator>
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

QString CorvaneSettingsFile() {
    return openCorvaneSettings()->fileName();
}

QStringList PresentCorvaneSections() {
    if (!QFile::exists(CorvaneSettingsFile())) {
        return {};
    }
    const QStringList groups = openCorvaneSettings()->childGroups();
    QStringList present;
    const auto take = [&groups, &present](const char* section) {
        if (groups.contains(QLatin1String(section), Qt::CaseInsensitive)) {
            present << QString::fromLatin1(section);
        }
    };
    std::for_each(std::begin(kCorvaneSections), std::end(kCorvaneSections), take);
    std::for_each(std::begin(kImportLibrarySections), std::end(kImportLibrarySections), take);
    return present;
}

void RemoveCorvaneSettings() {
    const QString fileName = CorvaneSettingsFile();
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
