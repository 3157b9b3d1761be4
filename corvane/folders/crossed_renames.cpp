/*
 * Turns planned creations of web folders here into deletions on the web, when all that web_
 * records below them is going too. It works on the Dync_ rows alone, climbing from the given files
 * to their parent folders, deepest first. Each folder that passes joins the set of names going,
 * which is what lets its own parent pass in turn.
 */
#include "corvane/folders/crossed_renames.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/dir_sync.h"
#include "corvane/folders/exact_names.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"

namespace corvane::folders {

namespace {

// The folders above `names` (web form), each once, the deepest first.
QStringList foldersAbove(const QStringList& names) {
    // "a/b/c.txt" yields "a/b" and "a"; a second file in "a/b" adds nothing.
    QSet<QString> seen;
    QStringList folders;
    for (const QString& name : names) {
        for (QString folder = ParentOf(name); !folder.isEmpty(); folder = ParentOf(folder)) {
            if (!seen.contains(folder)) {
                seen.insert(folder);
                folders.append(folder);
            }
        }
    }
    // More slashes means deeper. Folders of equal depth may come in any order, as neither can hold
    // the other.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    return folders;
}

// Whether the web folder `folder` is new to the web's record this run and absent here.
bool newOnTheWebAlone(const Cartella& cartella, const QString& folder) {
    // The second comparison demands the exact spelling, whatever collation the column has.
    const bool newOnWeb =
        !selectLocal(QStringLiteral("select 1 from Dync_") + cartella.Name +
                         QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = "
                                        "1 and status = 'I' and dove = 'W'"),
                     {folder, folder})
             .isEmpty();
    return newOnWeb &&
           selectLocal(QStringLiteral("select 1 from dir_") + cartella.Name +
                           QStringLiteral(" where fname = ?"),
                       {ToLocalName(folder)})
               .isEmpty() &&
           !QFileInfo::exists(LocalPathOf(cartella.Path, folder));
}

}  // namespace

void DeleteFoldersLeftByCrossedRenames(const Cartella& cartella, const QStringList& followedOutOf) {
    if (followedOutOf.isEmpty()) {
        return;
    }
    QSet<QString> going;  // what this run deletes on the web, by name in lower case
    for (const QString& name : followedOutOf) {
        going.insert(name.toLower());
    }
    for (const QString& folder : foldersAbove(followedOutOf)) {
        if (!newOnTheWebAlone(cartella, folder)) {
            continue;
        }
        const auto below = selectLocal(QStringLiteral("select fname from web_") + cartella.Name +
                                           QStringLiteral(" where") + BelowCondition(),
                                       BelowBinds(folder, QLatin1Char('/')));
        // With "old/sub/a.txt" going, "old/sub" passes first and then "old". If "old/b.txt" is
        // also recorded, "old" stays while "old/sub" still goes. A folder with nothing recorded
        // below it passes.
        if (!std::all_of(below.begin(), below.end(), [&](const QVariantList& row) {
                return going.contains(row.at(0).toString().toLower());
            })) {
            continue;
        }
        execLocal(QStringLiteral("update Dync_") + cartella.Name +
                      QStringLiteral(" set status = 'D', dove = 'L' where fname = ? and fname = ? "
                                     "COLLATE BINARY and dtype = 1 and dove = 'W'"),
                  {folder, folder});
        // Without this, the folder's own row in web_ would keep its parent from passing.
        going.insert(folder.toLower());
    }
}

}  // namespace corvane::folders
