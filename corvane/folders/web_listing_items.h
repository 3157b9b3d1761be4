#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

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
};

// The listing's entries, names decoded, in listing order. Entries whose names would reach
// outside the folder (IsSafeRelativeName) are logged and left out.
std::vector<WebItem> ReadWebItems(const WebListing& listing);

// The files among `items`, by their names in lower case.
QHash<QString, const WebItem*> ListedFilesByName(const std::vector<WebItem>& items);

// Whether the listed `item` is the version recorded with time `lastModif` and size `size`: the
// same time, and the same size where both are known.
bool IsRecordedVersion(qint64 lastModif, const std::optional<qint64>& size, const WebItem& item);

// Gives the folder sync's web table the column `fsize` (the recorded web file's size) when it
// has none yet; a table made before it holds no size, and no size is compared then.
void EnsureWebSizeColumn(const QString& cartellaName);

// Drops the entries that are an excluded subfolder of `cartellaName` or lie below one.
void DirSync_FilterExcluded(const QString& cartellaName, std::vector<WebItem>& items);

}  // namespace corvane::folders
