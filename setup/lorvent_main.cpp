// lorvent FOLDER: run by the installation with the folder of the transfer-package
// libraries; registers them when no transfer package can be created. It waits for
// nothing and reports nothing. Asked for its usage ("--help" or "-h" as the whole command
// line), it prints it and registers nothing.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "setup/helper_texts.h"
#include "setup/package_registration.h"

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    // The whole command line is the folder: a folder with blanks may come unquoted.
    const QString folder = QCoreApplication::arguments().mid(1).join(u' ');
    if (setup::IsHelpWord(folder)) {
        std::fprintf(stdout, "%s\n", setup::LorventUsage().toLocal8Bit().constData());
        return 0;
    }
    setup::RegisterPackageLibraries(folder,
                                    {setup::PackageClassAvailable, setup::StartDetachedCommand});
    return 0;
}
