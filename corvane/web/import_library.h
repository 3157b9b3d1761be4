#pragma once

#include <QString>

// The order-import library named by the current model (gstrDllName, gstrDllClass): a
// shared library kept in a folder of its own below the application folder and "registered"
// by recording in the settings which library file serves its class identifier. The program
// loads an import class only through that record, so only a library name in that folder.
// The name comes from the site, so it never reaches another file of the program: only a
// name of the library form is taken, and a file there that the program did not install
// (or that changed since) is never replaced.

// Downloads the library from the site's library folder under its file name into the
// library folder (written under a temporary name and swapped in only when complete and,
// when a trusted digest is set, only when it has that digest, so a failed or refused
// download leaves the installed library as it was), then records the class. A site file
// larger than kLargestImportLibrary is not fetched, or not beyond that size whatever the site
// says of it. True when both succeeded; every failure
// has been shown (critical message) and logged. Never throws.
bool AddDLLFileFromWeb();
// The name other parts of the program call it by.
inline bool RegisterImportDll() {
    return AddDLLFileFromWeb();
}

// The full path of the library recorded for `classId`; "" when none is.
QString RegisteredImportLibrary(const QString& classId);

namespace corvane::web {

// The largest library file the program takes from the site. The order-import library is a
// few megabytes, its debugging information included.
inline constexpr qint64 kLargestImportLibrary = qint64(64) * 1024 * 1024;

// Only a library with this SHA-256 (hex) is installed from the site from now on; "" (the
// start) takes any file. The program sets the digest of the library built with it.
void SetTrustedImportLibraryDigest(const QString& sha256Hex);

// A library file name the program accepts: "lib", then letters, digits, ".", "_", "+" and
// "-", then ".so".
bool IsPlainLibraryName(const QString& name);

// The folder that holds the import libraries and nothing else.
QString ImportLibraryFolder();

// Where the library `fileName` lives: the library folder.
QString ImportLibraryPath(const QString& fileName);

}  // namespace corvane::web
