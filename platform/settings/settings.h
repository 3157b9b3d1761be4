#pragma once

#include <QString>
#include <QStringList>

// Per-user settings by application, section and key, kept in an INI file in the user's
// config folder ($XDG_CONFIG_HOME/Corvane/<application>.ini), owner-only. Any key text
// round-trips, "/" and "\" included (the section "Modified" keys hold date stamps).
namespace platform {

QString getSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue = {});
void saveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);
// Deletes one key, or the whole section when `key` is empty.
void deleteSetting(const QString& application, const QString& section, const QString& key = {});
// Keys of a section, in their original spelling.
QStringList settingKeys(const QString& application, const QString& section);
// Deletes every setting of the application (the uninstaller's clean-up).
void deleteAllSettings(const QString& application);

}  // namespace platform
