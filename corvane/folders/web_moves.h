#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "corvane/folders/web_listing_items.h"

class Cartella;

// A web file gone from the listing whose bytes another web file now holds may have been moved
// there, or copied there by someone who then deleted the original, or be one of several copies
// of a template. The local side follows a move only where nothing else explains it: the gone
// file's last synchronised bytes are held by exactly one file new in the listing and by no other
// listed or recorded file, they are not empty, and the new name is free here. Only an edit made
// here follows: where this side deleted the gone file, the new web file is simply new and
// arrives here, since carrying a deletion on a guess could delete a file someone made.

namespace corvane::folders {

// The web file recorded as `from`, gone from the listing, listed as `to` with the same bytes:
// moved there by a rename.
struct WebMove {
    QString from;
    QString to;
    QString digest;
    qint64 lastModif = 0;
    qint64 size = 0;
};

// A recorded web file (web form, as stored) the local side changed or deleted: the version and
// the bytes last synchronised ("" where unknown), and its local row's status and time.
struct ChangedHereWebFile {
    QString fname;
    qint64 lastModif = 0;
    qint64 size = 0;
    QString digest;
    bool deletedHere = false;
    qint64 localModif = 0;
};

// The content hash of a listed web file, read from the site once; "" when it holds another
// number of bytes than listed. Throws CorvaneError when it cannot be read.
using ListedDigest = std::function<QString(const WebItem& item)>;

// The moves the local side follows, by the new name in lower case. `changedHere` are the
// recorded web files the local side changed or deleted; only listed files of the size of one
// of them gone from the listing are read. `listedFiles`: the files of `items` by name in lower
// case (ListedFilesByName).
QHash<QString, WebMove> FindWebMoves(const Cartella& cartella, const std::vector<WebItem>& items,
                                     const QHash<QString, const WebItem*>& listedFiles,
                                     const std::vector<ChangedHereWebFile>& changedHere,
                                     const ListedDigest& digestOf);

// Carries `move` over, in the open transaction: the local file's row takes the new name with
// its edit, which goes up under it, and the local file follows on the disk; the web row takes
// the new name as synchronised. A local file already under the new name with the time of the
// edited file, which is gone from here, is that file moved by a run stopped before it recorded
// the move. The move is named in the log and counted. False, with nothing changed, where the
// local side cannot follow: the web's names are then taken as a deletion and a new file.
bool TakeWebMove(const Cartella& cartella, const WebMove& move);

}  // namespace corvane::folders
