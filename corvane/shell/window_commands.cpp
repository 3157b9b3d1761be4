/*
 * Collects installer functions in one list and runs them in turn on a window.
 */
#include "corvane/shell/window_commands.h"

#include <vector>

namespace {

std::vector<MainWindowCommandInstaller>& installers() {
    // Built on first use, so installers added during static initialisation find it ready.
    static std::vector<MainWindowCommandInstaller> registered;
    return registered;
}

}  // namespace

void AddMainWindowCommands(MainWindowCommandInstaller installer) {
    // Calling an empty function would throw std::bad_function_call.
    if (installer) {
        installers().push_back(std::move(installer));
    }
}

void InstallMainWindowCommands(MainWindow& window) {
    for (const auto& install : installers()) {
        install(window);
    }
}
