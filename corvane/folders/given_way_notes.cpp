#include "corvane/folders/given_way_notes.h"

#include <QDateTime>
#include <QHash>
#include <QUrl>
#include <algorithm>

#include "corvane/folders/site_notes.h"

namespace corvane::folders {

namespace {

constexpr qint64 kSecondsADay = 86400;
// Another installation may write the note between this one's read and its write: the write is
// read back, and made again over the newer note, this many times at most.
constexpr int kWriteAttempts = 3;

QString notePath(const QString& webFolder) {
    return SiteNotePath(QStringLiteral("cedute"), webFolder);
}

QString keyOf(const WebVersion& version) {
    return version.name.toLower() + QLatin1Char('|') + QString::number(version.lastModif) +
           QLatin1Char('|') + QString::number(version.size);
}

// The note's lines ("<noted at>\t<time>\t<size>\t<name>") by version, each with the time it was
// noted; those noted more than kGivenWayNoteDays before `now` are left out.
QHash<QString, std::pair<WebVersion, qint64>> readLines(const QByteArray& text, qint64 now) {
    QHash<QString, std::pair<WebVersion, qint64>> noted;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 4) {
            continue;
        }
        bool ok[3] = {};
        const qint64 notedAt = fields.at(0).toLongLong(&ok[0]);
        const WebVersion version{QUrl::fromPercentEncoding(fields.at(3)),
                                 fields.at(1).toLongLong(&ok[1]), fields.at(2).toLongLong(&ok[2])};
        if (ok[0] && ok[1] && ok[2] && !version.name.isEmpty() &&
            notedAt >= now - kGivenWayNoteDays * kSecondsADay) {
            noted.insert(keyOf(version), {version, notedAt});
        }
    }
    return noted;
}

QByteArray textOf(const QHash<QString, std::pair<WebVersion, qint64>>& noted) {
    QByteArray text;
    for (const auto& [version, notedAt] : noted) {
        text += QByteArray::number(notedAt) + '\t' + QByteArray::number(version.lastModif) + '\t' +
                QByteArray::number(version.size) + '\t' + QUrl::toPercentEncoding(version.name) +
                '\n';
    }
    return text;
}

}  // namespace

bool NoteGivenWayVersions(const QString& webFolder, const std::vector<WebVersion>& versions,
                          QString& err) {
    if (versions.empty()) {
        return true;
    }
    const QString path = notePath(webFolder);
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const std::optional<QByteArray> held = ReadSiteNote(path);
        auto noted = held ? readLines(*held, now) : QHash<QString, std::pair<WebVersion, qint64>>();
        for (const WebVersion& version : versions) {
            noted.insert(keyOf(version), {version, now});
        }
        // Without a note to read, the write is made only where none stands meanwhile: a note
        // the read missed is never replaced by this one alone.
        if (WriteSiteNote(path, textOf(noted), !held, err)) {
            const std::optional<QByteArray> written = ReadSiteNote(path);
            if (written) {
                const auto kept = readLines(*written, now);
                if (std::all_of(versions.begin(), versions.end(), [&](const WebVersion& version) {
                        return kept.contains(keyOf(version));
                    })) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool GivenWayNote::names(const WebVersion& version) {
    if (!noted_) {
        noted_.emplace();
        if (const std::optional<QByteArray> text = ReadSiteNote(notePath(webFolder_))) {
            for (const QString& key :
                 readLines(*text, QDateTime::currentSecsSinceEpoch()).keys()) {
                noted_->insert(key);
            }
        }
    }
    return noted_->contains(keyOf(version));
}

}  // namespace corvane::folders
