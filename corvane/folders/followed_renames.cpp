/*
 * Keeps the notes that tie a web file to the local file its rename led to. A note is written
 * before the copy is placed, looked up later to tell whether the local file still holds what the
 * run wrote, and deleted once it is settled. All three steps work on the rows of
 * PRG_CartelliRicevuti whose local_name is set. A held copy still on disk means that the copy has
 * not taken its place.
 */
#include "corvane/folders/followed_renames.h"

#include <QFile>
#include <QFileInfo>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/download_intents.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/shared/file_digest.h"
#include "corvane/shared/kill_point.h"

namespace corvane::folders {

void NoteFollowedRename(const QString& cartella, const HeldDownload& held, LocalBatch& batch) {
    SyncHeldName(held);
    RecordDownloadIntent(cartella, held);
    // An update changes only a row that is already there, so it follows RecordDownloadIntent; the
    // flush then commits before the caller may move the copy.
    execLocal(QStringLiteral("update PRG_CartelliRicevuti set local_name = ? where NomeCartella = "
                             "? and fname = ?"),
              {held.localName, cartella, held.fname});
    batch.flush();
    KillPoint("followed-rename-noted");
}

std::optional<FollowedRename> OwnCopyOfFollowedRename(const Cartella& cartella,
                                                      const QString& fname) {
    const auto rows =
        selectLocal(QStringLiteral("select local_name, web_modif, fsize, local_modif, hash from "
                                   "PRG_CartelliRicevuti where NomeCartella = ? and fname = ? and "
                                   "local_name is not null"),
                    {cartella.Name, fname});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const QVariantList& row = rows.first();
    const QString renamed = row.at(0).toString();
    const QString path = LocalPathOf(cartella.Path, renamed);
    const QFileInfo local(path);
    // The cheap tests come first: a file of another size cannot hold the noted bytes, so it is
    // turned down without computing a digest.
    if (!local.isFile() || QFileInfo::exists(HeldCopyPathOf(path)) ||
        local.size() != row.at(2).toLongLong()) {
        return std::nullopt;
    }
    // The copy's own time tells it without a read; after a touch, its bytes still may.
    if (local.lastModified().toSecsSinceEpoch() != row.at(3).toLongLong() &&
        FileDigest(path) != row.at(4).toString()) {
        return std::nullopt;
    }
    // The time returned is the web's (web_modif), not the local file's, which served only for the
    // comparison above.
    return FollowedRename{fname, renamed, row.at(1).toLongLong(), row.at(4).toString()};
}

void ForgetSettledFollowedRenames(const Cartella& cartella) {
    const auto rows = selectLocal(QStringLiteral("select fname, local_name from "
                                                 "PRG_CartelliRicevuti where NomeCartella = ? and "
                                                 "local_name is not null"),
                                  {cartella.Name});
    for (const QVariantList& row : rows) {
        const QString fname = row.at(0).toString();
        const QString held = HeldCopyPathOf(LocalPathOf(cartella.Path, row.at(1).toString()));
        const bool placed = !QFileInfo::exists(held);
        // Until the old name is gone from both sides' records, the rename is not through.
        const auto recorded = [&](const QString& table, const QString& name) {
            // Each sync has its own tables, named web_ and dir_ followed by the sync's name. A
            // placeholder can bind a value but not a table name, hence the joined text.
            return !selectLocal(QStringLiteral("select 1 from ") + table + cartella.Name +
                                    QStringLiteral(" where fname = ? and dtype = 0"),
                                {name})
                        .isEmpty();
        };
        // The web records use the web form of the name and the local records the local form. One
        // missing record is enough to settle the note: with the name still in web_ but gone from
        // dir_, this is false and the row is deleted.
        const bool oldNameLeft = recorded(QStringLiteral("web_"), fname) &&
                                 recorded(QStringLiteral("dir_"), ToLocalName(fname));
        if (placed && oldNameLeft) {
            continue;
        }
        execLocal(QStringLiteral("delete from PRG_CartelliRicevuti where NomeCartella = ? and "
                                 "fname = ?"),
                  {cartella.Name, fname});
        // An unplaced copy is removed along with its note, even while both sides still record the
        // old name.
        if (!placed) {
            QFile::remove(held);
        }
    }
}

}  // namespace corvane::folders
