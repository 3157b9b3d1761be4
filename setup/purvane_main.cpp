// purvane: run by the uninstallation to remove Corvane's per-user settings. It reads no
// command line and reports nothing.
#include <QCoreApplication>

#include "setup/settings_removal.h"

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    setup::RemoveCorvaneSettings();
    return 0;
}
