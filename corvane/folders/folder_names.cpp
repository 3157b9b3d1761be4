/*
 * Converts the names, paths and times of a folder sync's items between the forms that the local
 * side, the web side and the records use, and decides when two of them mean the same thing. Times
 * are local wall-clock seconds, with a finer value in nanoseconds built on those same seconds; the
 * stamp functions produce both and the comparison functions rely on that link. The name functions
 * work on text alone and touch no file. The only state kept between calls is a table of time-zone
 * offsets.
 */
#include "corvane/folders/folder_names.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "corvane/shared/globals.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"
#include "platform/clock/clock.h"

namespace corvane::folders {

QString DirSyncText(const char* key, const QString& defaultText) {
    return TranslateString(QStringLiteral("moddirsync"), QStringLiteral("vars"),
                           QString::fromLatin1(key), defaultText);
}

QString ProgressText(const QString& prefix, int position, int count) {
    return prefix + QString::number(position) + QLatin1Char('-') + QString::number(count);
}

void ShowProgress(const QString& prefix, int position, int count, long status) {
    if (!gblnSilentMode) {
        SetStatusBar(ProgressText(prefix, position, count), status);
    }
}

qint64 LocalSeconds(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    // Adding the offset makes the count read as wall-clock time: 01:00 UTC on 1 January 1970, seen
    // at UTC+1, is 3600 + 3600 = 7200, that is 02:00.
    return local.toSecsSinceEpoch() + local.offsetFromUtc();
}

namespace {

constexpr qint64 kNanosPerSecond = 1000000000;

// The local seconds of the UTC seconds `utc`.
qint64 localSecondsOfUtc(qint64 utc) {
    constexpr qint64 kQuarter = 900;
    // Rounds down for times before 1970 as well: -1 gives (-1 - 899) / 900 = -1, where plain
    // division would give 0 and share the quarter after 1970 began.
    const qint64 quarter = utc >= 0 ? utc / kQuarter : (utc - kQuarter + 1) / kQuarter;
    // Lives as long as the process, with one entry for each quarter of an hour met, so files
    // changed close together share one time-zone lookup.
    static QHash<qint64, int> offsets;
    auto found = offsets.constFind(quarter);
    if (found == offsets.constEnd()) {
        found = offsets.insert(
            quarter,
            QDateTime::fromSecsSinceEpoch(quarter * kQuarter, Qt::LocalTime).offsetFromUtc());
    }
    return utc + *found;
}

}  // namespace

qint64 LocalSecondsNow() {
    // Uses the same conversion as the file times, so the two can be compared directly.
    return localSecondsOfUtc(platform::clock::nowSecsSinceEpoch());
}

qint64 ModifiedLocalSeconds(const QFileInfo& item) {
    struct stat status {};
    // stat() follows symbolic links, so a link gives the time of its target.
    if (::stat(QFile::encodeName(item.filePath()).constData(), &status) != 0) {
        return LocalSeconds(item.lastModified());
    }
    return localSecondsOfUtc(status.st_mtime);
}

LocalStamp LocalStampOf(const QFileInfo& item) {
    struct stat status {};
    if (::stat(QFile::encodeName(item.filePath()).constData(), &status) != 0) {
        // Without a finer time and a size, IsRecordedStamp can go by the seconds alone.
        return LocalStamp{LocalSeconds(item.lastModified()), std::nullopt, std::nullopt};
    }
    return LocalStampOfStatus(status);
}

LocalStamp LocalStampOfStatus(const struct stat& status) {
    const qint64 seconds = localSecondsOfUtc(status.st_mtim.tv_sec);
    if (!S_ISREG(status.st_mode)) {
        return LocalStamp{seconds, std::nullopt, std::nullopt};
    }
    // Built on the local seconds, not the UTC ones, so that dividing by 10^9 gives back `seconds`,
    // which is what IsFinerTimeOf checks.
    return LocalStamp{seconds, seconds * kNanosPerSecond + status.st_mtim.tv_nsec,
                      static_cast<qint64>(status.st_size)};
}

namespace {

// `value` divided by `step`, rounded down, for times before 1970 too.
qint64 floorDivided(qint64 value, qint64 step) {
    // Division in C++ cuts towards zero, so a negative remainder needs one less: -1 by 10 gives 0
    // - 1 = -1.
    return value / step - (value % step < 0 ? 1 : 0);
}

// The step the file system kept `nanos` in: the largest power of ten, up to a second, that
// divides its fraction of a second.
qint64 precisionOf(qint64 nanos) {
    const qint64 fraction = nanos - floorDivided(nanos, kNanosPerSecond) * kNanosPerSecond;
    qint64 step = 1;
    // A fraction of 250000000 stops at a step of 10^7, as 10^8 does not divide it. A fraction of
    // zero runs up to the full second.
    while (step < kNanosPerSecond && fraction % (step * 10) == 0) {
        step *= 10;
    }
    return step;
}

}  // namespace

bool IsFinerTimeOf(const std::optional<qint64>& nanos, qint64 seconds) {
    return nanos && floorDivided(*nanos, kNanosPerSecond) == seconds;
}

bool IsSameTimeAtCoarserPrecision(qint64 a, qint64 b) {
    // Example: fractions .123456789 and .123456 of the same second have steps of 1 and 1000
    // nanoseconds; cut to 1000, both give 123456 and match, while .123457 would not. A time on the
    // whole second has the step of a second and so matches any time within it.
    const qint64 step = std::max(precisionOf(a), precisionOf(b));
    return floorDivided(a, step) == floorDivided(b, step);
}

bool IsRecordedStamp(const LocalStamp& stamp, qint64 seconds, const std::optional<qint64>& nanos,
                     const std::optional<qint64>& size) {
    if (stamp.seconds != seconds) {
        return false;
    }
    // The finer values count only when both sides have them and the recorded time belongs to the
    // recorded second. Otherwise the equal seconds decide, so older records are not taken for
    // edits.
    if (!stamp.nanos || !size || !IsFinerTimeOf(nanos, seconds)) {
        return true;
    }
    return stamp.size == size &&
           (*stamp.nanos == *nanos || IsSameTimeAtCoarserPrecision(*stamp.nanos, *nanos));
}

QString ToLocalName(const QString& webName) {
    return QString(webName).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString ToWebName(const QString& localName) {
    return QString(localName).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString LocalPathOf(const QString& folderPath, const QString& name) {
    QString base = folderPath;
    // Stops at one character, so "/" is never emptied. "/data//" and "a\b.txt" give
    // "/data/a/b.txt".
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base + QLatin1Char('/') + ToWebName(name);
}

namespace {
const QString kHeldCopyPrefix = QStringLiteral(".corvane-held\\");
}  // namespace

QString HeldCopyPathOf(const QString& localPath) {
    const QFileInfo local(localPath);
    // A digest keeps the name short whatever the length of the file's own.
    const QByteArray digest =
        QCryptographicHash::hash(local.fileName().toUtf8(), QCryptographicHash::Sha1).toHex();
    // The copy lies in the file's own folder, so files of one name in different folders share a
    // digest but not a path.
    return local.path() + QLatin1Char('/') + kHeldCopyPrefix + QString::fromLatin1(digest);
}

bool IsHeldCopyName(const QString& fileName) {
    // The whole form, digest included: the local scan removes such a file when no note names it.
    constexpr qsizetype kDigestLength = 40;
    // SHA-1 has 20 bytes, hence 40 hexadecimal digits. toHex writes lower-case letters, so a name
    // with upper-case ones is not taken for a held copy below.
    if (fileName.size() != kHeldCopyPrefix.size() + kDigestLength ||
        !fileName.startsWith(kHeldCopyPrefix)) {
        return false;
    }
    for (qsizetype i = kHeldCopyPrefix.size(); i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

QString WebPathOf(const QString& webFolder, const QString& webName) {
    const QString folder = webFolder.trimmed();
    return folder.isEmpty() ? webName : folder + QLatin1Char('/') + webName;
}

QString ParentOf(const QString& webName) {
    const qsizetype slash = webName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : webName.left(slash);
}

namespace {

// How many levels `candidate` (web form) shares with `levels` counted from the end.
qsizetype levelsAlikeFromTheEnd(const QStringList& levels, const QString& candidate) {
    const QStringList other = candidate.split(QLatin1Char('/'));
    qsizetype alike = 0;
    // Counts up to the first difference from the end, letter case included: "a/sub/x.txt" and
    // "b/sub/x.txt" share 2 levels.
    while (alike < levels.size() && alike < other.size() &&
           levels.at(levels.size() - 1 - alike) == other.at(other.size() - 1 - alike)) {
        ++alike;
    }
    return alike;
}

// Of the copies `tied` (indexes into `candidates`), which share their last `alike` levels with
// the file, the one directly in the folder that holds all of them: its shared levels are the
// path below that folder, the renamed one. Another copy has a level of its own there, between
// the folder and the shared levels, where the file had the renamed folder itself.
std::optional<qsizetype> copyBelowTheFolderOfAll(const QStringList& candidates,
                                                 const std::vector<qsizetype>& tied,
                                                 qsizetype alike) {
    std::optional<qsizetype> chosen;
    for (const qsizetype i : tied) {
        const QStringList levels = candidates.at(i).split(QLatin1Char('/'));
        // A copy made up of the shared levels alone has no folder above them that could hold the
        // others.
        if (levels.size() <= alike) {
            continue;
        }
        // For "sub/x.txt" with the copies "sub2/x.txt" and "sub2/b/x.txt", one level is shared.
        // The first one's folder "sub2/" holds both; the second one's, "sub2/b/", does not hold
        // the first, so the first is chosen. The closing "/" keeps "sub2" from matching
        // "sub20/x.txt".
        const QString folder =
            levels.mid(0, levels.size() - alike).join(QLatin1Char('/')) + QLatin1Char('/');
        if (std::all_of(tied.begin(), tied.end(), [&](qsizetype j) {
                return j == i || candidates.at(j).startsWith(folder);
            })) {
            // Two copies can both qualify, as "a/a/x.txt" and "a/a/a/x.txt" do for "b/a/x.txt"; no
            // choice is made then.
            if (chosen) {
                return std::nullopt;
            }
            chosen = i;
        }
    }
    return chosen;
}

}  // namespace

std::optional<qsizetype> CopyAtTheSamePlace(const QString& fname, const QStringList& candidates) {
    const QStringList levels = fname.split(QLatin1Char('/'));
    std::vector<qsizetype> tied;
    qsizetype most = 0;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const qsizetype alike = levelsAlikeFromTheEnd(levels, candidates.at(i));
        // A better count discards the copies tied so far. Copies with another file name share 0
        // levels and are never collected.
        if (alike > most) {
            most = alike;
            tied.clear();
        }
        if (alike == most && most > 0) {
            tied.push_back(i);
        }
    }
    if (tied.size() <= 1) {
        return tied.empty() ? std::nullopt : std::optional(tied.front());
    }
    return copyBelowTheFolderOfAll(candidates, tied, most);
}

bool IsSafeRelativeName(const QString& webName) {
    if (webName.isEmpty() || webName.contains(QLatin1Char('\\')) ||
        webName.contains(QChar(u'\0'))) {
        return false;
    }
    // The split keeps empty parts, so a leading, trailing or doubled "/" shows up as an empty
    // level and is refused.
    const QStringList levels = webName.split(QLatin1Char('/'));
    for (const QString& level : levels) {
        if (level.isEmpty() || level == QLatin1String(".") || level == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

namespace {
bool isUnlistable(QChar c) {
    return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}
}  // namespace

bool HoldsUnlistableCharacter(const QString& name) {
    return std::any_of(name.begin(), name.end(), isUnlistable);
}

QString ShownName(const QString& name) {
    QString shown = name;
    // Replaces one character by one, so different names can look alike: the result is for showing,
    // not for finding an item.
    std::replace_if(shown.begin(), shown.end(), isUnlistable, QLatin1Char('?'));
    return shown;
}

bool IsPlainTableSuffix(const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    for (const QChar c : name) {
        // The test is Unicode's, so accented letters pass as well as ASCII ones.
        if (!c.isLetterOrNumber() && c != QLatin1Char('_')) {
            return false;
        }
    }
    return true;
}

}  // namespace corvane::folders
