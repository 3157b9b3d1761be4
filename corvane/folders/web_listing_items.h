#pragma once

#include <QHash>
#include <QString>
#include <vector>

class WebListing;

// The entries of a web folder's listing as the folder sync reads them.

namespace corvane::folders {

struct WebItem {
    QString fname;  // "/" between levels, "&amp;" decoded
    int dtype = 0;
    qint64 lastModif = 0;
};

// The listing's entries, names decoded, in listing order. Entries whose names would reach
// outside the folder (IsSafeRelativeName) are logged and left out.
std::vector<WebItem> ReadWebItems(const WebListing& listing);

// The files among `items`, by their names in lower case.
QHash<QString, const WebItem*> ListedFilesByName(const std::vector<WebItem>& items);

// Drops the entries that are an excluded subfolder of `cartellaName` or lie below one.
void DirSync_FilterExcluded(const QString& cartellaName, std::vector<WebItem>& items);

}  // namespace corvane::folders
