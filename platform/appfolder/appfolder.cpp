#include "platform/appfolder/appfolder.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

bool makeOwnerOnlyFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return true;
    }
    if (!QDir().mkpath(path)) {
        return false;
    }
    return QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString appFolder() {
    QString folder = qEnvironmentVariable("CORVANE_HOME");
    if (folder.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty()) {
            data = QDir::homePath() + "/.local/share";
        }
        folder = data + "/corvane";
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    makeOwnerOnlyFolder(folder);
    // The root folder is returned as "" so that appFolder() + "/x" is still "/x".
    return folder == "/" ? QString() : folder;
}

QString appFile(const QString& relative) {
    QString rel = relative;
    rel.replace('\\', '/');
    while (rel.startsWith('/')) {
        rel.remove(0, 1);
    }
    return appFolder() + "/" + rel;
}

}  // namespace platform
