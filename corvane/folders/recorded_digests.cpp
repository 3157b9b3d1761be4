#include "corvane/folders/recorded_digests.h"

#include <QFileInfo>
#include <vector>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/synced_bytes.h"
#include "corvane/shared/file_digest.h"

namespace corvane::folders {

void LearnSyncedDigestsFromLocalCopies(const Cartella& cartella) {
    struct Learnt {
        QString fname;
        QString hash;
    };
    std::vector<Learnt> learnt;
    // The rows without a hash are found through an index of them alone: once every row has
    // one, the look costs a run nothing, however many files the folder holds.
    execLocal(QStringLiteral("create index if not exists [web_%1_senza_hash] on web_%1 (fname) "
                             "where fhash is null and dtype = 0")
                  .arg(cartella.Name));
    for (const QVariantList& row : selectLocal(
             QStringLiteral("select w.fname, d.last_modif from web_%1 w join dir_%1 d on d.fname "
                            "= replace(w.fname, '/', '\\') and d.dtype = 0 where w.fhash is null "
                            "and w.dtype = 0 and w.status = 'S' and d.status = 'S'")
                 .arg(cartella.Name))) {
        const QString fname = row.at(0).toString();
        const QString path = LocalPathOf(cartella.Path, fname);
        const QString hash = FileDigest(path);
        // Written since the local scan: no longer the bytes last synchronised.
        if (!hash.isEmpty() && ModifiedLocalSeconds(QFileInfo(path)) == row.at(1).toLongLong()) {
            learnt.push_back(Learnt{fname, hash});
        }
    }
    if (learnt.empty()) {
        return;
    }
    LocalTransaction transaction;
    const QString webTable = QStringLiteral("web_") + cartella.Name;
    for (const Learnt& file : learnt) {
        RecordSyncedDigest(webTable, file.fname, file.hash);
    }
    transaction.commit();
}

}  // namespace corvane::folders
