#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/case_renames.h"
#include "corvane/folders/changed_since_scan.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/empty_side.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/let_through_run.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/moved_bytes.h"
#include "corvane/folders/recorded_digests.h"
#include "corvane/folders/scan_end.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/folders/web_listing_items.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/log.h"
#include "corvane/shared/ui.h"
#include "corvane/web/remote_folders.h"
#include "corvane/web/rowset_listing.h"
#include "platform/codec/cp1252.h"

namespace corvane::folders {

std::vector<WebItem> ReadWebItems(const WebListing& listing, std::vector<WebItem>* unsafe,
                                  const KnownWebName& known) {
    std::vector<WebItem> items;
    items.reserve(static_cast<size_t>(listing.rowCount()));
    const std::optional<ListedNameReader> names =
        known ? std::optional<ListedNameReader>(std::in_place, listing) : std::nullopt;
    for (int row = 0; row < listing.rowCount(); ++row) {
        WebItem item;
        item.dtype = listing.value(row, QStringLiteral("dtype")).value_or(QString()).toInt();
        const std::optional<ListedName> read =
            names ? names->read(row, item.dtype, known) : std::nullopt;
        if (read && !read->unreadable) {
            item.fname = read->fname;
            item.twinReading = read->twinReading;
        } else {
            item.fname = listing.value(row, QStringLiteral("fname"))
                             .value_or(QString())
                             .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            item.unreadable = read.has_value();
        }
        item.lastModif =
            listing.value(row, QStringLiteral("last_modif")).value_or(QString()).toLongLong();
        const std::optional<QString> size = listing.value(row, QStringLiteral("size"));
        bool isNumber = false;
        const qint64 bytes = size ? size->toLongLong(&isNumber) : 0;
        if (item.dtype == 0 && isNumber) {
            item.size = bytes;
        }
        if (item.unreadable || !IsSafeRelativeName(item.fname)) {
            if (unsafe != nullptr) {
                unsafe->push_back(std::move(item));
            }
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

namespace {

QString kindKey(const QString& name, int dtype) {
    // Every listed item is keyed, some twice: one allocation for the key, not three.
    if (dtype < 0 || dtype > 9) {
        return name.toLower() + QLatin1Char('|') + QString::number(dtype);
    }
    QString key = name.toLower();
    key.reserve(key.size() + 2);
    key += QLatin1Char('|');
    key += QChar(u'0' + dtype);
    return key;
}

bool isBelowAny(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        if (name.startsWith(folder + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

}  // namespace

void LeaveOutWhatCannotCross(std::vector<WebItem>& items, const std::vector<WebItem>& unsafe,
                             const std::function<bool(const QString&, int)>& isStored,
                             NamesKeptOnWeb* keptOnWeb) {
    // The names left out so far: what lies below one has the same fault, or no folder to go
    // into, and is left out with it without a line of its own.
    QStringList leftOut;
    // `shown`, where given, is what the log names the item by.
    const auto keepOnWeb = [&](const char* key, const QString& italian, const WebItem& item,
                               const QString& shown = QString()) {
        WriteLog(DirSyncText(key, italian).arg(shown.isEmpty() ? item.fname : shown));
        ++mlngNamesKeptOnWeb;
        leftOut.append(item.fname);
        if (keptOnWeb != nullptr) {
            keptOnWeb->add(item);
        }
    };
    for (const WebItem& item : unsafe) {
        if (item.unreadable) {
            // A faulty proxy or site: the name may be any of those recorded, which stay.
            keepOnWeb("strwebilleggibile",
                      QStringLiteral("Esplorazione WEB %1 - saltato: l'elenco del WEB ne dà i byte "
                                     "del nome in una forma che non si può leggere; quanto è "
                                     "registrato resta com'è."),
                      item);
        } else if (!isBelowAny(item.fname, leftOut)) {
            keepOnWeb("strwebbarra",
                      QStringLiteral("Esplorazione WEB %1 - saltato: il nome contiene \"\\\"."),
                      item);
        }
    }
    // Of twins, the one already synchronised crosses, else the first listed.
    QHash<QString, size_t> chosen;
    std::vector<QString> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const QString& key = keys.emplace_back(kindKey(items[i].fname, items[i].dtype));
        const auto found = chosen.find(key);
        if (found == chosen.end()) {
            chosen.insert(key, i);
        } else if (isStored(items[i].fname, items[i].dtype) &&
                   !isStored(items[*found].fname, items[*found].dtype)) {
            *found = i;
        }
    }
    std::vector<WebItem> kept;
    kept.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        WebItem& item = items[i];
        if (!leftOut.isEmpty() && isBelowAny(item.fname, leftOut)) {
            continue;
        }
        if (!item.twinReading.isEmpty()) {
            // The other entry is the one a request by this text reaches.
            keepOnWeb("strwebdoppio",
                      QStringLiteral("Esplorazione WEB %1 - saltato: il WEB tiene questo nome due "
                                     "volte, in UTF-8 e in Windows-1252; quello in UTF-8 resta "
                                     "sul WEB."),
                      item, item.twinReading);
        } else if (item.dtype != 0 && item.dtype != 1) {
            // The site lists a link as one and never follows it: what it points to may lie
            // outside the store, or nowhere.
            keepOnWeb("strwebcollegamento",
                      QStringLiteral("Esplorazione WEB %1 - saltato: è un collegamento "
                                     "simbolico."),
                      item);
        } else if (!platform::ansiHolds(item.fname)) {
            // Stored by another program in UTF-8 with characters the code page lacks: no
            // request in the code page can name it.
            keepOnWeb("strwebnontenuto",
                      QStringLiteral("Esplorazione WEB %1 - saltato: il nome contiene caratteri "
                                     "che le richieste al WEB non possono contenere (codifica "
                                     "Windows-1252)."),
                      item);
        } else if (HoldsUnlistableCharacter(item.fname)) {
            // The local side keeps such names to itself: neither side takes the other's.
            keepOnWeb("strwebcontrollo",
                      QStringLiteral("Esplorazione WEB %1 - saltato: il nome contiene un "
                                     "carattere di controllo (qui \"?\")."),
                      item, ShownName(item.fname));
        } else if (chosen.value(keys[i]) != i) {
            keepOnWeb("strwebgemello",
                      QStringLiteral("Esplorazione WEB %1 - saltato: un altro elemento "
                                     "differisce solo per maiuscole e minuscole."),
                      item);
        } else if (item.fname.size() > 255) {
            keepOnWeb("strweblungo",
                      QStringLiteral("Esplorazione WEB %1 - saltato: il nome relativo supera i "
                                     "255 caratteri."),
                      item);
        } else {
            kept.push_back(std::move(item));
        }
    }
    items = std::move(kept);
}

QHash<QString, const WebItem*> ListedFilesByName(const std::vector<WebItem>& items) {
    QHash<QString, const WebItem*> files;
    for (const WebItem& item : items) {
        if (item.dtype == 0) {
            files.insert(item.fname.toLower(), &item);
        }
    }
    return files;
}

bool IsRecordedVersion(qint64 lastModif, const std::optional<qint64>& size, const WebItem& item) {
    return lastModif == item.lastModif && (!size || !item.size || *size == *item.size);
}

void EnsureWebVersionColumns(const QString& cartellaName) {
    EnsureColumns(QStringLiteral("web_") + cartellaName, {{"fsize", "long"},
                                                          {"fhash", "varchar(100)"},
                                                          {"fsent", "long"},
                                                          {"fsent_seen", "long"},
                                                          {"fnew_copy", "varchar(255)"}});
}

void DirSync_FilterExcluded(const QString& cartellaName, std::vector<WebItem>& items) {
    QStringList excluded;
    for (const QVariantList& row : selectLocal(
             QStringLiteral("Select NomeSubFolder from Prg_ExcludeFolders where NomeCartella = ?"),
             {cartellaName})) {
        excluded.append(row.at(0).toString().toLower());
    }
    if (excluded.isEmpty()) {
        return;
    }
    std::erase_if(items, [&](const WebItem& item) {
        const QString name = item.fname.toLower();
        for (const QString& folder : excluded) {
            if (name == folder || name.startsWith(folder + QLatin1Char('/'))) {
                return true;
            }
        }
        return false;
    });
}

}  // namespace corvane::folders

using namespace corvane::folders;

namespace {

struct StoredWebItem {
    QString fname;
    qint64 lastModif = 0;
    int dtype = 0;
    std::optional<qint64> size;
    // A file this program began to upload and has not seen arrive whole ("P"): what the web
    // holds under its name is not a change of the web's.
    bool ownUpload = false;
    // Renamed in letter case on the local side ("R"): what the web holds under the old name is
    // the kernel's to replace.
    bool renamedLocally = false;
    // The name was new on the web when this program's upload of it began, and another client's
    // file took it meanwhile: that file is new on the web, as if the upload had never begun.
    bool madeElsewhere = false;
    // Taken for deleted by a run that has not carried the deletion out ("D").
    bool deleted = false;

    // Whether the listed `item` is another version than the one recorded: another time, or
    // another size where both are known.
    bool differsFrom(const WebItem& item) const {
        return dtype != item.dtype || !IsRecordedVersion(lastModif, size, item);
    }
};

QVariant sizeValue(const std::optional<qint64>& size) {
    return NumberOrNull(size);
}

// Records the listed web file `fname` of time `lastModif` and size `size` as seen, not
// changed ("S").
void recordWebCopy(const QString& table, const QString& fname, qint64 lastModif,
                   const std::optional<qint64>& size, std::vector<StoredWebItem>& stored,
                   QHash<QString, int>& storedByName) {
    const auto found = storedByName.constFind(kindKey(fname, 0));
    if (found == storedByName.constEnd()) {
        execLocal(QStringLiteral("insert into ") + table +
                      QStringLiteral(" (fname, last_modif, dtype, status, fsize) values (?, ?, 0, "
                                     "'S', ?)"),
                  {fname, lastModif, sizeValue(size)});
        storedByName.insert(kindKey(fname, 0), static_cast<int>(stored.size()));
        stored.push_back(StoredWebItem{fname, lastModif, 0, size});
        return;
    }
    StoredWebItem& old = stored[static_cast<size_t>(*found)];
    // A file renamed here stays "R" until the web's copy under the old name is gone.
    execLocal(QStringLiteral("update ") + table +
                  QStringLiteral(" set fname = ?, last_modif = ?, status = case status when 'R' "
                                 "then 'R' else 'S' end, fsize = ? where fname = ? and dtype = 0"),
              {fname, lastModif, sizeValue(size), old.fname});
    old = StoredWebItem{fname, lastModif, 0, size, false, old.renamedLocally};
}

// The size the listing gives the file `fname`; nothing when it gives none.
std::optional<qint64> listedSize(const QHash<QString, const WebItem*>& listedFiles,
                                 const QString& fname) {
    const WebItem* listed = listedFiles.value(fname.toLower());
    return listed != nullptr ? listed->size : std::nullopt;
}

// Records a web file an earlier run took without recording it as that run would have: the
// web's change is taken, and the local file, while it still holds the copy, has no change of
// its own. A local change made after the copy arrived stays the local scan's; a web change made
// after it, the web scan's.
void adoptLeftDownload(const QString& name, const LeftDownload& left,
                       const std::optional<qint64>& size, std::vector<StoredWebItem>& stored,
                       QHash<QString, int>& storedByName) {
    if (!left.webChangedSince) {
        recordWebCopy(QStringLiteral("web_") + name, left.fname, left.webModif, size, stored,
                      storedByName);
    }
    RecordSyncedDigest(QStringLiteral("web_") + name, left.fname, left.hash);
    if (!left.localIsTheCopy) {
        return;
    }
    const QString dirTable = QStringLiteral("dir_") + name;
    const QString localName = ToLocalName(left.fname);
    // The copy's finer time and size are the next local scan's to learn.
    if (execLocal(QStringLiteral("update ") + dirTable +
                      QStringLiteral(" set last_modif = ?, status = 'S', fmodif_ns = null, fsize "
                                     "= null where fname = ? and dtype = 0"),
                  {left.localModif, localName}) == 0) {
        execLocal(QStringLiteral("insert into ") + dirTable +
                      QStringLiteral(" (fname, last_modif, dtype, status) values (?, ?, 0, 'S')"),
                  {localName, left.localModif});
    }
}

// Records what an earlier run's unrecorded upload left on the web as that run would have:
// the copy that arrived is the web's recorded state (and the local one's, while the local file
// still holds it); a change made on the web while an upload in parts was under way, a
// deletion too, is the web's change.
void adoptLeftUpload(const QString& name, const LeftUpload& left, const std::optional<qint64>& size,
                     std::vector<StoredWebItem>& stored, QHash<QString, int>& storedByName) {
    const QString table = QStringLiteral("web_") + name;
    const auto found = storedByName.constFind(kindKey(left.fname, 0));
    if (left.kind == LeftUpload::Kind::ChangedOnTheWeb) {
        // No longer left to the upload: the listing below finds the web's change.
        StoredWebItem& old = stored[static_cast<size_t>(*found)];
        old.ownUpload = false;
        old.madeElsewhere = old.lastModif == 0;
        return;
    }
    recordWebCopy(table, left.fname, left.lastModif, size, stored, storedByName);
    RecordSyncedDigest(table, left.fname, left.hash);
    if (left.localIsTheCopy) {
        execLocal(QStringLiteral("update dir_") + name +
                      QStringLiteral(" set status = 'S' where fname = ? and dtype = 0"),
                  {ToLocalName(left.fname)});
    }
}

// What a rename in letter case made on the local side left on the web under the old names,
// found in the listing before anything is acted on: a run its guard stops must have changed
// nothing, on the disk or in the rows (SettleCopiesRenamedAway acts once the guard let it go).
struct CopiesRenamedAway {
    // The items renamed here, by key: the name their rows hold.
    QHash<QString, QString> renamed;
    // The keys listed under the new name, and the copies listed under the old one.
    QSet<QString> listedRenamed;
    QHash<QString, WebItem> listedOld;
    // The items listed that the record does not hold, by name: those the web added below a
    // folder renamed here may be among them.
    std::vector<WebItem> added;
};

// The nearest folder above `fname` that `renamed` knows, and the name the rows give it; nothing
// where none is.
std::optional<std::pair<QString, QString>> nearestRenamedFolder(
    const QString& fname, const QHash<QString, QString>& renamed) {
    for (QString folder = ParentOf(fname); !folder.isEmpty(); folder = ParentOf(folder)) {
        const auto found = renamed.constFind(kindKey(folder, 1));
        if (found != renamed.constEnd()) {
            return std::pair<QString, QString>{folder, *found};
        }
    }
    return std::nullopt;
}

// Takes out of `items` what renames made here left on the web under the old names, and what the
// web added below such a folder under its old name; the returned finding keeps them for
// SettleCopiesRenamedAway. Reads and writes nothing.
CopiesRenamedAway FindCopiesRenamedAway(const std::vector<StoredWebItem>& stored,
                                        std::vector<WebItem>& items) {
    CopiesRenamedAway found;
    for (const StoredWebItem& old : stored) {
        if (old.renamedLocally) {
            found.renamed.insert(kindKey(old.fname, old.dtype), old.fname);
        }
    }
    if (found.renamed.isEmpty()) {
        return found;
    }
    QSet<QString> storedKeys;
    for (const StoredWebItem& old : stored) {
        storedKeys.insert(kindKey(old.fname, old.dtype));
    }
    for (const WebItem& item : items) {
        const QString key = kindKey(item.fname, item.dtype);
        const auto renamed = found.renamed.constFind(key);
        if (renamed != found.renamed.constEnd() && *renamed == item.fname) {
            found.listedRenamed.insert(key);
        } else if (renamed != found.renamed.constEnd()) {
            found.listedOld.insert(key, item);
        } else if (!storedKeys.contains(key)) {
            found.added.push_back(item);
        }
    }
    std::sort(found.added.begin(), found.added.end(),
              [](const WebItem& a, const WebItem& b) { return a.fname < b.fname; });
    // What lies below a renamed folder under its old name arrives under the new one, parents
    // before what they hold.
    QHash<QString, QString> leaving = found.renamed;
    for (const WebItem& item : found.added) {
        const auto folder = nearestRenamedFolder(item.fname, leaving);
        if (folder && folder->second != folder->first) {
            leaving.insert(kindKey(item.fname, item.dtype),
                           folder->second + item.fname.mid(folder->first.size()));
        }
    }
    std::erase_if(items, [&](const WebItem& item) {
        const auto name = leaving.constFind(kindKey(item.fname, item.dtype));
        return name != leaving.constEnd() && *name != item.fname;
    });
    return found;
}

// What the web added below a folder renamed here, listed under the folder's old name, is the
// web's new item: it arrives under the new name, and waits with the rest of the folder for the
// web's old folder to go (TakeInWebItemAddedUnderOldName). Parents before what they hold.
void takeInItemsAddedUnderOldNames(const Cartella& cartella, const std::vector<WebItem>& added,
                                   QHash<QString, QString>& renamed) {
    for (const WebItem& item : added) {
        const auto folder = nearestRenamedFolder(item.fname, renamed);
        if (folder && folder->second != folder->first) {
            const QString newName = folder->second + item.fname.mid(folder->first.size());
            TakeInWebItemAddedUnderOldName(cartella, item, newName);
            renamed.insert(kindKey(newName, item.dtype), newName);
        }
    }
}

// Whether `name` lies at or below an item this run's local scan renamed, and whether it is such
// an item itself.
struct BelowLocalRename {
    bool below = false;
    bool itself = false;
};

BelowLocalRename belowLocalRename(const QString& name) {
    BelowLocalRename found;
    for (const LocalRename& rename : LocalRenamesOfThisRun()) {
        if (name.compare(rename.newName, Qt::CaseInsensitive) == 0) {
            found.below = found.itself = true;
        } else if (name.startsWith(rename.newName + QLatin1Char('/'), Qt::CaseInsensitive)) {
            found.below = true;
        }
    }
    return found;
}

// The web renamed in letter case an item below one renamed here in this run (sub/deep to
// sub/DEEP while sub became Sub here): the listing holds it under the web's old folder with the
// web's new spelling of its own level. Both renames stand: it takes that spelling below the
// local item's new name, on the disk and in the rows of both sides, before its copy goes up.
// An item renamed on both sides keeps the local spelling; one renamed here in an earlier run,
// whose old name is no longer known, keeps its name.
void carryWebRenamesBelowLocalOnes(const Cartella& cartella,
                                   const QHash<QString, WebItem>& listedOld,
                                   QHash<QString, QString>& renamed,
                                   std::vector<StoredWebItem>& stored) {
    if (LocalRenamesOfThisRun().empty()) {
        return;
    }
    std::vector<const WebItem*> copies;
    copies.reserve(static_cast<size_t>(listedOld.size()));
    for (const WebItem& copy : listedOld) {
        copies.push_back(&copy);
    }
    // Parents first: what lies below a folder takes the folder's new spelling before its own.
    std::sort(copies.begin(), copies.end(), [](const WebItem* a, const WebItem* b) {
        return a->fname.size() != b->fname.size() ? a->fname.size() < b->fname.size()
                                                  : a->fname < b->fname;
    });
    for (const WebItem* copy : copies) {
        const QString key = kindKey(copy->fname, copy->dtype);
        const QString name = renamed.value(key);
        const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
        const QString level = name.mid(slash + 1);
        const QString webLevel = copy->fname.mid(copy->fname.lastIndexOf(QLatin1Char('/')) + 1);
        const BelowLocalRename local = belowLocalRename(name);
        if (slash < 0 || webLevel == level || !local.below || local.itself) {
            continue;
        }
        const QString newName = name.left(slash + 1) + webLevel;
        RenameLocalItems(cartella.Path, {WebRename{name, newName, copy->dtype}});
        RenameRows(QStringLiteral("dir_") + cartella.Name, ToLocalName(name), ToLocalName(newName),
                   copy->dtype, QLatin1Char('\\'));
        RenameRows(QStringLiteral("web_") + cartella.Name, name, newName, copy->dtype,
                   QLatin1Char('/'));
        for (StoredWebItem& old : stored) {
            if (old.fname == name && old.dtype == copy->dtype) {
                RenameHeldRows(stored, old, newName, old.dtype, QLatin1Char('/'));
                break;
            }
        }
        for (QString& held : renamed) {
            if (held == name) {
                held = newName;
            } else if (copy->dtype == 1 && held.startsWith(name + QLatin1Char('/'))) {
                held = newName + held.mid(name.size());
            }
        }
    }
}

// What a rename in letter case made on the local side left on the web under the old name is
// the kernel's to remove once the new name is up: no item of the web's. Where the web holds the
// item under the new name alone (renamed there too, or a run stopped after removing the old
// copy), the rename is done: the item is compared as any other, and a change the web made to
// it meets the local side's in the conflict rule. So does a change the web made to a file's
// copy under the old name before the new name is up, or after it (a run stopped before it
// removed the old copy). `found` is what FindCopiesRenamedAway took out of the listing; only a
// run its guards let go acts on it.
void SettleCopiesRenamedAway(const Cartella& cartella, CopiesRenamedAway& found,
                             std::vector<StoredWebItem>& stored) {
    if (found.renamed.isEmpty()) {
        return;
    }
    const QString table = QStringLiteral("web_") + cartella.Name;
    QHash<QString, QString>& renamed = found.renamed;
    const QSet<QString>& listedRenamed = found.listedRenamed;
    const QHash<QString, WebItem>& listedOld = found.listedOld;
    carryWebRenamesBelowLocalOnes(cartella, listedOld, renamed, stored);
    for (StoredWebItem& old : stored) {
        const QString key = kindKey(old.fname, old.dtype);
        const auto listedCopy = listedOld.constFind(key);
        const WebItem* oldCopy = listedCopy == listedOld.constEnd() ? nullptr : &*listedCopy;
        // Once the new name is up, the row holds its version: the old copy was changed when it
        // is later than that upload.
        if (old.renamedLocally && old.dtype == 0 && oldCopy != nullptr &&
            (listedRenamed.contains(key) ? oldCopy->lastModif > old.lastModif
                                         : old.differsFrom(*oldCopy))) {
            if (!MeetWebEditOfRenamedFile(cartella, oldCopy->fname, old.fname)) {
                continue;  // changed again since the scan: the next run meets it
            }
            // Met: the old copy as it is now is the recorded one.
            execLocal(QStringLiteral("update ") + table +
                          QStringLiteral(" set last_modif = ?, fsize = ? where fname = ? and "
                                         "dtype = 0"),
                      {oldCopy->lastModif, sizeValue(oldCopy->size), old.fname});
            old.lastModif = oldCopy->lastModif;
            old.size = oldCopy->size;
        }
    }
    takeInItemsAddedUnderOldNames(cartella, found.added, renamed);
    for (StoredWebItem& old : stored) {
        const QString key = kindKey(old.fname, old.dtype);
        if (old.renamedLocally && !listedRenamed.contains(key) && !listedOld.contains(key)) {
            // Deleted on the web under either name: the deletion meets the local side as it
            // would meet a file not renamed. The rename alone is no local change of the item.
            old.renamedLocally = false;
            renamed.remove(key);
            execLocal(QStringLiteral("update ") + table +
                          QStringLiteral(" set status = 'D' where fname = ? and dtype = ?"),
                      {old.fname, old.dtype});
            execLocal(QStringLiteral("update dir_") + cartella.Name +
                          QStringLiteral(" set status = 'S' where fname = ? and dtype = ? and "
                                         "status = 'I'"),
                      {ToLocalName(old.fname), old.dtype});
            continue;
        }
        // An item deleted here since it was renamed (its local row gone) waits for the kernel,
        // which removes the copy sent under the new name too.
        if (old.renamedLocally && listedRenamed.contains(key) && !listedOld.contains(key) &&
            !selectLocal(QStringLiteral("select 1 from dir_") + cartella.Name +
                             QStringLiteral(" where fname = ? and dtype = ?"),
                         {ToLocalName(old.fname), old.dtype})
                 .isEmpty()) {
            old.renamedLocally = false;
            renamed.remove(key);
            execLocal(QStringLiteral("update ") + table +
                          QStringLiteral(" set status = 'S' where fname = ? and dtype = ?"),
                      {old.fname, old.dtype});
            // Nor is it a change here: a web edit of the item meets no local one.
            execLocal(QStringLiteral("update dir_") + cartella.Name +
                          QStringLiteral(" set status = 'S' where fname = ? and dtype = ? and "
                                         "status = 'I'"),
                      {ToLocalName(old.fname), old.dtype});
        }
    }
}

// The listing as the site gave it, as far as the guard against a lost web folder needs it:
// which recorded rows it holds under their names and kinds, and, where it may have lost some,
// the items new to the record and the first names listed. Each listed item is looked up once.
struct ListedForGuard {
    std::vector<bool> listedRows;
    bool listsRecorded = false;
    bool allListed = false;  // every recorded row: nothing went
    std::vector<SideItem> added;
    QStringList names;
};

SideItem sideItemOf(const WebItem& item) {
    return SideItem{item.fname, item.dtype, item.lastModif, item.size};
}

ListedForGuard listedForGuard(const std::vector<WebItem>& items,
                              const QHash<QString, int>& storedByName,
                              const std::vector<StoredWebItem>& stored) {
    ListedForGuard listed;
    if (stored.empty()) {
        return listed;
    }
    listed.listedRows.resize(stored.size());
    std::vector<const WebItem*> added;
    qint64 listedRecorded = 0;
    for (const WebItem& item : items) {
        const auto found = storedByName.constFind(kindKey(item.fname, item.dtype));
        if (found == storedByName.constEnd()) {
            added.push_back(&item);
        } else if (!listed.listedRows[static_cast<size_t>(*found)]) {
            listed.listedRows[static_cast<size_t>(*found)] = true;
            ++listedRecorded;
        }
    }
    listed.listsRecorded = listedRecorded > 0;
    listed.allListed = listedRecorded == static_cast<qint64>(stored.size());
    // Most listings hold every recorded item: only where they may not are the others kept.
    if (!listed.allListed) {
        listed.added.reserve(added.size());
        for (const WebItem* item : added) {
            listed.added.push_back(sideItemOf(*item));
        }
        for (const WebItem& item : items) {
            if (listed.names.size() > kEmptySideNamesShown) {
                break;
            }
            listed.names.append(item.fname);
        }
    }
    return listed;
}

// What the listing found of the recorded items the scan would take for deleted where the
// listing does not hold them: neither a new file this program began to upload and has not seen
// arrive, nor one an entry left on the web may be.
SideCount countedSide(const ListedForGuard& listed, const std::vector<StoredWebItem>& stored,
                      const NamesKeptOnWeb& keptOnWeb) {
    SideCount count;
    for (size_t i = 0; i < stored.size(); ++i) {
        const StoredWebItem& row = stored[i];
        if (row.deleted || (row.ownUpload && row.lastModif == 0) ||
            (!keptOnWeb.isEmpty() && keptOnWeb.covers(row.fname))) {
            continue;
        }
        ++count.recorded;
        if (!listed.listedRows[i]) {
            count.gone.push_back(SideItem{row.fname, row.dtype, row.lastModif, row.size});
        }
    }
    count.listsRecorded = listed.listsRecorded;
    count.added = listed.added;
    count.listedNames = listed.names;
    return count;
}

// Whether the run may take the recorded items the web folder did not list for deleted: not
// where the folder lost all of them, or most of them, unless the operator says so.
bool mayTakeUnlistedForDeleted(const Cartella& cartella, const ListedForGuard& listed,
                               const std::vector<StoredWebItem>& stored,
                               const NamesKeptOnWeb& keptOnWeb) {
    if (listed.listedRows.empty() || listed.allListed) {
        return true;
    }
    SideCount count = countedSide(listed, stored, keptOnWeb);
    count.sameBytes = SameBytesOnWeb(cartella);
    return MayTakeGoneForDeleted(cartella, EmptySide::Web, count);
}

// The stored web item `old` is listed as `item`, whose name differs in letter case alone: the
// item was renamed on the web. Its rows and those below it take the new name on both sides;
// the local item follows on the disk once the scan's rows are committed.
void recordWebRename(const QString& cartellaName, StoredWebItem& old, const WebItem& item,
                     std::vector<StoredWebItem>& stored, std::vector<WebRename>& renames) {
    const QString dirTable = QStringLiteral("dir_") + cartellaName;
    const auto local = selectLocal(QStringLiteral("select fname from ") + dirTable +
                                       QStringLiteral(" where fname = ? and dtype = ?"),
                                   {ToLocalName(old.fname), old.dtype});
    if (!local.isEmpty()) {
        const QString localName = local.first().at(0).toString();
        renames.push_back(WebRename{ToWebName(localName), item.fname, old.dtype});
        RenameRows(dirTable, localName, ToLocalName(item.fname), old.dtype, QLatin1Char('\\'));
    }
    RenameRows(QStringLiteral("web_") + cartellaName, old.fname, item.fname, old.dtype,
               QLatin1Char('/'));
    RenameHeldRows(stored, old, item.fname, old.dtype, QLatin1Char('/'));
}

}  // namespace

bool DirSync_WEBToLocal(Cartella& cartella) {
    QString error;
    std::optional<LocalTransaction> transaction;
    std::vector<QString> unplacedCopies;
    WriteLog(DirSyncText("strmsg11", QStringLiteral("Esplorazione di cartella di Web")));
    try {
        const QString table = QStringLiteral("web_") + cartella.Name;
        execLocal(QStringLiteral("delete from [") + table + QStringLiteral("] where status = 'I'"));
        WebListing listing;
        if (!Remote_Dir(cartella.WEBFolder, listing, error)) {
            throw CorvaneError(DirSyncText("strmsg12", QStringLiteral("Supporto: "
                                                                      "DirSync_WEBToLocal")),
                               error);
        }
        // By name and kind: a file replaced by a folder of the same name is a deletion and a
        // new item, as on the local side.
        std::vector<StoredWebItem> stored;
        QHash<QString, int> storedByName;
        QSet<QString> storedNames;
        for (const QVariantList& row : selectLocal(
                 QStringLiteral("select fname, last_modif, dtype, status, fsize from ") + table)) {
            const QString name = row.at(0).toString();
            const int dtype = row.at(2).toInt();
            const QString key = kindKey(name, dtype);
            if (!storedByName.contains(key)) {
                storedByName.insert(key, static_cast<int>(stored.size()));
            }
            storedNames.insert(name + QLatin1Char('|') + QString::number(dtype));
            stored.push_back(StoredWebItem{
                name, row.at(1).toLongLong(), dtype,
                row.at(4).isNull() ? std::nullopt : std::optional<qint64>(row.at(4).toLongLong()),
                row.at(3).toString() == QLatin1String("P"),
                row.at(3).toString() == QLatin1String("R"), false,
                row.at(3).toString() == QLatin1String("D")});
        }
        // A name this program sent, recorded or on the local disk, reads back as it was sent.
        std::vector<WebItem> unsafe;
        std::vector<WebItem> items =
            ReadWebItems(listing, &unsafe, [&](const QString& fname, int dtype) {
                if (storedByName.contains(kindKey(fname, dtype))) {
                    return true;
                }
                const QFileInfo local(LocalPathOf(cartella.Path, fname));
                return dtype == 0 ? local.isFile() : local.isDir();
            });
        RememberScannedWebFiles(items);
        DirSync_FilterExcluded(mstrCartellaName, items);
        DirSync_FilterExcluded(mstrCartellaName, unsafe);
        // Before the copies of items renamed here leave the listing: they are recorded items.
        const ListedForGuard listedAsGiven = listedForGuard(items, storedByName, stored);
        CopiesRenamedAway renamedAway = FindCopiesRenamedAway(stored, items);
        NamesKeptOnWeb keptOnWeb;
        LeaveOutWhatCannotCross(
            items, unsafe,
            [&](const QString& name, int dtype) {
                return storedNames.contains(name + QLatin1Char('|') + QString::number(dtype));
            },
            &keptOnWeb);
        if (!mayTakeUnlistedForDeleted(cartella, listedAsGiven, stored, keptOnWeb)) {
            return endFailedScan(transaction, QString(), "strmsg14",
                                 QStringLiteral("L'esame dell'indice di WEB è venuto a mancare"));
        }
        SettleCopiesRenamedAway(cartella, renamedAway, stored);
        // Judged before the transaction: they may read files from the site or the disk.
        const std::vector<LeftUpload> leftUploads = JudgeLeftUploads(
            cartella, items,
            [&](const QString& fname) -> std::optional<StoredWebFile> {
                const auto found = storedByName.constFind(kindKey(fname, 0));
                if (found == storedByName.constEnd()) {
                    return std::nullopt;
                }
                const StoredWebItem& old = stored[static_cast<size_t>(*found)];
                if (old.dtype != 0) {
                    return std::nullopt;
                }
                return StoredWebFile{old.lastModif, old.size, old.ownUpload};
            },
            error);
        const std::vector<LeftDownload> leftDownloads =
            JudgeLeftDownloads(cartella, items, unplacedCopies);
        // Read before the transaction too: they come from the site. Rows recorded without
        // their bytes learn them first, from the local copies.
        LearnSyncedDigestsFromLocalCopies(cartella);
        const QHash<QString, const WebItem*> listedFiles = ListedFilesByName(items);
        UnchangedWebCopies unchanged;
        unchanged.find(cartella, items, listedFiles, error);
        transaction.emplace();
        for (const LeftUpload& left : leftUploads) {
            adoptLeftUpload(cartella.Name, left, listedSize(listedFiles, left.fname), stored,
                            storedByName);
        }
        // An upload in parts left under way without a note, as versions that kept none leave
        // it, is only known to be this program's while the web still holds the version it
        // replaces (or nothing, for a file new on the web); anything else is taken for the
        // web's change, which meets the local change in the conflict rule.
        const QSet<QString> noted = NotedUploads(cartella.Name);
        for (StoredWebItem& old : stored) {
            if (old.ownUpload && !noted.contains(old.fname.toLower())) {
                const WebItem* listed = listedFiles.value(old.fname.toLower());
                old.ownUpload = listed != nullptr
                                    ? IsRecordedVersion(old.lastModif, old.size, *listed)
                                    : old.lastModif == 0;
            }
        }
        for (const LeftDownload& left : leftDownloads) {
            adoptLeftDownload(cartella.Name, left, listedSize(listedFiles, left.fname), stored,
                              storedByName);
        }
        ClearJudgedDownloadIntents(cartella.Name);
        WriteLog(DirSyncText("strmsg13", QStringLiteral("Verifica aggiunte o modifiche record.")));
        // Looked up once: each look-up is a query.
        const QString prefix = DirSyncText("strmsg7", QStringLiteral("Avanzamento record:"));
        QHash<QString, int> listedNames;
        std::vector<WebRename> webRenames;
        QStringList movedFrom;  // the folders files moved out of
        const int count = static_cast<int>(items.size());
        for (int i = 0; i < count; ++i) {
            const WebItem& item = items[static_cast<size_t>(i)];
            const QString key = kindKey(item.fname, item.dtype);
            listedNames.insert(key, i);
            const auto found = storedByName.constFind(key);
            const WebMove* move = found == storedByName.constEnd() && item.dtype == 0
                                      ? unchanged.moveTo(item.fname)
                                      : nullptr;
            if (move != nullptr && TakeWebMove(cartella, *move)) {
                // The recorded file, under its new name.
                const int index = storedByName.value(kindKey(move->from, 0));
                stored[static_cast<size_t>(index)] =
                    StoredWebItem{item.fname, item.lastModif, 0, item.size};
                storedByName.insert(kindKey(item.fname, 0), index);
                movedFrom.append(ParentOf(move->from));
            } else if (found == storedByName.constEnd()) {
                execLocal(QStringLiteral("insert into ") + table +
                              QStringLiteral(" (fname, last_modif, dtype, status, fsize) values "
                                             "(?, ?, ?, 'I', ?)"),
                          {item.fname, item.lastModif, item.dtype, sizeValue(item.size)});
                storedByName.insert(kindKey(item.fname, item.dtype),
                                    static_cast<int>(stored.size()));
                stored.push_back(StoredWebItem{item.fname, item.lastModif, item.dtype, item.size});
            } else {
                StoredWebItem& old = stored[static_cast<size_t>(*found)];
                if (old.fname != item.fname && !old.ownUpload && !old.renamedLocally) {
                    recordWebRename(cartella.Name, old, item, stored, webRenames);
                }
                if (old.ownUpload || old.renamedLocally) {
                    // left to the upload, which the kernel sends again
                } else if (const QString digest = unchanged.unchangedDigest(item.fname);
                           old.differsFrom(item) && old.dtype == 0 && !digest.isEmpty()) {
                    // The bytes last synchronised, sent again: no change of the web's.
                    execLocal(QStringLiteral("update ") + table +
                                  QStringLiteral(" set fname = ?, last_modif = ?, status = 'S', "
                                                 "fsize = ?, fhash = ? where fname = ? and dtype "
                                                 "= 0"),
                              {item.fname, item.lastModif, sizeValue(item.size),
                               DigestNote(item.lastModif, digest), old.fname});
                    old = StoredWebItem{item.fname, item.lastModif, 0, item.size};
                } else if (old.differsFrom(item)) {
                    execLocal(QStringLiteral("update ") + table +
                                  QStringLiteral(" set fname = ?, last_modif = ?, dtype = ?, "
                                                 "status = ?, fsize = ? where fname = ? and "
                                                 "dtype = ?"),
                              {item.fname, item.lastModif, item.dtype,
                               old.madeElsewhere ? QStringLiteral("I") : QStringLiteral("U"),
                               sizeValue(item.size), old.fname, old.dtype});
                    old = StoredWebItem{item.fname, item.lastModif, item.dtype, item.size};
                } else if (!old.size && item.size) {
                    // Recorded before sizes were: the same version, now with its size.
                    execLocal(QStringLiteral("update ") + table +
                                  QStringLiteral(" set fsize = ? where fname = ? and dtype = 0"),
                              {*item.size, old.fname});
                    old.size = item.size;
                }
            }
            ShowProgress(prefix, i + 1, count);
        }
        WriteLog(DirSyncText("strmsg8", QStringLiteral("Verifica eliminazioni record.")));
        const int storedCount = static_cast<int>(stored.size());
        for (int i = 0; i < storedCount; ++i) {
            const StoredWebItem& old = stored[static_cast<size_t>(i)];
            // An entry left on the web may be this item under a name the run cannot read.
            if (!old.ownUpload && !old.renamedLocally &&
                !listedNames.contains(kindKey(old.fname, old.dtype)) &&
                (keptOnWeb.isEmpty() || !keptOnWeb.covers(old.fname))) {
                execLocal(QStringLiteral("update ") + table +
                              QStringLiteral(" set status = 'D' where fname = ? and dtype = ?"),
                          {old.fname, old.dtype});
            }
            ShowProgress(prefix, i + 1, storedCount);
        }
        SettleFoldersMovedFrom(cartella, movedFrom);
        KeepEditsMadeSinceLetThrough(cartella.Name);
        ClearJudgedUploadIntents(cartella.Name);
        // Before the rows that name them so are committed: a run stopped in between finds the
        // items renamed on both sides, and their rows under the old name, which the next local
        // scan takes for a rename here that the web has already made.
        RenameLocalItems(cartella.Path, webRenames);
        const bool ended = endScan(*transaction, "strmsg23",
                                   QStringLiteral("Cartella di WEB è stato esplorato coretto"));
        // Only once their notes are gone: a copy still held is what tells a note's copy was
        // never placed.
        if (ended) {
            for (const QString& copy : unplacedCopies) {
                QFile::remove(copy);
            }
        }
        return ended;
    } catch (const CorvaneError& raised) {
        if (error.isEmpty()) {
            error = scanErrorText(raised);
        }
    }
    return endFailedScan(transaction, error, "strmsg14",
                         QStringLiteral("L'esame dell'indice di WEB è venuto a mancare"));
}
