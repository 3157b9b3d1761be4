/*
 * Decides the order in which web deletions run and what happens at each one. The list of changes
 * is first rearranged in memory, early deletions and trailing ones apart, so that a folder's turn
 * comes after that of its contents. When that turn comes, the folder is removed only if the site
 * finds it empty. A separate look-up in the web table tells what is recorded of an item deleted
 * here.
 */
#include "corvane/folders/web_removals.h"

#include <algorithm>
#include <vector>

#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/log.h"
#include "corvane/web/remote_folders.h"

namespace corvane::folders {

namespace {

bool isWebDeletion(const QVariantList& row) {
    return row.at(2).toString() == QLatin1String("D") && row.at(3).toString() == QLatin1String("L");
}

// The added slash keeps "docs2" from counting as below "docs".
bool isAtOrBelow(const QString& fname, const QString& folder) {
    return fname.compare(folder, Qt::CaseInsensitive) == 0 ||
           fname.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive);
}

// Puts the web deletions among rows [begin, end) in the places they hold there, each item below
// a folder before the folder: by name, descending, "d/x" coming before "d".
void putContentsBeforeFolders(QList<QVariantList>& changes, qsizetype begin, qsizetype end) {
    // Only these positions are rewritten, so other changes stay where they are: deletions of "a"
    // and "a/b" around an upload become "a/b", upload, "a".
    std::vector<qsizetype> places;
    std::vector<QVariantList> deletions;
    for (qsizetype i = begin; i < end; ++i) {
        if (isWebDeletion(changes.at(i))) {
            places.push_back(i);
            deletions.push_back(changes.at(i));
        }
    }
    // A name sorts above its own prefix, so descending order puts "a/b" before "a".
    std::stable_sort(deletions.begin(), deletions.end(),
                     [](const QVariantList& a, const QVariantList& b) {
                         return a.at(0).toString().toLower() > b.at(0).toString().toLower();
                     });
    for (size_t k = 0; k < places.size(); ++k) {
        changes[places[k]] = std::move(deletions[k]);
    }
}

}  // namespace

qsizetype PutWhatFoldersHoldFirst(QList<QVariantList>& changes, qsizetype firstLeft) {
    QStringList earlyFolders;
    for (qsizetype i = 0; i < firstLeft; ++i) {
        const QVariantList& row = changes.at(i);
        if (isWebDeletion(row) && row.at(1).toInt() == 1) {
            earlyFolders.append(row.at(0).toString());
        }
    }
    if (!earlyFolders.isEmpty()) {
        // A folder that makes room for an item of the other kind goes early, and all it holds
        // with it: before the early part's first web deletion.
        QList<QVariantList> joining;
        // Walking backwards keeps the positions still to visit valid after takeAt; prepend
        // restores the original order.
        for (qsizetype i = changes.size() - 1; i >= firstLeft; --i) {
            const QString fname = changes.at(i).at(0).toString();
            if (isWebDeletion(changes.at(i)) &&
                std::any_of(earlyFolders.begin(), earlyFolders.end(),
                            [&](const QString& folder) { return isAtOrBelow(fname, folder); })) {
                joining.prepend(changes.takeAt(i));
            }
        }
        const auto first =
            std::find_if(changes.begin(), changes.begin() + firstLeft, isWebDeletion);
        // Kept as an index, since inserting invalidates the iterator. A match exists, because
        // earlyFolders came from this same range.
        const qsizetype at = first - changes.begin();
        for (qsizetype k = 0; k < joining.size(); ++k) {
            changes.insert(at + k, joining.at(k));
        }
        // The boundary moves with the rows: with firstLeft 3 and two joining, the late part now
        // starts at 5.
        firstLeft += joining.size();
    }
    putContentsBeforeFolders(changes, 0, firstLeft);
    putContentsBeforeFolders(changes, firstLeft, changes.size());
    return firstLeft;
}

bool RemoveWebFolderWhenEmpty(const QString& fname, const QString& webPath, QString& err) {
    if (Remote_RmDirIfEmpty(webPath, err) == EmptyFolderRemoval::NotEmpty) {
        WriteLog(DirSyncText("strcartellapiena",
                             QStringLiteral("Cartella WEB %1 non rimossa: contiene elementi che "
                                            "questa sincronizzazione non ha visto; la prossima li "
                                            "porterà qui."))
                     .arg(fname));
        return false;
    }
    return true;
}

// The second comparison is binary, so a row whose name differs only in letter case gives None.
// Statuses other than "R" and "P", "D" included, give Recorded.
RecordedCopy RecordedWebCopy(const QString& webTable, const QString& fname, int dtype) {
    const auto rows = selectLocal(
        QStringLiteral("select status from ") + webTable +
            QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = ?"),
        {fname, fname, dtype});
    if (rows.isEmpty()) {
        return RecordedCopy::None;
    }
    const QString status = rows.first().at(0).toString();
    if (status == QLatin1String("R")) {
        return RecordedCopy::UnderOldName;
    }
    return status == QLatin1String("P") ? RecordedCopy::UploadUnderWay : RecordedCopy::Recorded;
}

}  // namespace corvane::folders
