#include "corvane/folders/let_deletions.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrl>
#include <algorithm>

#include "corvane/shared/errors.h"
#include "corvane/web/file_parts.h"
#include "corvane/web/remote_files.h"

namespace corvane::folders {

namespace {

constexpr qint64 kSecondsADay = 86400;
// Another installation may write the note between this one's read and its write: the write is
// read back, and made again over the newer note, this many times at most.
constexpr int kWriteAttempts = 3;

QString nameKey(const QString& name, int dtype) {
    return name.toLower() + QLatin1Char('|') + QString::number(dtype);
}

// The note's file in the sync area: one a web folder, however its name is written.
QString notePath(const QString& webFolder) {
    QString folder = webFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (folder.startsWith(QLatin1Char('/'))) {
        folder.remove(0, 1);
    }
    while (folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    const QByteArray digest =
        QCryptographicHash::hash(folder.toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("cartelle/eliminazioni-") + QString::fromLatin1(digest) +
           QStringLiteral(".txt");
}

// The note's text as the site holds it; nullopt where the site gives none (no note yet, or a
// failure: either way no deletion is taken for let through).
std::optional<QByteArray> readNote(const QString& path) {
    QByteArray text;
    try {
        for (;;) {
            QByteArray block;
            QString err;
            bool gotData = false;
            if (!Remote_GetChunkFile(path, block, err, text.size(), kDownloadBlockSize,
                                     gotData, true)) {
                return std::nullopt;
            }
            text += block;
            if (!gotData || block.size() < kDownloadBlockSize) {
                return text;
            }
        }
    } catch (const CorvaneError&) {
        return std::nullopt;
    }
}

// Puts `text` in place as the note, whole, in one request; only where there is none yet when
// `absent`.
bool writeNote(const QString& path, const QByteArray& text, bool absent, QString& err) {
    try {
        qint64 answer = 0;
        return Remote_PutChunkFile(path, err, answer, text, QStringLiteral("new"), true, false, 0,
                                   text.size(), corvane::web::NewUploadName(), nullptr,
                                   absent ? std::optional(WebFileVersion::Absent())
                                          : std::nullopt);
    } catch (const CorvaneError& raised) {
        if (err.isEmpty()) {
            err = raised.description;
        }
        return false;
    }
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
    return item.dtype != 0 || (noted.lastModif == item.lastModif && noted.size == item.size);
}

LetDeletions LetDeletions::Read(const QByteArray& text, qint64 now) {
    LetDeletions note;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 5) {
            continue;
        }
        bool ok[4] = {};
        const qint64 notedAt = fields.at(0).toLongLong(&ok[0]);
        const int dtype = fields.at(1).toInt(&ok[1]);
        const qint64 lastModif = fields.at(2).toLongLong(&ok[2]);
        const std::optional<qint64> size =
            fields.at(3).isEmpty() ? std::nullopt : std::optional(fields.at(3).toLongLong(&ok[3]));
        const QString name = QUrl::fromPercentEncoding(fields.at(4));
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
        text += QByteArray::number(noted.notedAt) + '\t' + QByteArray::number(noted.item.dtype) +
                '\t' + QByteArray::number(noted.item.lastModif) + '\t' +
                (noted.item.size ? QByteArray::number(*noted.item.size) : QByteArray()) + '\t' +
                QUrl::toPercentEncoding(noted.item.name) + '\n';
    }
    return text;
}

void LetDeletions::add(const SideItem& item, qint64 notedAt) {
    noted_.insert(nameKey(item.name, item.dtype), Noted{item, notedAt});
}

LetDeletions LetDeletionsOnSite(const QString& webFolder) {
    const std::optional<QByteArray> text = readNote(notePath(webFolder));
    return text ? LetDeletions::Read(*text, QDateTime::currentSecsSinceEpoch()) : LetDeletions();
}

bool NoteLetDeletions(const QString& webFolder, const std::vector<SideItem>& items, QString& err) {
    const QString path = notePath(webFolder);
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const std::optional<QByteArray> held = readNote(path);
        LetDeletions note = held ? LetDeletions::Read(*held, now) : LetDeletions();
        for (const SideItem& item : items) {
            note.add(item, now);
        }
        // Without a note to read, the write is made only where none stands meanwhile: a note
        // the read missed is never replaced by this one alone.
        if (writeNote(path, note.text(), !held, err)) {
            const std::optional<QByteArray> written = readNote(path);
            if (written && holdsAll(LetDeletions::Read(*written, now), items)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace corvane::folders
