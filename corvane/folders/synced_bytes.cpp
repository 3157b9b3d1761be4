/*
 * Tells by content hash which listed web files still hold the bytes last synchronised of files
 * changed or deleted here. find() gathers those files from the dir_ and web_ tables, compares them
 * with the listing, reads possible matches from the site and fills two maps, one for files under
 * their recorded names and one for moves. unchangedDigest() and moveTo() only look into these
 * maps, so they find nothing until find() has run. SettleFoldersMovedFrom() works on the tables
 * alone.
 */
#include "corvane/folders/synced_bytes.h"

#include <QSet>
#include <QStringList>

#include "corvane/folders/cartelli.h"
#include "corvane/folders/folder_names.h"
#include "corvane/folders/local_store.h"
#include "corvane/folders/upload_intents.h"

namespace corvane::folders {

// The colon belongs to the prefix, so a time cannot match the start of a longer one: the note
// "1700:ab" gives "ab" for 1700 and nothing for 170.
QString DigestOf(const QVariant& note, qint64 lastModif) {
    const QString text = note.toString();
    const QString time = QString::number(lastModif) + QLatin1Char(':');
    return text.startsWith(time) ? text.mid(time.size()) : QString();
}

QString DigestNote(qint64 lastModif, const QString& hash) {
    return QString::number(lastModif) + QLatin1Char(':') + hash;
}

// The time is taken from the row itself, so the row must have its new last_modif before this runs;
// a time set later makes DigestOf() reject the hash.
void RecordSyncedDigest(const QString& webTable, const QString& fname, const QString& hash) {
    execLocal(QStringLiteral("update ") + webTable +
                  QStringLiteral(" set fhash = last_modif || ':' || ?, fsent = null, fsent_seen = "
                                 "null where fname = ? and dtype = 0"),
              {hash, fname});
}

void UnchangedWebCopies::find(const Cartella& cartella, const std::vector<WebItem>& items,
                              const QHash<QString, const WebItem*>& listedFiles, QString& err) {
    // The recorded web files the local side changed or deleted, their bytes known. A web row
    // waiting for an upload ("P", "R") holds no synchronised bytes; nor does one whose deletion
    // an earlier scan saw ("D"): its run, stopped before it carried the deletion out here,
    // leaves the local file deleted by the program, not by the user.
    std::vector<ChangedHereWebFile> recorded;
    for (const QVariantList& row : selectLocal(
             QStringLiteral("select w.fname, w.last_modif, w.fsize, w.fhash, d.status, "
                            "d.last_modif from dir_%1 d join web_%1 w on w.fname = "
                            "replace(d.fname, '\\', '/') and w.dtype = 0 where d.dtype = 0 and "
                            "d.status in ('U', 'D') and w.status in ('S', 'H') and w.fsize is not "
                            "null and w.fhash is not null")
                 .arg(cartella.Name))) {
        const qint64 lastModif = row.at(1).toLongLong();
        recorded.push_back(ChangedHereWebFile{
            row.at(0).toString(), lastModif, row.at(2).toLongLong(), DigestOf(row.at(3), lastModif),
            row.at(4).toString() == QLatin1String("D"), row.at(5).toLongLong()});
    }
    if (recorded.empty()) {
        return;
    }
    // The pointers lead into recorded, which must not grow from here on. Files without a valid
    // hash are left out here but still reach FindWebMoves().
    QHash<QString, const ChangedHereWebFile*> byName;
    for (const ChangedHereWebFile& file : recorded) {
        if (!file.digest.isEmpty()) {
            byName.insert(file.fname.toLower(), &file);
        }
    }
    if (byName.isEmpty()) {
        return;
    }
    // Each listed file is read once, whoever asks.
    const auto digestOf = [&](const WebItem& item) {
        const QString lower = item.fname.toLower();
        if (const auto found = digests_.constFind(lower); found != digests_.constEnd()) {
            return *found;
        }
        // A file that no longer has its listed size gives an empty digest, kept too so that it is
        // not read again. It matches nothing in byName, which holds no empty digests.
        const std::optional<QString> digest =
            WebFileDigest(WebPathOf(cartella.WEBFolder, item.fname), *item.size, err);
        digests_.insert(lower, digest.value_or(QString()));
        return digest.value_or(QString());
    };
    // Each changed file is looked for by its name: a tree holds far more files than a run
    // changes.
    for (auto file = byName.constBegin(); file != byName.constEnd(); ++file) {
        const WebItem* item = listedFiles.value(file.key());
        // The tests that need no transfer come first, and they also make sure a size is there
        // before digestOf() uses it. An equal time means the recorded version, with nothing to
        // prove.
        if (item != nullptr && item->size && (*file)->lastModif != item->lastModif &&
            (*file)->size == *item->size && digestOf(*item) == (*file)->digest) {
            unchanged_.insert(file.key(), (*file)->digest);
        }
    }
    moves_ = FindWebMoves(cartella, items, listedFiles, recorded, digestOf);
}

QString UnchangedWebCopies::unchangedDigest(const QString& fname) const {
    return unchanged_.value(fname.toLower());
}

const WebMove* UnchangedWebCopies::moveTo(const QString& fname) const {
    const auto found = moves_.constFind(fname.toLower());
    return found != moves_.constEnd() ? &*found : nullptr;
}

void SettleFoldersMovedFrom(const Cartella& cartella, const QStringList& folders) {
    QSet<QString> seen;
    for (const QString& moved : folders) {
        for (QString folder = moved; !folder.isEmpty(); folder = ParentOf(folder)) {
            if (seen.contains(folder.toLower())) {
                break;
            }
            seen.insert(folder.toLower());
            const QString local = ToLocalName(folder);
            // With the closing backslash, "a\b" covers "a\b\c" but not its neighbour "a\bc".
            const QString prefix = local + QLatin1Char('\\');
            execLocal(QStringLiteral(
                          "update dir_%1 set status = 'S' where fname = ? and dtype = 1 and "
                          "status = 'U' and exists (select 1 from web_%1 where fname = ? and "
                          "dtype = 1 and status = 'D') and not exists (select 1 from dir_%1 "
                          "where substr(fname, 1, ?) = ? COLLATE NOCASE and status in ('I', 'U'))")
                          .arg(cartella.Name),
                      {local, folder, prefix.size(), prefix});
        }
    }
}

}  // namespace corvane::folders
