/*
 * Builds and starts the registration commands for a folder's libraries, unless a probe says that
 * packages can already be created. The caller supplies the probe and the starter, and an exception
 * from either is swallowed, so one failing command does not stop those after it.
 */
#include "setup/package_registration.h"

#include "platform/process/process.h"

namespace setup {

QStringList PackageRegistrationCommands(const QString& folder) {
    // The blanks before "/s" differ between the commands; the registration tool reads
    // both the same way.
    struct Library {
        const char* start;
        const char* file;
    };
    static const Library kLibraries[] = {
        {"regsvr32  /s ", "/axscphst.dll"}, {"regsvr32 /s ", "/dtsffile.dll"},
        {"regsvr32  /s ", "/dtspkg.dll"},   {"regsvr32  /s ", "/dtspump.dll"},
        {"regsvr32  /s ", "/dtsui.dll"},
    };
    QStringList commands;
    for (const Library& library : kLibraries) {
        // The quotes enclose folder and file together, so "/a b" gives "/a b/dtsui.dll" as one
        // quoted path.
        commands << QString::fromLatin1(library.start) + u'"' + folder +
                        QString::fromLatin1(library.file) + u'"';
    }
    return commands;
}

bool PackageClassAvailable() {
    return true;
}

void RegisterPackageLibraries(const QString& folder, const PackageRegistrationRuntime& runtime) {
    bool available = false;
    try {
        available = runtime.packageClassAvailable && runtime.packageClassAvailable();
    } catch (...) {
        // A probe that throws counts as a no, so the registration goes ahead.
        available = false;
    }
    if (available || !runtime.start) {
        return;
    }
    for (const QString& command : PackageRegistrationCommands(folder)) {
        try {
            runtime.start(command);
        } catch (...) {
            // The next registration is started in any case.
        }
    }
}

void StartDetachedCommand(const QString& commandLine) {
    const QStringList parts = platform::splitCommandLine(commandLine);
    // front() on an empty list is undefined, so a line without parts starts nothing.
    if (parts.isEmpty()) {
        return;
    }
    platform::startDetached(parts.front(), parts.mid(1));
}

}  // namespace setup
