#pragma once

#include <QByteArray>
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

namespace corvane::folders {

// A small local file read for its upload: what goes up is exactly the copy the note names.
struct OutgoingCopy {
    QByteArray data;
    qint64 lastModif = 0;
};

// Reads the local file `path` whole; nothing when it cannot be read.
std::optional<OutgoingCopy> ReadOutgoingCopy(const QString& path);

// Notes, in the open transaction, that the folder sync `cartella` sends `copy` as its web file
// `fname` (web form). The caller commits before the copy leaves.
void RecordUploadIntent(const QString& cartella, const QString& fname, const OutgoingCopy& copy);

// Forgets the note of `fname`, in the transaction that records its upload.
void ClearUploadIntent(const QString& cartella, const QString& fname);

// Forgets every note of `cartella`.
void ClearUploadIntents(const QString& cartella);

// What the web holds of a file whose upload an earlier run left without a record.
struct LeftUpload {
    enum class Kind {
        // The web copy is the copy that run sent: no change of the web's. `lastModif` is its
        // listed time; `localIsTheCopy` tells whether the local file still holds that copy.
        Arrived,
        // The web holds no copy, though one was recorded before: the failed upload took it,
        // so its absence is no deletion made on the web.
        Missing,
    };
    Kind kind = Kind::Arrived;
    QString fname;  // web form, as listed or stored
    qint64 lastModif = 0;
    bool localIsTheCopy = false;
};

// Judges every note of `cartella` against the web listing `items`; `storedTime` gives the
// time recorded for a web file (nothing when none is recorded). A listed copy whose time
// differs from the recorded one is read from the site and compared by content. Notes whose
// upload never arrived, and web copies that differ, give nothing: the scan treats them as
// always. Throws CorvaneError, with `err` set, when a web copy cannot be read.
std::vector<LeftUpload> JudgeLeftUploads(
    const Cartella& cartella, const std::vector<WebItem>& items,
    const std::function<std::optional<qint64>(const QString& fname)>& storedTime, QString& err);

}  // namespace corvane::folders
