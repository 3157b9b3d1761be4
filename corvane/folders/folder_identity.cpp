/*
 * Reads a folder's device and inode numbers from the file system and keeps them, with the devices
 * of the sub-folders mounted in it, in the folder syncs' table. Whether a folder can be listed is
 * found by really opening it, through a small class that holds the descriptor for the length of
 * one call. The mounts share one text column, so the two functions that write and read that text
 * must agree on its form.
 */
#include "corvane/folders/folder_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <algorithm>

#include "corvane/folders/local_store.h"

namespace corvane::folders {

namespace {

// A folder opened for listing, closed when it goes.
class OpenedFolder {
  public:
    // O_DIRECTORY makes the open fail for anything but a folder, and O_CLOEXEC keeps the
    // descriptor out of programs this process starts.
    explicit OpenedFolder(const QString& folder)
        : descriptor_(::open(QFile::encodeName(folder).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenedFolder() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    // A copy would close the same descriptor a second time.
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }

    // Asks the open descriptor, not the path, so the numbers belong to the very folder that was
    // opened even if another takes its path meanwhile.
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

// The mounts as the record holds them: a line each, the sub-folder's key, a tab and the device.
// Neither a tab nor a line feed is in a name the scan takes.
QString mountsText(const QHash<QString, qint64>& mounts) {
    QStringList lines;
    for (auto it = mounts.constBegin(); it != mounts.constEnd(); ++it) {
        lines.append(it.key() + QLatin1Char('\t') + QString::number(it.value()));
    }
    // A QHash has no fixed order; sorted lines give equal mounts the same text.
    std::sort(lines.begin(), lines.end());
    return lines.join(QLatin1Char('\n'));
}

QHash<QString, qint64> mountsOf(const QString& text) {
    QHash<QString, qint64> mounts;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The device follows the last tab: "data", a tab and "42" give key "data" and device 42. A
        // line without a key or a readable number is skipped.
        const qsizetype tab = line.lastIndexOf(QLatin1Char('\t'));
        bool ok = false;
        const qint64 device = line.mid(tab + 1).toLongLong(&ok);
        if (tab > 0 && ok) {
            mounts.insert(line.left(tab), device);
        }
    }
    return mounts;
}

}  // namespace

bool CanList(const QString& folder) {
    return OpenedFolder(folder).isOpen();
}

std::optional<FolderIdentity> ListableFolderIdentity(const QString& folder) {
    return OpenedFolder(folder).identity();
}

std::optional<LocalFolderIdentity> RecordedFolderIdentity(const QString& cartellaName) {
    const QList<QVariantList> rows = selectLocal(
        QStringLiteral("select local_dev, local_ino, local_mounts from PRG_Cartelli where name = ?"),
        {cartellaName});
    // Either number missing means no identity at all. A null mounts column alone reads as no
    // mounts.
    if (rows.isEmpty() || rows.first().at(0).isNull() || rows.first().at(1).isNull()) {
        return std::nullopt;
    }
    const QVariantList& row = rows.first();
    return LocalFolderIdentity{FolderIdentity{row.at(0).toLongLong(), row.at(1).toLongLong()},
                               mountsOf(row.at(2).toString())};
}

void RecordFolderIdentity(const QString& cartellaName,
                          const std::optional<LocalFolderIdentity>& recorded,
                          const LocalFolderIdentity& identity) {
    // An empty `recorded` never equals an identity, so the first one is written; an unchanged one
    // costs no update.
    if (recorded == identity) {
        return;
    }
    execLocal(QStringLiteral("update PRG_Cartelli set local_dev = ?, local_ino = ?, local_mounts = "
                             "? where name = ?"),
              {identity.top.device, identity.top.inode, mountsText(identity.mounts),
               cartellaName});
}

// Must have run before the two functions above, whose statements name these columns.
void EnsureFolderIdentityColumns() {
    EnsureColumns(QStringLiteral("PRG_Cartelli"),
                  {{"local_dev", "long"}, {"local_ino", "long"}, {"local_mounts", "memo"}});
}

}  // namespace corvane::folders
