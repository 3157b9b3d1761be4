#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "corvane/folders/web_listing_items.h"
#include "corvane/folders/web_moves.h"

class Cartella;

// What a folder sync knows of the bytes it last synchronised of each web file: the content hash
// of the copy that last went up or came down, kept in the web row's column `fhash` together
// with the time the row had then ("<time>:<hash>"). Once the row's time changes, the hash says
// nothing more.
//
// Another installation sharing the web folder sends a file again with the same bytes when it
// renames the file, or a folder above it, and everything goes up again under the new name; or
// when it saves the file unchanged. Listed with a new time or under a new name, such a copy is
// no change of the web's: the local side's edit or deletion of the file is the only change, and
// survives whichever side has priority. A rename is no edit. The bytes are read from the site
// only where they decide something: where the local side changed or deleted the file.

namespace corvane::folders {

// The hash that a row's `fhash` value `note` holds when it belongs to the row's time
// `lastModif`; "" otherwise.
QString DigestOf(const QVariant& note, qint64 lastModif);

// The `fhash` value of `hash` for a row of time `lastModif`.
QString DigestNote(qint64 lastModif, const QString& hash);

// Records `hash` as the bytes last synchronised of the web file `fname` of `webTable`, with the
// time its row has now; a version this side did not send (sent_versions.h).
void RecordSyncedDigest(const QString& webTable, const QString& fname, const QString& hash);

// The listed web files that hold the bytes last synchronised of a recorded file the local side
// changed or deleted.
class UnchangedWebCopies {
  public:
    // Reads from the site each listed file of `items` that may hold the bytes last
    // synchronised of a recorded file the local side changed or deleted: one listed under its
    // recorded name (letter case aside) with another time and the same size, and those that may
    // hold the bytes of such a file no longer listed (FindWebMoves). Reads the records as
    // committed. `listedFiles` are the files of `items` by name in lower case
    // (ListedFilesByName). Throws CorvaneError, with `err` set, when a file cannot be read.
    void find(const Cartella& cartella, const std::vector<WebItem>& items,
              const QHash<QString, const WebItem*>& listedFiles, QString& err);

    // The content hash of the listed file `fname` where it holds the bytes last synchronised
    // under its name (letter case aside), else "".
    QString unchangedDigest(const QString& fname) const;

    // The move to the listed file `fname`, if any.
    const WebMove* moveTo(const QString& fname) const;

  private:
    QHash<QString, QString> unchanged_;  // by listed name in lower case
    QHash<QString, QString> digests_;    // every file read, by listed name in lower case
    QHash<QString, WebMove> moves_;      // by listed name in lower case
};

// A local folder some moved file left whose only change here is its time, and which the web no
// longer lists, is no change of the local side's: the web's deletion of it goes through.
// `folders` are the folders the moved files lay in (web form).
void SettleFoldersMovedFrom(const Cartella& cartella, const QStringList& folders);

}  // namespace corvane::folders
