#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "tests/support/folder_filter.h"
#include "tests/support/scratch.h"

// Every test binary runs in a fresh scratch folder: the application folder, the settings
// and the instance registry all live there, so no test touches the user's own files.
int main(int argc, char** argv) {
    const QString root = scratchPath();
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    // The application folder ("home") is left for the program to create, owner-only.
    for (const char* sub : {"config", "runtime"}) {
        QDir().mkpath(root + "/" + sub);
    }
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("CORVANE_HOME", (root + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Corvane");
    QCoreApplication::setApplicationName("Corvane");
    ::testing::InitGoogleTest(&argc, argv);
    if (!narrowToTestFolder()) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
