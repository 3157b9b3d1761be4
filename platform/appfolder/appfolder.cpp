#include "platform/appfolder/appfolder.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

namespace platform {

bool makeOwnerOnlyFolder(const QString& path) {
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // Missing folders are made one by one with the owner-only mode itself, parents
    // included: under a loose umask a parent made the ordinary way would be open to all.
    QStringList missing;
    for (QString step = folder; !QFileInfo::exists(step) && step != QFileInfo(step).path();
         step = QFileInfo(step).path()) {
        missing.prepend(step);
    }
    for (const QString& step : missing) {
        if (::mkdir(QFile::encodeName(step).constData(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    if (!QFileInfo(folder).isDir()) {
        return false;
    }
    // A folder that was already there may be open to others (made by hand, by an older
    // version, under another umask): it is closed as well. The file-system root is never
    // the program's to close.
    if (folder != QStringLiteral("/")) {
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    return true;
}

QString appFolderPath() {
    QString folder = qEnvironmentVariable("CORVANE_HOME");
    if (folder.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty()) {
            data = QDir::homePath() + "/.local/share";
        }
        folder = data + "/corvane";
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    // The root folder is returned as "" so that appFolder() + "/x" is still "/x".
    return folder == "/" ? QString() : folder;
}

QString appFolder() {
    const QString folder = appFolderPath();
    makeOwnerOnlyFolder(folder.isEmpty() ? QStringLiteral("/") : folder);
    return folder;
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
