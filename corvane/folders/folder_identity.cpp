#include "corvane/folders/folder_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "corvane/folders/local_store.h"

namespace corvane::folders {

namespace {

// A folder opened for listing, closed when it goes.
class OpenedFolder {
  public:
    explicit OpenedFolder(const QString& folder)
        : descriptor_(::open(QFile::encodeName(folder).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenedFolder() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }

    std::optional<FolderIdentity> identity() const {
        struct stat status {};
        if (!isOpen() || ::fstat(descriptor_, &status) != 0) {
            return std::nullopt;
        }
        return FolderIdentity{static_cast<qint64>(status.st_dev),
                              static_cast<qint64>(status.st_ino)};
    }

  private:
    int descriptor_;
};

}  // namespace

bool CanList(const QString& folder) {
    return OpenedFolder(folder).isOpen();
}

std::optional<FolderIdentity> ListableFolderIdentity(const QString& folder) {
    return OpenedFolder(folder).identity();
}

std::optional<FolderIdentity> RecordedFolderIdentity(const QString& cartellaName) {
    const QList<QVariantList> rows = selectLocal(
        QStringLiteral("select local_dev, local_ino from PRG_Cartelli where name = ?"),
        {cartellaName});
    if (rows.isEmpty() || rows.first().at(0).isNull() || rows.first().at(1).isNull()) {
        return std::nullopt;
    }
    return FolderIdentity{rows.first().at(0).toLongLong(), rows.first().at(1).toLongLong()};
}

void RecordFolderIdentity(const QString& cartellaName,
                          const std::optional<FolderIdentity>& recorded,
                          const FolderIdentity& identity) {
    if (recorded && recorded->device == identity.device && recorded->inode == identity.inode) {
        return;
    }
    execLocal(QStringLiteral("update PRG_Cartelli set local_dev = ?, local_ino = ? where name = ?"),
              {identity.device, identity.inode, cartellaName});
}

void EnsureFolderIdentityColumns() {
    EnsureColumns(QStringLiteral("PRG_Cartelli"), {{"local_dev", "long"}, {"local_ino", "long"}});
}

}  // namespace corvane::folders
