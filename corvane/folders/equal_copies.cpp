/*
 * Takes out of a run's changes the files that were new or changed on both sides and turn out to
 * hold equal bytes. One query pairs the local and web change rows of a name with the scan rows;
 * the cheap tests of stamp and size come before the web file is read and its digest compared with
 * the local one. A pair that passes loses its change rows, has both scan rows set to 'S' and has
 * the common digest recorded; any other pair keeps its rows untouched.
 */
#include "corvane/folders/equal_copies.h"

#include <QFileInfo>
#include <optional>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/folders/upload_intents.h"
#include "corvane/shared/errors.h"
#include "corvane/shared/file_digest.h"

namespace corvane::folders {

void SettleEqualCopies(const Cartella& cartella) {
    const QString& name = cartella.Name;
    // dir_ is looked up with backslashes and the other tables with slashes, hence the replace:
    // 'a/b.txt' here is 'a\b.txt' there.
    const auto pairs = selectLocal(
        QStringLiteral("select l.fname, d.last_modif, w.fsize, d.fmodif_ns, d.fsize from Dync_%1 l "
                       "join Dync_%1 r on "
                       "r.fname = l.fname and r.dtype = 0 and r.dove = 'W' and r.status in ('I', "
                       "'U') join dir_%1 d on d.fname = replace(l.fname, '/', '\\') and d.dtype = "
                       "0 join web_%1 w on w.fname = l.fname and w.dtype = 0 where l.dtype = 0 "
                       "and l.dove = 'L' and l.status in ('I', 'U')")
            .arg(name));
    for (const QVariantList& pair : pairs) {
        const QString fname = pair.at(0).toString();
        const QString path = LocalPathOf(cartella.Path, fname);
        const QFileInfo local(path);
        // Written since the local scan: left to the conflict rule, which sees the next scan's.
        const auto asScanned = [&] {
            return local.isFile() && IsRecordedStamp(LocalStampOf(local), pair.at(1).toLongLong(),
                                                     NumberOf(pair.at(3)), NumberOf(pair.at(4)));
        };
        // A null web size does not rule a pair out, since the digests still decide; a known 120
        // against 121 bytes on disk does, without reading the web file.
        if (!asScanned() || (!pair.at(2).isNull() && pair.at(2).toLongLong() != local.size())) {
            continue;
        }
        QString error;
        std::optional<QString> web;
        try {
            web = WebFileDigest(WebPathOf(cartella.WEBFolder, fname), local.size(), error);
        } catch (const CorvaneError&) {
            continue;
        }
        const QString digest = FileDigest(path);
        if (!web || digest.isEmpty() || *web != digest || !asScanned()) {
            continue;
        }
        // The side is not in the condition, so one delete takes both the 'L' and the 'W' row. The
        // second comparison spares names that differ only in letter case.
        execLocal(QStringLiteral("delete from Dync_") + name +
                      QStringLiteral(" where fname = ? and fname = ? COLLATE BINARY and dtype = 0"),
                  {fname, fname});
        execLocal(QStringLiteral("update dir_") + name +
                      QStringLiteral(" set status = 'S' where fname = ? and dtype = 0"),
                  {ToLocalName(fname)});
        execLocal(QStringLiteral("update web_") + name +
                      QStringLiteral(" set status = 'S' where fname = ? and dtype = 0"),
                  {fname});
        RecordSyncedDigest(QStringLiteral("web_") + name, fname, digest);
    }
}

}  // namespace corvane::folders
