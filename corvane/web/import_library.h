#pragma once

#include <QString>

// The order-import library named by the current model (gstrDllName, gstrDllClass): a
// shared library kept in the program's application folder and "registered" by recording
// in the settings which library file serves its class identifier. The program loads an
// import class only through that record, so only a plain file name in its own folder.

// Downloads the library from the site's library folder under its plain file name into
// the application folder (written under a temporary name and swapped in only when
// complete, so a failed download leaves the installed library as it was), then records
// the class. True when both succeeded; every failure has been shown (critical message)
// and logged. Never throws.
bool AddDLLFileFromWeb();
// The name other parts of the program call it by.
inline bool RegisterImportDll() {
    return AddDLLFileFromWeb();
}

// The full path of the library recorded for `classId`; "" when none is.
QString RegisteredImportLibrary(const QString& classId);

namespace corvane::web {

// A library file name the program accepts: letters, digits, ".", "_" and "-", not
// starting with ".".
bool IsPlainLibraryName(const QString& name);

// Where the library `fileName` lives: the application folder.
QString ImportLibraryPath(const QString& fileName);

}  // namespace corvane::web
