#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace setup {

// The five registration commands for the transfer-package libraries in `folder`, in the
// order they are started; the folder is taken exactly as given.
QStringList PackageRegistrationCommands(const QString& folder);

// True when a transfer package can be created without registering anything. Corvane's
// transfer-package engine is built into the program itself, so on this platform it always
// can.
bool PackageClassAvailable();

struct PackageRegistrationRuntime {
    std::function<bool()> packageClassAvailable = PackageClassAvailable;
    // Starts one command line and returns at once; its result is not looked at.
    std::function<void(const QString& commandLine)> start;
};

// When no transfer package can be created, starts each registration command for `folder`
// without waiting; otherwise does nothing. Nothing is reported either way.
void RegisterPackageLibraries(const QString& folder, const PackageRegistrationRuntime& runtime);

// Starts a command line without a shell and without waiting.
void StartDetachedCommand(const QString& commandLine);

}  // namespace setup
