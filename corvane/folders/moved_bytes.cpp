/*
 * Builds a test for pairs of web files, one gone and one newly listed, that compares content
 * digests. The recorded digest is looked up first, in the local database, so the site is read only
 * when there is one to compare with. Both answers are kept by name for later pairs, failures
 * included.
 */
#include "corvane/folders/moved_bytes.h"

#include <QHash>
#include <memory>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/errors.h"

namespace corvane::folders {

// The returned function holds `cartella` by reference, so the folder must outlive it; its copies
// share the two caches.
std::function<bool(const SideItem& gone, const SideItem& added)> SameBytesOnWeb(
    const Cartella& cartella) {
    // Each file is read, or its row looked up, once, whatever pairs it is asked in.
    auto listedDigests = std::make_shared<QHash<QString, QString>>();
    auto recordedDigests = std::make_shared<QHash<QString, QString>>();
    return [&cartella, listedDigests, recordedDigests](const SideItem& gone,
                                                       const SideItem& added) {
        if (!added.size) {
            return false;
        }
        auto known = recordedDigests->constFind(gone.name);
        if (known == recordedDigests->constEnd()) {
            const QList<QVariantList> rows =
                selectLocal(QStringLiteral("select fhash from [web_") + cartella.Name +
                                QStringLiteral("] where fname = ? and dtype = 0"),
                            {gone.name});
            // A missing row is kept as an empty digest too, so it is not queried again.
            known = recordedDigests->insert(
                gone.name, rows.isEmpty() ? QString() : DigestOf(rows.first().at(0), gone.lastModif));
        }
        // A row recorded before the bytes were (an upgraded record) tells the size alone.
        const QString recorded = *known;
        // Sizes are not compared here: true leaves the pair resting on whatever the caller
        // checked.
        if (recorded.isEmpty()) {
            return true;
        }
        const QString key = added.name.toLower();
        auto found = listedDigests->constFind(key);
        if (found == listedDigests->constEnd()) {
            QString err;
            std::optional<QString> digest;
            try {
                digest = WebFileDigest(WebPathOf(cartella.WEBFolder, added.name), *added.size, err);
            } catch (const CorvaneError&) {
                // A failed read becomes an empty digest below: the pair counts as different, and
                // the file is not read again.
                digest.reset();
            }
            found = listedDigests->insert(key, digest.value_or(QString()));
        }
        return !found->isEmpty() && *found == recorded;
    };
}

}  // namespace corvane::folders
