#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "corvane/folders/empty_side.h"

// Deletions an installation's user let through the lost-side guard (the window's Yes, or a
// job started with kAllowDeletionsOption) in a clean-up of the local folder reach the web, where
// every other installation of the folder finds them next: without a word from that user they
// would stop each of its jobs in turn. So the letting installation notes them on the site, and
// the others take the noted items for deleted without asking again. A lost side is never noted
// (empty_side.h): the others, still holding the files, ask for themselves. A note names each web
// item with the version the letting installation knew (a file's time and size): a later file of the
// same name, or any other item a folder or a site loses, is no such deletion and is asked as
// before.
//
// The note is a file of the account's sync area, one for each web folder, which no folder
// listing shows. Each line is one item, with the time it was noted; lines older than
// kLetDeletionDays go when the file is written again. A note that cannot be read or written
// leaves the other installations asking, as they did before notes were kept.
namespace corvane::folders {

inline constexpr qint64 kLetDeletionDays = 30;

class LetDeletions {
  public:
    // Whether the recorded web item `item` (its name below the web folder, "/" between levels,
    // and the version the record gives) is one whose deletion a user let through.
    bool covers(const SideItem& item) const;

    bool isEmpty() const { return noted_.isEmpty(); }

    // The note's text, each line an item noted at `notedAt` (seconds since 1970).
    static LetDeletions Read(const QByteArray& text, qint64 now);
    QByteArray text() const;
    void add(const SideItem& item, qint64 notedAt);

  private:
    struct Noted {
        SideItem item;
        qint64 notedAt = 0;
    };
    // By name in lower case and kind.
    QHash<QString, Noted> noted_;
};

// The note of kind `kind` the site holds for `webFolder`: empty where it holds none or cannot
// give it. A note of another kind than the deletions' holds items of the same form
// (lost_let_through.h).
LetDeletions LetDeletionsOnSite(const QString& webFolder, const char* kind = "eliminazioni");

// Adds `items` (web names below `webFolder`, with the versions the record gives) to the site's
// note of that folder of kind `kind`. False, with `err`, where the site did not keep them.
bool NoteLetDeletions(const QString& webFolder, const std::vector<SideItem>& items, QString& err,
                      const char* kind = "eliminazioni");

}  // namespace corvane::folders
