#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "corvane/folders/web_listing_items.h"

class Cartella;

// Small files go up in one request each, and the site may store one moments before a run is
// stopped, with nothing recorded here. Before such a file leaves, the run notes durably which
// copy it sends (table PRG_CartelliInvii: its size, time and content hash); recording the
// upload forgets the note in the same commit. A note the next run finds means an upload whose
// end is unknown: the web scan tells the web copy it left behind from a change made on the
// web, so that neither a later local edit nor the local file itself gives way to this
// program's own copy.
//
// A file sent in parts is noted the same way, with the hashes of its beginnings up to each
// part as well, while its web row says the upload is under way ("P"). Whatever the web then
// holds is judged by the note: the previous version, the whole copy, or the parts a site
// writes in place are this program's own; anything else, a deletion too, is a change made on
// the web meanwhile, and meets the local change in the conflict rule as it would without the
// stop.
//
// An upload counted stored because the site, asked after a failed answer, held the whole copy
// keeps its note, its web row no time: the next web scan tells that copy from a later version
// the same way.

namespace corvane::folders {

// What tells one version of a local file from another: its length, the time of its content
// and the time the file last changed at all, which no program can set back. A run compares the
// version a file had when its upload began with the one it has when the upload is recorded: a
// file written meanwhile is sent again by the next run, never taken for the copy that went up.
struct LocalVersion {
    qint64 size = -1;
    qint64 modified = -1;  // nanoseconds since 1970
    qint64 changed = -1;   // nanoseconds since 1970

    // The version `path` has now; all -1 when it cannot be read.
    static LocalVersion of(const QString& path);
    bool operator==(const LocalVersion&) const = default;
};

// A small local file read for its upload: what goes up is exactly the copy the note names.
struct OutgoingCopy {
    QByteArray data;
    qint64 lastModif = 0;
    LocalVersion version;  // the file's before it was read
};

// Reads the local file `path` whole; nothing when it cannot be read.
std::optional<OutgoingCopy> ReadOutgoingCopy(const QString& path);

// Notes, in the open transaction, that the folder sync `cartella` sends `copy` as its web file
// `fname` (web form). The caller commits before the copy leaves.
void RecordUploadIntent(const QString& cartella, const QString& fname, const OutgoingCopy& copy);

// Notes, in the open transaction, that the folder sync `cartella` sends the local file `path`
// as its web file `fname` in parts of `partSize` bytes: its first `length` bytes, or all it
// holds when `length` is -1. False when they cannot be read: nothing is noted. Reads the file
// block by block.
bool RecordPartedUploadIntent(const QString& cartella, const QString& fname, const QString& path,
                              qint64 partSize, qint64 length = -1);

// Forgets the note of `fname`, in the transaction that records its upload.
void ClearUploadIntent(const QString& cartella, const QString& fname);

// Forgets every note of `cartella`.
void ClearUploadIntents(const QString& cartella);

// Forgets every note of `cartella` but those of uploads in parts still under way (web rows
// "P"): the next run judges the web copy of such a file by its note again.
void ClearJudgedUploadIntents(const QString& cartella);

// What the web holds of a file whose upload an earlier run left without a record.
struct LeftUpload {
    enum class Kind {
        // The web copy is the copy that run sent: no change of the web's. `lastModif` is its
        // listed time; `localIsTheCopy` tells whether the local file still holds that copy.
        Arrived,
        // An upload in parts left under way: the web copy is neither the version recorded
        // before it nor any part of this program's copy, or the web holds no copy of a file
        // it held before: a change made on the web meanwhile.
        ChangedOnTheWeb,
    };
    Kind kind = Kind::Arrived;
    QString fname;  // web form, as listed or stored
    qint64 lastModif = 0;
    bool localIsTheCopy = false;
    QString hash = QString();  // Arrived: the content hash of the copy
};

// What is recorded of a web file: its time (0: none known, the file was new on the web or
// its upload was settled by reading it back), its size when known, and whether its upload in
// parts is under way.
struct StoredWebFile {
    qint64 lastModif = 0;
    std::optional<qint64> size;
    bool uploadUnderWay = false;
};

// Judges every note of `cartella` against the web listing `items`; `stored` gives what is
// recorded of a web file (nothing when none is recorded). A listed copy that is not the
// recorded version is read from the site and compared by content. Notes whose upload never
// arrived, web copies of a small file that differ, and files no longer listed give nothing:
// the scan treats them as always, a file gone from the web as the web's deletion. Throws
// CorvaneError, with `err` set, when a web copy cannot be read.
std::vector<LeftUpload> JudgeLeftUploads(
    const Cartella& cartella, const std::vector<WebItem>& items,
    const std::function<std::optional<StoredWebFile>(const QString& fname)>& stored, QString& err);

// The web names, in lower case, of the files `cartella` holds notes of.
QSet<QString> NotedUploads(const QString& cartella);

// Records in the web row of `fname` the content hash that its note gives the copy that went up
// (RecordSyncedDigest), before the note goes; no hash when there is no note.
void RecordSentDigest(const QString& cartella, const QString& fname);

// The content hash of the web file `remote` when it holds `size` bytes, read block by block;
// nothing when it holds another number. Throws CorvaneError, with `err` set, when it cannot be
// read.
std::optional<QString> WebFileDigest(const QString& remote, qint64 size, QString& err);

}  // namespace corvane::folders
