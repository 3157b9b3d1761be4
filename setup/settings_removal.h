#pragma once

#include <QString>
#include <QStringList>

namespace setup {

// The sections Corvane keeps in its own per-user settings, in the order they are removed.
inline const char* const kCorvaneSections[] = {"Modified", "Startup", "Xml_Dll", "Scheduler"};
// The sections in which the program records the order-import library it installed: which
// file serves which class, and what it installed. They stand in for the library's own
// registration, which goes with the program.
inline const char* const kImportLibrarySections[] = {"ImportClasses", "ImportLibraryFiles"};
inline constexpr const char* kCorvaneApplication = "Corvane";

// The user's Corvane settings file, where the settings layer keeps it.
QString CorvaneSettingsFile();

// The sections of those the removal takes that the settings file holds now, in its order.
QStringList PresentCorvaneSections();

// Removes Corvane's settings sections, the record of its order-import library, and then its
// settings file, which goes only when no other section is left in it. Nothing is reported: whatever
// cannot go, stays.
void RemoveCorvaneSettings();

}  // namespace setup
