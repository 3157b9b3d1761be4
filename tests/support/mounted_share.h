#pragma once

#include <sys/mount.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

// A file system of its own mounted on a test's folder, as a network share is: a tmpfs, which
// only the superuser can mount. It goes when the object does; unmount() leaves the bare mount
// point on the file system of the folder above, as a share that did not mount does.
class MountedShare {
  public:
    explicit MountedShare(const QString& folder) : path_(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        mounted_ = ::mount("corvane-share", path_.constData(), "tmpfs", 0, "size=16m") == 0;
    }
    ~MountedShare() { unmount(); }
    MountedShare(const MountedShare&) = delete;
    MountedShare& operator=(const MountedShare&) = delete;

    bool mounted() const { return mounted_; }

    void unmount() {
        if (mounted_) {
            ::umount2(path_.constData(), MNT_DETACH);
            mounted_ = false;
        }
    }

  private:
    QByteArray path_;
    bool mounted_ = false;
};

// Puts what `folder` holds onto a share newly mounted there, each file with its content and
// time, and returns the share (not mounted where the test may not mount).
inline std::unique_ptr<MountedShare> MoveOntoShare(const QString& folder) {
    struct Held {
        QString name;
        QByteArray content;
        QDateTime modified;
    };
    std::vector<Held> held;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        held.push_back(Held{QDir(folder).relativeFilePath(path), file.readAll(),
                            QFileInfo(path).lastModified()});
    }
    QDir(folder).removeRecursively();
    auto share = std::make_unique<MountedShare>(folder);
    for (const Held& item : held) {
        const QString path = folder + QLatin1Char('/') + item.name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(item.content);
            file.flush();
            file.setFileTime(item.modified, QFileDevice::FileModificationTime);
        }
    }
    return share;
}
