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

// The user's Corvane settings file, where the settings layer keeps it; found without reading it.
QString CorvaneSettingsFile();

// What stands where the settings file is kept, the place itself looked at (a link is not
// followed). Only a plain file of the user who runs the removal is read or changed: a link
// would have another file rewritten, or another user's file left owned by this one.
enum class SettingsFileKind {
    Missing,
    OwnPlainFile,
    Link,
    NotAFile,    // a folder, a pipe, a device
    OtherOwner,  // a plain file of another user
    Unreadable,  // the place cannot be looked at, or the file read or replaced
    Replaced,    // another file took its place while the removal read it
};
SettingsFileKind CorvaneSettingsFileKind();

// The sections of those the removal takes that the settings file holds now, in its order;
// none unless the file is the user's own plain file.
QStringList PresentCorvaneSections();

struct SettingsRemoval {
    SettingsFileKind found = SettingsFileKind::Missing;
    QString failure;  // the system's reason, when the file could not be read or replaced
    // True when the settings are gone, or were never there.
    bool done() const {
        return failure.isEmpty() &&
               (found == SettingsFileKind::Missing || found == SettingsFileKind::OwnPlainFile);
    }
};

// Removes Corvane's settings sections, the record of its order-import library, and then its
// settings file, which goes only when no other section is left in it. The file is rewritten
// whole beside itself and put in its place in one rename, and only when it is the user's own
// plain file, still the one read: otherwise nothing changes, and the result says what was
// found there.
SettingsRemoval RemoveCorvaneSettings();

}  // namespace setup
