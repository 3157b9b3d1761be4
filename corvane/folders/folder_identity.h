#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <optional>

// Which folder a local folder sync's folder is. A share that did not mount leaves a bare mount
// point, on the file system of the folder above it; a program's `mkdir -p` makes a folder anew
// where the share's was. Either is empty, or holds what a program wrote there since, exactly as
// the folder its users emptied on purpose: only the file system tells them apart. So the local
// scan records the file system of the synchronised folder (and the folder's own number there)
// and of each sub-folder that is a mount of its own, and the lost-side guard takes an emptied
// folder for its users' clean-up only where each still stands where the record has it.
namespace corvane::folders {

struct FolderIdentity {
    qint64 device = 0;  // the file system's device number
    qint64 inode = 0;   // the folder's own number on it

    bool operator==(const FolderIdentity&) const = default;
};

// The identities of a local folder sync's folder: the folder's own, and the device of each
// sub-folder that is a mount of its own (on another file system than the folder above it), by
// the lower-case key the local scan gives the sub-folder. Most folders hold no such mount.
struct LocalFolderIdentity {
    FolderIdentity top;
    QHash<QString, qint64> mounts;

    bool operator==(const LocalFolderIdentity&) const = default;
};

// Whether this process, as it runs now, can list the folder's entries: its mode alone does not
// tell (the superuser, access control lists, a network mount's own rules), and a folder taken as
// listable whose listing then fails would look empty.
bool CanList(const QString& folder);

// The same, telling the folder's identity where it can be listed; nullopt where it cannot.
std::optional<FolderIdentity> ListableFolderIdentity(const QString& folder);

// The identities the record holds for the local folder of the folder sync `cartellaName`: none
// for a record made before they were kept, or whose folder was never scanned since.
std::optional<LocalFolderIdentity> RecordedFolderIdentity(const QString& cartellaName);

// Records `identity` for the local folder of `cartellaName` where `recorded` is not it.
void RecordFolderIdentity(const QString& cartellaName,
                          const std::optional<LocalFolderIdentity>& recorded,
                          const LocalFolderIdentity& identity);

// Gives the folder syncs' table the columns of the local folder's identities when it has none
// yet; a record made before them holds none.
void EnsureFolderIdentityColumns();

}  // namespace corvane::folders
