#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "corvane/folders/listed_names.h"
#include "corvane/folders/names_kept_on_web.h"

class WebListing;

// The entries of a web folder's listing as the folder sync reads them.

namespace corvane::folders {

struct WebItem {
    QString fname;  // "/" between levels, "&amp;" decoded
    int dtype = 0;
    qint64 lastModif = 0;
    // A file's size, when the site lists it: two versions put in place within one second
    // still differ by it.
    std::optional<qint64> size;
    // Set for an entry the web holds twice, in UTF-8 and in the code page, under names that
    // read alike (ListedName): the text both read as.
    QString twinReading;
    // The listing gives the entry's bytes in a form that cannot be read: `fname` is the
    // listing's text, which names no item this run can trust.
    bool unreadable = false;
};

// The listing's entries, names decoded, in listing order. Entries whose names would reach
// outside the folder (IsSafeRelativeName), and entries whose bytes the listing gives in a form
// that cannot be read, are left out; given `unsafe`, they are added to it.
// Given `known`, a name the site also gives by its stored bytes is read from them
// (ListedNameReader); otherwise the listing's text is taken.
std::vector<WebItem> ReadWebItems(const WebListing& listing, std::vector<WebItem>* unsafe = nullptr,
                                  const KnownWebName& known = {});

// Leaves out of `items` what the local side cannot take: a name that differs from another of
// the same kind only in letter case (the one whose name `isStored` holds exactly stays, else
// the first), a relative name longer than the 255 characters the local rows hold, a link, a
// name with characters the code page of requests lacks (stored in UTF-8 by another program),
// one the web holds twice (twinReading), one with a control character the local side keeps
// to itself (HoldsUnlistableCharacter), and the `unsafe` names ReadWebItems left out. Each is named
// in the log and counted in mlngNamesKeptOnWeb; what lies below a folder left out goes with it.
// None of them can be stored: the rows of either side are never taken for deleted because of them.
// Given `keptOnWeb`, every entry left out is added to it.
void LeaveOutWhatCannotCross(std::vector<WebItem>& items, const std::vector<WebItem>& unsafe,
                             const std::function<bool(const QString&, int)>& isStored,
                             NamesKeptOnWeb* keptOnWeb = nullptr);

// The files among `items`, by their names in lower case.
QHash<QString, const WebItem*> ListedFilesByName(const std::vector<WebItem>& items);

// Whether the listed `item` is the version recorded with time `lastModif` and size `size`: the
// same time, and the same size where both are known.
bool IsRecordedVersion(qint64 lastModif, const std::optional<qint64>& size, const WebItem& item);

// Gives the folder sync's web table the columns `fsize` (the recorded web file's size) and
// `fhash` (the bytes last synchronised, synced_bytes.h) when it has none yet; a table made
// before them holds no size or hash, and none is compared then.
void EnsureWebVersionColumns(const QString& cartellaName);

// Drops the entries that are an excluded subfolder of `cartellaName` or lie below one.
void DirSync_FilterExcluded(const QString& cartellaName, std::vector<WebItem>& items);

}  // namespace corvane::folders
