/*
 * Writes and reads the site's note of web edits that gave way, one tab-separated line for each
 * version. Writing merges the new versions into the lines already held and drops the expired ones.
 * Reading happens once for each GivenWayNote, and its later questions are answered from memory.
 * Both directions share readLines and keyOf, so a version is matched in the same way when it is
 * stored and when it is looked for.
 */
#include "corvane/folders/given_way_notes.h"

#include <QDateTime>
#include <QUrl>
#include <algorithm>

#include "corvane/folders/folder_names.h"
#include "corvane/folders/site_notes.h"
#include "corvane/shared/log.h"

namespace corvane::folders {

namespace {

constexpr qint64 kSecondsADay = 86400;

struct NotedLine {
    GivenWayVersion given;
    qint64 notedAt = 0;
};
using NotedLines = QHash<QString, NotedLine>;

QString notePath(const QString& webFolder) {
    return SiteNotePath(QStringLiteral("cedute"), webFolder);
}

// The name is lowered, so names that differ only in case share a key: "Doc/A.txt" with time 1700
// and size 12 gives "doc/a.txt|1700|12". Another time or size makes another version.
QString keyOf(const WebVersion& version) {
    return version.name.toLower() + QLatin1Char('|') + QString::number(version.lastModif) +
           QLatin1Char('|') + QString::number(version.size);
}

std::optional<GivenWay> givenWayOf(const QByteArray& field) {
    for (const GivenWay how :
         {GivenWay::Discarded, GivenWay::KeptUnderOldName, GivenWay::KeptPerhapsDeleted}) {
        // The size is tested first, because an empty field has no byte to read; a longer field or
        // an unknown letter gives nothing.
        if (field.size() == 1 && field.at(0) == static_cast<char>(how)) {
            return how;
        }
    }
    return std::nullopt;
}

// The note's lines ("<noted at>\t<time>\t<size>\t<what became of it>\t<name>") by version; those
// noted more than kGivenWayNoteDays before `now` are left out.
NotedLines readLines(const QByteArray& text, qint64 now) {
    NotedLines noted;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Passes over malformed lines, including the empty piece that split yields after the last
        // newline.
        if (fields.size() != 5) {
            continue;
        }
        bool ok[3] = {};
        const qint64 notedAt = fields.at(0).toLongLong(&ok[0]);
        const WebVersion version{QUrl::fromPercentEncoding(fields.at(4)),
                                 fields.at(1).toLongLong(&ok[1]), fields.at(2).toLongLong(&ok[2])};
        const std::optional<GivenWay> how = givenWayOf(fields.at(3));
        // A line counts only if all its numbers parse, its letter is known and its name is not
        // empty. The limit is 30 * 86400 = 2592000 seconds: with now at 3000000, a line noted at
        // 408000 is still kept and one at 407999 is dropped.
        if (ok[0] && ok[1] && ok[2] && how && !version.name.isEmpty() &&
            notedAt >= now - kGivenWayNoteDays * kSecondsADay) {
            // For two lines with the same key, the later one in the text wins.
            noted.insert(keyOf(version), NotedLine{{version, *how}, notedAt});
        }
    }
    return noted;
}

// Must write the fields in the order readLines expects. Percent-encoding the name keeps a tab or
// newline in it from breaking the line apart. The lines follow the hash's order, which carries no
// meaning.
QByteArray textOf(const NotedLines& noted) {
    QByteArray text;
    for (const NotedLine& line : noted) {
        const WebVersion& version = line.given.version;
        text += QByteArray::number(line.notedAt) + '\t' + QByteArray::number(version.lastModif) +
                '\t' + QByteArray::number(version.size) + '\t' + static_cast<char>(line.given.how) +
                '\t' + QUrl::toPercentEncoding(version.name) + '\n';
    }
    return text;
}

// The first callback builds the new text from the held one, and the second tells whether a text
// contains every version given. The second compares keys only, not what became of the version.
bool noteOnSite(const QString& webFolder, const std::vector<GivenWayVersion>& versions,
                QString& err) {
    return AddToSiteNote(
        notePath(webFolder),
        [&](const std::optional<QByteArray>& held, qint64 now) {
            NotedLines noted = held ? readLines(*held, now) : NotedLines();
            for (const GivenWayVersion& given : versions) {
                // Noting a version again replaces its line, so its thirty days start anew and the
                // latest outcome stands.
                noted.insert(keyOf(given.version), NotedLine{given, now});
            }
            return textOf(noted);
        },
        [&](const QByteArray& text, qint64 now) {
            const NotedLines kept = readLines(text, now);
            return std::all_of(versions.begin(), versions.end(), [&](const GivenWayVersion& given) {
                return kept.contains(keyOf(given.version));
            });
        },
        err);
}

}  // namespace

void NoteGivenWayVersions(const QString& webFolder, const std::vector<GivenWayVersion>& versions) {
    QString err;
    if (!versions.empty() && !noteOnSite(webFolder, versions, err)) {
        WriteLog(DirSyncText("strcedutenonnotate",
                             QStringLiteral("Modifiche del WEB che qui hanno ceduto non annotate "
                                            "sul sito per le installazioni che le hanno inviate: "
                                            "%1"))
                     .arg(err));
    }
}

const QHash<QString, GivenWayVersion>& GivenWayNote::noted() {
    if (!noted_) {
        // Filled with an empty table before the read, so a note that cannot be read counts as
        // having no versions and is not asked for again by this object.
        noted_.emplace();
        if (const std::optional<QByteArray> text = ReadSiteNote(notePath(webFolder_))) {
            for (const NotedLine& line : readLines(*text, QDateTime::currentSecsSinceEpoch())) {
                noted_->insert(keyOf(line.given.version), line.given);
            }
        }
    }
    return *noted_;
}

std::optional<GivenWay> GivenWayNote::find(const WebVersion& version) {
    const auto found = noted().constFind(keyOf(version));
    return found == noted().constEnd() ? std::nullopt : std::optional(found->how);
}

std::vector<GivenWayVersion> GivenWayNote::keptUnderOldNames() {
    std::vector<GivenWayVersion> kept;
    for (const GivenWayVersion& given : noted()) {
        // Both kept outcomes pass this test, as would any outcome added later to GivenWay.
        if (given.how != GivenWay::Discarded) {
            kept.push_back(given);
        }
    }
    return kept;
}

}  // namespace corvane::folders
