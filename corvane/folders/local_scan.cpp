#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/counted_let_through.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/empty_side.h"
#include "corvane/folders/folder_identity.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/raw_local_names.h"
#include "corvane/folders/scan_end.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "platform/codec/cp1252.h"

using namespace corvane::folders;

namespace {

struct ListedItem {
    QString fname;  // local form ("\" between levels)
    LocalStamp stamp;
    int dtype = 0;
    QString key = QString();  // itemKey's, set by Listing::add
};

struct StoredItem {
    QString fname;
    qint64 lastModif = 0;
    int dtype = 0;
    // The finer time and the size of the file's version the scan last recorded: neither is
    // known for a row written by a version of the program before them, or whose time was
    // written since by another step (IsFinerTimeOf tells).
    std::optional<qint64> nanos = std::nullopt;
    std::optional<qint64> size = std::nullopt;
    // Taken for deleted by a run that has not carried the deletion out ("D").
    bool deleted = false;
};

// How a listed item stands against its row.
enum class Recorded {
    Same,
    Changed,
    // The same version as far as the row tells, which holds no finer time and size for it
    // yet: they are recorded, as no change.
    StampToLearn,
};

// The time alone, in seconds, misses an edit whose time was put back or that came within the
// second of the last scan: a file's finer time and size, where the row holds them, tell too.
Recorded compared(const StoredItem& old, const ListedItem& item) {
    if (old.lastModif != item.stamp.seconds) {
        return Recorded::Changed;
    }
    if (item.dtype != 0 || !item.stamp.nanos) {
        return Recorded::Same;
    }
    if (!old.size || !IsFinerTimeOf(old.nanos, old.lastModif)) {
        return Recorded::StampToLearn;
    }
    if (old.size != item.stamp.size) {
        return Recorded::Changed;
    }
    if (old.nanos == item.stamp.nanos) {
        return Recorded::Same;
    }
    // Fewer digits of the same instant are no edit: a whole tree would go up again.
    return IsSameTimeAtCoarserPrecision(*old.nanos, *item.stamp.nanos) ? Recorded::StampToLearn
                                                                       : Recorded::Changed;
}

QString itemKey(const QString& name, int dtype) {
    return name.toLower() + QLatin1Char('|') + QString::number(dtype);
}

// The walk's listing: items in walk order, looked up by name and type without regard to
// letter case.
struct Listing {
    std::vector<ListedItem> items;
    QHash<QString, int> byKey;
    QSet<QString> notedCopies;
    // The rows stored for the local side: of two names that differ only in letter case, the
    // one already synchronised (stored exactly) is the one that crosses.
    const std::vector<StoredItem>* stored = nullptr;
    // Their names exactly as stored, each with its type (itemKey's form without the lower
    // case): made at the first pair of such names, which most walks never meet.
    mutable std::optional<QSet<QString>> storedNames;
    // Items the walk left out because it cannot look at them or into them (local form): what
    // is stored at or below them, whatever its letter case, is not taken for deleted.
    QStringList leftOut;
    // The synchronised folder's identities as the walk found them (the sub-folders that are
    // mounts of their own by key), and as the record holds them.
    std::optional<LocalFolderIdentity> identity;
    std::optional<LocalFolderIdentity> recordedIdentity;

    void add(ListedItem item) {
        item.key = itemKey(item.fname, item.dtype);
        byKey.insert(item.key, static_cast<int>(items.size()));
        items.push_back(std::move(item));
    }

    bool isStored(const QString& fname, int dtype) const {
        if (!storedNames) {
            storedNames.emplace();
            for (const StoredItem& row : *stored) {
                storedNames->insert(row.fname + QLatin1Char('|') + QString::number(row.dtype));
            }
        }
        return storedNames->contains(fname + QLatin1Char('|') + QString::number(dtype));
    }

    bool isLeftOut(const QString& fname) const {
        for (const QString& name : leftOut) {
            if (fname.compare(name, Qt::CaseInsensitive) == 0 ||
                fname.startsWith(name + QLatin1Char('\\'), Qt::CaseInsensitive)) {
                return true;
            }
        }
        return false;
    }
};

// The first names the walk listed, as many as the guard's texts show and one more.
QStringList listedNames(const Listing& listing) {
    QStringList names;
    for (const ListedItem& item : listing.items) {
        if (names.size() > kEmptySideNamesShown) {
            break;
        }
        names.append(item.fname);
    }
    return names;
}

SideItem sideItemOf(const StoredItem& row) {
    return SideItem{row.fname, row.dtype, row.lastModif, row.size};
}

SideItem sideItemOf(const ListedItem& item) {
    return SideItem{item.fname, item.dtype, item.stamp.seconds, item.stamp.size};
}

// Whether the walk listed the very folder the record knows: the same folder on the same file
// system, and each recorded sub-folder it lists a mount of its own of the same file system where
// the record has one, and none where the record has none. Unknown for a record that holds no
// identity yet. Asked only where the guard would stop.
std::optional<bool> isRecordedFolder(const Listing& listing,
                                     const QHash<QString, int>& storedByKey) {
    if (!listing.recordedIdentity || !listing.identity) {
        return std::nullopt;
    }
    const LocalFolderIdentity& found = *listing.identity;
    const LocalFolderIdentity& recorded = *listing.recordedIdentity;
    if (found.top != recorded.top) {
        return false;
    }
    const auto sameMount = [](const QHash<QString, qint64>& mounts,
                              const QHash<QString, qint64>& others, const auto& judged) {
        for (auto it = mounts.constBegin(); it != mounts.constEnd(); ++it) {
            if (judged(it.key()) && others.value(it.key(), -1) != it.value()) {
                return false;
            }
        }
        return true;
    };
    return sameMount(recorded.mounts, found.mounts,
                     [&](const QString& key) { return listing.byKey.contains(key); }) &&
           sameMount(found.mounts, recorded.mounts,
                     [&](const QString& key) { return storedByKey.contains(key); });
}

// What the walk found of the recorded items, less what lies at or below an item the walk left
// out: each listed item is looked up once, by the key the walk made for it.
SideCount countedSide(const Listing& listing, const QHash<QString, int>& storedByKey,
                      const std::vector<StoredItem>& stored) {
    SideCount count;
    if (stored.empty()) {
        return count;
    }
    std::vector<bool> listed(stored.size());
    std::vector<const ListedItem*> added;
    size_t listedRows = 0;
    for (const ListedItem& item : listing.items) {
        const auto found = storedByKey.constFind(item.key);
        if (found == storedByKey.constEnd()) {
            added.push_back(&item);
        } else if (!listed[static_cast<size_t>(*found)]) {
            listed[static_cast<size_t>(*found)] = true;
            ++listedRows;
            // One such file tells: the rest are not compared.
            if (!count.holdsUnchangedFile && item.dtype == 0) {
                count.holdsUnchangedFile =
                    compared(stored[static_cast<size_t>(*found)], item) != Recorded::Changed;
            }
        }
    }
    count.listsRecorded = listedRows > 0;
    // Most walks list every recorded row: nothing went.
    if (listedRows == stored.size()) {
        return count;
    }
    for (size_t i = 0; i < stored.size(); ++i) {
        const StoredItem& row = stored[i];
        if (row.deleted || (!listing.leftOut.isEmpty() && listing.isLeftOut(row.fname))) {
            continue;
        }
        ++count.recorded;
        if (!listed[i]) {
            count.gone.push_back(sideItemOf(row));
        }
    }
    // Most walks lose nothing: what came new is gathered only where something went.
    if (!count.gone.empty()) {
        count.added.reserve(added.size());
        for (const ListedItem* item : added) {
            count.added.push_back(sideItemOf(*item));
        }
        count.listedNames = listedNames(listing);
        count.isRecordedFolder = [&listing, &storedByKey] {
            return isRecordedFolder(listing, storedByKey);
        };
    }
    return count;
}

// Whether the run may take the recorded items the walk did not list for deleted: not where the
// folder lost all of them, or most of them, unless the operator says so.
bool mayTakeUnlistedForDeleted(const Cartella& cartella, const Listing& listing,
                               const QHash<QString, int>& storedByKey,
                               const std::vector<StoredItem>& stored) {
    return MayTakeGoneForDeleted(cartella, EmptySide::Local,
                                 countedSide(listing, storedByKey, stored));
}

// An item the sync cannot carry stays here: it is named in the log and counted.
void keepLocal(const QString& why) {
    WriteLog(why);
    ++mlngNamesKeptLocal;
}

void keepLocal(const char* key, const QString& italian, const QString& path) {
    keepLocal(DirSyncText(key, italian).arg(path));
}

// Whether the name of `info` can be carried to the site; when it cannot, the item is named and
// counted.
bool isCarriable(const QFileInfo& info) {
    const QString name = info.fileName();
    // "\" joins the levels of a stored name: a name holding one cannot be told apart.
    if (name.contains(QLatin1Char('\\'))) {
        keepLocal("strnomebarra",
                  QStringLiteral("Esplorazione %1 - saltato: il nome contiene \"\\\"."),
                  info.filePath());
        return false;
    }
    // The site stores names in its code page (Windows-1252), where each character it lacks
    // becomes "?": "Ł.txt" and "Ś.txt" would both be "?.txt" there, and one would overwrite
    // the other. Such an item stays here and is named in the log.
    if (!platform::ansiHolds(name)) {
        keepLocal("strnomenontenuto",
                  QStringLiteral("Esplorazione %1 - saltato: il nome contiene caratteri che il "
                                 "WEB non può contenere (codifica Windows-1252)."),
                  info.filePath());
        return false;
    }
    if (HoldsUnlistableCharacter(name)) {
        keepLocal("strnomecontrollo",
                  QStringLiteral("Esplorazione %1 - saltato: il nome contiene un carattere di "
                                 "controllo che il WEB non può elencare."),
                  info.filePath());
        return false;
    }
    return true;
}

// Of entries of one kind whose names differ only in letter case, one crosses: the one already
// synchronised (its name stored exactly), else the first. The site and the other side's tables
// take such names for one item. The others stay here, named and counted.
QFileInfoList withoutTwins(const QFileInfoList& entries, const QString& prefix, int dtype,
                           const Listing& listing) {
    QFileInfoList chosen;
    chosen.reserve(entries.size());
    QHash<QString, qsizetype> byName;
    QFileInfoList twins;
    for (const QFileInfo& info : entries) {
        const QString lower = info.fileName().toLower();
        const auto found = byName.constFind(lower);
        if (found == byName.constEnd()) {
            byName.insert(lower, chosen.size());
            chosen.append(info);
            continue;
        }
        QFileInfo& first = chosen[*found];
        if (listing.isStored(prefix + info.fileName(), dtype) &&
            !listing.isStored(prefix + first.fileName(), dtype)) {
            twins.append(first);
            first = info;
        } else {
            twins.append(info);
        }
    }
    for (const QFileInfo& twin : twins) {
        keepLocal("strgemello",
                  QStringLiteral("Esplorazione %1 - saltato: un altro elemento differisce solo "
                                 "per maiuscole e minuscole."),
                  twin.filePath());
    }
    return chosen;
}

// The stored item `old` is listed as `item`, whose name differs in letter case alone: the item
// was renamed here. It and everything below it go up under the new name; their web rows wait
// for the web's copy under the old name to go (case_renames.h). A file changed here keeps "U":
// a web edit of its old copy meets that change in the conflict rule.
void recordLocalRename(const QString& cartellaName, StoredItem& old, const ListedItem& item,
                       std::vector<StoredItem>& stored) {
    RenameRows(QStringLiteral("dir_") + cartellaName, old.fname, item.fname, item.dtype,
               QLatin1Char('\\'), QStringLiteral("I"), QStringLiteral("U"));
    RenameRows(QStringLiteral("web_") + cartellaName, ToWebName(old.fname), ToWebName(item.fname),
               item.dtype, QLatin1Char('/'), QStringLiteral("R"));
    LocalRenamesOfThisRun().push_back(LocalRename{ToWebName(old.fname), ToWebName(item.fname)});
    RenameHeldRows(stored, old, item.fname, item.dtype, QLatin1Char('\\'));
}

// Walks `folder` depth-first, folders before their contents. Returns "" or the error text:
// only the synchronised folder itself ends the walk when it cannot be read; below it, an item
// the walk cannot take is left out, named and counted, and the rest is walked. `device`: the
// file system `folder` stands on; a sub-folder on another is a mount of its own.
QString exploreFolder(Listing& listing, const QString& folder, const QString& prefix,
                      qint64 device) {
    const QDir dir(folder);
    if (!CanList(folder)) {
        return QStringLiteral("Permission denied: ") + folder;
    }
    for (const QByteArray& name : NamesNotUtf8(folder)) {
        keepLocal("strnomenonutf8",
                  QStringLiteral("Esplorazione %1 - saltato: il nome sul disco non è UTF-8 e il "
                                 "programma non lo può leggere né inviare."),
                  folder + QLatin1Char('/') + ShownRawName(name));
    }
    QFileInfoList folders;
    QFileInfoList files;
    for (const QFileInfo& info : dir.entryInfoList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        if (info.isSymLink() || !(info.isDir() || info.isFile())) {
            if (prefix.isEmpty() && DirSync_IsExcluded(info.fileName(), mstrCartellaName)) {
                continue;
            }
            // What a link points to may lie outside the folder, or nowhere; a pipe or a device
            // has no content to send.
            if (info.isSymLink()) {
                keepLocal("strcollegamento",
                          QStringLiteral("Esplorazione %1 - saltato: è un collegamento "
                                         "simbolico."),
                          info.filePath());
            } else {
                keepLocal("strnonfile",
                          QStringLiteral("Esplorazione %1 - saltato: non è né un file né una "
                                         "cartella."),
                          info.filePath());
            }
            listing.leftOut.append(prefix + info.fileName());
            continue;
        }
        if (info.isDir()) {
            if (prefix.isEmpty() && DirSync_IsExcluded(info.fileName(), mstrCartellaName)) {
                continue;
            }
            if (isCarriable(info)) {
                folders.append(info);
            }
        } else if (IsHeldCopyName(info.fileName())) {
            // A web file's copy a stopped run left: one its notes name is the web scan's to
            // judge, any other was never placed and goes.
            if (!listing.notedCopies.contains(QDir::cleanPath(info.filePath()))) {
                QFile::remove(info.filePath());
            }
        } else if (isCarriable(info)) {
            files.append(info);
        }
    }
    // The relative names the stored rows hold are 255 characters at most.
    const auto fitsStored = [&](const QFileInfo& info, const QString& fname) {
        if (fname.size() <= 255) {
            return true;
        }
        keepLocal("strnomelungo",
                  QStringLiteral("Esplorazione %1 - saltato: il nome relativo supera i 255 "
                                 "caratteri."),
                  info.filePath());
        return false;
    };
    for (const QFileInfo& info : withoutTwins(folders, prefix, 1, listing)) {
        SetStatusBar(QStringLiteral("Esplorazione ") + info.filePath(), 4);
        const QString fname = prefix + info.fileName();
        if (!fitsStored(info, fname)) {
            continue;
        }
        const std::optional<FolderIdentity> identity = ListableFolderIdentity(info.filePath());
        if (!identity) {
            keepLocal("strnonleggibile",
                      QStringLiteral("Esplorazione %1 - saltato: la cartella non si può "
                                     "leggere."),
                      info.filePath());
            listing.leftOut.append(fname);
            continue;
        }
        listing.add(ListedItem{
            fname, LocalStamp{ModifiedLocalSeconds(info), std::nullopt, std::nullopt}, 1});
        if (identity->device != device && listing.identity) {
            listing.identity->mounts.insert(listing.items.back().key, identity->device);
        }
        const QString error = exploreFolder(listing, info.filePath(), fname + QLatin1Char('\\'),
                                            identity->device);
        if (!error.isEmpty()) {
            return error;
        }
    }
    for (const QFileInfo& info : withoutTwins(files, prefix, 0, listing)) {
        SetStatusBar(QStringLiteral("Esplorazione ") + info.filePath(), 4);
        const QString fname = prefix + info.fileName();
        if (fitsStored(info, fname)) {
            listing.add(ListedItem{fname, LocalStampOf(info), 0});
        }
    }
    return {};
}

}  // namespace

bool DirSync_IsExcluded(const QString& subFolder, const QString& cartellaName) {
    try {
        return !selectLocal(QStringLiteral("Select NomeSubFolder from Prg_ExcludeFolders where "
                                           "NomeCartella = ? and NomeSubFolder = ?"),
                            {cartellaName, subFolder})
                    .isEmpty();
    } catch (const CorvaneError&) {
        return false;
    }
}

void EnsureLocalVersionColumns(const QString& cartellaName) {
    EnsureColumns(QStringLiteral("dir_") + cartellaName,
                  {{"fmodif_ns", "long"}, {"fsize", "long"}});
    EnsureFolderIdentityColumns();
}

bool DirSync_LocalToWEB(Cartella& cartella) {
    QString error;
    // Rows written before a failure stay written.
    std::optional<LocalTransaction> transaction;
    WriteLog(DirSyncText("strmsg4", QStringLiteral("Esplorazione di cartella locale")));
    try {
        if (!QFileInfo(cartella.Path).isDir()) {
            error =
                DirSyncText("strmsg5", QStringLiteral("Cartella non esiste - ")) + cartella.Path;
            throw CorvaneError();
        }
        const QString table = QStringLiteral("dir_") + cartella.Name;
        Listing listing;
        std::vector<StoredItem> stored;
        QHash<QString, int> storedByKey;
        for (const QVariantList& row :
             selectLocal(QStringLiteral("select fname, last_modif, dtype, fmodif_ns, fsize, "
                                        "status = 'D' from ") +
                         table)) {
            const QString fname = row.at(0).toString();
            const int dtype = row.at(2).toInt();
            storedByKey.insert(itemKey(fname, dtype), static_cast<int>(stored.size()));
            stored.push_back(StoredItem{fname, row.at(1).toLongLong(), dtype, NumberOf(row.at(3)),
                                        NumberOf(row.at(4)),
                                        row.at(5).toInt() != 0});
        }
        listing.stored = &stored;
        listing.notedCopies = NotedHeldCopies(cartella);
        const std::optional<FolderIdentity> top = ListableFolderIdentity(cartella.Path);
        if (top) {
            listing.identity = LocalFolderIdentity{*top, {}};
        }
        listing.recordedIdentity = RecordedFolderIdentity(cartella.Name);
        error = exploreFolder(listing, cartella.Path, QString(), top ? top->device : 0);
        if (!error.isEmpty()) {
            throw CorvaneError();
        }
        if (!mayTakeUnlistedForDeleted(cartella, listing, storedByKey, stored)) {
            throw CorvaneError();
        }
        transaction.emplace();
        // With the marks they belong to: a run stopped after this commit leaves them counted.
        RecordCountedLetThrough(cartella.Name, EmptySide::Local);
        WriteLog(DirSyncText("strmsg6", QStringLiteral("Verifica aggiunte o modifiche record.")));
        // The texts are looked up once: each look-up is a query.
        const QString additions = DirSyncText("strmsg7", QStringLiteral("Avanzamento record: "));
        const int count = static_cast<int>(listing.items.size());
        for (int i = 0; i < count; ++i) {
            const ListedItem& item = listing.items[static_cast<size_t>(i)];
            const auto found = storedByKey.constFind(item.key);
            if (found == storedByKey.constEnd()) {
                execLocal(QStringLiteral("insert into ") + table +
                              QStringLiteral(" (fname, last_modif, dtype, status, fmodif_ns, "
                                             "fsize) values (?, ?, ?, 'I', ?, ?)"),
                          {item.fname, item.stamp.seconds, item.dtype,
                           NumberOrNull(item.stamp.nanos), NumberOrNull(item.stamp.size)});
            } else {
                StoredItem& old = stored[static_cast<size_t>(*found)];
                const Recorded recorded = compared(old, item);
                if (recorded == Recorded::Changed) {
                    execLocal(QStringLiteral("update ") + table +
                                  QStringLiteral(" set last_modif = ?, status = 'U', fmodif_ns = "
                                                 "?, fsize = ? where fname = ? and dtype = ?"),
                              {item.stamp.seconds, NumberOrNull(item.stamp.nanos),
                               NumberOrNull(item.stamp.size), old.fname, old.dtype});
                    old.lastModif = item.stamp.seconds;
                } else if (recorded == Recorded::StampToLearn) {
                    execLocal(QStringLiteral("update ") + table +
                                  QStringLiteral(" set fmodif_ns = ?, fsize = ? where fname = ? "
                                                 "and dtype = ?"),
                              {NumberOrNull(item.stamp.nanos), NumberOrNull(item.stamp.size),
                               old.fname, old.dtype});
                }
                if (old.fname != item.fname) {
                    recordLocalRename(cartella.Name, old, item, stored);
                }
            }
            ShowProgress(additions, i + 1, count);
        }
        WriteLog(DirSyncText("strmsg8", QStringLiteral("Verifica eliminazioni record.")));
        const QString deletions = DirSyncText("strmsg7", QStringLiteral("Avanzamento record:"));
        const int storedCount = static_cast<int>(stored.size());
        for (int i = 0; i < storedCount; ++i) {
            const StoredItem& old = stored[static_cast<size_t>(i)];
            // Name and type: a file replaced by a folder of the same name is a deletion too.
            // What the walk could not look at is not known to be gone.
            if (!listing.byKey.contains(itemKey(old.fname, old.dtype)) &&
                (listing.leftOut.isEmpty() || !listing.isLeftOut(old.fname))) {
                execLocal(QStringLiteral("update ") + table +
                              QStringLiteral(" set status = 'D' where fname = ? and dtype = ?"),
                          {old.fname, old.dtype});
            }
            ShowProgress(deletions, i + 1, storedCount);
        }
        if (listing.identity) {
            RecordFolderIdentity(cartella.Name, listing.recordedIdentity, *listing.identity);
        }
        return endScan(*transaction, "strmsg9",
                       QStringLiteral("Cartella locale è stato esplorato corretto"));
    } catch (const CorvaneError& raised) {
        if (error.isEmpty() && !raised.description.isEmpty()) {
            error = scanErrorText(raised);
        }
    }
    return endFailedScan(transaction, error, "strmsg10",
                         QStringLiteral("L'esame di cartella locale è venuto a mancare"));
}
