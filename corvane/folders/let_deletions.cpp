/*
 * Keeps a list of deleted items as lines of text and merges new items into the copy the site
 * holds. Reading drops malformed and outdated lines, so adding items also prunes the note when its
 * text is built again. Items are keyed by name and kind, and a file also has to match in version
 * before the list covers it.
 */
#include "corvane/folders/let_deletions.h"

#include <QDateTime>
#include <QUrl>
#include <algorithm>

#include "corvane/folders/site_notes.h"

namespace corvane::folders {

namespace {

constexpr qint64 kSecondsADay = 86400;

// A file "Docs/A.txt" gives "docs/a.txt|0", so names differing only in case share one entry, while
// a file and a folder of one name stay apart.
QString nameKey(const QString& name, int dtype) {
    return name.toLower() + QLatin1Char('|') + QString::number(dtype);
}

// The note's file in the sync area: one of each kind a web folder, however its name is written.
QString notePath(const QString& webFolder, const char* kind) {
    return SiteNotePath(QString::fromLatin1(kind), webFolder);
}

bool holdsAll(const LetDeletions& note, const std::vector<SideItem>& items) {
    return std::all_of(items.begin(), items.end(),
                       [&](const SideItem& item) { return note.covers(item); });
}

}  // namespace

bool LetDeletions::covers(const SideItem& item) const {
    const auto found = noted_.constFind(nameKey(item.name, item.dtype));
    if (found == noted_.constEnd()) {
        return false;
    }
    // A folder holds no content of its own; a file is the version noted.
    const SideItem& noted = found->item;
    // Two unknown sizes compare equal, but an unknown size never matches a known one.
    return item.dtype != 0 || (noted.lastModif == item.lastModif && noted.size == item.size);
}

LetDeletions LetDeletions::Read(const QByteArray& text, qint64 now) {
    LetDeletions note;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The text ends in a newline, so the last piece is empty and is dropped here too.
        if (fields.size() != 5) {
            continue;
        }
        bool ok[4] = {};
        const qint64 notedAt = fields.at(0).toLongLong(&ok[0]);
        const int dtype = fields.at(1).toInt(&ok[1]);
        const qint64 lastModif = fields.at(2).toLongLong(&ok[2]);
        // An empty field means the size is unknown and leaves ok[3] false, which is why that flag
        // counts only when a size was read.
        const std::optional<qint64> size =
            fields.at(3).isEmpty() ? std::nullopt : std::optional(fields.at(3).toLongLong(&ok[3]));
        const QString name = QUrl::fromPercentEncoding(fields.at(4));
        // The limit is 30 * 86400 = 2592000 seconds; an item exactly that old is still kept.
        if (!ok[0] || !ok[1] || !ok[2] || (size && !ok[3]) || name.isEmpty() ||
            notedAt < now - kLetDeletionDays * kSecondsADay) {
            continue;
        }
        note.add(SideItem{name, dtype, lastModif, size}, notedAt);
    }
    return note;
}

QByteArray LetDeletions::text() const {
    QByteArray text;
    for (const Noted& noted : noted_) {
        // Percent-encoding keeps tabs and newlines in a name from breaking the line format.
        text += QByteArray::number(noted.notedAt) + '\t' + QByteArray::number(noted.item.dtype) +
                '\t' + QByteArray::number(noted.item.lastModif) + '\t' +
                (noted.item.size ? QByteArray::number(*noted.item.size) : QByteArray()) + '\t' +
                QUrl::toPercentEncoding(noted.item.name) + '\n';
    }
    return text;
}

void LetDeletions::add(const SideItem& item, qint64 notedAt) {
    // Adding an item again replaces its version and restarts its age.
    noted_.insert(nameKey(item.name, item.dtype), Noted{item, notedAt});
}

LetDeletions LetDeletionsOnSite(const QString& webFolder, const char* kind) {
    const std::optional<QByteArray> text = ReadSiteNote(notePath(webFolder, kind));
    return text ? LetDeletions::Read(*text, QDateTime::currentSecsSinceEpoch()) : LetDeletions();
}

bool NoteLetDeletions(const QString& webFolder, const std::vector<SideItem>& items, QString& err,
                      const char* kind) {
    return AddToSiteNote(
        notePath(webFolder, kind),
        [&](const std::optional<QByteArray>& held, qint64 now) {
            LetDeletions note = held ? LetDeletions::Read(*held, now) : LetDeletions();
            for (const SideItem& item : items) {
                note.add(item, now);
            }
            return note.text();
        },
        [&](const QByteArray& text, qint64 now) {
            // A text passes only if each file is there at the very version given, not just by
            // name.
            return holdsAll(LetDeletions::Read(text, now), items);
        },
        err);
}

}  // namespace corvane::folders
