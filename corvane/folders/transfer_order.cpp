/*
 * Reorders a run's changes in place with one stable partition, after collecting the names that
 * changes other than deletions use.
 */
#include "corvane/folders/transfer_order.h"

#include <QSet>
#include <QString>
#include <algorithm>

namespace corvane::folders {

qsizetype PutWebDeletionsLast(QList<QVariantList>& changes) {
    const auto isWebDeletion = [](const QVariantList& row) {
        return row.at(2).toString() == QLatin1String("D") &&
               row.at(3).toString() == QLatin1String("L");
    };
    // The names something takes in this run, letter case aside, as the web's tables compare.
    QSet<QString> taken;
    // Collected before anything moves, because the change that takes a name may stand after the
    // deletion.
    for (const QVariantList& row : changes) {
        if (row.at(2).toString() != QLatin1String("D")) {
            taken.insert(row.at(0).toString().toLower());
        }
    }
    const auto later =
        std::stable_partition(changes.begin(), changes.end(), [&](const QVariantList& row) {
            // The deletion of web file "a" keeps its place when folder "A" arrives.
            return !isWebDeletion(row) || taken.contains(row.at(0).toString().toLower());
        });
    return later - changes.begin();
}

}  // namespace corvane::folders
